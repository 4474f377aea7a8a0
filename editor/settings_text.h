// The settings as words, for scripts: "name=value" lines in the editor's own terms, and
// NAME=VALUE words read back into the settings they name. One home for both builds; the
// names of keys and shifts come from the editor's tables.
//
// Show forms, one for every (ShiftMask, scan code) pair a file can hold:
// - hot-key: the mask's shift names without their parentheses, in the table's order, then
//   "Bit7" for the one mask bit the table does not name (0x80), each followed by '+';
//   then the key: its name without the leading blank ("Q", "F10", "5"), "Keypad5" for
//   the keypad's five (the table gives it the name of the main row's), "Scan<decimal>"
//   for a scan code without a name or beyond the table ("Scan0", "Scan84").
//   Mask 0 shows the key alone.
// - text, highlight, status: "<background>,<foreground>", each 0-15.
// Words are read in any case; shift names in any order, each once; the key last.
#pragma once

#include <stdint.h>

#include "target/settings_block.h"

// The settings by name, in the order --show prints them.
enum SettingName {
    kHotKeySetting,
    kTextSetting,  // then highlight and status: ColourPair + kTextSetting
    kHighlightSetting,
    kStatusSetting,
    kSettingCount
};

// What a command line asks to change: the settings it names and their new values.
struct SettingsChange {
    uint8_t named;           // bit (1 << SettingName) for each setting named
    SettingsBlock settings;  // the values of the named settings; the rest unused
};

// Why a NAME=VALUE word is refused, and the index of its reason in SettingFaultReasons.
enum SettingFault {
    kSettingAccepted,
    kSettingUnknown,     // no setting has the name
    kSettingRepeated,    // the setting was named before
    kSettingBadColours,  // not two numbers 0-15 with a comma between
    kSettingBadHotKey,   // not a hot key in the show forms
    kSettingFaultCount
};
// The reasons, one line each without a line end, in the order of SettingFault.
extern const char* const SettingFaultReasons[kSettingFaultCount];

// The index of the first of `count` names that the `length` characters of `word` are, in
// any case, or -1.
int find_name(const char* const* names, int count, const char* word, int length);

// Room for any show form of a hot key, with its NUL.
const int kHotKeyTextSize = 64;
// The show form of `key` into `buffer` (kHotKeyTextSize bytes), NUL-terminated; returns
// its end, the NUL.
char* format_hot_key(char* buffer, const HotKey& key);
// Reads the `length` characters of `text` as a show form (in any case). False when they
// are none; `key` is then unspecified.
bool parse_hot_key(const char* text, int length, HotKey* key);
// True for a hot key that a command line may set in a file that holds `held`: `held` itself
// (what the file's settings show always reads back), or a pair the editor could have captured
// (its key loop's capture): a mask other than 0 of the bits the shift table names, with a
// named scan code (1-83) that the BIOS's standard key read gives under that mask for some key
// of the PC keyboard (console/bios_scan_codes.h).
bool hot_key_settable(const HotKey& key, const HotKey& held);
// Why a hot key that is not settable is refused, and why a --set (/SET) that names no
// setting is: one line each without a line end, literals so that a message's format can
// hold them whole.
#define QMK_NOT_CAPTURABLE_REASON "the editor cannot capture this key"
#define QMK_NO_SETTING_REASON "no SETTING named (NAME=VALUE)"

// Room for the lines of format_settings with line ends of up to two characters.
const int kSettingsTextSize = 160;
// The four "name=value" lines of `settings`, each ended by `line_end`, into `buffer`
// (kSettingsTextSize bytes), NUL-terminated; returns their length.
int format_settings(char* buffer, const SettingsBlock& settings, const char* line_end);

// Reads one NAME=VALUE word of `length` characters into `change`; `change` keeps the
// settings it had unless the word is accepted.
SettingFault add_setting(SettingsChange* change, const char* word, int length);

// Replaces the settings `change` names in `settings`.
void apply_settings_change(SettingsBlock* settings, const SettingsChange& change);
