// The key words DOSBox's PC BIOS returned in the committed recording
// tests/data/bios_key_words.txt.
#pragma once

#include <stdint.h>

#include <set>
#include <string>

// Every key word (int 16h AH=00h) the recording holds; rows with no key are left out.
// Ends the program with a message when the file cannot be read or holds no key words.
std::set<uint16_t> recorded_bios_key_words(const std::string& path);
