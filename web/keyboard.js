// The browser's keys as the PC keyboard's: KeyboardEvent.code (the key's place, whatever the
// layout or system) to the PC key, and the modifiers and locks the browser reports with each
// key. Pure and stateless over event objects (the page's and the tests' fakes alike): the
// keyboard's state between events (the sides held, the locks) is the program's PC keyboard
// model's (console/pc_keyboard), which turns these key events into BIOS key words.

// The PC keys by KeyboardEvent.code, named as console/key_event.h names them: the scan code
// of the key at that place, and for the keys only the enhanced keyboard has (the grey cursor
// and editing keys, keypad slash and Enter, right Ctrl and right Alt, Print Screen, Pause)
// that scan code with bit 7 set.
const ScanCodeByCode = Object.freeze({
  // code: key
  Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
  Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0A, Digit0: 0x0B, Minus: 0x0C,
  Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F,
  KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13, KeyT: 0x14, KeyY: 0x15, KeyU: 0x16,
  KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1A, BracketRight: 0x1B, Enter: 0x1C,
  ControlLeft: 0x1D, ControlRight: 0x9D,
  KeyA: 0x1E, KeyS: 0x1F, KeyD: 0x20, KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24,
  KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29,
  ShiftLeft: 0x2A, Backslash: 0x2B,
  KeyZ: 0x2C, KeyX: 0x2D, KeyC: 0x2E, KeyV: 0x2F, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32,
  Comma: 0x33, Period: 0x34, Slash: 0x35, NumpadDivide: 0xB5, ShiftRight: 0x36,
  NumpadMultiply: 0x37, AltLeft: 0x38, AltRight: 0xB8, Space: 0x39, CapsLock: 0x3A,
  F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F5: 0x3F, F6: 0x40, F7: 0x41, F8: 0x42,
  F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46,
  Numpad7: 0x47, Home: 0xC7, Numpad8: 0x48, ArrowUp: 0xC8, Numpad9: 0x49, PageUp: 0xC9,
  NumpadSubtract: 0x4A, Numpad4: 0x4B, ArrowLeft: 0xCB, Numpad5: 0x4C,
  Numpad6: 0x4D, ArrowRight: 0xCD, NumpadAdd: 0x4E, Numpad1: 0x4F, End: 0xCF,
  Numpad2: 0x50, ArrowDown: 0xD0, Numpad3: 0x51, PageDown: 0xD1,
  Numpad0: 0x52, Insert: 0xD2, NumpadDecimal: 0x53, Delete: 0xD3,
  NumpadEnter: 0x9C, IntlBackslash: 0x56, F11: 0x57, F12: 0x58,
  PrintScreen: 0xB7, Pause: 0xC5,
});

// KeyModifier (the modifier bits) and KeyAction are console/key_event.h's, PackedShift and
// LostKeyboard console/web/page_keys.h's: the constants made from them.

// The locks by their getModifierState names. A browser reports a lock's state with each event
// where it knows it (headless Chromium reads every lock off): the program counts a report
// only once it has seen the lock reported on.
const LockModifiers = Object.freeze({
  CapsLock: KeyModifier.capsLock, NumLock: KeyModifier.numLock, ScrollLock: KeyModifier.scrollLock,
});

// The key event ({key, modifiers, action}) of a keydown or keyup, or null for a key the PC
// keyboard does not have. AltGraph (right Alt on layouts that have it, reported without
// altKey) is Alt, as the PC sees the right Alt key.
function keyEventOf(event) {
  const key = ScanCodeByCode[event.code];
  if (key === undefined) {
    return null;
  }
  const action = event.type !== "keydown" ? KeyAction.release
                                          : event.repeat ? KeyAction.repeat : KeyAction.press;
  let modifiers = 0;
  if (event.shiftKey) modifiers |= KeyModifier.shift;
  if (event.ctrlKey) modifiers |= KeyModifier.ctrl;
  if (event.altKey || reportedState(event, "AltGraph")) modifiers |= KeyModifier.alt;
  for (const [lock, bit] of Object.entries(LockModifiers)) {
    if (reportedState(event, lock)) modifiers |= bit;
  }
  return { key, modifiers, action };
}

// getModifierState(name), false where the event has none.
function reportedState(event, name) {
  return typeof event.getModifierState === "function" && event.getModifierState(name) === true;
}

// A key event packed as the program takes it (console/web/page_keys.h). The page hands the
// program LostKeyboard instead when it loses the keyboard (a blur): the releases of the keys
// held then never come, so every key counts as released.
function packKeyEvent(keyEvent) {
  return (keyEvent.key << PackedShift.key) | (keyEvent.modifiers << PackedShift.modifiers) |
         (keyEvent.action << PackedShift.action);
}

if (typeof module === "object") {
  module.exports = { ScanCodeByCode, KeyModifier, KeyAction, keyEventOf, packKeyEvent, LostKeyboard };
}
