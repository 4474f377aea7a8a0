// qmk.html in Debian's Firefox ESR through puppeteer-core over WebDriver BiDi, with a window
// on a private Xvfb display: QM.EXE given to the file input, every row of the
// combination table, and F10's two downloads compared byte for byte; the links that save
// each file again, used with the keyboard.
//
// WebDriver BiDi has no lock keys, so the rows with Caps, Num or Scroll Lock are typed as
// real X key events (XTEST, through xdotool) into Firefox's window: the browser then reports
// the lock states as it does for a user.
//
// Environment: QMK_WEB_PAGE (build/qmk.html), QMK_MAKE_TARGET (build/make_target),
// QMK_FIREFOX (default: Debian's /usr/bin/firefox-esr).
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { after, before, test } = require("node:test");
const puppeteer = require("puppeteer-core");
const { servePages } = require("./qmk_page.js");
const { startXDisplay } = require("./x_display.js");
const { Combinations, FileRuns } = require("./file_runs.js");
const { keyValue } = require("./webdriver.js");

// X key names (keysyms) for the codes the lock rows press.
const XKeys = {
  CapsLock: "Caps_Lock", NumLock: "Num_Lock", ScrollLock: "Scroll_Lock", KeyA: "a",
  ArrowDown: "Down", Escape: "Escape", F10: "F10",
};

let display = null;
let server = null;
let browser = null;
let page = null;
let runs = null;
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "qmk-firefox-downloads-"));

// Key steps through BiDi, or as X events while `viaX` is set.
const driver = {
  viaX: false,
  evaluate: (source) => page.evaluate(`(${source})()`),
  chooseFile: async (file) => (await page.$("#fileInput")).uploadFile(file),
  window: null,  // Firefox's X window
  async keys(steps) {
    if (this.viaX && steps.length) {
      // X key events go to the window that has the input focus (there is no window manager).
      execFileSync("xdotool", ["windowfocus", "--sync", this.window]);
    }
    for (const { type, code } of steps) {
      if (this.viaX) {
        execFileSync("xdotool", [type === "keyDown" ? "keydown" : "keyup", XKeys[code]]);
      } else if (type === "keyDown") {
        await page.keyboard.down(keyValue(code));
      } else {
        await page.keyboard.up(keyValue(code));
      }
    }
  },
};

before(async () => {
  display = await startXDisplay();
  server = await servePages({ "/": fs.readFileSync(process.env.QMK_WEB_PAGE, "utf8") });
  browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: process.env.QMK_FIREFOX || "/usr/bin/firefox-esr",
    headless: false,
    extraPrefsFirefox: {
      "browser.download.dir": downloads,
      "browser.download.folderList": 2,
      "browser.download.useDownloadDir": true,
      "browser.download.alwaysOpenPanel": false,
    },
  });
  // A tab of its own: in the first one, X keys go to the address bar.
  page = await browser.newPage();
  await page.goto(`${server.origin}/`);
  await page.waitForFunction(() => window.qmkPage !== undefined);
  driver.window = execFileSync("xdotool", ["search", "--onlyvisible", "--class", "firefox"])
      .toString().trim().split("\n").pop();
  runs = new FileRuns(driver, downloads);
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (display) await display.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

test("every combination gives the PC's hot key in the downloaded QM.EXE, QM.BAK the previous file", async () => {
  for (const row of Combinations) {
    driver.viaX = row[1].length > 0;
    try {
      await runs.combination(row);
    } finally {
      driver.viaX = false;
    }
  }
});

test("the ending names both files, and its links save each again from the keyboard", async () => {
  await runs.endingAndSaveLinks();
});
