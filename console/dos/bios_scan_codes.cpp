// The BIOS's scan codes by shift state in QMK.COM: a look-up in the table made from the PC
// keyboard model when QMK.COM is built (tools/make_scan_code_table writes its constants into
// bios_scan_code_table.h in the build's dos/ directory).
//
// The model's answer for a scan code depends on a few groups of shift-byte bits only, each
// read as "any bit of the group set" (Shift, either side; Ctrl; Alt; Num Lock): a shift byte's
// combination has bit i set for kScanCodeGroups[i] read. For each scan code 0 to
// kScanCodeTableLength - 1, a four-bit index (two to a byte, the even scan code's in the low
// half) picks the row of kScanCodeSets whose bit c is set where combination c gives that scan
// code. The generator checks every scan code and shift byte against the model.
#include "console/bios_scan_codes.h"

#include "bios_scan_code_table.h"

bool bios_reads_scan_code(uint8_t scan_code, uint8_t shift_byte) {
    if (scan_code >= kScanCodeTableLength) {
        return false;
    }
    const uint8_t pair = kScanCodeSetIndex[scan_code >> 1];
    unsigned set = kScanCodeSets[((scan_code & 1) != 0 ? pair >> 4 : pair) & 0x0F];
    // Each group read moves the set by its bit's weight in the combination.
    for (unsigned group = 0; group < kScanCodeGroupCount; ++group) {
        if ((shift_byte & kScanCodeGroups[group]) != 0) {
            set >>= 1u << group;
        }
    }
    return (set & 1) != 0;
}
