// The keyboard layouts' character tables, generated at build time from xkb-data by
// tools/make_layout_tables (layout_tables.cpp in the build directory).
#pragma once

#include <stddef.h>
#include <stdint.h>

// The keys of the PC's main block that a layout row covers: scan codes 2-13, 16-27, 30-41,
// 43-53, and 86 (the extra key of ISO keyboards), in this order.
constexpr size_t kLayoutRowLength = 48;
extern const uint8_t kLayoutRowKeys[kLayoutRowLength];

// One level of a layout: the character (Unicode, 0x20-0xFFFF) each key of kLayoutRowKeys
// types there, 0 where it types none (a dead key, a control character).
struct LayoutRow {
    uint16_t characters[kLayoutRowLength];
};
extern const LayoutRow kLayoutRows[];
// The rows start on a 64 KB boundary: the kernel maps a file's pages in 64 KB windows around
// each page a program touches, so rows that fill whole windows of their own stay out of
// memory until a layout is used (for a US keyboard, never).
constexpr size_t kLayoutRowsAlignment = 65536;

// Levels of a layout: 0 plain, 1 with Shift, 2 with AltGr, 3 with AltGr and Shift.
constexpr size_t kLayoutLevels = 4;
// A layout's row index where it types the main block as "us" does.
constexpr uint16_t kNoLayoutRow = 0xFFFF;

// A layout by its xkb name, "de" or "fr(bepo)", and its rows in kLayoutRows per level
// (all kNoLayoutRow for a layout like "us").
struct LayoutName {
    const char* name;
    uint16_t rows[kLayoutLevels];
};
// Sorted by name (byte order).
extern const LayoutName kLayoutNames[];
extern const size_t kLayoutNameCount;
