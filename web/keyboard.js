// The browser's keys as the PC keyboard's: KeyboardEvent.code (the key's place, whatever the
// layout or system) to the PC scan code, and the modifiers and locks that go with each key.
// Owns the code table and the tracking of held modifier keys and lock states; pure code over
// event objects (the page's and the tests' fakes alike). Its key events are what the
// program's PC keyboard model (console/pc_keyboard) turns into BIOS key words.

// Scan codes of the PC keyboard by KeyboardEvent.code. The keypad's cursor keys and the
// separate ones share a code, as the BIOS reads them; keypad Enter and slash are Enter's
// and slash's. Print Screen and Pause have values of their own (console/key_event.h).
const ScanCodeByCode = Object.freeze({
  // code: scan code
  Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
  Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0A, Digit0: 0x0B, Minus: 0x0C,
  Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F,
  KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13, KeyT: 0x14, KeyY: 0x15, KeyU: 0x16,
  KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1A, BracketRight: 0x1B, Enter: 0x1C,
  ControlLeft: 0x1D, ControlRight: 0x1D,
  KeyA: 0x1E, KeyS: 0x1F, KeyD: 0x20, KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24,
  KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29,
  ShiftLeft: 0x2A, Backslash: 0x2B,
  KeyZ: 0x2C, KeyX: 0x2D, KeyC: 0x2E, KeyV: 0x2F, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32,
  Comma: 0x33, Period: 0x34, Slash: 0x35, NumpadDivide: 0x35, ShiftRight: 0x36,
  NumpadMultiply: 0x37, AltLeft: 0x38, AltRight: 0x38, Space: 0x39, CapsLock: 0x3A,
  F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F5: 0x3F, F6: 0x40, F7: 0x41, F8: 0x42,
  F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46,
  Numpad7: 0x47, Home: 0x47, Numpad8: 0x48, ArrowUp: 0x48, Numpad9: 0x49, PageUp: 0x49,
  NumpadSubtract: 0x4A, Numpad4: 0x4B, ArrowLeft: 0x4B, Numpad5: 0x4C,
  Numpad6: 0x4D, ArrowRight: 0x4D, NumpadAdd: 0x4E, Numpad1: 0x4F, End: 0x4F,
  Numpad2: 0x50, ArrowDown: 0x50, Numpad3: 0x51, PageDown: 0x51,
  Numpad0: 0x52, Insert: 0x52, NumpadDecimal: 0x53, Delete: 0x53,
  NumpadEnter: 0x1C, IntlBackslash: 0x56, F11: 0x57, F12: 0x58,
  PrintScreen: 0xB7, Pause: 0xC5,
});

// The keys that only the enhanced keyboard has, which the BIOS reads by words of their own
// (console/pc_keyboard's enhanced_key_word): the grey cursor and editing keys, keypad slash.
const EnhancedCodes = Object.freeze(new Set([
  "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
  "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "NumpadDivide",
]));

// KeyModifier (the modifier bits), KeyAction and PackedShift are console/key_event.h's and
// console/web/page_keys.h's, from the constants made from them.

// The modifier keys by code, with the event flag that the browser keeps for each.
const ModifierKeys = Object.freeze({
  ShiftLeft: "shiftKey", ShiftRight: "shiftKey",
  ControlLeft: "ctrlKey", ControlRight: "ctrlKey",
  AltLeft: "altKey", AltRight: "altKey",
});

// The lock keys by code (and their getModifierState names) with their modifier bits.
const LockKeys = Object.freeze({
  CapsLock: KeyModifier.capsLock, NumLock: KeyModifier.numLock,
  ScrollLock: KeyModifier.scrollLock,
});

// Tracks what the keyboard holds between events. A modifier counts as held from its key's
// press to its release, or while the browser's flag for it is set; a flag seen clear drops
// its keys (a release lost while the page was in the background), except right Alt while
// the browser reports AltGraph. A lock's state is the browser's (getModifierState) once the
// browser has been seen reporting it on, since a browser that never does (headless
// Chromium) reads every lock off; until then, and on the lock key's own press, it is
// toggled by that key.
class KeyTracker {
  constructor() {
    this.held = new Set();  // codes of the modifier keys down
    this.locks = { CapsLock: false, NumLock: false, ScrollLock: false };
    this.reported = { CapsLock: false, NumLock: false, ScrollLock: false };
  }

  // The key event ({key, modifiers, action}) for a keydown or keyup event, or null for a
  // key the PC keyboard does not have.
  keyEvent(event) {
    const down = event.type === "keydown";
    const action = !down ? KeyAction.release : event.repeat ? KeyAction.repeat : KeyAction.press;
    this.trackLocks(event, action);
    this.trackModifiers(event, down);
    const key = ScanCodeByCode[event.code];
    if (key === undefined) {
      return null;
    }
    return { key, modifiers: this.modifiers(event), action, enhanced: EnhancedCodes.has(event.code) };
  }

  // Forgets the modifier keys held, as when the page loses the keyboard.
  releaseAll() {
    this.held.clear();
  }

  trackLocks(event, action) {
    for (const lock of Object.keys(LockKeys)) {
      const state = reportedState(event, lock);
      if (state) {
        this.reported[lock] = true;
      }
      if (event.code === lock) {
        if (action === KeyAction.press) {
          this.locks[lock] = !this.locks[lock];
        }
      } else if (this.reported[lock]) {
        this.locks[lock] = state;
      }
    }
  }

  trackModifiers(event, down) {
    const flag = ModifierKeys[event.code];
    if (flag !== undefined) {
      if (down) {
        this.held.add(event.code);
      } else {
        this.held.delete(event.code);
      }
    }
    for (const [code, flagName] of Object.entries(ModifierKeys)) {
      const keptByAltGraph = code === "AltRight" && reportedState(event, "AltGraph");
      if (event[flagName] === false && code !== event.code && !keptByAltGraph) {
        this.held.delete(code);
      }
    }
  }

  modifiers(event) {
    const heldAny = (...codes) => codes.some((code) => this.held.has(code));
    let bits = 0;
    if (event.shiftKey || heldAny("ShiftLeft", "ShiftRight")) bits |= KeyModifier.shift;
    if (event.ctrlKey || heldAny("ControlLeft", "ControlRight")) bits |= KeyModifier.ctrl;
    if (event.altKey || heldAny("AltLeft", "AltRight")) bits |= KeyModifier.alt;
    for (const [lock, bit] of Object.entries(LockKeys)) {
      if (this.locks[lock]) bits |= bit;
    }
    return bits;
  }
}

// getModifierState(name), false where the event has none.
function reportedState(event, name) {
  return typeof event.getModifierState === "function" && event.getModifierState(name) === true;
}

// A key event packed as the program takes it (console/web/page_keys.h).
function packKeyEvent(keyEvent) {
  return (keyEvent.key << PackedShift.key) | (keyEvent.modifiers << PackedShift.modifiers) |
         (keyEvent.action << PackedShift.action) |
         ((keyEvent.enhanced ? 1 : 0) << PackedShift.enhanced);
}

if (typeof module === "object") {
  module.exports = { ScanCodeByCode, EnhancedCodes, KeyModifier, KeyAction, KeyTracker, packKeyEvent };
}
