// The editor's fixed tables and the value column that follows from a label's length.
#include "editor/tables.h"

#include "console/screen_buffer.h"
#include "runtime/format.h"

namespace {
// The maker's notice on row 19, from column 2: it must end before the frame's right side.
const char kMakersNotice[] =
    "QMK: Change Hot Key for Quillmar   Version " QMK_VERSION " by the QMK developers";
const int kNoticeColumn = 2;
const int kFrameRightColumn = 79;
static_assert(kNoticeColumn + int(sizeof kMakersNotice) - 1 <= kFrameRightColumn,
              "the version number is too long for the maker's notice");

// A value's column beyond its label's length: the labels' column (2) and one blank.
const int kLabelColumnAndBlank = 3;
}  // namespace

//                                          row col  attribute        editable label
const EditorItem ItemTable[kItemCount] = {
    {6, 2, kNormalAttrWord, 0, "Old Hot Key:"},
    {7, 2, kNormalAttrWord, 0, "New Hot Key:"},
    {8, 2, kNormalAttrWord, 1, "Background Text:"},
    {9, 2, kNormalAttrWord, 1, "Foreground Text:"},
    {10, 2, kNormalAttrWord, 1, "Background Highlight:"},
    {11, 2, kNormalAttrWord, 1, "Foreground Highlight:"},
    {12, 2, kNormalAttrWord, 1, "Background Status:"},
    {13, 2, kNormalAttrWord, 1, "Foreground Status:"},
    {17, 2, kNormalAttrWord, 0, "ESC: Abort  F10: Write  \x18/\x19-Scroll  +/-/Space-Change Color"},
    {18, 6, kNormalAttrWord, 0, "(Note: Use 0 7 7 0 7 0 With LCD or B/W with Color Card)"},
    {19, kNoticeColumn, kNormalAttrWord, 0, kMakersNotice},
};

int value_column(int item) {
    return text_length(ItemTable[item].label) + kLabelColumnAndBlank;
}

//                                               mask            name
const ShiftName ShiftNameTable[kShiftNameCount] = {
    {kRightShiftBit, "(R_Shift)"}, {kLeftShiftBit, "(L_Shift)"},
    {kCtrlBit, "(Ctrl)"},          {kAltBit, "(Alt)"},
    {kScrollLockBit, "(Scroll)"},  {kNumLockBit, "(Num)"},
    {kCapsLockBit, "(Caps)"}};

const char* const KeyNameTable[kKeyNameCount] = {
    "",      " ESC",  " 1",     " 2",    " 3",     " 4",     " 5",    " 6",      // 0-7
    " 7",    " 8",    " 9",     " 0",    " -",     " =",     " BS",   " Tab",    // 8-15
    " Q",    " W",    " E",     " R",    " T",     " Y",     " U",    " I",      // 16-23
    " O",    " P",    " [",     " ]",    " Enter", "",       " A",    " S",      // 24-31
    " D",    " F",    " G",     " H",    " J",     " K",     " L",    " ;",      // 32-39
    " '",    " `",    "",       " \\",   " Z",     " X",     " C",    " V",      // 40-47
    " B",    " N",    " M",     " ,",    " .",     " /",     "",      " PrtSc",  // 48-55
    "",      "",      "",       " F1",   " F2",    " F3",    " F4",   " F5",     // 56-63
    " F6",   " F7",   " F8",    " F9",   " F10",   "",       "",      " Home",   // 64-71
    " Up",   " PgUp", " Minus", " Left", " 5",     " Right", " Plus", " End",    // 72-79
    " Down", " PgDn", " Ins",   " Del",                                          // 80-83
};

bool key_has_name(uint16_t scan) {
    return scan > 0 && scan < kKeyNameCount && KeyNameTable[scan][0] == ' ';
}

// In the order of Refusal.
const char* const RefusalMessages[kRefusalCount] = {
    "No shift key set",
    "ALT T: used to terminate the program",
    "ALT S: used to suspend the program",
    "CTRL C: used as PageDown",
    "CTRL D: used as Right",
    "CTRL E: used as Up",
    "CTRL R: used as PageUp",
    "CTRL S: used as Left",
    "CTRL X: used as Down",
};
