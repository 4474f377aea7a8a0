// The BIOS's scan codes by shift state in QMK.COM: a look-up in the table made from the PC
// keyboard model at build time (console/dos/bios_scan_code_table.h says how it is laid out).
#include "console/bios_scan_codes.h"

#include "console/dos/bios_scan_code_table.h"

bool bios_reads_scan_code(uint8_t scan_code, uint8_t shift_byte) {
    if (scan_code >= kScanCodeTableLength) {
        return false;
    }
    unsigned combination = 0;
    for (unsigned group = kScanCodeGroupCount; group-- != 0;) {
        combination += combination + ((shift_byte & kScanCodeGroups[group]) != 0 ? 1 : 0);
    }
    unsigned set = kScanCodeSetIndex[scan_code >> 1];
    if ((scan_code & 1) != 0) {
        set >>= 4;
    }
    return (kScanCodeSets[set & 0x0F] >> combination & 1) != 0;
}
