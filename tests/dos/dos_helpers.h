// Small services shared by the test helper programs that run inside DOSBox.
#pragma once

#include <stdint.h>

// Replaces `name` in the current directory with `count` bytes. Returns false on failure.
bool write_whole_file(const char* name, const uint8_t* bytes, uint16_t count);
// Reads `count` bytes from `segment`:`offset` (far memory) into `bytes`.
void read_far(uint16_t segment, uint16_t offset, uint8_t* bytes, uint16_t count);
