// The lists of shift and key names that end --help.
#include "app/help_lists.h"

#include <vector>

#include "app/usage.h"
#include "console/scan_codes.h"
#include "editor/settings_text.h"
#include "editor/tables.h"

namespace {

// Adds `words` to `text` as lines of at most kTerminalWidth columns from kHelpListColumn, the
// first line opening with `title`.
void add_word_lines(std::string* text, const char* title, const std::vector<std::string>& words) {
    constexpr size_t kTerminalWidth = 79;
    std::string line = std::string(kHelpListColumn, ' ') + title;
    for (const std::string& word : words) {
        if (line.size() + 1 + word.size() > kTerminalWidth) {
            *text += line + "\n";
            line = std::string(kHelpListColumn - 1, ' ');
        }
        line += " " + word;
    }
    *text += line + "\n";
}

}  // namespace

std::string hot_key_names() {
    std::vector<std::string> shifts;
    std::vector<std::string> keys;
    char form[kHotKeyTextSize];
    for (int row = 0; row < kShiftNameCount; ++row) {
        format_hot_key(form, HotKey{kKeyEsc, ShiftNameTable[row].mask});
        shifts.push_back(std::string(form).substr(0, std::string(form).find('+')));
    }
    for (uint16_t scan = 0; scan < kKeyNameCount; ++scan) {
        if (key_has_name(scan)) {
            format_hot_key(form, HotKey{scan, 0});
            keys.push_back(form);
        }
    }
    std::string text;
    add_word_lines(&text, "shifts:", shifts);
    add_word_lines(&text, "keys:", keys);
    return text;
}
