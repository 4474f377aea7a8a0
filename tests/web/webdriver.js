// A W3C WebDriver client over HTTP, as much of it as the WebKit tests use: WebKitGTK's
// WebKitWebDriver started on a free port, driving MiniBrowser (which needs an X display)
// with $HOME set to a folder of the caller's, where MiniBrowser saves downloads. No client
// library: each command is one JSON request. Also the WebDriver key values by
// KeyboardEvent.code, which WebDriver BiDi takes too.
//
// Environment: QMK_WEBKIT_DRIVER (default /usr/bin/WebKitWebDriver), QMK_MINIBROWSER
// (default Debian's MiniBrowser).
"use strict";

const { spawn } = require("node:child_process");
const net = require("node:net");

const MiniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// The key values of WebDriver for the keys the tests press, by KeyboardEvent.code.
const KeyValues = {
  ShiftLeft: "\uE008", ShiftRight: "\uE050", ControlLeft: "\uE009", ControlRight: "\uE051",
  AltLeft: "\uE00A", AltRight: "\uE052", Escape: "\uE00C", Enter: "\uE006", Tab: "\uE004",
  Backspace: "\uE003", Space: " ", ArrowUp: "\uE013", ArrowDown: "\uE015",
  ArrowLeft: "\uE012", ArrowRight: "\uE014", PageUp: "\uE00E", PageDown: "\uE00F",
  NumpadAdd: "\uE025", NumpadSubtract: "\uE027", NumpadEnter: "\uE007", Minus: "-",
  Equal: "=", Backslash: "\\",
};
function keyValue(code) {
  if (/^Key[A-Z]$/.test(code)) return code.slice(3).toLowerCase();
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  if (/^F([1-9]|1[0-2])$/.test(code)) return String.fromCharCode(0xE031 + Number(code.slice(1)) - 1);
  if (KeyValues[code] === undefined) throw new Error(`no WebDriver key value for ${code}`);
  return KeyValues[code];
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

class WebDriverSession {
  constructor(driver, base, id) {
    this.driver = driver;
    this.base = base;
    this.id = id;
  }

  // Starts the driver with `home` as MiniBrowser's $HOME and opens a session.
  static async start(home) {
    const port = await freePort();
    const driver = spawn(process.env.QMK_WEBKIT_DRIVER || "/usr/bin/WebKitWebDriver",
                         [`--port=${port}`], {
                           env: { ...process.env, HOME: home },
                           stdio: ["ignore", "ignore", "inherit"],
                         });
    const base = `http://127.0.0.1:${port}`;
    for (let tries = 0; ; ++tries) {
      try {
        await fetch(`${base}/status`);
        break;
      } catch (error) {
        if (tries > 600) throw error;  // 30 s
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    }
    const session = new WebDriverSession(driver, base, null);
    const created = await session.command("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": {
            binary: process.env.QMK_MINIBROWSER || MiniBrowser,
            args: ["--automation"],
          },
        },
      },
    });
    session.id = created.sessionId;
    return session;
  }

  // One command; resolves to its value, rejects with the driver's error.
  async command(method, path, body) {
    const url = path.startsWith("/session") && this.id === null ? `${this.base}${path}`
        : `${this.base}/session/${this.id}${path}`;
    const response = await fetch(url, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) {
      throw new Error(`${method} ${path}: ${answer.value.error}: ${answer.value.message}`);
    }
    return answer.value;
  }

  navigate(url) { return this.command("POST", "/url", { url }); }

  // Runs `script` (a function's source text) in the page with `args`; resolves to its
  // result (awaited when it is a promise).
  execute(script, ...args) {
    return this.command("POST", "/execute/async", {
      script: `const done = arguments[arguments.length - 1];
               Promise.resolve((${script})(...Array.from(arguments).slice(0, -1)))
                 .then(done, (e) => done({ scriptError: String(e) }));`,
      args,
    });
  }

  // Waits until `script` (a function's source, run in the page) returns a true value.
  async waitFor(script, args = [], timeoutMs = 20000) {
    const start = Date.now();
    for (;;) {
      const value = await this.execute(script, ...args);
      if (value) return value;
      if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${script}`);
      await new Promise((resolve) => setTimeout(resolve, 30));
    }
  }

  async element(selector) {
    const found = await this.command("POST", "/element", { using: "css selector", value: selector });
    return Object.values(found)[0];
  }

  sendKeysTo(element, text) {
    return this.command("POST", `/element/${element}/value`, { text });
  }

  // Key actions, each {type: "keyDown"|"keyUp", code}.
  async keys(steps) {
    await this.command("POST", "/actions", {
      actions: [{
        type: "key", id: "keyboard",
        actions: steps.map(({ type, code }) => ({ type, value: keyValue(code) })),
      }],
    });
  }

  async close() {
    await this.command("DELETE", "").catch(() => {});
    this.driver.kill();
  }
}

module.exports = { WebDriverSession, keyValue };
