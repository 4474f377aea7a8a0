// The table QMK.COM tells the BIOS's scan codes by (console/bios_scan_codes.h), made from the
// PC keyboard model when QMK.COM is built (tools/make_scan_code_table writes its data).
//
// The model's answer for a scan code depends on a few groups of shift-byte bits only, each
// read as "any bit of the group set" (Shift, either side; Ctrl; Alt; Num Lock): a shift byte's
// combination has bit i set for kScanCodeGroups[i] read. For each scan code 0 to
// kScanCodeTableLength - 1, a four-bit index (two to a byte, the even scan code's in the low
// half) picks the row of kScanCodeSets whose bit c is set where combination c gives that scan
// code. The generator checks every scan code and shift byte against the model.
#pragma once

#include <stdint.h>

extern const uint8_t kScanCodeTableLength;
extern const uint8_t kScanCodeGroupCount;
extern const uint8_t kScanCodeGroups[];
extern const uint8_t kScanCodeSetIndex[];
extern const uint16_t kScanCodeSets[];
