// qmk.html heard through a real screen reader: Debian's Orca with its default settings and
// Firefox ESR in a window on a private Xvfb, on the D-Bus session the test runs in
// (`dbus-run-session`) with an AT-SPI bus of its own. The keys are real X key events (XTEST,
// through xdotool) as a user types them; what Orca says is taken from speech-dispatcher's
// log (its sound goes to ALSA's null device, so no sound server is needed). One session, step
// by step as the page's help tells a listener: open QM.EXE, Down, Down, +, Up, Up, Alt+T,
// F10 (refused), a key, Alt+Q, F10, the ending; each step must be said, and the page's role
// words never. The transcript is printed whether or not the steps pass.
//
// Environment: QMK_WEB_PAGE (build/qmk.html), QMK_MAKE_TARGET (build/make_target),
// QMK_FIREFOX (default: Debian's /usr/bin/firefox-esr), DBUS_SESSION_BUS_ADDRESS (a private
// session: the test runs under dbus-run-session).
"use strict";

const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { after, before, test } = require("node:test");
const puppeteer = require("puppeteer-core");
const { servePages, makeTarget } = require("./qmk_page.js");
const { startXDisplay } = require("./x_display.js");

const home = fs.mkdtempSync(path.join(os.tmpdir(), "qmk-listen-"));
const speechLog = path.join(home, "speech", "speech-dispatcher.log");
let display = null;
let server = null;
let browser = null;
let page = null;
const started = [];  // the processes the test started, ended in reverse order

// A fresh home for Orca and speech-dispatcher (Orca's defaults: desktop layout, key echo,
// say-all on page load), speech-dispatcher's every utterance in its log.
function prepareHome() {
  for (const dir of ["runtime", "config/speech-dispatcher", "speech", "downloads"]) {
    fs.mkdirSync(path.join(home, dir), { recursive: true, mode: 0o700 });
  }
  fs.chmodSync(path.join(home, "runtime"), 0o700);
  fs.writeFileSync(path.join(home, "config/speech-dispatcher/speechd.conf"), [
    "LogLevel 5",
    `LogDir "${path.dirname(speechLog)}"`,
    'AudioOutputMethod "alsa"',
    'AudioALSADevice "null"',
    'AddModule "espeak-ng" "sd_espeak-ng" ""',
    'DefaultModule espeak-ng',
    "",
  ].join("\n"));
  Object.assign(process.env, {
    HOME: home,
    XDG_RUNTIME_DIR: path.join(home, "runtime"),
    XDG_CONFIG_HOME: path.join(home, "config"),
    GNOME_ACCESSIBILITY: "1",
  });
}

// Starts `program`, its output to the file descriptor `output` (or nowhere).
function start(program, args, output = "ignore") {
  const child = spawn(program, args, { stdio: ["ignore", output, output] });
  child.on("error", () => {});
  started.push(child);
  return child;
}

// Every utterance so far: [{at (ms of the log's clock), text}], SSML marks taken out.
function utterances() {
  let log = "";
  try {
    log = fs.readFileSync(speechLog, "latin1");
  } catch {
    return [];
  }
  const said = [];
  for (const match of Buffer.from(log, "latin1").toString("utf8")
           .matchAll(/Incoming text: \|([\s\S]*?)\|\n/g)) {
    const text = match[1].replace(/<[^>]*>/g, "").replace(/&lt;/g, "<").replace(/&gt;/g, ">")
        .replace(/&apos;/g, "'").replace(/&quot;/g, "\"").replace(/&amp;/g, "&")
        .replace(/\s+/g, " ").trim();
    if (text) said.push(text);
  }
  return said;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What is said from now on, once every one of `expected` (patterns) has been said (or
// `longestMs` have passed) and then Orca has been quiet for `quietMs`. Orca lags behind the
// keys on a busy machine: a step waits for its own words, so that none is taken for the
// next step's.
async function heard(action, expected, longestMs = 20000, quietMs = 1000) {
  const before = utterances().length;
  await action();
  const start = Date.now();
  let count = before;
  let lastChange = Date.now();
  while (Date.now() - start < longestMs) {
    await sleep(100);
    const said = utterances();
    if (said.length !== count) {
      count = said.length;
      lastChange = Date.now();
    }
    const text = said.slice(before).join(" | ");
    if (expected.every((pattern) => pattern.test(text)) && Date.now() - lastChange >= quietMs) {
      break;
    }
  }
  return utterances().slice(before);
}

// X key events as a user types them, into Firefox's window (no window manager: xdotool
// gives it the input focus).
let firefoxWindow = null;
function typeKeys(...keys) {
  execFileSync("xdotool", ["windowfocus", "--sync", firefoxWindow]);
  execFileSync("xdotool", ["key", "--delay", "80", ...keys]);
}

before(async () => {
  prepareHome();
  display = await startXDisplay();
  start("/usr/libexec/at-spi-bus-launcher", ["--launch-immediately"]);
  await sleep(2000);
  // Orca imports pyatspi, which only Debian's own python has.
  const orcaLog = path.join(home, "orca.log");
  start("/usr/bin/python3", ["/usr/bin/orca", `--debug-file=${path.join(home, "orca-debug.txt")}`],
        fs.openSync(orcaLog, "w"));
  for (const begun = Date.now(); !utterances().length; await sleep(200)) {
    if (Date.now() - begun > 120000) {
      throw new Error(`Orca said nothing within two minutes:\n${fs.readFileSync(orcaLog, "utf8")}`);
    }
  }
  server = await servePages({ "/": fs.readFileSync(process.env.QMK_WEB_PAGE, "utf8") });
  browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: process.env.QMK_FIREFOX || "/usr/bin/firefox-esr",
    headless: false,
    extraPrefsFirefox: {
      "accessibility.force_disabled": -1,
      "focusmanager.testmode": false,
      "browser.download.dir": path.join(home, "downloads"),
      "browser.download.folderList": 2,
      "browser.download.useDownloadDir": true,
      "browser.download.alwaysOpenPanel": false,
    },
  });
  // A tab of its own: in the first one, X keys go to the address bar.
  page = await browser.newPage();
  firefoxWindow = execFileSync("xdotool", ["search", "--onlyvisible", "--class", "firefox"])
      .toString().trim().split("\n").pop();
  execFileSync("xdotool", ["windowfocus", "--sync", firefoxWindow]);
});

after(async () => {
  if (browser) await browser.close().catch(() => {});
  if (server) await server.close();
  for (const child of started.reverse()) child.kill();
  if (display) await display.close();
  fs.rmSync(home, { recursive: true, force: true });
});

// The steps of the session: [what the user does, the action, what must be said].
const Steps = [
  ["open QM.EXE", async () => {
    const file = path.join(home, "QM.EXE");
    fs.writeFileSync(file, makeTarget());
    await (await page.$("#fileInput")).uploadFile(file);
  }, [/QMK editor/, /Old Hot Key: \(Alt\) Q/, /New Hot Key:/, /main keyboard/]],
  ["Down", () => typeKeys("Down"), [/Background Text: 1, blue/]],
  ["Down", () => typeKeys("Down"), [/Foreground Text: 14, yellow/]],
  ["+", () => typeKeys("shift+equal"), [/Foreground Text: 15, white; text: white on blue/]],
  ["Up", () => typeKeys("Up"), [/Background Text: 1, blue/]],
  ["Up to New Hot Key", () => typeKeys("Up"), [/New Hot Key:/]],
  ["Alt+T", () => typeKeys("alt+t"), [/New Hot Key: \(Alt\) T/]],
  ["F10 refused", () => typeKeys("F10"),
   [/ALT T: used to terminate the program -- Hit any key to resume/]],
  ["a key", () => typeKeys("space"), [/New Hot Key: \(Alt\) T/]],
  ["Alt+Q", () => typeKeys("alt+q"), [/New Hot Key: \(Alt\) Q/]],
  ["F10 and the ending", () => typeKeys("F10"),
   [/download two files/, /Save QM\.EXE, Save QM\.BAK/]],
];

test("Orca in Firefox says every step of a session, and no role words", async () => {
  page.on("dialog", (dialog) => dialog.dismiss().catch(() => {}));
  // The page is read whole on load (Orca's say-all, to the key help at its end); a file
  // opened while it reads would stop it halfway.
  const loading = await heard(async () => {
    await page.goto(`${server.origin}/`);
    await page.waitForFunction(() => window.qmkPage !== undefined);
  }, [/Esc: end, nothing written/], 60000, 2000);
  const transcript = [["page load", loading]];
  for (const [what, action, expected] of Steps) {
    transcript.push([what, await heard(action, expected)]);
  }
  console.log("What Orca said, step by step:");
  for (const [what, said] of transcript) console.log(`  ${what}: ${JSON.stringify(said)}`);
  for (const [index, [what, , expected]] of Steps.entries()) {
    const said = transcript[index + 1][1].join(" | ");
    for (const pattern of expected) assert.match(said, pattern, `${what}: ${said}`);
  }
  const everything = transcript.flatMap(([, said]) => said).join(" | ");
  assert.doesNotMatch(everything, /\bembedded\b|\bstatusbar\b|\bstatus bar\b/i, "role words");
  assert.doesNotMatch(everything, /Text Text Text Text/, "the screen's filler");
});
