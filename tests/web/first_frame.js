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

// qmk.html opening the prepared folder as soon as its script has run; the time of the
// editor's first drawn frame.
const OpenFolderAtStart = `(${async function start() {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle("first-frame");
    const opened = () => {
      const page = window.qmkPage;
      const draw = page.drawScreen.bind(page);
      page.drawScreen = (cells) => {
        draw(cells);
        if (window.firstFrameMs === undefined) window.firstFrameMs = performance.now();
      };
      page.openFolder(folder);
    };
    if (window.qmkPage) opened(); else window.addEventListener("load", opened);
  }})();`;

// Loads of each page, interleaved, after the warm-up load.
const Rounds = 9;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function firstFrame(browser, url, setup) {
  const page = await browser.newPage();
  if (setup) await page.evaluateOnNewDocument(setup);
  await page.goto(url);
  await page.waitForFunction(() => window.firstFrameMs !== undefined);
  const ms = await page.evaluate(() => window.firstFrameMs);
  await page.close();
  return ms;
}

(async () => {
  const html = fs.readFileSync(process.env.QMK_WEB_PAGE, "utf8");
  const server = await servePages({ "/qmk.html": html, "/floor.html": FloorPage });
  const browser = await launchBrowser();
  try {
    await prepareFolder(browser, `${server.origin}/floor.html`, makeTarget());
    const setup = OpenFolderAtStart;
    await firstFrame(browser, `${server.origin}/floor.html`);
    await firstFrame(browser, `${server.origin}/qmk.html`, setup);
    // One load is at the mercy of whatever else the machine does at that moment: the
    // medians of interleaved loads, so that both pages meet the same moments.
    const floors = [];
    const qmks = [];
    for (let round = 0; round < Rounds; ++round) {
      floors.push(await firstFrame(browser, `${server.origin}/floor.html`));
      qmks.push(await firstFrame(browser, `${server.origin}/qmk.html`, setup));
    }
    const floor = median(floors);
    const qmk = median(qmks);
    console.log(`qmk.html in headless Chromium, navigation to first frame (median of ${Rounds} loads):`);
    console.log(`  ${"qmk.html (editor drawn)".padEnd(28)} ${qmk.toFixed(1).padStart(7)} ms`);
    console.log(`  ${"floor (80x25 cells from JS)".padEnd(28)} ${floor.toFixed(1).padStart(7)} ms`);
    console.log(`  ${"ratio".padEnd(28)} ${(qmk / floor).toFixed(2).padStart(7)} (target at most 1.5)`);
    console.log(`  ${"qmk.html size".padEnd(28)} ${String(Buffer.byteLength(html)).padStart(7)} bytes (at most 65536)`);
  } finally {
    await browser.close();
    await server.close();
  }
})();
