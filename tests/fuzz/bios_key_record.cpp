#include "tests/fuzz/bios_key_record.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::set<uint16_t> recorded_bios_key_words(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::set<uint16_t> words;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // combo  scan  shift  word (four hexadecimal digits, or "-" for no key)
        std::istringstream fields(line);
        std::string combo, scan, shift, word;
        if (!(fields >> combo >> scan >> shift >> word)) {
            std::fprintf(stderr, "%s: bad line: %s\n", path.c_str(), line.c_str());
            std::exit(2);
        }
        if (word != "-") {
            words.insert(uint16_t(std::stoul(word, nullptr, 16)));
        }
    }
    if (words.empty()) {
        std::fprintf(stderr, "%s holds no key words\n", path.c_str());
        std::exit(2);
    }
    return words;
}
