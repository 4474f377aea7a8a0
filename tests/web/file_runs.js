// What every engine's test of qmk.html shares: the combination table of docs/terminal.md with
// the hot key a PC gives for each row, and runs of the page on a QM.EXE given to its file
// input, where F10 downloads the new QM.EXE and QM.BAK, in any engine through a small
// driver:
//   evaluate(source, ...args)  runs a function's source text in the page, resolves to its
//                              (awaited) result;
//   chooseFile(path)           gives the file to the page's file input;
//   keys(steps)                sends key steps [{type: "keyDown"|"keyUp", code}] in order.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { makeTarget, SettingsOffset, DemoSettings } = require("./qmk_page.js");

// What a PC gives for each combination pressed on the New Hot Key row, then F10: the hot key
// written (scan code, shift byte), "unchanged" (the old hot key written back) or "refused".
// Locks are pressed before the key and again after it, so that F10 acts.
// [name, lock codes, modifier codes, code, result]
const Combinations = [
  ["Alt+X", [], ["AltLeft"], "KeyX", [0x2D, 0x08]],
  ["Ctrl+Alt+T", [], ["ControlLeft", "AltLeft"], "KeyT", [0x14, 0x0C]],
  ["Left Shift+A", [], ["ShiftLeft"], "KeyA", [0x1E, 0x02]],
  ["Right Shift+A", [], ["ShiftRight"], "KeyA", [0x1E, 0x01]],
  ["Ctrl+C", [], ["ControlLeft"], "KeyC", "refused"],
  ["Ctrl+Z", [], ["ControlLeft"], "KeyZ", [0x2C, 0x04]],
  ["Ctrl+\\\\", [], ["ControlLeft"], "Backslash", [0x2B, 0x04]],
  ["Ctrl+minus", [], ["ControlLeft"], "Minus", [0x0C, 0x04]],
  ["Shift+F1", [], ["ShiftLeft"], "F1", "unchanged"],
  ["Alt+1", [], ["AltLeft"], "Digit1", "unchanged"],
  ["Ctrl+PgDn", [], ["ControlLeft"], "PageDown", "unchanged"],
  ["Caps+A", ["CapsLock"], [], "KeyA", [0x1E, 0x40]],
  ["Num+Down", ["NumLock"], [], "ArrowDown", [0x50, 0x20]],
  ["Num+Esc", ["NumLock"], [], "Escape", [0x01, 0x20]],
  ["Scroll+A", ["ScrollLock"], [], "KeyA", [0x1E, 0x10]],
  ["Shift+Tab", [], ["ShiftLeft"], "Tab", [0x0F, 0x02]],
  ["Ctrl+Enter", [], ["ControlLeft"], "Enter", [0x1C, 0x04]],
  ["Ctrl+Space", [], ["ControlLeft"], "Space", "unchanged"],
  ["Ctrl+BackSpace", [], ["ControlLeft"], "Backspace", [0x0E, 0x04]],
  ["Shift+keypad minus", [], ["ShiftLeft"], "NumpadSubtract", [0x4A, 0x02]],
  ["Shift+keypad plus", [], ["ShiftLeft"], "NumpadAdd", [0x4E, 0x02]],
  ["keypad plus", [], [], "NumpadAdd", "unchanged"],
];

// The modifier keys, sent without waiting for the program.
const ModifierCodes = new Set([
  "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight",
]);

function hotKeyOf(bytes) {
  return [bytes[SettingsOffset + 3], bytes[SettingsOffset + 4]];
}

// The hot key F10 writes for a row's result (the demo's Alt+Q where it is "unchanged").
function writtenHotKey(result) {
  return result === "unchanged" ? DemoSettings.slice(3) : result;
}

// `previous` with the hot key `hotKey` in its settings.
function withHotKey(previous, hotKey) {
  const bytes = Buffer.from(previous);
  Buffer.from(hotKey).copy(bytes, SettingsOffset + 3);
  return bytes;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs of the page through `driver`, whose browser saves downloads in `downloads`.
class FileRuns {
  constructor(driver, downloads) {
    this.driver = driver;
    this.downloads = downloads;
  }

  // Waits until `source` (a function's source text, run in the page) gives a true value.
  async until(source, timeoutMs = 20000) {
    for (const start = Date.now(); ;) {
      const value = await this.driver.evaluate(source);
      if (value) return value;
      if (Date.now() - start > timeoutMs) {
        const screen = await this.driver.evaluate("() => window.qmkPage.screenText().join('\\n')");
        assert.fail(`timed out waiting for ${source}; the screen:\n${screen}`);
      }
      await sleep(20);
    }
  }

  // Gives `bytes` to the file input as `name` and waits for the editor's first key wait.
  async open(bytes, name = "QM.EXE") {
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "qmk-file-")), name);
    fs.writeFileSync(file, bytes);
    await this.driver.chooseFile(file);
    await this.until(`() => window.qmkPage.running && window.qmkPage.waitingForKey &&
                            window.qmkPage.screenText().some((l) => l.includes("Old Hot Key"))`);
    fs.rmSync(path.dirname(file), { recursive: true });
  }

  // Presses `code` with `modifiers` held. A key other than a modifier goes once the program
  // waits for a key: it discards keys typed ahead, as during the error signal.
  async press(code, modifiers = []) {
    await this.driver.keys(modifiers.map((m) => ({ type: "keyDown", code: m })));
    if (!ModifierCodes.has(code)) await this.until("() => window.qmkPage.waitingForKey");
    await this.driver.keys([{ type: "keyDown", code }, { type: "keyUp", code },
                            ...[...modifiers].reverse().map((m) => ({ type: "keyUp", code: m }))]);
  }

  async waitForScreen(text) {
    await this.until(`() => window.qmkPage.screenText().some((l) => l.includes(${JSON.stringify(text)}))`);
  }

  // Waits for the run's end: {status, ending (the ending's whole text), links: [[text, name]]}.
  async ended() {
    await this.until("() => !window.qmkPage.running");
    return this.driver.evaluate(`() => ({
      status: window.qmkPage.lastStatus,
      ending: document.getElementById("ending").textContent,
      links: Array.from(document.querySelectorAll("#ending a"), (a) => [a.textContent, a.download]),
    })`);
  }

  // Waits until the downloads folder holds exactly `files` ({name: bytes}), then empties it.
  async downloaded(files, what) {
    const names = Object.keys(files).sort();
    const complete = () => {
      const there = fs.readdirSync(this.downloads).filter((n) => !n.startsWith(".")).sort();
      return there.join() === names.join() &&
             names.every((n) => fs.readFileSync(path.join(this.downloads, n)).equals(files[n]));
    };
    for (const start = Date.now(); !complete();) {
      const there = fs.readdirSync(this.downloads);
      assert.ok(Date.now() - start < 20000, `${what}: downloads ${there}, wanted ${names}`);
      await sleep(50);
    }
    for (const name of names) fs.rmSync(path.join(this.downloads, name));
  }

  // A whole run of a combination row on a fresh demo QM.EXE: the hot key written in the
  // downloaded QM.EXE and the previous file as QM.BAK, or for a refused one nothing
  // downloaded after Esc.
  async combination([name, locks, modifiers, code, result]) {
    const previous = makeTarget();
    await this.open(previous);
    for (const lock of locks) await this.press(lock);
    await this.press(code, modifiers);
    for (const lock of locks) await this.press(lock);
    await this.press("F10");
    if (result === "refused") {
      await this.waitForScreen("Hit any key to resume");
      await this.press("Space");
      await this.press("Escape");
    }
    const end = await this.ended();
    assert.equal(end.status, 0, name);
    if (result === "refused") {
      assert.match(end.ending, /Esc: nothing was written/, name);
      await sleep(300);
      assert.deepEqual(fs.readdirSync(this.downloads).filter((n) => !n.startsWith(".")), [], name);
      return;
    }
    await this.downloaded({ "QM.EXE": withHotKey(previous, writtenHotKey(result)),
                            "QM.BAK": previous }, name);
  }

  // A file named in lower case: the ending says what the page asked the browser to save
  // and where to check, and offers a link for each file; F10 downloads both, and each link,
  // reached with Tab from where the ending puts the focus and activated with Enter,
  // downloads its file again.
  async endingAndSaveLinks() {
    const previous = makeTarget();
    await this.open(previous, "qm.exe");
    await this.press("KeyK", ["ControlLeft"]);
    await this.press("F10");
    const end = await this.ended();
    assert.equal(end.status, 0);
    assert.match(end.ending, /asked your browser to download two files: check that it saved the new qm\.exe and the previous file as qm\.bak in your browser's downloads folder/);
    assert.deepEqual(end.links, [["Save qm.exe", "qm.exe"], ["Save qm.bak", "qm.bak"]]);
    const edited = withHotKey(previous, [0x25, 0x04]);
    await this.downloaded({ "qm.exe": edited, "qm.bak": previous }, "F10");
    const tab = [{ type: "keyDown", code: "Tab" }, { type: "keyUp", code: "Tab" }];
    for (const [name, bytes] of [["qm.exe", edited], ["qm.bak", previous]]) {
      const link = `Save ${name}`;
      const focused = () => this.driver.evaluate("() => document.activeElement.textContent");
      for (let tabs = 0; (await focused()) !== link; ++tabs) {
        assert.ok(tabs < 4, `Tab does not reach "${link}" (at "${await focused()}")`);
        await this.driver.keys(tab);
      }
      await this.driver.keys([{ type: "keyDown", code: "Enter" }, { type: "keyUp", code: "Enter" }]);
      await this.downloaded({ [name]: bytes }, `Enter on Save ${name}`);
    }
  }
}

module.exports = { Combinations, FileRuns, hotKeyOf, writtenHotKey, withHotKey };
