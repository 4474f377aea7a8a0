// The editor's fixed tables and the value column that follows from a label's length.
#include "editor/tables.h"

#include "console/screen_buffer.h"
#include "runtime/format.h"

namespace {
// The maker's notice on row 19, from column 2: it must end before the frame's right side.
const char kMakersNotice[] =
    "QMK: Change Hot Key for Quillmar   Version " QMK_VERSION " by the QMK developers";
// The notice's first column, which row 19 of ItemTable also uses, so the check below measures the
// notice where it is drawn.
const int kNoticeColumn = 2;
const int kFrameRightColumn = 79;
// sizeof counts the notice's NUL, hence the -1; the notice's last character must land no further
// right than column 79.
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

// The item must be 0 to kItemCount - 1, since it indexes ItemTable directly. For example, "Old Hot
// Key:" is 12 characters long, so its value starts in column 15.
int value_column(int item) {
    return text_length(ItemTable[item].label) + kLabelColumnAndBlank;
}

//                                               mask            name
const ShiftName ShiftNameTable[kShiftNameCount] = {
    {kRightShiftBit, "(R_Shift)"}, {kLeftShiftBit, "(L_Shift)"},
    {kCtrlBit, "(Ctrl)"},          {kAltBit, "(Alt)"},
    {kScrollLockBit, "(Scroll)"},  {kNumLockBit, "(Num)"},
    {kCapsLockBit, "(Caps)"}};

// Each name and its NUL, eight scan codes to a line.
const char KeyNameTable[] =
    "\0"
    " ESC\0"
    " 1\0"
    " 2\0"
    " 3\0"
    " 4\0"
    " 5\0"
    " 6\0"  // 0-7
    " 7\0"
    " 8\0"
    " 9\0"
    " 0\0"
    " -\0"
    " =\0"
    " BS\0"
    " Tab\0"  // 8-15
    " Q\0"
    " W\0"
    " E\0"
    " R\0"
    " T\0"
    " Y\0"
    " U\0"
    " I\0"  // 16-23
    " O\0"
    " P\0"
    " [\0"
    " ]\0"
    " Enter\0"
    "\0"
    " A\0"
    " S\0"  // 24-31
    " D\0"
    " F\0"
    " G\0"
    " H\0"
    " J\0"
    " K\0"
    " L\0"
    " ;\0"  // 32-39
    " '\0"
    " `\0"
    "\0"
    " \\\0"
    " Z\0"
    " X\0"
    " C\0"
    " V\0"  // 40-47
    " B\0"
    " N\0"
    " M\0"
    " ,\0"
    " .\0"
    " /\0"
    "\0"
    " PrtSc\0"  // 48-55
    "\0"
    "\0"
    "\0"
    " F1\0"
    " F2\0"
    " F3\0"
    " F4\0"
    " F5\0"  // 56-63
    " F6\0"
    " F7\0"
    " F8\0"
    " F9\0"
    " F10\0"
    "\0"
    "\0"
    " Home\0"  // 64-71
    " Up\0"
    " PgUp\0"
    " Minus\0"
    " Left\0"
    " 5\0"
    " Right\0"
    " Plus\0"
    " End\0"  // 72-79
    " Down\0"
    " PgDn\0"
    " Ins\0"
    " Del\0";  // 80-83

// Walks the one text from its start, skipping one NUL-ended name for each step of `scan`; the cost
// grows with the scan code. For example, scan 2 skips "" and " ESC" and returns " 1".
const char* key_name(uint16_t scan) {
    const char* name = KeyNameTable;
    for (; scan > 0; --scan) {
        // The empty loop's post-increment leaves `name` one past the NUL, at the next name.
        while (*name++ != 0) {
        }
    }
    return name;
}

bool key_has_name(uint16_t scan) {
    // The range test comes first, so key_name only ever walks codes 1-83. Empty texts such as code
    // 29's begin with their NUL rather than a blank, so they give false; code 16's " Q" gives
    // true.
    return scan > 0 && scan < kKeyNameCount && key_name(scan)[0] == ' ';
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
