// A recording fake of the PC services: answers with scripted values and records every
// call with its arguments, in order.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace fake_pc {

// One recorded call: its name ("equipment_list", "ega_information", "set_cursor", "in",
// "out", "copy_to_display", "key_waiting", "read_key", "shift_byte", "interrupts_off",
// "interrupts_on", "delay_loop", "open_console", "close_console", "keyboard_layout_note") and
// its arguments.
struct Call {
    std::string name;
    std::vector<int> args;
};

// A key word with the shift byte that holds while it is read.
struct Key {
    uint16_t word;
    uint8_t shift;
};

struct State {
    std::vector<Call> calls;
    uint16_t equipment = 0x0020;  // colour 80x25
    uint8_t ega_bl = 0x03;        // an EGA with 256 KB
    uint8_t ega_bh = 0x00;
    uint8_t port_61 = 0x30;              // speaker control port as read
    std::vector<uint8_t> status_3da;     // successive reads of 0x3DA; then 0x08
    std::vector<Key> waiting;            // keys already typed (type-ahead)
    std::vector<Key> future;             // keys pressed once the program waits
    uint8_t shift = 0;                   // the shift byte now
    bool ran_out_of_keys = false;        // a read found no scripted key (Esc was returned)
    const char* open_refusal = nullptr;  // what pc_open_console answers
    const char* layout_note = nullptr;   // what pc_keyboard_layout_note answers
    bool console_open = false;
    uint8_t display[4000] = {};  // the last copy to the display
    uint16_t display_segment = 0;
    int display_copies = 0;
    std::vector<std::vector<uint8_t>> screens;  // every copy to the display, in order
    int cursor_row = -1;
    int cursor_column = -1;
};

extern State pc;

// Back to a colour EGA machine with no keys, nothing recorded.
void reset();

// Scripted keys, in the order they are pressed. Scan code and shift byte; the character
// byte is left 0, as the program never looks at it.
void press(uint16_t scan, uint8_t shift = 0);
void type_ahead(uint16_t scan, uint8_t shift = 0);

// The calls with this name, in order.
std::vector<Call> calls_named(const std::string& name);
// The values written to a port, in order.
std::vector<int> writes_to(int port);

// A displayed cell: character and attribute (row 0-24, column 0-79).
uint8_t shown_char(int row, int column);
uint8_t shown_attr(int row, int column);
// The characters of a displayed row as text.
std::string shown_row(int row);
// The same row as UTF-8, with the code page 437 frame lines and arrows drawn as their
// Unicode look-alikes, so that tests compare against readable golden text.
std::string shown_text(int row);

// Code page 437 text as UTF-8: the single and double frame lines and the up/down arrows
// (0x18, 0x19) as their Unicode look-alikes, printable ASCII unchanged, any other byte as
// "<NN>" (hex), so that no stray byte can pass for a golden character.
std::string utf8_from_cp437(const std::string& cp437);

}  // namespace fake_pc
