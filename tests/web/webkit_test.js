// qmk.html in WebKitGTK's MiniBrowser through WebKitWebDriver (plain W3C WebDriver over
// HTTP), in a window on a private Xvfb display: QM.EXE given to the file input, rows of the
// combination table without lock keys (WebKitWebDriver refuses them as key values), and
// F10's two downloads saved and compared byte for byte (WebKit keeps only the last of
// downloads started too close together); the links that save each file again, used with
// the keyboard.
//
// Environment: QMK_WEB_PAGE (build/qmk.html), QMK_MAKE_TARGET (build/make_target), and
// those of webdriver.js.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { after, before, test } = require("node:test");
const { servePages } = require("./qmk_page.js");
const { startXDisplay } = require("./x_display.js");
const { Combinations, FileRuns } = require("./file_runs.js");
const { WebDriverSession } = require("./webdriver.js");

// The rows pressed: each kind of modifier and side, a refusal, keypad and main Enter.
const Rows = ["Alt+X", "Ctrl+Alt+T", "Right Shift+A", "Ctrl+C", "Ctrl+minus", "Ctrl+Enter",
              "Shift+keypad plus"];

let display = null;
let server = null;
let session = null;
let runs = null;
// MiniBrowser saves downloads in $HOME.
const home = fs.mkdtempSync(path.join(os.tmpdir(), "qmk-webkit-home-"));

before(async () => {
  display = await startXDisplay();
  server = await servePages({ "/": fs.readFileSync(process.env.QMK_WEB_PAGE, "utf8") });
  session = await WebDriverSession.start(home);
  await session.navigate(`${server.origin}/`);
  await session.waitFor("() => window.qmkPage !== undefined");
  const driver = {
    evaluate: (source) => session.execute(source),
    chooseFile: async (file) => session.sendKeysTo(await session.element("#fileInput"), file),
    keys: (steps) => (steps.length ? session.keys(steps) : null),
  };
  runs = new FileRuns(driver, home);
});

after(async () => {
  if (session) await session.close();
  if (server) await server.close();
  if (display) await display.close();
  fs.rmSync(home, { recursive: true, force: true });
});

test("combinations give the PC's hot key in the downloaded QM.EXE, QM.BAK the previous file", async () => {
  for (const name of Rows) {
    await runs.combination(Combinations.find(([rowName]) => rowName === name));
  }
});

test("the ending names both files, and its links save each again from the keyboard", async () => {
  await runs.endingAndSaveLinks();
});
