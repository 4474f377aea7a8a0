// The settings as words: the show forms of the hot key and the colour pairs, and NAME=VALUE
// words read back, with the names of the editor's tables. A word is read by finding the
// value whose show form it is, so that every form reads back as the value it shows.
#include "editor/settings_text.h"

#include "console/bios_scan_codes.h"
#include "console/scan_codes.h"
#include "editor/tables.h"
#include "runtime/format.h"

namespace {

// In the order of SettingName.
const char* const kSettingNames[kSettingCount] = {"hot-key", "text", "highlight", "status"};

const char kValueSeparator = '=';
const char kKeySeparator = '+';
const char kColourSeparator = ',';
// Where a shift name of the table ends; its form leaves out the parentheses.
const char kShiftNameEnd = ')';

// ShiftMask bits: those of the shift table, in its order (bit i is row i), then the one it
// does not name (the BIOS's Insert state, which the editor never captures).
const int kMaskBits = 8;
const uint16_t kUnnamedMaskBit = 1 << kShiftNameCount;
const char kUnnamedMaskBitForm[] = "Bit7";
// The keypad's five, whose name in the key table is the main row's.
const char kKeypadFiveForm[] = "Keypad5";
// Scan codes a file can hold; one without a name shows as "Scan" and the code in decimal.
const int kScanCodes = 256;
const int kColours = 16;
// Room for any one form: a shift or key name, "Scan255", a colour number.
const int kFormSize = 16;
// A form is written with kFormSize bytes of room after every shift name there can be.
static_assert(kHotKeyTextSize >=
                  int(sizeof "R_Shift+L_Shift+Ctrl+Alt+Scroll+Num+Caps+Bit7+") - 1 + kFormSize,
              "kHotKeyTextSize holds the longest hot key");

// The values whose show forms words are read by.
enum FormKind {
    kShiftBitForm,  // a ShiftMask bit number, 0-7
    kKeyForm,       // a scan code, 0-255
    kNumberForm,    // a colour, 0-15
};

// The offset of the first `c` among the `length` characters of `text`, or `length` (0 for
// a negative length).
int find_char(const char* text, int length, char c) {
    int at = 0;
    while (at < length && text[at] != c) {
        ++at;
    }
    return at;
}

// Copies `text` to `out` up to its NUL or a ')'; returns the end of the copy.
char* put_name(char* out, const char* text) {
    while (*text != 0 && *text != kShiftNameEnd) {
        *out++ = *text++;
    }
    *out = 0;
    return out;
}

// The show form of `value` of `kind` at `out`, NUL-terminated; returns its end, the NUL.
char* put_form(char* out, FormKind kind, int value) {
    if (kind == kNumberForm || (kind == kKeyForm && !key_has_name(uint16_t(value)))) {
        return out +
               format_text(out, kFormSize, kind == kKeyForm ? "Scan%d" : "%d", int32_t(value));
    }
    const char* name = kUnnamedMaskBitForm;
    if (kind == kKeyForm) {
        name = value == kKeyKeypad5 ? kKeypadFiveForm : key_name(uint16_t(value)) + 1;
    } else if (value < kShiftNameCount) {
        name = ShiftNameTable[value].name + 1;
    }
    return put_name(out, name);
}

// The first of the `count` values of `kind` (0 to count-1) whose show form the `length`
// characters of `word` are, in any case, or -1.
int find_form(FormKind kind, int count, const char* word, int length) {
    char form[kFormSize];
    for (int value = 0; value < count; ++value) {
        put_form(form, kind, value);
        if (same_text_any_case(word, length, form)) {
            return value;
        }
    }
    return -1;
}

}  // namespace

// In the order of SettingFault.
const char* const SettingFaultReasons[kSettingFaultCount] = {
    "", "no such setting", "given twice", "not BACKGROUND,FOREGROUND (0-15)", "no such hot key",
};

int find_name(const char* const* names, int count, const char* word, int length) {
    for (int i = 0; i < count; ++i) {
        if (same_text_any_case(word, length, names[i])) {
            return i;
        }
    }
    return -1;
}

char* format_hot_key(char* buffer, const HotKey& key) {
    char* out = buffer;
    for (int bit = 0; bit < kMaskBits; ++bit) {
        if ((key.mask >> bit & 1) != 0) {
            out = put_form(out, kShiftBitForm, bit);
            *out++ = kKeySeparator;
        }
    }
    return put_form(out, kKeyForm, key.scan);
}

bool parse_hot_key(const char* text, int length, HotKey* key) {
    key->mask = 0;
    for (int word; (word = find_char(text, length, kKeySeparator)) < length;) {
        const int bit = find_form(kShiftBitForm, kMaskBits, text, word);
        if (bit < 0 || (key->mask >> bit & 1) != 0) {
            return false;
        }
        key->mask = uint16_t(key->mask | 1 << bit);
        text += word + 1;
        length -= word + 1;
    }
    const int scan = find_form(kKeyForm, kScanCodes, text, length);
    key->scan = uint16_t(scan);
    return scan >= 0;
}

namespace {

bool hot_key_capturable(const HotKey& key) {
    // A mask of 1 to 0x7F: some shift or lock, and no bit the table does not name.
    return uint16_t(key.mask - 1) < kUnnamedMaskBit - 1 && key_has_name(key.scan) &&
           bios_reads_scan_code(uint8_t(key.scan), uint8_t(key.mask));
}

}  // namespace

bool hot_key_settable(const HotKey& key, const HotKey& held) {
    return (key.scan == held.scan && key.mask == held.mask) || hot_key_capturable(key);
}

int format_settings(char* buffer, const SettingsBlock& settings, const char* line_end) {
    char* out = buffer;
    for (int setting = 0; setting < kSettingCount; ++setting) {
        out = put_name(out, kSettingNames[setting]);
        *out++ = kValueSeparator;
        if (setting == kHotKeySetting) {
            out = format_hot_key(out, settings.hot_key);
        } else {
            const uint8_t attribute = settings.attributes[setting - kTextSetting];
            out = put_form(out, kNumberForm, attribute >> 4);
            *out++ = kColourSeparator;
            out = put_form(out, kNumberForm, attribute & 0x0F);
        }
        out = put_name(out, line_end);
    }
    return int(out - buffer);
}

SettingFault add_setting(SettingsChange* change, const char* word, int length) {
    const int name_length = find_char(word, length, kValueSeparator);
    const char* value = word + name_length + 1;
    const int value_length = length - name_length - 1;  // -1 without a '='
    const int setting = find_name(kSettingNames, kSettingCount, word, name_length);
    if (setting < 0) {
        return kSettingUnknown;
    }
    const uint8_t bit = uint8_t(1 << setting);
    if ((change->named & bit) != 0) {
        return kSettingRepeated;
    }
    if (setting == kHotKeySetting) {
        HotKey key;
        if (!parse_hot_key(value, value_length, &key)) {
            return kSettingBadHotKey;
        }
        change->settings.hot_key = key;
    } else {
        const int comma = find_char(value, value_length, kColourSeparator);
        const int background = find_form(kNumberForm, kColours, value, comma);
        const int foreground =
            find_form(kNumberForm, kColours, value + comma + 1, value_length - comma - 1);
        if (background < 0 || foreground < 0) {
            return kSettingBadColours;
        }
        change->settings.attributes[setting - kTextSetting] = uint8_t(background << 4 | foreground);
    }
    change->named = uint8_t(change->named | bit);
    return kSettingAccepted;
}

void apply_settings_change(SettingsBlock* settings, const SettingsChange& change) {
    if ((change.named & (1 << kHotKeySetting)) != 0) {
        settings->hot_key = change.settings.hot_key;
    }
    for (int pair = 0; pair < kColourPairCount; ++pair) {
        if ((change.named & (1 << (kTextSetting + pair))) != 0) {
            settings->attributes[pair] = change.settings.attributes[pair];
        }
    }
}
