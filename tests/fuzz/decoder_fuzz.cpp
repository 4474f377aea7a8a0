// The terminal key decoder and the BIOS key table on any input up to 4 KB, through the US
// layout and through layouts of other scripts and places (chosen by the input's length).
//
// Invariants: every call uses at least one and at most the remaining bytes (with
// `complete`); the bytes decoded as they arrive, one at a time, give the same events as
// all of them decoded at once; a decode that does not wait (complete=false) agrees with
// the one that may not wait (complete=true); every key word the events give is one that
// the PC BIOS returned in the DOSBox recording, and the shift byte has bit 7 clear.
// And in front of any input: a byte that cannot start a UTF-8 character, or a character
// cut short, adds no key and changes none of the keys after it; ESC ESC before an ESC
// adds exactly one Alt+Esc. Through the read loop's own decode loop, with the enhanced
// keyboard's own keys (Windows Terminal's key records), every key word is one the PC BIOS
// returned too.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "console/linux/terminal/input_decode.h"
#include "console/linux/terminal/key_decoder.h"
#include "console/pc_keyboard.h"
#include "tests/fuzz/bios_key_record.h"

namespace {

// Input kept waiting to be decoded is bounded to this many bytes.
constexpr size_t kLargestInput = 4096;

const BiosKeyRecord* bios_record = nullptr;

// The layouts the input is decoded through; the input's length picks one.
const char* const kFuzzLayoutNames[] = {"us", "de", "fr", "fr(bepo)", "ru"};
constexpr size_t kFuzzLayoutCount = sizeof kFuzzLayoutNames / sizeof kFuzzLayoutNames[0];
KeyboardLayout fuzz_layouts[kFuzzLayoutCount] = {};
KeyboardLayout layout = kUsLayout;

// The modifier that decides a key word: Alt over Ctrl over Shift, as the BIOS takes them.
uint8_t deciding_modifier(uint8_t shift_byte) {
    for (uint8_t bit : {kAltBit, kCtrlBit}) {
        if (shift_byte & bit) {
            return bit;
        }
    }
    return shift_byte & (kLeftShiftBit | kRightShiftBit);
}

// True when the key with this shift byte is a combination DOSBox keeps for itself.
bool reserved_in_dosbox(uint8_t key, uint8_t shift_byte) {
    for (const auto& row : bios_record->reserved) {
        if (row.first == key && deciding_modifier(row.second) == deciding_modifier(shift_byte)) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void fail(const char* what, size_t offset) {
    std::fprintf(stderr, "invariant broken at byte %zu: %s\n", offset, what);
    std::abort();
}

bool same_event(const KeyEvent& a, const KeyEvent& b) {
    return a.key == b.key && a.modifiers == b.modifiers && a.action == b.action;
}

// One decode call, checked for the length it may return.
DecodedInput decode_checked(const uint8_t* bytes, size_t length, bool complete, size_t offset) {
    const DecodedInput decoded = decode_key(bytes, length, complete, layout);
    if (decoded.length > length) {
        fail("used more bytes than it was given", offset);
    }
    if (complete && decoded.length == 0) {
        fail("complete input left undecoded", offset);
    }
    return decoded;
}

// All bytes at once, as after a pause: events in order.
std::vector<KeyEvent> decode_at_once(const uint8_t* data, size_t size) {
    std::vector<KeyEvent> events;
    size_t used = 0;
    while (used < size) {
        const DecodedInput decoded = decode_checked(data + used, size - used, true, used);
        // The same bytes decoded without the pause: either waits for more or agrees.
        const DecodedInput waiting = decode_checked(data + used, size - used, false, used);
        if (waiting.length != 0 &&
            (waiting.length != decoded.length || waiting.has_event != decoded.has_event ||
             (waiting.has_event && !same_event(waiting.event, decoded.event)))) {
            fail("complete=false and complete=true disagree", used);
        }
        used += decoded.length;
        if (decoded.has_event) {
            events.push_back(decoded.event);
        }
    }
    return events;
}

// The bytes as a slow terminal sends them: one byte arrives, everything decodable without
// waiting is decoded, and only after the last byte does the pause complete the rest.
std::vector<KeyEvent> decode_one_at_a_time(const uint8_t* data, size_t size) {
    std::vector<KeyEvent> events;
    size_t used = 0;
    for (size_t arrived = 1; arrived <= size; ++arrived) {
        while (used < arrived) {
            const DecodedInput decoded = decode_checked(data + used, arrived - used, false, used);
            if (decoded.length == 0) {
                break;
            }
            used += decoded.length;
            if (decoded.has_event) {
                events.push_back(decoded.event);
            }
        }
    }
    while (used < size) {
        const DecodedInput decoded = decode_checked(data + used, size - used, true, used);
        used += decoded.length;
        if (decoded.has_event) {
            events.push_back(decoded.event);
        }
    }
    return events;
}

void check_bios_keys(const std::vector<KeyEvent>& events) {
    KeyboardState keyboard = kTerminalKeyboardStart;
    for (size_t i = 0; i < events.size(); ++i) {
        const BiosKey key = apply_key_event(keyboard, events[i]).key;
        if (key.shift_byte & 0x80) {
            fail("shift byte with bit 7 set", i);
        }
        if (key.is_key && bios_record->words.count(key.word) == 0 &&
            !reserved_in_dosbox(events[i].key, key.shift_byte)) {
            std::fprintf(stderr, "key %u modifiers %02X gives %04X\n", events[i].key,
                         events[i].modifiers, key.word);
            fail("a key word the PC BIOS never returned", i);
        }
    }
}

// The keys as the session reads them: the decode loop, then each event's BIOS key.
void check_terminal_keys(const uint8_t* data, size_t size) {
    std::vector<KeyboardInput> inputs;
    decode_terminal_input(data, size, true, layout, inputs);
    KeyboardState keyboard = kTerminalKeyboardStart;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].has_event) {
            continue;
        }
        const BiosKey key = apply_key_event(keyboard, inputs[i].event).key;
        if (key.is_key && bios_record->words.count(key.word) == 0 &&
            !reserved_in_dosbox(inputs[i].event.key, key.shift_byte)) {
            std::fprintf(stderr, "key %u modifiers %02X gives %04X\n", inputs[i].event.key,
                         inputs[i].event.modifiers, key.word);
            fail("a key word of the read loop the PC BIOS never returned", i);
        }
    }
}

bool same_events(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!same_event(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// The events of `prefix` then `data`, decoded at once.
std::vector<KeyEvent> decode_with_prefix(const std::vector<uint8_t>& prefix, const uint8_t* data,
                                         size_t size) {
    std::vector<uint8_t> bytes(prefix);
    bytes.insert(bytes.end(), data, data + size);
    return decode_at_once(bytes.data(), bytes.size());
}

void check_prefixes(const uint8_t* data, size_t size, const std::vector<KeyEvent>& events) {
    // Bytes that cannot start a character: a stray continuation byte, 0xC0, 0xFF.
    for (uint8_t stray : {uint8_t(0x80), uint8_t(0xC0), uint8_t(0xFF)}) {
        if (!same_events(decode_with_prefix({stray}, data, size), events)) {
            fail("a stray byte in front changed the keys after it", 0);
        }
    }
    // A three-byte character cut short by a byte that is no continuation byte.
    if ((data[0] & 0xC0) != 0x80 && !same_events(decode_with_prefix({0xE1}, data, size), events)) {
        fail("a character cut short changed the keys after it", 0);
    }
    if (data[0] == 0x1B) {
        std::vector<KeyEvent> with_alt_esc = {KeyEvent{kKeyEsc, kModAlt, KeyAction::kPress}};
        with_alt_esc.insert(with_alt_esc.end(), events.begin(), events.end());
        if (!same_events(decode_with_prefix({0x1B, 0x1B}, data, size), with_alt_esc)) {
            fail("ESC ESC in front of an ESC is not one Alt+Esc", 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* path = std::getenv("QMK_BIOS_KEY_WORDS");
    static const BiosKeyRecord record =
        read_bios_key_record(path != nullptr ? path : QMK_BIOS_KEY_WORDS_FILE);
    bios_record = &record;
    for (size_t i = 0; i < kFuzzLayoutCount; ++i) {
        if (!find_keyboard_layout(kFuzzLayoutNames[i], fuzz_layouts[i])) {
            std::fprintf(stderr, "no layout %s\n", kFuzzLayoutNames[i]);
            std::abort();
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > kLargestInput) {
        return 0;
    }
    layout = fuzz_layouts[size % kFuzzLayoutCount];
    const std::vector<KeyEvent> at_once = decode_at_once(data, size);
    const std::vector<KeyEvent> one_at_a_time = decode_one_at_a_time(data, size);
    if (at_once.size() != one_at_a_time.size()) {
        fail("byte at a time and all at once give different numbers of keys", 0);
    }
    for (size_t i = 0; i < at_once.size(); ++i) {
        if (!same_event(at_once[i], one_at_a_time[i])) {
            fail("byte at a time and all at once give different keys", i);
        }
    }
    check_bios_keys(at_once);
    check_terminal_keys(data, size);
    if (size + 2 <= kLargestInput) {
        check_prefixes(data, size, at_once);
    }
    return 0;
}
