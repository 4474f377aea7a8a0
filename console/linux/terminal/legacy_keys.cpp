// The legacy finals' keys.
#include "console/linux/terminal/legacy_keys.h"

#include "console/key_event.h"

// Maps the number before `~` to a key; 16, 22 and anything past 24 fall to kKeyNone. Home and End
// each have two numbers, 1 and 7, 4 and 8.
uint8_t tilde_key(uint32_t number) {
    switch (number) {
        case 1:
        case 7:
            return kKeyHome;
        case 2:
            return kKeyInsert;
        case 3:
            return kKeyDelete;
        case 4:
        case 8:
            return kKeyEnd;
        case 5:
            return kKeyPageUp;
        case 6:
            return kKeyPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            // Numbers 11-15 are F1-F5 by offset from kKeyF1, so 13 gives kKeyF1 + 2, F3. This
            // needs the key values from kKeyF1 onward to be consecutive.
            return uint8_t(kKeyF1 + number - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            // Numbers 17-21 carry on from F6: 17 gives kKeyF1 + 5, and 21 gives kKeyF1 + 9, F10.
            return uint8_t(kKeyF1 + 5 + number - 17);
        case 23:
            return kKeyF11;
        case 24:
            return kKeyF12;
        default:
            return kKeyNone;
    }
}

uint8_t letter_final_key(uint8_t final) {
    switch (final) {
        case 'A':
            return kKeyUp;
        case 'B':
            return kKeyDown;
        case 'C':
            return kKeyRight;
        case 'D':
            return kKeyLeft;
        case 'E':
            return kKeyKeypad5;
        case 'F':
            return kKeyEnd;
        case 'H':
            return kKeyHome;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            // 'P'-'S' are F1-F4 by offset, so 'R' gives kKeyF1 + 2, F3.
            return uint8_t(kKeyF1 + final - 'P');
        default:
            return kKeyNone;
    }
}

uint8_t keypad_final_key(uint8_t final) {
    switch (final) {
        case 'j':
            return kKeyKeypadMultiply;
        case 'k':
            return kKeyKeypadPlus;
        case 'm':
            return kKeyKeypadMinus;
        case 'o':
            return kKeySlash;
        case 'M':
            return kKeyEnter;
        case 'n':
            return kKeyDelete;
        default:
            break;
    }
    // 'p'-'y': keypad 0-9.
    static const uint8_t kKeypadDigits[10] = {kKeyInsert, kKeyEnd,     kKeyDown,  kKeyPageDown,
                                              kKeyLeft,   kKeyKeypad5, kKeyRight, kKeyHome,
                                              kKeyUp,     kKeyPageUp};
    // The range check keeps the index within the table's 0-9. For example 'r' (keypad 2) gives
    // index 2, which is kKeyDown.
    if (final >= 'p' && final <= 'y') {
        return kKeypadDigits[final - 'p'];
    }
    return kKeyNone;
}
