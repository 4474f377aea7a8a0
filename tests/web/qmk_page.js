// qmk.html in headless Chromium for the browser tests and the benchmark: a local server on
// 127.0.0.1 (the origin private folder needs a secure context, and a page from file:// can
// fetch nothing), Debian's chromium through puppeteer-core, keys sent as CDP key events
// with their code, key and location, synthetic QM.EXE files in origin private folders, and
// waits for what the screen shows.
//
// Environment: QMK_WEB_PAGE (build/qmk.html), QMK_MAKE_TARGET (build/make_target),
// QMK_CHROMIUM (default: Debian's /usr/bin/chromium).
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

// The demo's target: marker at 6000 of 12000 bytes; colours 1E 70 4F, hot key Alt+Q.
const TargetSize = 12000;
const MarkerOffset = 6000;
const SettingsOffset = MarkerOffset + "resident start".length;
const DemoSettings = [0x1E, 0x70, 0x4F, 0x10, 0x08];

// Bytes of a synthetic QM.EXE from tools/make_target: `settings` behind the marker, or no
// marker when `settings` is null.
function makeTarget(settings = DemoSettings, size = TargetSize) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "qmk-web-")), "QM.EXE");
  const args = settings === null ? [file, String(size)]
      : [file, String(size), String(MarkerOffset), ...settings.map((b) => b.toString(16))];
  execFileSync(process.env.QMK_MAKE_TARGET, args);
  const bytes = fs.readFileSync(file);
  fs.rmSync(path.dirname(file), { recursive: true });
  return bytes;
}

// Serves `pages` ({"/path": html text}) on 127.0.0.1; resolves to {origin, close()}.
function servePages(pages) {
  const server = http.createServer((request, response) => {
    const body = pages[request.url.split("?")[0]];
    response.writeHead(body === undefined ? 404 : 200, { "Content-Type": "text/html" });
    response.end(body === undefined ? "" : body);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({
      origin: `http://127.0.0.1:${server.address().port}`,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

async function launchBrowser() {
  const args = ["--headless=new", "--no-first-run", "--disable-gpu", "--mute-audio"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: process.env.QMK_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args,
  });
}

// The built page (QMK_WEB_PAGE) served on 127.0.0.1 and opened in a fresh headless Chromium:
// the fixture of the Chromium tests. Resolves to {qmk, browser, url, close()}; close() ends
// the browser and the server.
async function openBuiltPage() {
  const server = await servePages({ "/": fs.readFileSync(process.env.QMK_WEB_PAGE, "utf8") });
  let browser = null;
  const close = async () => {
    if (browser) await browser.close();
    await server.close();
  };
  try {
    browser = await launchBrowser();
    const url = `${server.origin}/`;
    return { qmk: await QmkPage.open(browser, url), browser, url, close };
  } catch (error) {
    await close();
    throw error;
  }
}

// Windows virtual key codes CDP wants with each key, by code.
const VirtualKeys = {
  Escape: 27, Enter: 13, Tab: 9, Backspace: 8, Space: 32, Minus: 189, Equal: 187,
  Backslash: 220, BracketLeft: 219, Semicolon: 186, Quote: 222, Comma: 188, Period: 190,
  ShiftLeft: 16, ShiftRight: 16, ControlLeft: 17, ControlRight: 17, AltLeft: 18, AltRight: 18,
  CapsLock: 20, NumLock: 144, ScrollLock: 145, ArrowUp: 38, ArrowDown: 40, ArrowLeft: 37,
  ArrowRight: 39, PageDown: 34, PageUp: 33, NumpadSubtract: 109, NumpadAdd: 107,
  NumpadEnter: 13,
};
function virtualKey(code) {
  if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3);
  if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
  if (/^F[0-9]+$/.test(code)) return 111 + Number(code.slice(1));
  if (/^Numpad[0-9]$/.test(code)) return 96 + Number(code.slice(6));
  return VirtualKeys[code] || 0;
}

// CDP modifier bits.
const CdpModifier = { alt: 1, ctrl: 2, shift: 8 };
const ModifierOfCode = {
  ShiftLeft: "shift", ShiftRight: "shift", ControlLeft: "ctrl", ControlRight: "ctrl",
  AltLeft: "alt", AltRight: "alt",
};

// The page with its CDP session, the modifiers held by the keys sent, and the page's
// helpers.
class QmkPage {
  constructor(page, session) {
    this.page = page;
    this.session = session;
    this.held = new Set();
  }

  static async open(browser, url) {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.qmkPage !== undefined);
    return new QmkPage(page, await page.createCDPSession());
  }

  modifiers() {
    let bits = 0;
    for (const code of this.held) bits |= CdpModifier[ModifierOfCode[code]];
    return bits;
  }

  // One key down (and up unless `hold`): `code` the key's place, `key` what the layout
  // gives there (default: US), held modifiers sent along.
  async down(code, key = usKey(code)) {
    if (ModifierOfCode[code]) this.held.add(code);
    await this.session.send("Input.dispatchKeyEvent", {
      type: "rawKeyDown", code, key, windowsVirtualKeyCode: virtualKey(code),
      location: keyLocation(code), isKeypad: code.startsWith("Numpad"),
      modifiers: this.modifiers(),
    });
  }

  async up(code, key = usKey(code)) {
    this.held.delete(code);
    await this.session.send("Input.dispatchKeyEvent", {
      type: "keyUp", code, key, windowsVirtualKeyCode: virtualKey(code),
      location: keyLocation(code), isKeypad: code.startsWith("Numpad"),
      modifiers: this.modifiers(),
    });
  }

  // A key other than a modifier is pressed once the program waits for a key: it discards
  // keys typed ahead, as during the error signal.
  async press(code, key) {
    if (!ModifierOfCode[code]) {
      await this.page.waitForFunction(() => window.qmkPage.waitingForKey);
    }
    await this.down(code, key);
    await this.up(code, key);
  }

  // Presses `code` with the modifier keys `modifierCodes` held.
  async chord(modifierCodes, code, key) {
    for (const m of modifierCodes) await this.down(m);
    await this.press(code, key);
    for (const m of [...modifierCodes].reverse()) await this.up(m);
  }

  // A fresh origin private folder `name` holding `files` ({name: bytes}); opens it in the
  // page (the run starts and goes on without being awaited).
  async openFolder(name, files) {
    await this.page.evaluate(async (folderName, entries) => {
      const root = await navigator.storage.getDirectory();
      await root.removeEntry(folderName, { recursive: true }).catch(() => {});
      const folder = await root.getDirectoryHandle(folderName, { create: true });
      for (const [fileName, bytes] of Object.entries(entries)) {
        if (bytes === "folder") {
          await folder.getDirectoryHandle(fileName, { create: true });
          continue;
        }
        const writable = await (await folder.getFileHandle(fileName, { create: true })).createWritable();
        await writable.write(new Uint8Array(bytes));
        await writable.close();
      }
      window.qmkTestRun = window.qmkPage.openFolder(folder);
    }, name, Object.fromEntries(Object.entries(files).map(
        ([fileName, bytes]) => [fileName, bytes === "folder" ? bytes : Array.from(bytes)])));
  }

  // The files of origin private folder `name`: {name: Buffer}.
  async folderFiles(name) {
    const files = await this.page.evaluate(async (folderName) => {
      const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(folderName);
      const out = {};
      for await (const [fileName, handle] of folder.entries()) {
        if (handle.kind === "file") {
          out[fileName] = Array.from(new Uint8Array(await (await handle.getFile()).arrayBuffer()));
        }
      }
      return out;
    }, name);
    return Object.fromEntries(Object.entries(files).map(([n, b]) => [n, Buffer.from(b)]));
  }

  // Replaces file `fileName` of folder `name` with `bytes` (another program's change).
  async changeFile(name, fileName, bytes) {
    await this.page.evaluate(async (folderName, file, content) => {
      const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(folderName);
      const writable = await (await folder.getFileHandle(file)).createWritable();
      await writable.write(new Uint8Array(content));
      await writable.close();
    }, name, fileName, Array.from(bytes));
  }

  // Waits until a line of the screen contains `text`; returns the screen's lines.
  async waitForScreen(text) {
    await this.page.waitForFunction(
        (wanted) => window.qmkPage.screenText().some((line) => line.includes(wanted)), {}, text);
    return this.page.evaluate(() => window.qmkPage.screenText());
  }

  // Waits until no line of the screen contains `text`.
  async waitForScreenWithout(text) {
    await this.page.waitForFunction(
        (gone) => !window.qmkPage.screenText().some((line) => line.includes(gone)), {}, text);
  }

  // Waits for the run's end; resolves to {status, messages, ending}.
  async ended() {
    const status = await this.page.evaluate(() => window.qmkTestRun);
    return this.page.evaluate((s) => ({
      status: s,
      messages: document.getElementById("messages").textContent,
      ending: document.getElementById("endingText").textContent,
    }), status);
  }
}

// The US layout's key for a code, as far as the tests use it.
function usKey(code) {
  if (/^Key[A-Z]$/.test(code)) return code.slice(3).toLowerCase();
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  const keys = { ShiftLeft: "Shift", ShiftRight: "Shift", ControlLeft: "Control",
                 ControlRight: "Control", AltLeft: "Alt", AltRight: "Alt", Space: " ",
                 Minus: "-", Equal: "=", Backslash: "\\", NumpadSubtract: "-", NumpadAdd: "+",
                 NumpadEnter: "Enter" };
  return keys[code] || code;
}

function keyLocation(code) {
  if (code.endsWith("Left") && ModifierOfCode[code]) return 1;
  if (code.endsWith("Right") && ModifierOfCode[code]) return 2;
  return code.startsWith("Numpad") ? 3 : 0;
}

module.exports = {
  QmkPage, servePages, launchBrowser, openBuiltPage, makeTarget, SettingsOffset, DemoSettings,
  TargetSize,
};
