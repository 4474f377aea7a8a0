// Writes the data of the table QMK.COM tells the BIOS's scan codes by (the layout in
// console/dos/bios_scan_codes.cpp), as a header of constants, from the PC keyboard model that qmk
// and the page ask directly (console/pc_keyboard's bios_reads_scan_code), and checks the table
// against the model for every scan code it covers and every shift byte before it writes anything.
//
//   make_scan_code_table OUTPUT
#include <stdio.h>

#include <string>
#include <vector>

#include "console/bios_scan_codes.h"
#include "console/keyboard.h"
#include "editor/tables.h"

namespace {

// The scan codes the editor names, all that the scripted settings ask about.
const int kTableLength = kKeyNameCount;
// The shift byte's groups of bits, each one fact the BIOS may read: Shift (either side), Ctrl,
// Alt and the three locks.
const uint8_t kShiftGroups[] = {
    kRightShiftBit | kLeftShiftBit, kCtrlBit, kAltBit, kScrollLockBit, kNumLockBit, kCapsLockBit};
const int kShiftBytes = 0x80;  // bit 7, the Insert state, is never read
const int kMostSets = 16;      // a four-bit index
const int kMostCombinations = 16;

// The model's answers, by scan code and shift byte (bit 7 clear).
bool answers[kKeyNameCount][kShiftBytes];

// True when the model's answer for some scan code changes with `group` alone.
bool group_is_read(uint8_t group) {
    for (int scan = 0; scan < kTableLength; ++scan) {
        for (int byte = 0; byte < kShiftBytes; ++byte) {
            if ((byte & group) == 0 && answers[scan][byte] != answers[scan][byte | group]) {
                return true;
            }
        }
    }
    return false;
}

int combination_of(const std::vector<uint8_t>& groups, int byte) {
    int combination = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        combination |= (byte & groups[i]) != 0 ? 1 << i : 0;
    }
    return combination;
}

std::string number_list(const std::vector<unsigned>& numbers) {
    std::string text;
    char number[16];
    for (size_t i = 0; i < numbers.size(); ++i) {
        snprintf(number, sizeof number, "%s0x%X", i == 0 ? "" : ", ", numbers[i]);
        text += number;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_scan_code_table OUTPUT\n");
        return 2;
    }
    for (int scan = 0; scan < kTableLength; ++scan) {
        for (int byte = 0; byte < kShiftBytes; ++byte) {
            answers[scan][byte] = bios_reads_scan_code(uint8_t(scan), uint8_t(byte));
        }
    }
    std::vector<uint8_t> groups;
    for (uint8_t group : kShiftGroups) {
        if (group_is_read(group)) {
            groups.push_back(group);
        }
    }
    if ((1 << groups.size()) > kMostCombinations) {
        fprintf(stderr, "make_scan_code_table: the model reads %d groups, the table holds 4\n",
                int(groups.size()));
        return 1;
    }
    // Each scan code's set of combinations that give it, and the distinct sets.
    std::vector<unsigned> sets;
    std::vector<unsigned> index_of_scan;
    for (int scan = 0; scan < kTableLength; ++scan) {
        unsigned set = 0;
        for (int byte = 0; byte < kShiftBytes; ++byte) {
            if (answers[scan][byte]) {
                set |= 1u << combination_of(groups, byte);
            }
        }
        size_t index = 0;
        while (index < sets.size() && sets[index] != set) {
            ++index;
        }
        if (index == sets.size()) {
            sets.push_back(set);
        }
        index_of_scan.push_back(unsigned(index));
    }
    if (sets.size() > size_t(kMostSets)) {
        fprintf(stderr, "make_scan_code_table: %d sets, a four-bit index holds 16\n",
                int(sets.size()));
        return 1;
    }
    // The table must give the model's answer for every scan code and shift byte.
    for (int scan = 0; scan < kTableLength; ++scan) {
        for (int byte = 0; byte < 0x100; ++byte) {
            const bool table = (sets[index_of_scan[scan]] >> combination_of(groups, byte) & 1) != 0;
            if (table != bios_reads_scan_code(uint8_t(scan), uint8_t(byte))) {
                fprintf(stderr, "make_scan_code_table: scan code %d, shift byte 0x%02X differs\n",
                        scan, byte);
                return 1;
            }
        }
    }
    std::vector<unsigned> pairs;
    for (int scan = 0; scan < kTableLength; scan += 2) {
        const unsigned high = scan + 1 < kTableLength ? index_of_scan[scan + 1] : 0;
        pairs.push_back(index_of_scan[scan] | high << 4);
    }
    std::vector<unsigned> group_numbers(groups.begin(), groups.end());
    FILE* out = fopen(argv[1], "w");
    if (out == 0) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out,
            "// The BIOS's scan codes by shift state, made from the PC keyboard model by\n"
            "// tools/make_scan_code_table (the layout: console/dos/bios_scan_codes.cpp). Do\n"
            "// not edit; included once, by console/dos/bios_scan_codes.cpp.\n"
            "#include <stdint.h>\n\n"
            "namespace {\n"
            "const uint8_t kScanCodeTableLength = %d;\n"
            "const uint8_t kScanCodeGroupCount = %d;\n"
            "const uint8_t kScanCodeGroups[] = {%s};\n"
            "const uint8_t kScanCodeSetIndex[] = {%s};\n"
            "const uint16_t kScanCodeSets[] = {%s};\n"
            "}  // namespace\n",
            kTableLength, int(groups.size()), number_list(group_numbers).c_str(),
            number_list(pairs).c_str(), number_list(sets).c_str());
    return fclose(out) == 0 ? 0 : 1;
}
