// The page's keys as the emulated PC's keyboard (page_keys.cpp gives console/hosted_pc's
// host_ key calls): the key events web/keyboard.js makes of the browser's KeyboardEvents, as
// the page hands them over.
#pragma once

// A key event as the page hands it over (web/keyboard.js packKeyEvent): KeyEvent's fields
// packed into one non-negative int, each field's lowest bit at its shift, and one bit for the
// browser's AltGraph state, which the program reads by the one AltGr rule (console/alt_gr).
constexpr int kPackedKeyShift = 0;
constexpr int kPackedModifiersShift = 8;
constexpr int kPackedActionShift = 16;
const int kPackedAltGraphShift = 24;
constexpr int kPackedFieldMask = 0xFF;
// The page's words in place of a key event: none waiting, and the keyboard lost (a blur):
// every key counts as released.
constexpr int kNoKeyEvent = -1;
constexpr int kLostKeyboard = -2;
