// The PC keyboard's scan codes: a key's place on the keyboard, as the BIOS returns it in the
// high byte of a key word (int 16h AH=00h), whatever the layout. One home for every build and
// the tests. Keys named by the US PC layout's legend at that place.
#pragma once

#include <stdint.h>

// The main block, row by row.
constexpr uint8_t kKeyEsc = 1;
constexpr uint8_t kKey1 = 2;  // the digit row runs 1-9 then 0: kKey1 + 9 is kKey0
constexpr uint8_t kKey2 = 3;
const uint8_t kKey3 = 4;
const uint8_t kKey4 = 5;
const uint8_t kKey5 = 6;
constexpr uint8_t kKey6 = 7;
const uint8_t kKey7 = 8;
const uint8_t kKey8 = 9;
const uint8_t kKey9 = 10;
constexpr uint8_t kKey0 = 11;
constexpr uint8_t kKeyMinus = 12;
constexpr uint8_t kKeyEquals = 13;
constexpr uint8_t kKeyBackspace = 14;
constexpr uint8_t kKeyTab = 15;
constexpr uint8_t kKeyQ = 16;
constexpr uint8_t kKeyW = 17;
constexpr uint8_t kKeyE = 18;
constexpr uint8_t kKeyR = 19;
constexpr uint8_t kKeyT = 20;
constexpr uint8_t kKeyY = 21;
constexpr uint8_t kKeyU = 22;
constexpr uint8_t kKeyI = 23;
constexpr uint8_t kKeyO = 24;
constexpr uint8_t kKeyP = 25;
constexpr uint8_t kKeyLeftBracket = 26;
constexpr uint8_t kKeyRightBracket = 27;
constexpr uint8_t kKeyEnter = 28;
constexpr uint8_t kKeyCtrl = 29;
constexpr uint8_t kKeyA = 30;
constexpr uint8_t kKeyS = 31;
constexpr uint8_t kKeyD = 32;
constexpr uint8_t kKeyF = 33;
constexpr uint8_t kKeyG = 34;
constexpr uint8_t kKeyH = 35;
constexpr uint8_t kKeyJ = 36;
constexpr uint8_t kKeyK = 37;
constexpr uint8_t kKeyL = 38;
constexpr uint8_t kKeySemicolon = 39;
constexpr uint8_t kKeyApostrophe = 40;
constexpr uint8_t kKeyGrave = 41;
constexpr uint8_t kKeyLeftShift = 42;
constexpr uint8_t kKeyBackslash = 43;
constexpr uint8_t kKeyZ = 44;
constexpr uint8_t kKeyX = 45;
constexpr uint8_t kKeyC = 46;
constexpr uint8_t kKeyV = 47;
constexpr uint8_t kKeyB = 48;
constexpr uint8_t kKeyN = 49;
constexpr uint8_t kKeyM = 50;
constexpr uint8_t kKeyComma = 51;
constexpr uint8_t kKeyPeriod = 52;
constexpr uint8_t kKeySlash = 53;  // keypad slash reads as this too (key kKeyKeypadSlash)
constexpr uint8_t kKeyRightShift = 54;
constexpr uint8_t kKeyKeypadMultiply = 55;  // PrtSc on the PC/XT keyboard
constexpr uint8_t kKeyAlt = 56;
constexpr uint8_t kKeySpace = 57;
constexpr uint8_t kKeyCapsLock = 58;

// Function keys, locks and the keypad, whose scan codes the separate cursor and editing keys
// read as too (their keys: console/key_event.h's kKeyGrey...).
constexpr uint8_t kKeyF1 = 59;
const uint8_t kKeyF2 = 60;
const uint8_t kKeyF3 = 61;
const uint8_t kKeyF4 = 62;
const uint8_t kKeyF5 = 63;
const uint8_t kKeyF6 = 64;
const uint8_t kKeyF7 = 65;
const uint8_t kKeyF8 = 66;
const uint8_t kKeyF9 = 67;
constexpr uint8_t kKeyF10 = 68;
constexpr uint8_t kKeyNumLock = 69;
constexpr uint8_t kKeyScrollLock = 70;
constexpr uint8_t kKeyHome = 71;
constexpr uint8_t kKeyUp = 72;
constexpr uint8_t kKeyPageUp = 73;
constexpr uint8_t kKeyKeypadMinus = 74;
constexpr uint8_t kKeyLeft = 75;
constexpr uint8_t kKeyKeypad5 = 76;
constexpr uint8_t kKeyRight = 77;
constexpr uint8_t kKeyKeypadPlus = 78;
constexpr uint8_t kKeyEnd = 79;
constexpr uint8_t kKeyDown = 80;
constexpr uint8_t kKeyPageDown = 81;
constexpr uint8_t kKeyInsert = 82;
constexpr uint8_t kKeyDelete = 83;
constexpr uint8_t kKeyIsoExtra = 86;  // the key beside left Shift on ISO keyboards
constexpr uint8_t kKeyF11 = 87;
constexpr uint8_t kKeyF12 = 88;
