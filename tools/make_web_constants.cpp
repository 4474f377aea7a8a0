// Writes the program's facts that the page's scripts use as one script of constants (global
// declarations, as the page's other scripts and node's tests take them), taken from the C++
// headers themselves, so that the page holds no copy of its own: the file names and the size
// limit, the Write's failures and the reasons the page gives, the separator of listed names,
// the browser's key codes with the PC keys at their places (ScanCodeByCode), the key event's
// modifier bits, actions and packing and the page's words in place of one,
// the screen's geometry, and code page 437 as text (Cp437Text: a string whose character i is
// code i's glyph, for what the page reads out of the screen). Each JavaScript name is the C++
// name without its "k" and family part (kWriteCantOpenFile is WriteFailure.cantOpenFile,
// kScreenColumns is ScreenColumns).
//
//   make_web_constants OUTPUT
#include <stdio.h>
#include <string.h>

#include <string>

#include "console/key_event.h"
#include "console/linux/cp437.h"
#include "console/screen_buffer.h"
#include "console/web/browser_key_codes.h"
#include "console/web/page_keys.h"
#include "console/web/text_pixels.h"
#include "editor/tables.h"
#include "runtime/dos_names.h"
#include "runtime/system.h"
#include "runtime/write_reasons.h"
#include "target/target_files.h"

namespace {

// A C++ constant with its name as written.
struct Named {
    const char* name;
    long value;
};
struct NamedText {
    const char* name;
    const char* text;
};
#define QMK_NAMED(constant)       \
    Named {                       \
#constant, long(constant) \
    }
#define QMK_NAMED_TEXT(constant) \
    NamedText {                  \
#constant, constant      \
    }

constexpr Named kWriteFailures[] = {
    QMK_NAMED(kWriteComplete),    QMK_NAMED(kWriteRenameFailed), QMK_NAMED(kWriteCantOpenFile),
    QMK_NAMED(kWriteWriteFailed), QMK_NAMED(kWriteCloseFailed),  QMK_NAMED(kWriteInUse),
    QMK_NAMED(kWriteChanged),     QMK_NAMED(kWriteNotConfirmed), QMK_NAMED(kWriteDiskChanged),
};
static_assert(sizeof kWriteFailures / sizeof kWriteFailures[0] == kWriteFailureCount,
              "every WriteFailure is listed");

// The reasons web/files.js gives itself.
constexpr NamedText kPageReasons[] = {
    QMK_NAMED_TEXT(kGoneReason),
    QMK_NAMED_TEXT(kNotAFileReason),
    QMK_NAMED_TEXT(kOtherFileReason),
    QMK_NAMED_TEXT(kOtherBytesReason),
    QMK_NAMED_TEXT(kReadBackDiffersReason),
    QMK_NAMED_TEXT(kSeveralNamesReason),
};

constexpr Named kKeyModifiers[] = {
    QMK_NAMED(kModShift),      QMK_NAMED(kModAlt),      QMK_NAMED(kModCtrl),
    QMK_NAMED(kModScrollLock), QMK_NAMED(kModCapsLock), QMK_NAMED(kModNumLock),
};

constexpr Named kKeyActions[] = {
    QMK_NAMED(KeyAction::kPress),
    QMK_NAMED(KeyAction::kRepeat),
    QMK_NAMED(KeyAction::kRelease),
};

constexpr Named kPackedShifts[] = {
    QMK_NAMED(kPackedKeyShift),
    QMK_NAMED(kPackedModifiersShift),
    QMK_NAMED(kPackedActionShift),
    QMK_NAMED(kPackedAltGraphShift),
};

constexpr Named kNumbers[] = {
    QMK_NAMED(kLargestTarget),  QMK_NAMED(kScreenColumns),   QMK_NAMED(kScreenRows),
    QMK_NAMED(kCellPixelWidth), QMK_NAMED(kCellPixelHeight), QMK_NAMED(kNoKeyEvent),
    QMK_NAMED(kLostKeyboard),
};

constexpr NamedText kTexts[] = {
    QMK_NAMED_TEXT(kTargetName),
    QMK_NAMED_TEXT(kBackupName),
    QMK_NAMED_TEXT(kNameListSeparator),
};

// ---- The screen as the page draws and reads it: its pixel and byte sizes, the frame's line
// characters (read as blanks), the rows of the editor's items (the rows a listener is given).
constexpr Named kScreenNumbers[] = {
    QMK_NAMED(kScreenPixelWidth),
    QMK_NAMED(kScreenPixelHeight),
    QMK_NAMED(kScreenBytes),
};

// The line characters of both frame styles as one string of code page 437 codes.
std::string js_frame_codes() {
    const FrameCharacters* const styles[] = {&kSingleLines, &kDoubleLines};
    std::string js = "\"";
    char code[8];
    for (const FrameCharacters* lines : styles) {
        const uint8_t codes[] = {lines->top_left,     lines->top_right, lines->bottom_left,
                                 lines->bottom_right, lines->vertical,  lines->horizontal};
        for (const uint8_t c : codes) {
            snprintf(code, sizeof code, "\\x%02X", c);
            js += code;
        }
    }
    return js + "\"";
}

// The screen rows of the Old Hot Key, the New Hot Key and the colour items, in the item
// table's order.
std::string js_item_rows() {
    std::string js = "[";
    for (int item = kOldHotKeyItem; item <= kLastColourItem; ++item) {
        js += std::to_string(ItemTable[item].row) + (item < kLastColourItem ? "," : "]");
    }
    return js;
}

// The page-side block of constants, one line each.
std::string js_screen_facts() {
    std::string js = "const";
    for (const Named& number : kScreenNumbers) {
        js += " " + std::string(number.name + 1) + " = " + std::to_string(number.value) + ",";
    }
    js += " FrameCodes = " + js_frame_codes() + ", ItemRows = " + js_item_rows() + ";\n";
    return js;
}
// ---- end of the screen's facts

// `name` without `family` before it (after any "Type::") and `ending` after it; the first
// letter lower case for a member of an object.
std::string js_name(const char* name, const char* family, const char* ending, bool member) {
    std::string js = name;
    const size_t scope = js.rfind("::");
    if (scope != std::string::npos) {
        js.erase(0, scope + 2);
    }
    if (js.compare(0, strlen(family), family) == 0) {
        js.erase(0, strlen(family));
    }
    const size_t end = strlen(ending);
    if (js.size() > end && js.compare(js.size() - end, end, ending) == 0) {
        js.erase(js.size() - end);
    }
    if (member && !js.empty() && js[0] >= 'A' && js[0] <= 'Z') {
        js[0] = char(js[0] - 'A' + 'a');
    }
    return js;
}

std::string js_text(const char* text) {
    std::string js = "\"";
    for (const char* c = text; *c != 0; ++c) {
        if (*c == '"' || *c == '\\') {
            js += '\\';
        }
        js += *c;
    }
    return js + "\"";
}

// The glyphs of codes 0-255 as one string literal, character i for code i.
std::string js_cp437_text() {
    std::string js = "\"";
    for (const char16_t glyph : Cp437Glyphs) {
        if (glyph == '"' || glyph == '\\') {
            js += '\\';
        }
        append_utf8(js, glyph);
    }
    return js + "\"";
}

// One object of numbers (`family` and `ending` taken off each name).
template <size_t count>
std::string js_object(const char* object, const Named (&members)[count], const char* family,
                      const char* ending = "") {
    std::string js = "const " + std::string(object) + " = {";
    for (const Named& member : members) {
        js += js_name(member.name, family, ending, true) + ":" + std::to_string(member.value) + ",";
    }
    js.back() = '}';
    return js + ";\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_web_constants OUTPUT\n");
        return 2;
    }
    std::string js =
        "// The program's facts for the page's scripts (made by tools/make_web_constants from "
        "the C++ headers).\n";
    js += "const";
    for (const NamedText& text : kTexts) {
        js += " " + js_name(text.name, "k", "", false) + " = " + js_text(text.text) + ",";
    }
    for (const Named& number : kNumbers) {
        js +=
            " " + js_name(number.name, "k", "", false) + " = " + std::to_string(number.value) + ",";
    }
    js.back() = ';';
    js += "\n";
    js += js_object("WriteFailure", kWriteFailures, "kWrite");
    js += js_object("KeyModifier", kKeyModifiers, "kMod");
    js += js_object("KeyAction", kKeyActions, "k");
    js += js_object("PackedShift", kPackedShifts, "kPacked", "Shift");
    js += "const ScanCodeByCode = {";
    for (const BrowserKeyCode& code : kBrowserKeyCodes) {
        js += std::string(code.code) + ":" + std::to_string(code.key) + ",";
    }
    js.back() = '}';
    js += ";\n";
    js += "const Cp437Text = " + js_cp437_text() + ";\n";
    js += "const Reasons = {";
    for (const NamedText& reason : kPageReasons) {
        js += js_name(reason.name, "k", "Reason", true) + ":" + js_text(reason.text) + ",";
    }
    js.back() = '}';
    js += ";\n";
    js += js_screen_facts();
    FILE* out = fopen(argv[1], "w");
    if (out == nullptr) {
        perror(argv[1]);
        return 1;
    }
    fputs(js.c_str(), out);
    return fclose(out) == 0 ? 0 : 1;
}
