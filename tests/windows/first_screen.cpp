// The portable editor's first screen for the QM.EXE of a directory, in the form the Windows
// console gives a screen back (ReadConsoleOutputW's CHAR_INFO: the code page 437 glyph in
// UTF-16, then the attribute, two little-endian 16-bit words a cell, 2,000 cells): the run
// over the real files with the recording fake PC, which gives Esc when its keys run out.
//   first_screen DIRECTORY OUT
#include <stdio.h>
#include <unistd.h>

#include "app/flow.h"
#include "console/cp437.h"
#include "tests/fake_pc.h"

int main(int argc, char** argv) {
    if (argc != 3 || chdir(argv[1]) != 0) {
        return 2;
    }
    fake_pc::reset();
    run_qmk();
    if (fake_pc::pc.screens.empty()) {
        return 3;
    }
    const std::vector<uint8_t>& screen = fake_pc::pc.screens.front();
    FILE* out = fopen(argv[2], "wb");
    for (size_t cell = 0; cell * 2 + 1 < screen.size(); ++cell) {
        const char16_t glyph = Cp437Glyphs[screen[cell * 2]];
        const uint8_t bytes[4] = {uint8_t(glyph), uint8_t(glyph >> 8), screen[cell * 2 + 1], 0};
        fwrite(bytes, 1, sizeof bytes, out);
    }
    return fclose(out) == 0 ? 0 : 4;
}
