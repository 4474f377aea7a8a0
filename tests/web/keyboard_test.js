// The page's key table and key events (web/keyboard.js), and the program's keyboard fed with
// them as the page feeds it (console/web/page_keys, built for node as page_keyboard.js), under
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
const { keyEventOf, packKeyEvent } = require(path.join(source, "web/keyboard.js"));

// The program's keyboard, where the build made it (it needs em++): its WebAssembly compiled
// once, an instance of it for each test case.
const keyboardModule = process.env.QMK_WEB_KEYBOARD_MODULE;
const createPageKeyboard = keyboardModule ? require(keyboardModule) : null;
const keyboardWasm = keyboardModule ?
  new WebAssembly.Module(fs.readFileSync(keyboardModule.replace(/\.js$/, ".wasm"))) : null;
const needsKeyboard = createPageKeyboard ? {} : { skip: "page_keyboard.js not built (no em++)" };

// A KeyboardEvent as the page sees it; `locks` are those getModifierState reports on.
function keyEvent(type, code, { shift = false, ctrl = false, alt = false, repeat = false,
                                locks = [] } = {}) {
  return {
    type, code, repeat, shiftKey: shift, ctrlKey: ctrl, altKey: alt,
    getModifierState: (name) => locks.includes(name),
  };
}

// A fresh instance of the program's keyboard, fed as the page feeds it: each browser event
// made a key event by keyEventOf and packed, LostKeyboard for a blur.
async function pageKeyboard() {
  const page = {
    events: [],
    takeKeyEvent() { return this.events.length ? this.events.shift() : -1; },
    keyEventArrival() { return Promise.resolve(); },
  };
  const program = await createPageKeyboard({
    page,
    instantiateWasm(imports, receive) {
      const instance = new WebAssembly.Instance(keyboardWasm, imports);
      receive(instance);
      return instance.exports;
    },
  });
  return {
    type(type, code, options) {
      const event = keyEventOf(keyEvent(type, code, options));
      if (event) page.events.push(packKeyEvent(event));
    },
    lose() { page.events.push(LostKeyboard); },
    // The key words waiting, each with the shift byte read with it.
    keys() {
      const keys = [];
      while (program._page_keyboard_key_waiting()) {
        const word = program._page_keyboard_read_key();
        keys.push({ word, shiftByte: program._page_keyboard_shift_byte() });
      }
      return keys;
    },
  };
}

// Shift-state byte bits.
const Shift = Object.freeze({
  right: 0x01, left: 0x02, ctrl: 0x04, alt: 0x08, scrollLock: 0x10, numLock: 0x20, capsLock: 0x40,
});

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

// The keys only the enhanced keyboard has: their ids are their scan codes with bit 7 set.
const EnhancedCodes = new Set([
  "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "ArrowUp", "ArrowDown", "ArrowLeft",
  "ArrowRight", "NumpadDivide", "NumpadEnter", "ControlRight", "AltRight", "PrintScreen", "Pause",
]);

// Shift-state byte bits to the modifier bits a key event carries from the browser's flags.
const ModifierOfShiftBit = [
  [0x03, KeyModifier.shift], [0x04, KeyModifier.ctrl], [0x08, KeyModifier.alt],
];

const RecordingRows = fs.readFileSync(path.join(source, "tests/data/bios_key_words.txt"), "utf8")
  .split("\n").filter((line) => line.trim() && !line.startsWith("#"))
  .map((line) => {
    const [combo, scan, held, , word, mark] = line.trim().split(/\s+/);
    return { line, names: combo.split("+"), scan: parseInt(scan, 16), held: parseInt(held, 16),
             word: /^[0-9A-F]{4}$/.test(word) ? parseInt(word, 16) : null,
             recorded: word !== "reserved" && mark !== "differs" };
  });

test("every key of the recording has its place, and its modifiers and locks go with it",
     needsKeyboard, async () => {
  assert.ok(RecordingRows.length > 400);
  for (const row of RecordingRows) {
    const codes = row.names.map(codeOf);
    assert.ok(codes.every(Boolean), `a code for each key of ${row.line}`);
    const key = codes.pop();
    assert.equal(ScanCodeByCode[key], EnhancedCodes.has(key) ? row.scan | 0x80 : row.scan, row.line);
    // Locks pressed (no browser report, as headless), then the modifiers held, then the key.
    const keyboard = await pageKeyboard();
    const flags = {};
    for (const code of codes) {
      if (code.endsWith("Lock")) {
        keyboard.type("keydown", code);
        keyboard.type("keyup", code);
      } else {
        flags[{ S: "shift", C: "ctrl", A: "alt" }[code[0]]] = true;
        keyboard.type("keydown", code, flags);
      }
    }
    const event = keyEventOf(keyEvent("keydown", key, flags));
    const expected = ModifierOfShiftBit.reduce(
        (bits, [shiftBits, modifier]) => (row.held & shiftBits ? bits | modifier : bits), 0);
    assert.equal(event.modifiers, expected, row.line);
    assert.equal(event.action, KeyAction.press, row.line);
    keyboard.type("keydown", key, flags);
    if (!row.recorded) continue;
    // The key the BIOS gave, by its scan code (Alt with keypad digits gives a character of
    // scan code 0, no key to the editor); the enhanced keyboard's own keys by the whole word.
    const keys = keyboard.keys();
    const scanCode = row.word >> 8;
    assert.deepEqual(keys.map((k) => k.word >> 8), scanCode ? [scanCode] : [], row.line);
    if (keys.length) {
      assert.equal(keys[0].shiftByte, row.held, row.line);
      if (EnhancedCodes.has(key)) assert.equal(keys[0].word, row.word, row.line);
    }
  }
});

// The physical key sequences of tests/data/key_sequences.txt, as the browser reports them: the
// same key words and shift bytes as every other source gives (tests/terminal/key_sources_test).
const KeySequences = fs.readFileSync(path.join(source, "tests/data/key_sequences.txt"), "utf8")
  .split("\n").filter((line) => line.trim() && !line.startsWith("#"))
  .reduce((sequences, line) => {
    const [kind, ...tokens] = line.trim().split(/\s+/);
    if (kind === "sequence") sequences.push({ name: tokens.join(" ") });
    else sequences[sequences.length - 1][kind] = tokens;
    return sequences;
  }, []);

test("the page gives the key words every key source gives for the same keys pressed",
     needsKeyboard, async () => {
  assert.ok(KeySequences.length >= 7);
  const flagNames = { s: "shift", c: "ctrl", a: "alt" };
  for (const sequence of KeySequences) {
    const keyboard = await pageKeyboard();
    for (const event of sequence.page) {
      if (event === "lost") {
        keyboard.lose();
        continue;
      }
      const [type, code, flags = ""] = event.split(":");
      const options = { locks: flags.includes("G") ? ["AltGraph"] : [] };
      for (const flag of flags) if (flagNames[flag]) options[flagNames[flag]] = true;
      keyboard.type(type === "down" ? "keydown" : "keyup", code, options);
    }
    const keys = keyboard.keys().map(({ word, shiftByte }) =>
      `${word.toString(16).toUpperCase().padStart(4, "0")}/` +
      `${shiftByte.toString(16).toUpperCase().padStart(2, "0")}`);
    assert.deepEqual(keys, sequence.words, sequence.name);
  }
});

test("keys of their own: sides, keypad, Print Screen, and keys the PC lacks", () => {
  const cases = [
    ["ShiftLeft", 0x2A], ["ShiftRight", 0x36], ["ControlRight", 0x9D], ["AltRight", 0xB8],
    ["IntlBackslash", 0x56], ["F11", 0x57], ["F12", 0x58], ["NumpadEnter", 0x9C],
    ["NumpadDivide", 0xB5], ["PrintScreen", 0xB7], ["Pause", 0xC5],
  ];
  for (const [code, scan] of cases) {
    assert.equal(keyEventOf(keyEvent("keydown", code)).key, scan, code);
  }
  for (const code of ["MetaLeft", "ContextMenu", "Lang1", "IntlRo", "AudioVolumeUp", ""]) {
    assert.equal(keyEventOf(keyEvent("keydown", code)), null, code);
  }
});

test("the enhanced keyboard's own keys have ids of their own, and the id is packed", () => {
  for (const [code, enhanced] of [["ArrowUp", true], ["Numpad8", false], ["Delete", true],
                                  ["NumpadDecimal", false], ["NumpadDivide", true],
                                  ["Slash", false], ["NumpadEnter", true]]) {
    const event = keyEventOf(keyEvent("keydown", code));
    assert.equal((event.key & 0x80) !== 0, enhanced, code);
    assert.equal(packKeyEvent(event) & 0xFF, event.key, code);
  }
});

// The shift byte of the last key read after `events` ([type, code, options]) from a fresh
// program keyboard.
async function shiftByteAfter(events) {
  const keyboard = await pageKeyboard();
  for (const [type, code, options] of events) keyboard.type(type, code, options);
  return keyboard.keys().pop().shiftByte;
}

test("locks: toggled by their keys until the browser reports them, then the browser's",
     needsKeyboard, async () => {
  const { capsLock, numLock, scrollLock } = Shift;
  // [what, events as [type, code, options], the locks of the last]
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
  for (const [what, events, locks] of cases) {
    assert.equal(await shiftByteAfter(events), locks, what);
  }
});

test("modifiers: sides from their keys, dropped when the browser's flag is clear",
     needsKeyboard, async () => {
  const { right, left, ctrl, alt } = Shift;
  const altGraph = { locks: ["AltGraph"] };
  const cases = [
    ["right Shift held", [["keydown", "ShiftRight", { shift: true }], ["keydown", "KeyA", { shift: true }]], right],
    ["Shift released", [["keydown", "ShiftLeft", { shift: true }], ["keyup", "ShiftLeft"], ["keydown", "KeyA"]], 0],
    ["right Alt as AltGraph (no altKey)", [["keydown", "AltRight", altGraph], ["keydown", "KeyQ", altGraph]], alt],
    // Windows' browsers add a Ctrl of their own to AltGraph: the right Alt key alone, as in
    // Windows Terminal's records.
    ["AltGraph with ctrlKey", [["keydown", "AltRight", { ctrl: true, alt: true, ...altGraph }],
                               ["keydown", "KeyQ", { ctrl: true, alt: true, ...altGraph }]], alt],
    ["a release lost in the background", [["keydown", "ControlLeft", { ctrl: true }], ["keydown", "KeyA"]], 0],
    ["a flag without its key seen", [["keydown", "Enter", { ctrl: true }]], ctrl],
    ["Ctrl+Alt", [["keydown", "ControlLeft", { ctrl: true }], ["keydown", "AltLeft", { ctrl: true, alt: true }],
                  ["keydown", "KeyT", { ctrl: true, alt: true }]], ctrl | alt],
    ["a flag without its key seen: Shift is left Shift", [["keydown", "KeyA", { shift: true }]], left],
  ];
  for (const [what, events, shiftByte] of cases) {
    assert.equal(await shiftByteAfter(events), shiftByte, what);
  }
  assert.equal(keyEventOf(keyEvent("keydown", "KeyA", { repeat: true })).action, KeyAction.repeat);
  assert.equal(keyEventOf(keyEvent("keyup", "KeyA")).action, KeyAction.release);
  // Left Shift held when the page lost the keyboard, its release unseen: right Shift+A after
  // it is right Shift alone.
  const keyboard = await pageKeyboard();
  keyboard.type("keydown", "ShiftLeft", { shift: true });
  keyboard.lose();
  keyboard.type("keydown", "ShiftRight", { shift: true });
  keyboard.type("keydown", "KeyA", { shift: true });
  assert.deepEqual(keyboard.keys(), [{ word: 0x1E41, shiftByte: right }], "after a lost keyboard");
});

test("the program's type-ahead holds the BIOS's 15 key words; the 16th is dropped",
     needsKeyboard, async () => {
  const keyboard = await pageKeyboard();
  const codes = ["KeyQ", "KeyW", "KeyE", "KeyR", "KeyT", "KeyY", "KeyU", "KeyI", "KeyO", "KeyP",
                 "KeyA", "KeyS", "KeyD", "KeyF", "KeyG", "KeyH"];
  for (const code of codes) {
    keyboard.type("keydown", code);
    keyboard.type("keyup", code);
  }
  const words = keyboard.keys().map((key) => key.word);
  assert.equal(words.length, 15);
  assert.equal(words[0], 0x1071, "q first");
  assert.equal(words[14], 0x2267, "g the fifteenth; h dropped");
  keyboard.type("keydown", "KeyJ");
  assert.deepEqual(keyboard.keys().map((key) => key.word), [0x246A], "room again once read");
});
