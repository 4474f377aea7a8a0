// Measures qmk.html (not a test): the time from navigation to the editor's first frame in
// headless Chromium, beside a floor page that draws 80x25 cells on a canvas from JavaScript
// alone, in one browser run, and the page's size. Each page is loaded in a fresh tab, after
// one warm-up load of each, Rounds times, the two pages taking turns.
//
// Environment as for the browser tests (qmk_page.js).
"use strict";

const fs = require("node:fs");
const { servePages, launchBrowser, makeTarget } = require("./qmk_page.js");

// The floor: 80x25 cells of 9x16 pixels, each filled and given a glyph-sized pattern.
const FloorPage = `<!DOCTYPE html><canvas id=c width=720 height=400></canvas><script>
const c = document.getElementById("c").getContext("2d");
const image = c.createImageData(720, 400), pixels = new Uint32Array(image.data.buffer);
for (let cell = 0; cell < 2000; ++cell) {
  const x0 = (cell % 80) * 9, y0 = Math.floor(cell / 80) * 16;
  for (let y = 0; y < 16; ++y) for (let x = 0; x < 9; ++x)
    pixels[(y0 + y) * 720 + x0 + x] = ((x + y + cell) & 1) ? 0xFFAAAAAA : 0xFF000000;
}
c.putImageData(image, 0, 0);
window.firstFrameMs = performance.now();
</script>`;

// Puts QM.EXE in the origin private folder "first-frame" (before the measured loads).
async function prepareFolder(browser, url, bytes) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.evaluate(async (content) => {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle("first-frame", { create: true });
    const writable = await (await folder.getFileHandle("QM.EXE", { create: true })).createWritable();
    await writable.write(new Uint8Array(content));
    await writable.close();
  }, Array.from(bytes));
  await page.close();
}

// `open(page)` opens QM.EXE the moment qmk.html's script has made window.qmkPage (the
// earliest a file can be handed to it, as its script ends), and the time of the editor's
// first drawn frame is kept as window.firstFrameMs.
function openAtStart(open) {
  let made;
  Object.defineProperty(window, "qmkPage", {
    configurable: true,
    get() { return made; },
    set(page) {
      made = page;
      const draw = page.hooks.drawScreen.bind(page.hooks);
      page.hooks.drawScreen = (...screen) => {
        draw(...screen);
        if (window.firstFrameMs === undefined) window.firstFrameMs = performance.now();
      };
      open(page);
    },
  });
}

// qmk.html opening the prepared folder as soon as its script has run; the folder's handle
// is asked for as the document is made.
const OpenFolderAtStart = `${openAtStart}; (${function start() {
    const folder = navigator.storage.getDirectory()
        .then((root) => root.getDirectoryHandle("first-frame"))
        .then((handle) => { window.folderReadyMs = performance.now(); return handle; });
    openAtStart(async (page) => page.openFolder(await folder));
  }})();`;

// qmk.html opening QM.EXE handed over as a file (the file input's way) as soon as its script
// has run: the same run without the origin private folder, whose handle a fresh tab gets
// only after the browser has opened the origin's storage. The File is made as the document
// is, as a file input has its File before the page is told; its bytes come as base64, which
// the setup decodes in well under a millisecond (as a list of numbers, parsing them held up
// the page's start by several).
const OpenFileAtStart = (bytes) => `${openAtStart}; (${function start(base64) {
    const file = new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], "QM.EXE");
    openAtStart((page) => page.openFile(file));
  }})("${Buffer.from(bytes).toString("base64")}");`;

// Loads of each page, interleaved, after the warm-up load.
const Rounds = 15;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The first frame's time, and when the origin private folder was ready (where the setup
// opens it).
async function firstFrame(browser, url, setup) {
  const page = await browser.newPage();
  if (setup) await page.evaluateOnNewDocument(setup);
  await page.goto(url);
  await page.waitForFunction(() => window.firstFrameMs !== undefined);
  const times = await page.evaluate(() => [window.firstFrameMs, window.folderReadyMs]);
  await page.close();
  return times;
}

(async () => {
  const html = fs.readFileSync(process.env.QMK_WEB_PAGE, "utf8");
  const server = await servePages({ "/qmk.html": html, "/floor.html": FloorPage });
  const browser = await launchBrowser();
  try {
    const target = makeTarget();
    await prepareFolder(browser, `${server.origin}/floor.html`, target);
    const pages = [
      ["floor", `${server.origin}/floor.html`, null],
      ["folder", `${server.origin}/qmk.html`, OpenFolderAtStart],
      ["file", `${server.origin}/qmk.html`, OpenFileAtStart(target)],
    ];
    for (const [, url, setup] of pages) {
      await firstFrame(browser, url, setup);
    }
    // One load is at the mercy of whatever else the machine does at that moment: the
    // medians of interleaved loads, so that every page meets the same moments.
    const frames = Object.fromEntries(pages.map(([name]) => [name, []]));
    const folderReady = [];
    for (let round = 0; round < Rounds; ++round) {
      for (const [name, url, setup] of pages) {
        const [frame, ready] = await firstFrame(browser, url, setup);
        frames[name].push(frame);
        if (name === "folder") folderReady.push(ready);
      }
    }
    const floor = median(frames.floor);
    const line = (what, ms, note = "") =>
      console.log(`  ${what.padEnd(40)} ${ms.toFixed(1).padStart(7)} ms${note}`);
    console.log(`qmk.html in headless Chromium, navigation to first frame (median of ${Rounds} loads):`);
    line("qmk.html, QM.EXE in a folder (editor drawn)", median(frames.folder),
         `   ratio ${(median(frames.folder) / floor).toFixed(2)} (target at most 1.5)`);
    line("  of which: the folder's handle ready at", median(folderReady));
    line("qmk.html, QM.EXE handed as a file", median(frames.file),
         `   ratio ${(median(frames.file) / floor).toFixed(2)}`);
    line("floor (80x25 cells from JS)", floor);
    console.log(`  ${"qmk.html size".padEnd(40)} ${String(Buffer.byteLength(html)).padStart(7)} bytes (at most 65536)`);
  } finally {
    await browser.close();
    await server.close();
  }
})();
