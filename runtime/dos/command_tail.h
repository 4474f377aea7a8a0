// The command tail that DOS leaves in a .COM's program segment prefix: at offset 80h of the
// program's one segment its length in bytes, then the text after the program's name,
// ending in a carriage return that the length does not count.
#pragma once

#include <stdint.h>

const uint8_t kLongestCommandTail = 127;

struct CommandTail {
    uint8_t length;  // 0-127; a larger byte is no tail DOS made
    char text[kLongestCommandTail];
};

// Where the tail lies: offset 80h of the program segment prefix.
const uint16_t kCommandTailOffset = 0x80;

// The tail of this run. DS = CS = the segment of the program segment prefix, which
// Open Watcom's start-up reads but leaves as DOS made it.
inline const CommandTail* dos_command_tail() {
    return reinterpret_cast<const CommandTail*>(kCommandTailOffset);
}
