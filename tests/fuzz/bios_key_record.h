// The committed recording of what DOSBox's PC BIOS returned for each key and modifier
// combination (tests/data/bios_key_words.txt).
#pragma once

#include <stdint.h>

#include <set>
#include <string>
#include <utility>

struct BiosKeyRecord {
    // Every key word (int 16h AH=00h) recorded; rows with no key are left out.
    std::set<uint16_t> words;
    // (scan code, shift-state byte held) of the combinations DOSBox keeps for itself, which
    // the recording could not hold, and of those where its BIOS differs from the PC's.
    std::set<std::pair<uint8_t, uint8_t>> reserved;
};

// Reads the recording. Ends the program with a message when the file cannot be read or
// holds no key words.
BiosKeyRecord read_bios_key_record(const std::string& path);
