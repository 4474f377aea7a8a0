// The page's key table and its tracking of modifiers and locks (web/keyboard.js), under
// node:test.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const vm = require("node:vm");

const source = path.join(__dirname, "..", "..");
// The program's constants, made from its headers (QMK_WEB_CONSTANTS): global declarations, as
// in the page.
vm.runInThisContext(fs.readFileSync(process.env.QMK_WEB_CONSTANTS, "utf8"));
const { ScanCodeByCode, KeyModifier, KeyAction, KeyTracker, packKeyEvent } =
  require(path.join(source, "web/keyboard.js"));

// A KeyboardEvent as the page sees it; `locks` are those getModifierState reports on.
function keyEvent(type, code, { shift = false, ctrl = false, alt = false, repeat = false,
                                locks = [] } = {}) {
  return {
    type, code, repeat, shiftKey: shift, ctrlKey: ctrl, altKey: alt,
    getModifierState: (name) => locks.includes(name),
  };
}

// X key names of the DOSBox recording to KeyboardEvent codes.
const CodeOfXName = {
  Esc: "Escape", minus: "Minus", equal: "Equal", BackSpace: "Backspace", Tab: "Tab",
  bracketleft: "BracketLeft", bracketright: "BracketRight", Return: "Enter",
  semicolon: "Semicolon", apostrophe: "Quote", grave: "Backquote", backslash: "Backslash",
  comma: "Comma", period: "Period", slash: "Slash", space: "Space",
  KP_Multiply: "NumpadMultiply", KP_Subtract: "NumpadSubtract", KP_Add: "NumpadAdd",
  KP_Decimal: "NumpadDecimal", KP_Divide: "NumpadDivide", KP_Enter: "NumpadEnter",
  Prior: "PageUp", Next: "PageDown", Home: "Home", End: "End", Up: "ArrowUp",
  Down: "ArrowDown", Left: "ArrowLeft", Right: "ArrowRight", Insert: "Insert",
  Delete: "Delete", Shift_L: "ShiftLeft", Shift_R: "ShiftRight", Control_L: "ControlLeft",
  Control_R: "ControlRight", Alt_L: "AltLeft", Alt_R: "AltRight", Caps_Lock: "CapsLock",
  Num_Lock: "NumLock", Scroll_Lock: "ScrollLock", Print: "PrintScreen", Pause: "Pause",
};
function codeOf(xName) {
  if (/^[a-z]$/.test(xName)) return `Key${xName.toUpperCase()}`;
  if (/^[0-9]$/.test(xName)) return `Digit${xName}`;
  if (/^F[0-9]+$/.test(xName)) return xName;
  if (/^KP_[0-9]$/.test(xName)) return `Numpad${xName.slice(3)}`;
  return CodeOfXName[xName];
}

// Shift-state byte bits to the modifier bits a key event carries.
const ModifierOfShiftBit = [
  [0x03, KeyModifier.shift], [0x04, KeyModifier.ctrl], [0x08, KeyModifier.alt],
  [0x10, KeyModifier.scrollLock], [0x20, KeyModifier.numLock], [0x40, KeyModifier.capsLock],
];

const RecordingRows = fs.readFileSync(path.join(source, "tests/data/bios_key_words.txt"), "utf8")
  .split("\n").filter((line) => line.trim() && !line.startsWith("#"))
  .map((line) => {
    const [combo, scan, held] = line.trim().split(/\s+/);
    return { line, names: combo.split("+"), scan: parseInt(scan, 16), held: parseInt(held, 16) };
  });

test("every key of the recording has its scan code, and its modifiers and locks go with it", () => {
  assert.ok(RecordingRows.length > 400);
  for (const row of RecordingRows) {
    const codes = row.names.map(codeOf);
    assert.ok(codes.every(Boolean), `a code for each key of ${row.line}`);
    const key = codes.pop();
    assert.equal(ScanCodeByCode[key], row.scan, row.line);
    // Locks pressed (no browser report, as headless), then the modifiers held, then the key.
    const tracker = new KeyTracker();
    const flags = {};
    for (const code of codes) {
      if (code.endsWith("Lock")) {
        tracker.keyEvent(keyEvent("keydown", code));
        tracker.keyEvent(keyEvent("keyup", code));
      } else {
        flags[{ S: "shift", C: "ctrl", A: "alt" }[code[0]]] = true;
        tracker.keyEvent(keyEvent("keydown", code, flags));
      }
    }
    const event = tracker.keyEvent(keyEvent("keydown", key, flags));
    const expected = ModifierOfShiftBit.reduce(
        (bits, [shiftBits, modifier]) => (row.held & shiftBits ? bits | modifier : bits), 0);
    assert.equal(event.modifiers, expected, row.line);
    assert.equal(event.action, KeyAction.press, row.line);
  }
});

test("keys of their own: sides, keypad, Print Screen, and keys the PC lacks", () => {
  const cases = [
    ["ShiftLeft", 0x2A], ["ShiftRight", 0x36], ["ControlRight", 0x1D], ["AltRight", 0x38],
    ["IntlBackslash", 0x56], ["F11", 0x57], ["F12", 0x58], ["NumpadEnter", 0x1C],
    ["NumpadDivide", 0x35], ["PrintScreen", 0xB7], ["Pause", 0xC5],
  ];
  for (const [code, scan] of cases) {
    assert.equal(new KeyTracker().keyEvent(keyEvent("keydown", code)).key, scan, code);
  }
  for (const code of ["MetaLeft", "ContextMenu", "Lang1", "IntlRo", "AudioVolumeUp", ""]) {
    assert.equal(new KeyTracker().keyEvent(keyEvent("keydown", code)), null, code);
  }
});

test("the enhanced keyboard's own keys are marked, and the mark is packed", () => {
  for (const [code, enhanced] of [["ArrowUp", true], ["Numpad8", false], ["Delete", true],
                                  ["NumpadDecimal", false], ["NumpadDivide", true],
                                  ["Slash", false], ["NumpadEnter", false]]) {
    const event = new KeyTracker().keyEvent(keyEvent("keydown", code));
    assert.equal(event.enhanced, enhanced, code);
    assert.equal((packKeyEvent(event) >> 24) & 1, enhanced ? 1 : 0, code);
  }
});

test("locks: toggled by their keys until the browser reports them, then the browser's", () => {
  const { capsLock, numLock, scrollLock } = KeyModifier;
  // [what, events as [type, code, options], modifiers of the last]
  const cases = [
    ["a browser that never reports: each press toggles",
     [["keydown", "CapsLock"], ["keyup", "CapsLock"], ["keydown", "KeyA"]], capsLock],
    ["twice is off again",
     [["keydown", "ScrollLock"], ["keyup", "ScrollLock"], ["keydown", "ScrollLock"],
      ["keyup", "ScrollLock"], ["keydown", "KeyA"]], 0],
    ["a repeat does not toggle",
     [["keydown", "NumLock"], ["keydown", "NumLock", { repeat: true }], ["keydown", "Escape"]],
     numLock],
    ["reported on without a press (Num Lock on when the page opened)",
     [["keydown", "KeyA", { locks: ["NumLock"] }]], numLock],
    ["once reported, a report of off counts",
     [["keydown", "KeyA", { locks: ["NumLock"] }], ["keydown", "NumLock", { locks: [] }],
      ["keydown", "KeyB", { locks: [] }]], 0],
    ["once reported, the report wins over an unseen press",
     [["keydown", "KeyA", { locks: ["CapsLock"] }], ["keydown", "KeyB", { locks: ["CapsLock"] }]],
     capsLock],
    ["all three",
     [["keydown", "CapsLock"], ["keydown", "NumLock"], ["keydown", "ScrollLock"],
      ["keydown", "KeyA"]], capsLock | numLock | scrollLock],
  ];
  for (const [what, events, modifiers] of cases) {
    const tracker = new KeyTracker();
    let last = null;
    for (const [type, code, options] of events) last = tracker.keyEvent(keyEvent(type, code, options));
    assert.equal(last.modifiers, modifiers, what);
  }
});

test("modifiers: tracked by their keys, dropped when the browser's flag is clear", () => {
  const { shift, ctrl, alt } = KeyModifier;
  const altGraph = { locks: ["AltGraph"] };
  const cases = [
    ["right Shift held", [["keydown", "ShiftRight", { shift: true }], ["keydown", "KeyA", { shift: true }]], shift],
    ["Shift released", [["keydown", "ShiftLeft", { shift: true }], ["keyup", "ShiftLeft"], ["keydown", "KeyA"]], 0],
    ["right Alt as AltGraph (no altKey)", [["keydown", "AltRight", altGraph], ["keydown", "KeyQ", altGraph]], alt],
    ["a release lost in the background", [["keydown", "ControlLeft", { ctrl: true }], ["keydown", "KeyA"]], 0],
    ["a flag without its key seen", [["keydown", "Enter", { ctrl: true }]], ctrl],
    ["Ctrl+Alt", [["keydown", "ControlLeft", { ctrl: true }], ["keydown", "AltLeft", { ctrl: true, alt: true }],
                  ["keydown", "KeyT", { ctrl: true, alt: true }]], ctrl | alt],
  ];
  for (const [what, events, modifiers] of cases) {
    const tracker = new KeyTracker();
    let last = null;
    for (const [type, code, options] of events) last = tracker.keyEvent(keyEvent(type, code, options));
    assert.equal(last.modifiers, modifiers, what);
  }
  const tracker = new KeyTracker();
  assert.equal(tracker.keyEvent(keyEvent("keydown", "KeyA", { repeat: true })).action, KeyAction.repeat);
  assert.equal(tracker.keyEvent(keyEvent("keyup", "KeyA")).action, KeyAction.release);
  tracker.keyEvent(keyEvent("keydown", "ShiftLeft", { shift: true }));
  tracker.releaseAll();
  assert.equal(tracker.keyEvent(keyEvent("keydown", "KeyA")).modifiers, 0, "after releaseAll");
});
