// Writes the browser page's code page 437 font: 256 glyphs of 8x16 pixels (16 bytes each,
// bit 7 leftmost) taken by their Unicode code points from PC console fonts in PSF1 form
// (gzip-compressed or not), as a script line `const Cp437Font = "<base64>";`.
//
//   make_web_font OUTPUT FONT...
//
// Each code's glyph comes from the first FONT that has its code point (console/linux's
// Cp437Glyphs gives the code point); where none has it, from its stand-in below. Ends with
// status 1, naming the codes, when a glyph is still missing.
#include <stdint.h>
#include <stdio.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "console/linux/cp437.h"
#include "tools/base64.h"

namespace {

constexpr int kGlyphBytes = 16;
constexpr int kCodes = 256;
constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Has512 = 0x01;
constexpr uint8_t kPsf1HasTable = 0x06;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1Sequence = 0xFFFE;

// Glyphs some fonts draw only in their filled forms.
struct StandIn {
    char16_t wanted;
    char16_t instead;
};
constexpr StandIn kStandIns[] = {
    {0x25BA, 0x25B6},  // black right-pointing pointer: black right-pointing triangle
    {0x25C4, 0x25C0},  // black left-pointing pointer: black left-pointing triangle
};

using Glyph = std::vector<uint8_t>;
using GlyphsByCodePoint = std::map<char16_t, Glyph>;

bool read_whole(const char* path, std::vector<uint8_t>& bytes) {
    gzFile file = gzopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    uint8_t chunk[4096];
    int count = 0;
    while ((count = gzread(file, chunk, sizeof chunk)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    return gzclose(file) == Z_OK && count == 0;
}

// Adds the 8x16 glyphs of a PSF1 font with a Unicode table, those not yet in `glyphs`.
bool add_psf1_glyphs(const std::vector<uint8_t>& font, GlyphsByCodePoint& glyphs) {
    if (font.size() < 4 || font[0] != kPsf1Magic[0] || font[1] != kPsf1Magic[1] ||
        font[3] != kGlyphBytes || (font[2] & kPsf1HasTable) == 0) {
        return false;
    }
    const size_t count = (font[2] & kPsf1Has512) ? 512 : 256;
    size_t at = 4 + count * kGlyphBytes;
    for (size_t glyph = 0; glyph < count; ++glyph) {
        bool in_sequence = false;
        for (;; at += 2) {
            if (at + 1 >= font.size()) {
                return false;
            }
            const uint16_t value = uint16_t(font[at] | font[at + 1] << 8);
            if (value == kPsf1Separator) {
                at += 2;
                break;
            }
            in_sequence = in_sequence || value == kPsf1Sequence;
            if (!in_sequence && glyphs.count(value) == 0) {
                const uint8_t* rows = &font[4 + glyph * kGlyphBytes];
                glyphs[value] = Glyph(rows, rows + kGlyphBytes);
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: make_web_font OUTPUT FONT...\n");
        return 2;
    }
    GlyphsByCodePoint glyphs;
    for (int i = 2; i < argc; ++i) {
        std::vector<uint8_t> font;
        if (!read_whole(argv[i], font) || !add_psf1_glyphs(font, glyphs)) {
            fprintf(stderr, "make_web_font: %s: not a readable PSF1 font with a Unicode table\n",
                    argv[i]);
            return 1;
        }
    }
    std::vector<uint8_t> table;
    std::string missing;
    for (int code = 0; code < kCodes; ++code) {
        char16_t point = Cp437Glyphs[code];
        for (const StandIn& stand_in : kStandIns) {
            if (point == stand_in.wanted && glyphs.count(point) == 0) {
                point = stand_in.instead;
            }
        }
        const auto glyph = glyphs.find(point);
        if (glyph == glyphs.end()) {
            char name[8];
            snprintf(name, sizeof name, " %02X", code);
            missing += name;
            table.insert(table.end(), kGlyphBytes, 0);
        } else {
            table.insert(table.end(), glyph->second.begin(), glyph->second.end());
        }
    }
    if (!missing.empty()) {
        fprintf(stderr, "make_web_font: no glyph for the codes%s\n", missing.c_str());
        return 1;
    }
    FILE* out = fopen(argv[1], "w");
    if (out == nullptr) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out,
            "// The code page 437 font, 256 glyphs of 16 bytes (made by tools/make_web_font).\n"
            "const Cp437Font = \"%s\";\n",
            base64(table).c_str());
    return fclose(out) == 0 ? 0 : 1;
}
