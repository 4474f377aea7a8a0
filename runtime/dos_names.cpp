// The DOS-name rules: names compared without regard to the case of ASCII letters, and the
// case style of the names the Write creates.
#include "runtime/dos_names.h"

#include "runtime/format.h"

namespace {

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

bool is_letter(char c) {
    return is_upper(c) || is_lower(c);
}

char folded(char c) {
    return is_lower(c) ? char(c - 'a' + 'A') : c;
}

char in_case(char letter, bool lower) {
    const char upper = folded(letter);
    return lower ? char(upper - 'A' + 'a') : upper;
}

}  // namespace

bool is_dos_name(const char* name, const char* dos_name) {
    return same_text_any_case(name, text_length(name), dos_name);
}

void name_in_case_of(const char* found, const char* dos_name, char* out) {
    bool lower = false;
    bool found_ended = false;
    int i = 0;
    for (; dos_name[i] != 0; ++i) {
        found_ended = found_ended || found[i] == 0;
        if (!found_ended && is_letter(found[i])) {
            lower = is_lower(found[i]);
        }
        out[i] = is_letter(dos_name[i]) ? in_case(dos_name[i], lower) : dos_name[i];
    }
    out[i] = 0;
}
