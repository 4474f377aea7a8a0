// A key event as a platform learns it: the key's place, the modifiers and locks it reports,
// and whether the key went down, repeats or came up. What the terminal decoders, the
// browser page and the other key sources hand to the PC keyboard model (console/pc_keyboard).
#pragma once

#include <stdint.h>

#include "console/scan_codes.h"

// Modifier bits of a key event, numbered as the kitty keyboard protocol numbers them (its
// modifier field less one; xterm's field uses the same low three bits). Kitty's Super bit
// (0x08) has no PC key: it carries Scroll Lock instead, which only the sources that know
// the lock (the browser, Windows Terminal) report.
const uint8_t kModShift = 0x01;
const uint8_t kModAlt = 0x02;
const uint8_t kModCtrl = 0x04;
const uint8_t kModScrollLock = 0x08;
const uint8_t kModCapsLock = 0x40;
const uint8_t kModNumLock = 0x80;

// Keys are named by their place alone: the keys of the PC/AT keyboard by their scan code
// (1-88, in console/scan_codes.h), and the keys only the enhanced keyboard has by the scan
// code it sends them with after its E0 (or E1) prefix, with bit 7 set. A source that cannot
// tell a separate key from the keypad's (a terminal's cursor sequences) names the keypad's.
const uint8_t kKeyNone = 0;  // a key the PC keyboard does not have
const uint8_t kEnhancedKeyBit = 0x80;
const uint8_t kKeyKeypadEnter = kEnhancedKeyBit | kKeyEnter;
const uint8_t kKeyRightCtrl = kEnhancedKeyBit | kKeyCtrl;
const uint8_t kKeyKeypadSlash = kEnhancedKeyBit | kKeySlash;
const uint8_t kKeyPrintScreen = 0xB7;
const uint8_t kKeyRightAlt = kEnhancedKeyBit | kKeyAlt;
const uint8_t kKeyPause = 0xC5;
// The separate cursor and editing keys, each at its keypad twin's scan code.
const uint8_t kKeyGreyHome = kEnhancedKeyBit | kKeyHome;
const uint8_t kKeyGreyUp = kEnhancedKeyBit | kKeyUp;
const uint8_t kKeyGreyPageUp = kEnhancedKeyBit | kKeyPageUp;
const uint8_t kKeyGreyLeft = kEnhancedKeyBit | kKeyLeft;
const uint8_t kKeyGreyRight = kEnhancedKeyBit | kKeyRight;
const uint8_t kKeyGreyEnd = kEnhancedKeyBit | kKeyEnd;
const uint8_t kKeyGreyDown = kEnhancedKeyBit | kKeyDown;
const uint8_t kKeyGreyPageDown = kEnhancedKeyBit | kKeyPageDown;
const uint8_t kKeyGreyInsert = kEnhancedKeyBit | kKeyInsert;
const uint8_t kKeyGreyDelete = kEnhancedKeyBit | kKeyDelete;

enum KeyAction { kPress, kRepeat, kRelease };

struct KeyEvent {
    uint8_t key;        // scan code 1-88 or one of the kKey values above
    uint8_t modifiers;  // kMod bits; lock bits only where the source reports them
    uint8_t action;  // a KeyAction
};
