// Reading the committed BIOS key recording into the sets the fuzzer checks against.
#include "tests/fuzz/bios_key_record.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

BiosKeyRecord read_bios_key_record(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    BiosKeyRecord record;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // combination, scan code, shift byte held, shift byte read, key word ("-": no key;
        // "reserved": not recorded), all hexadecimal; then "differs" where DOSBox's BIOS is
        // known to give another key than the PC's.
        std::istringstream fields(line);
        std::string combo, scan, held, read, word, mark;
        if (!(fields >> combo >> scan >> held >> read >> word)) {
            std::fprintf(stderr, "%s: bad line: %s\n", path.c_str(), line.c_str());
            std::exit(2);
        }
        fields >> mark;
        if (word == "reserved" || mark == "differs") {
            record.reserved.insert(
                {uint8_t(std::stoul(scan, nullptr, 16)), uint8_t(std::stoul(held, nullptr, 16))});
        } else if (word != "-") {
            record.words.insert(uint16_t(std::stoul(word, nullptr, 16)));
        }
    }
    if (record.words.empty()) {
        std::fprintf(stderr, "%s holds no key words\n", path.c_str());
        std::exit(2);
    }
    return record;
}
