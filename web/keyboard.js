// The browser's keys as the PC keyboard's: KeyboardEvent.code (the key's place, whatever the
// layout or system) to the PC key, and the modifiers and locks the browser reports with each
// key. Pure and stateless over event objects (the page's and the tests' fakes alike): the
// keyboard's state between events (the sides held, the locks) is the program's PC keyboard
// model's (console/pc_keyboard), which turns these key events into BIOS key words.

// ScanCodeByCode (the PC keys by KeyboardEvent.code, console/web/browser_key_codes.h),
// KeyModifier (the modifier bits) and KeyAction are the program's, PackedShift and
// LostKeyboard console/web/page_keys.h's: the constants made from them.

// The locks by their getModifierState names. A browser reports a lock's state with each event
// where it knows it (headless Chromium reads every lock off): the program counts a report
// only once it has seen the lock reported on.
const LockModifiers = Object.freeze({
  CapsLock: KeyModifier.capsLock, NumLock: KeyModifier.numLock, ScrollLock: KeyModifier.scrollLock,
});

// The key event ({key, modifiers, action, altGraph}) of a keydown or keyup, or null for a key
// the PC keyboard does not have: the modifiers and locks as the browser reports them, and
// whether it reports AltGraph (right Alt on layouts that have it), which the program reads by
// its one AltGr rule.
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
  if (event.altKey) modifiers |= KeyModifier.alt;
  for (const [lock, bit] of Object.entries(LockModifiers)) {
    if (reportedState(event, lock)) modifiers |= bit;
  }
  return { key, modifiers, action, altGraph: reportedState(event, "AltGraph") };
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
         (keyEvent.action << PackedShift.action) |
         ((keyEvent.altGraph ? 1 : 0) << PackedShift.altGraph);
}

if (typeof module === "object") {
  module.exports = { keyEventOf, packKeyEvent };
}
