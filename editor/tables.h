// The editor's fixed tables: items, shift names, key names and refusal texts.
// Texts are code page 437, NUL-terminated; on-screen lengths are their byte lengths.
#pragma once

#include <stdint.h>

#include "console/keyboard.h"

// One row of the item table. The colour values of rows 2-7 live in the EditorState.
struct EditorItem {
    uint16_t row;        // screen row of the label, 0-24
    uint16_t column;     // screen column of the label, 0-79
    uint16_t attribute;  // AttrWord of the label
    uint16_t editable;   // 1 for the six colour rows, 0 otherwise
    const char* label;
};

const int kItemCount = 11;
const int kOldHotKeyItem = 0;
const int kNewHotKeyItem = 1;
const int kBackgroundTextItem = 2;
const int kForegroundTextItem = 3;
const int kBackgroundHighlightItem = 4;
const int kForegroundHighlightItem = 5;
const int kBackgroundStatusItem = 6;
const int kForegroundStatusItem = 7;
const int kFirstColourItem = kBackgroundTextItem;
const int kLastColourItem = kForegroundStatusItem;

extern const EditorItem ItemTable[kItemCount];

// Value column of an item: the label's length plus 3 (one blank after a label that starts
// in column 2).
int value_column(int item);

struct ShiftName {
    uint8_t mask;  // one ShiftMask bit
    const char* name;
};
const int kShiftNameCount = 7;
// In mask order 0x01 to 0x40.
extern const ShiftName ShiftNameTable[kShiftNameCount];

// Scan codes 0-83. A key has a name when its text begins with a blank; an empty text marks
// a key that cannot be part of a hot key. The names follow one another in one text, each
// ended by its NUL (a pointer for each would cost QMK.COM as much again): key_name finds one.
const int kKeyNameCount = 84;
extern const char KeyNameTable[];
// The name of scan code `scan` (0 to kKeyNameCount - 1) in KeyNameTable.
const char* key_name(uint16_t scan);

// True for a scan code of 1-83 whose name begins with a blank.
bool key_has_name(uint16_t scan);

// Why a hot key is refused: the result of hot_key_refusal and the index of its text in
// RefusalMessages. Each reserved key of Quillmar's names its own refusal.
enum Refusal {
    kNoShiftKeyRefusal,  // no modifier and no lock
    kAltTRefusal,
    kAltSRefusal,
    kCtrlCRefusal,
    kCtrlDRefusal,
    kCtrlERefusal,
    kCtrlRRefusal,
    kCtrlSRefusal,
    kCtrlXRefusal,
    kRefusalCount
};
extern const char* const RefusalMessages[kRefusalCount];
