// The recording fake PC: the PC seam answered from the scripted state, every call logged.
#include "tests/fake_pc.h"

#include "console/pc.h"

namespace fake_pc {

// The one state that the scripting helpers, the queries and every pc_* function below read and
// write, so a test scripts it, runs the program, then inspects the same object.
State pc;

void reset() {
    // Default-constructs the whole state, so recorded calls, scripted keys, the display, cursor
    // and any injected refusal or note go together, and the machine is back to equipment 0x0020
    // with EGA bl 0x03.
    pc = State();
}

void press(uint16_t scan, uint8_t shift) {
    // The scan code goes in the word's high byte and the character byte stays 0, e.g. press(68)
    // queues word 0x4400; these keys are only read once the type-ahead list is empty.
    pc.future.push_back(Key{uint16_t(scan << 8), shift});
}

void type_ahead(uint16_t scan, uint8_t shift) {
    // Type-ahead keys are what pc_key_waiting reports and what pc_read_key hands out before any
    // pressed key.
    pc.waiting.push_back(Key{uint16_t(scan << 8), shift});
}

std::vector<Call> calls_named(const std::string& name) {
    std::vector<Call> found;
    for (const Call& call : pc.calls) {
        if (call.name == name) {
            found.push_back(call);
        }
    }
    return found;
}

std::vector<int> writes_to(int port) {
    std::vector<int> values;
    for (const Call& call : calls_named("out")) {
        // args[0] is the port and args[1] the value, as pc_out records them; "in" calls never
        // match because only "out" calls are searched.
        if (call.args[0] == port) {
            values.push_back(call.args[1]);
        }
    }
    return values;
}

uint8_t shown_char(int row, int column) {
    // The display holds 25 rows of 80 two-byte cells, character then attribute, so row 1, column 2
    // is byte (80 + 2) * 2 = 164 and its attribute byte 165.
    return pc.display[(row * 80 + column) * 2];
}
uint8_t shown_attr(int row, int column) {
    return pc.display[(row * 80 + column) * 2 + 1];
}

std::string shown_row(int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
        // The raw byte is kept, frame characters included, so utf8_from_cp437 can still map it.
        text += char(shown_char(row, column));
    }
    return text;
}

std::string shown_text(int row) {
    return utf8_from_cp437(shown_row(row));
}

namespace {

struct Cp437Glyph {
    uint8_t code;
    const char* utf8;
};
//                                  cp437 UTF-8
constexpr Cp437Glyph kGlyphs[] = {{0xDA, "┌"}, {0xBF, "┐"}, {0xC0, "└"}, {0xD9, "┘"}, {0xB3, "│"},
                                  {0xC4, "─"}, {0xC9, "╔"}, {0xBB, "╗"}, {0xC8, "╚"}, {0xBC, "╝"},
                                  {0xBA, "║"}, {0xCD, "═"}, {0x18, "↑"}, {0x19, "↓"}};

}  // namespace

std::string utf8_from_cp437(const std::string& cp437) {
    std::string text;
    for (char c : cp437) {
        const uint8_t code = uint8_t(c);
        const char* look = nullptr;
        // The table's codes are distinct, so at most one glyph matches and the loop's last match
        // is the only one.
        for (const Cp437Glyph& glyph : kGlyphs) {
            if (glyph.code == code) {
                look = glyph.utf8;
            }
        }
        if (look != nullptr) {
            text += look;
        } else if (code >= 0x80 || code < 0x20) {
            static const char kHex[] = "0123456789ABCDEF";
            text += '<';
            text += kHex[code >> 4];
            text += kHex[code & 0x0F];
            text += '>';
        } else {
            text += c;
        }
    }
    return text;
}

namespace {
void record(const char* name, std::vector<int> args = {}) {
    pc.calls.push_back(Call{name, std::move(args)});
}
}  // namespace

}  // namespace fake_pc

using fake_pc::pc;
using fake_pc::record;

const char* pc_open_console() {
    record("open_console");
    // The console counts as open only when no refusal is scripted; the refusal text itself is the
    // answer, and a null answer means the open succeeded.
    pc.console_open = pc.open_refusal == nullptr;
    return pc.open_refusal;
}

void pc_close_console() {
    record("close_console");
    pc.console_open = false;
}

const char* pc_keyboard_layout_note() {
    record("keyboard_layout_note");
    return pc.layout_note;
}

uint16_t pc_equipment_list() {
    record("equipment_list");
    return pc.equipment;
}

PcEgaInformation pc_ega_information() {
    record("ega_information");
    return PcEgaInformation{pc.ega_bl, pc.ega_bh};
}

void pc_set_cursor(uint8_t row, uint8_t column) {
    record("set_cursor", {row, column});
    pc.cursor_row = row;
    pc.cursor_column = column;
}

uint8_t pc_in(uint16_t port) {
    // Ports other than 0x61 and 0x3DA read as 0xFF.
    uint8_t value = 0xFF;
    if (port == 0x61) {
        value = pc.port_61;
    } else if (port == 0x3DA) {
        // Scripted 0x3DA values are consumed one per read; once they run out every read gives
        // 0x08.
        value = 0x08;
        if (!pc.status_3da.empty()) {
            value = pc.status_3da.front();
            pc.status_3da.erase(pc.status_3da.begin());
        }
    }
    // Logged after the value is chosen, so the record holds what the caller actually got.
    record("in", {port, value});
    return value;
}

void pc_out(uint16_t port, uint8_t value) {
    record("out", {port, value});
    if (port == 0x61) {
        // Writes to 0x61 are kept so the next read of that port returns them.
        pc.port_61 = value;
    }
}

void pc_copy_to_display(uint16_t segment, const uint8_t* bytes, uint16_t count) {
    record("copy_to_display", {segment, count});
    pc.display_segment = segment;
    // At most one screen, 4000 bytes, is copied; a shorter copy leaves the rest of the previous
    // contents in place.
    for (int i = 0; i < count && i < 4000; ++i) {
        pc.display[i] = bytes[i];
    }
    ++pc.display_copies;
    // Each copy snapshots the full 4000 bytes, leftovers included, into the screen history.
    pc.screens.emplace_back(pc.display, pc.display + 4000);
}

bool pc_key_waiting() {
    // Only type-ahead keys count as waiting; keys from press are never reported here.
    const bool waiting = !pc.waiting.empty();
    record("key_waiting", {waiting});
    return waiting;
}

uint16_t pc_read_key() {
    // Word 0x011B is returned when both lists are empty, and ran_out_of_keys records it so a test
    // can tell a scripted Esc from an exhausted script.
    fake_pc::Key key{0x011B, 0};
    if (!pc.waiting.empty()) {
        key = pc.waiting.front();
        pc.waiting.erase(pc.waiting.begin());
    } else if (!pc.future.empty()) {
        key = pc.future.front();
        pc.future.erase(pc.future.begin());
    } else {
        pc.ran_out_of_keys = true;
    }
    // The shift byte follows the key just read, so a later pc_shift_byte reports the shift
    // scripted with that key.
    pc.shift = key.shift;
    record("read_key", {key.word});
    return key.word;
}

uint8_t pc_shift_byte() {
    record("shift_byte", {pc.shift});
    return pc.shift;
}

void pc_interrupts_off() {
    // Interrupt switching and the delay loop have no effect here; only the call and its argument
    // are recorded.
    record("interrupts_off");
}
void pc_interrupts_on() {
    record("interrupts_on");
}
void pc_delay_loop(uint16_t iterations) {
    record("delay_loop", {iterations});
}
