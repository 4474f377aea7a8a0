// The command tail that DOS leaves in a .COM's program segment prefix: at offset 80h of the
// program's one segment its length in bytes, then the text after the program's name,
// ending in a carriage return that the length does not count.
#pragma once

#include <stdint.h>

constexpr uint8_t kLongestCommandTail = 127;

struct CommandTail {
    uint8_t length;  // 0-127; a larger byte is no tail DOS made
    char text[kLongestCommandTail];
};

// The tail of this run. DS = CS = the segment of the program segment prefix.
inline const CommandTail* dos_command_tail() {
    // The fixed offset passes through a register, so that the compiler takes it for the
    // object it is and not for an access outside any object.
    const CommandTail* tail;
    asm("movl $0x80, %0" : "=r"(tail));
    return tail;
}
