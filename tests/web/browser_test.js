// qmk.html in headless Chromium: the combination table of docs/terminal.md and two foreign
// layouts give the hot keys a PC gives, and a Shift released in another tab is released;
// the whole run on origin private folders (the Write, its backup, refusals, Esc, a changed
// QM.EXE, names in any case, load messages, failed writes that leave both files as they
// were); the download path; and the drawn screen's glyphs, checked in a screenshot.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { after, before, test } = require("node:test");
const { openBuiltPage, makeTarget, SettingsOffset, DemoSettings } = require("./qmk_page.js");
const { Combinations, hotKeyOf } = require("./file_runs.js");

const source = path.join(__dirname, "..", "..");
let opened = null;
let browser = null;
let qmk = null;

before(async () => {
  opened = await openBuiltPage();
  ({ browser, qmk } = opened);
});

after(async () => {
  if (opened) await opened.close();
});

// Opens a fresh folder with the demo QM.EXE, waits for the editor, runs `keys`, and
// returns the run's end and the folder's files.
async function runWith(folder, keys, files = { "QM.EXE": makeTarget() }) {
  await qmk.openFolder(folder, files);
  await qmk.waitForScreen("Old Hot Key");
  await keys();
  return { ...(await qmk.ended()), files: await qmk.folderFiles(folder) };
}

test("the combination table: every row gives what the PC gives", async () => {
  const table = fs.readFileSync(path.join(source, "docs/terminal.md"), "utf8")
    .split("<!-- measured table: scripts/terminal-table writes from here -->")[1]
    .split("<!-- measured table: to here -->")[0];
  const documented = table.split("\n").slice(3).filter(Boolean).map((row) => row.split("|")[1].trim());
  assert.deepEqual(Combinations.map(([name]) => name), documented);
  const oldHotKey = DemoSettings.slice(3);
  for (const [name, locks, modifiers, key, expected] of Combinations) {
    const result = await runWith("table", async () => {
      for (const lock of locks) await qmk.press(lock);
      await qmk.chord(modifiers, key);
      for (const lock of locks) await qmk.press(lock);
      await qmk.press("F10");
      if (expected === "refused") {
        await qmk.waitForScreen("CTRL C: used as PageDown -- Hit any key to resume");
        await qmk.press("Space");
        await qmk.waitForScreenWithout("Hit any key");
        await qmk.press("Escape");
      }
    });
    assert.equal(result.status, 0, name);
    if (expected === "refused") {
      assert.deepEqual(Object.keys(result.files), ["QM.EXE"], name);
      continue;
    }
    const written = expected === "unchanged" ? oldHotKey : expected;
    assert.deepEqual(hotKeyOf(result.files["QM.EXE"]), written, name);
  }
});

test("layouts: the key's place counts, not what the layout prints on it", async () => {
  // [layout, modifiers, code, key, hot key written]
  const cases = [
    ["de", ["AltLeft"], "KeyZ", "y", [0x2C, 0x08]],
    ["de", ["ControlLeft"], "Minus", "ß", [0x0C, 0x04]],
    ["de", ["AltRight"], "KeyQ", "@", [0x10, 0x08]],
    ["fr", ["AltLeft"], "KeyQ", "a", [0x10, 0x08]],
    ["fr", ["ShiftLeft"], "Digit1", "1", [0x02, 0x02]],
    // Ctrl with ; gives no key on a PC: the old hot key stays.
    ["fr", ["ControlLeft"], "Semicolon", "m", DemoSettings.slice(3)],
  ];
  for (const [layout, modifiers, code, key, expected] of cases) {
    const what = `${layout}: ${modifiers.join("+")}+${code} "${key}"`;
    const result = await runWith("layout", async () => {
      await qmk.chord(modifiers, code, key);
      await qmk.press("F10");
    });
    assert.deepEqual(hotKeyOf(result.files["QM.EXE"]), expected, what);
  }
});

test("a Shift held when the page lost the keyboard counts as released", async () => {
  // Left Shift down, then the user switches to another tab, lets go of Shift there and
  // comes back: the keyup goes to the other tab.
  let row = null;
  const result = await runWith("lost", async () => {
    await qmk.down("ShiftLeft");
    const other = await browser.newPage();
    await other.bringToFront();
    await qmk.page.waitForFunction(() => !document.hasFocus());
    qmk.held.delete("ShiftLeft");
    await qmk.page.bringToFront();
    await qmk.page.waitForFunction(() => document.hasFocus());
    await other.close();
    await qmk.chord(["ShiftRight"], "KeyA");
    row = (await qmk.waitForScreen("(R_Shift)")).find((line) => line.includes("New Hot Key"));
    await qmk.press("F10");
  });
  assert.ok(row.includes("(R_Shift) A") && !row.includes("L_Shift"), row);
  assert.deepEqual(hotKeyOf(result.files["QM.EXE"]), [0x1E, 0x01]);
});

test("F10 writes the five bytes and keeps the previous file as the backup", async () => {
  const previous = makeTarget();
  const result = await runWith("write", async () => {
    await qmk.chord(["AltLeft"], "KeyK");
    await qmk.press("ArrowDown");  // Background Text: 1 -> 2
    await qmk.press("Equal");
    await qmk.press("F10");
  }, { "QM.EXE": previous, "QM.BAK": Buffer.from("an earlier backup") });
  assert.equal(result.status, 0);
  assert.match(result.ending, /QM\.EXE .* new settings, and QM\.BAK the previous file/);
  assert.deepEqual(result.files["QM.BAK"], previous);
  const expected = Buffer.from(previous);
  Buffer.from([0x2E, 0x70, 0x4F, 0x25, 0x08]).copy(expected, SettingsOffset);
  assert.deepEqual(result.files["QM.EXE"], expected);
});

test("Esc and a refused hot key write nothing", async () => {
  const files = { "QM.EXE": makeTarget(), "QM.BAK": Buffer.from("an earlier backup") };
  const escaped = await runWith("esc", async () => {
    await qmk.chord(["AltLeft"], "KeyK");
    await qmk.press("Escape");
  }, files);
  assert.equal(escaped.status, 0);
  assert.match(escaped.ending, /Esc: nothing was written/);
  assert.deepEqual(escaped.files, files);
  const refused = await runWith("refused", async () => {
    await qmk.chord(["AltLeft"], "KeyT");
    await qmk.press("F10");
    await qmk.waitForScreen("ALT T: used to terminate the program -- Hit any key to resume");
    await qmk.press("Space");
    await qmk.waitForScreenWithout("Hit any key");
    await qmk.press("Escape");
  }, files);
  assert.equal(refused.status, 0);
  assert.deepEqual(refused.files, files);
});

test("names in any case: the backup takes the case of QM.EXE, or of the one there", async () => {
  // [files there, the names after F10]
  const cases = [
    [{ "qm.exe": makeTarget() }, ["qm.bak", "qm.exe"]],
    [{ "Qm.Exe": makeTarget() }, ["Qm.Bak", "Qm.Exe"]],
    [{ "qm.exe": makeTarget(), "QM.BAK": Buffer.from("earlier") }, ["QM.BAK", "qm.exe"]],
  ];
  for (const [files, names] of cases) {
    const result = await runWith("names", () => qmk.press("F10"), files);
    assert.equal(result.status, 0, names.join());
    assert.deepEqual(Object.keys(result.files).sort(), names);
    const exe = names.find((n) => /exe$/i.test(n));
    assert.deepEqual(result.files[names.find((n) => /bak$/i.test(n))], files[exe]);
  }
});

test("a QM.EXE changed, gone to a folder or unreadable since it was read is not replaced", async () => {
  const changed = makeTarget([0x07, 0x70, 0x70, 0x10, 0x08]);
  // [what, the change made once the editor shows, messages, the folder's files after]
  const cases = [
    ["other bytes", () => qmk.changeFile("changed", "QM.EXE", changed),
     "QM.EXE: changed since it was read, nothing written\n" +
     "QM.EXE: its bytes differ from those loaded\n", { "QM.EXE": changed }],
    ["a folder in its place", () => qmk.page.evaluate(async () => {
      const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle("changed");
      await folder.removeEntry("QM.EXE");
      await folder.getDirectoryHandle("QM.EXE", { create: true });
    }), "QM.EXE: changed since it was read, nothing written\nQM.EXE: not a file\n", {}],
    ["its reading fails", () => qmk.page.evaluate(() => {
      const proto = FileSystemFileHandle.prototype;
      const getFile = proto.getFile;
      proto.getFile = function () {
        proto.getFile = getFile;
        return Promise.reject(new Error("unreadable (by the test)"));
      };
    }), "QM.EXE: can't open the file\nQM.EXE: unreadable (by the test)\n", null],
  ];
  for (const [what, change, messages, files] of cases) {
    const result = await runWith("changed", async () => {
      await change();
      await qmk.press("F10");
    });
    assert.equal(result.status, 1, what);
    assert.equal(result.messages, messages, what);
    if (files) assert.deepEqual(result.files, files, what);
    else assert.deepEqual(Object.keys(result.files), ["QM.EXE"], what);
  }
});

test("load messages in the words of the other builds, nothing touched", async () => {
  // [files, messages]
  const cases = [
    [{}, "QM.EXE: file not found\n"],
    [{ "QM.EXE": Buffer.alloc(0) }, "QM.EXE: 0 illegal file size\n"],
    [{ "QM.EXE": makeTarget(DemoSettings, 20001) }, "QM.EXE: 20001 illegal file size\n"],
    [{ "QM.EXE": makeTarget(null) }, "string: resident start not in file QM.EXE\n"],
    [{ "QM.EXE": makeTarget(), "qm.exe": makeTarget() },
     "QM.EXE: more than one file has this name, nothing touched\n" +
     "QM.EXE, qm.exe: the same name to DOS\n"],
    [{ "QM.EXE": "folder" }, "QM.EXE: file not found\nQM.EXE: not a file\n"],
  ];
  for (const [files, messages] of cases) {
    await qmk.openFolder("load", files);
    const result = await qmk.ended();
    assert.equal(result.status, 1, messages);
    assert.equal(result.messages, messages);
    assert.match(result.ending, /QMK ended; QM\.EXE is as it was unless the message says otherwise\./);
  }
  const big = await runWith("big", () => qmk.press("Escape"),
                            { "QM.EXE": makeTarget(DemoSettings, 20000) });
  assert.equal(big.status, 0, "20000 bytes load");
});

test("a failed write leaves QM.EXE and the earlier QM.BAK as they were", async () => {
  const target = makeTarget();
  const earlier = Buffer.from("an earlier backup");
  // [what, files, a name whose createWritable fails (or none), messages]
  const cases = [
    ["QM.BAK is a folder", { "QM.EXE": target, "QM.BAK": "folder" }, null,
     "QM.EXE: can't open the file\nQM.BAK: not a file\n"],
    ["QM.EXE cannot be written", { "QM.EXE": target, "QM.BAK": earlier }, "QM.EXE",
     "QM.EXE: can't open the file\nQM.EXE: refused by the test\n"],
    ["QM.BAK cannot be written", { "QM.EXE": target, "QM.BAK": earlier }, "QM.BAK",
     "QM.EXE: can't open the file\nQM.BAK: refused by the test\n"],
  ];
  for (const [what, files, refusedName, messages] of cases) {
    const refuse = () => qmk.page.evaluate((name) => {
      const proto = FileSystemFileHandle.prototype;
      proto.realCreateWritable = proto.realCreateWritable || proto.createWritable;
      proto.createWritable = function (...args) {
        return this.name === name ? Promise.reject(new Error("refused by the test"))
                                  : this.realCreateWritable(...args);
      };
    }, refusedName);
    const result = await runWith("failed", async () => {
      await refuse();
      await qmk.chord(["AltLeft"], "KeyK");
      await qmk.press("F10");
    }, files);
    assert.equal(result.status, 1, what);
    assert.equal(result.messages, messages, what);
    const plainFiles = Object.fromEntries(Object.entries(files).filter(([, b]) => b !== "folder"));
    await qmk.page.evaluate(() => {
      FileSystemFileHandle.prototype.createWritable = FileSystemFileHandle.prototype.realCreateWritable;
    });
    assert.deepEqual(result.files, plainFiles, what);
  }
});

test("a run that fails ends with the failure said, and the next file opens and runs", async () => {
  // [what, the failure brought about before the run (or once the editor shows), messages]
  const cases = [
    ["a trap in the program", null, () => qmk.page.evaluate(() => {
      const hooks = window.qmkPage.hooks;
      const placeCursor = hooks.placeCursor;
      hooks.placeCursor = () => {
        hooks.placeCursor = placeCursor;
        throw new WebAssembly.RuntimeError("unreachable (by the test)");
      };
    }), "QMK stopped: unreachable (by the test)\n"],
    ["an instance that cannot be made", () => qmk.page.evaluate(() => {
      const instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = () => {
        WebAssembly.instantiate = instantiate;
        return Promise.reject(new Error("no instance (by the test)"));
      };
    }), null, "QMK stopped: no instance (by the test)\n"],
  ];
  for (const [what, beforeRun, inRun, messages] of cases) {
    if (beforeRun) await beforeRun();
    await qmk.openFolder("failing", { "QM.EXE": makeTarget() });
    if (inRun) {
      await qmk.waitForScreen("Old Hot Key");
      await inRun();
      await qmk.press("ArrowDown");
    }
    const failed = await qmk.ended();
    assert.equal(failed.status, 1, what);
    assert.equal(failed.messages, messages, what);
    assert.match(failed.ending, /QMK ended; QM\.EXE is as it was unless the message says otherwise\./, what);
    const next = await runWith("after", () => qmk.press("Escape"));
    assert.equal(next.status, 0, what);
    assert.match(next.ending, /Esc: nothing was written/, what);
  }
});

test("a file without its folder: F10 downloads the new file and the previous one", async () => {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "qmk-downloads-"));
  const cdp = await browser.target().createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  const chosen = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "qmk-file-")), "qm.exe");
  const previous = makeTarget();
  fs.writeFileSync(chosen, previous);
  const input = await qmk.page.$("#fileInput");
  await input.uploadFile(chosen);
  await qmk.waitForScreen("Old Hot Key");
  // The run the file input started: its status once it has ended.
  await qmk.page.evaluate(() => {
    window.qmkTestRun = new Promise((resolve) => {
      const wait = () => (window.qmkPage.running ? setTimeout(wait, 20) : resolve(window.qmkPage.lastStatus));
      wait();
    });
  });
  await qmk.chord(["ControlLeft"], "KeyK");
  await qmk.press("F10");
  const result = await qmk.ended();
  assert.equal(result.status, 0);
  assert.match(result.ending, /saved the new qm\.exe and the previous file as qm\.bak in your browser's downloads folder/);
  const expected = Buffer.from(previous);
  expected[SettingsOffset + 3] = 0x25;
  expected[SettingsOffset + 4] = 0x04;
  const complete = (name, bytes) => {
    const file = path.join(downloads, name);
    return fs.existsSync(file) && fs.readFileSync(file).equals(bytes);
  };
  for (let waited = 0; !(complete("qm.exe", expected) && complete("qm.bak", previous)); ++waited) {
    assert.ok(waited < 500, `downloads in ${downloads}: ${fs.readdirSync(downloads)}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
});

test("the screen: glyphs of the font in the PC's colours, frames joined", async () => {
  await qmk.page.setViewport({ width: 800, height: 600 });
  await qmk.openFolder("screen", { "QM.EXE": makeTarget() });
  const lines = await qmk.waitForScreen("Old Hot Key");
  // The font's bytes from its generated source (kCp437Font = {0x00, ...}).
  const fontSource = fs.readFileSync(process.env.QMK_WEB_FONT, "utf8");
  const font = Buffer.from(fontSource.slice(fontSource.indexOf("{")).match(/0x[0-9A-F]{2}/g).map(Number));
  const row = (text) => lines.findIndex((line) => line.includes(text));
  // [what, row, column, code, foreground, background] (colours as 0xRRGGBB)
  const cells = [
    ["O of Old Hot Key", row("Old Hot Key"), lines[row("Old Hot Key")].indexOf("Old"), 0x4F, 0xAAAAAA, 0x000000],
    ["frame corner, ninth column repeated", row("Old Hot Key") - 1, 0, 0xDA, 0xAAAAAA, 0x000000],
    ["S of the sample Status, white on red", row("  Status  "), lines[row("  Status  ")].lastIndexOf("Status"), 0x53, 0xFFFFFF, 0xAA0000],
  ];
  const box = await qmk.page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  const shot = await qmk.page.screenshot({ clip: box, encoding: "base64" });
  const scale = box.width / 720;
  for (const [what, cellRow, column, code, foreground, background] of cells) {
    assert.equal(lines[cellRow].charCodeAt(column), code, what);
    const pixels = await qmk.page.evaluate(async (png, x, y, s) => {
      const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d");
      context.drawImage(bitmap, 0, 0);
      const out = [];
      for (let line = 0; line < 16; ++line) {
        for (let dot = 0; dot < 9; ++dot) {
          const [r, g, b] = context.getImageData(Math.floor((x + dot + 0.5) * s),
                                                 Math.floor((y + line + 0.5) * s), 1, 1).data;
          out.push((r << 16) | (g << 8) | b);
        }
      }
      return out;
    }, shot, column * 9, cellRow * 16, scale);
    for (let line = 0; line < 16; ++line) {
      const bits = font[code * 16 + line];
      for (let dot = 0; dot < 9; ++dot) {
        const set = dot < 8 ? bits & (0x80 >> dot) : code >= 0xC0 && code <= 0xDF && bits & 1;
        assert.equal(pixels[line * 9 + dot], set ? foreground : background,
                     `${what}: line ${line}, dot ${dot}`);
      }
    }
  }
  await qmk.press("Escape");
  await qmk.ended();
});
