// The page's canvas as the emulated PC's text screen (console/hosted_pc's host_show_ calls):
// the pixels are made here, in the program, and the page (web/screen.js, through the run's
// hooks) puts them on its canvas as they are.
#include <emscripten/emscripten.h>

#include "console/hosted_pc.h"
#include "console/pc_palette.h"
#include "console/screen_buffer.h"
#include "console/web/cp437_font.h"
#include "console/web/text_pixels.h"

// Hands the page the cells (for its tests and the cursor's colour), the pixels (RGBA, the
// canvas's ImageData layout) and the palette; all three are views of the program's memory.
EM_JS(void, page_show_pixels,
      (const uint8_t* cells, int cell_bytes, const uint32_t* pixels, int pixel_bytes,
       const uint32_t* palette, int colours),
      {
          Module.page.drawScreen(HEAPU8.subarray(cells, cells + cell_bytes),
                                 new Uint8ClampedArray(HEAPU8.buffer, pixels, pixel_bytes),
                                 HEAPU32.subarray(palette >> 2, (palette >> 2) + colours));
      });
EM_JS(void, page_cursor_to, (int row, int column), { Module.page.placeCursor(row, column); });

namespace {

// The last screen handed over, and its pixels; the page keeps views of both.
uint8_t shown_cells[kScreenBytes];
uint32_t shown_pixels[kScreenPixelWidth * kScreenPixelHeight];

}  // namespace

void host_show_screen(const uint8_t* bytes, uint16_t count) {
    for (int i = 0; i < kScreenBytes; ++i) {
        shown_cells[i] = i < count ? bytes[i] : 0;
    }
    render_text_screen(shown_cells, kCp437Font, shown_pixels);
    page_show_pixels(shown_cells, sizeof shown_cells, shown_pixels, sizeof shown_pixels,
                     kCanvasPalette, kPcColourCount);
}

void host_show_cursor(uint8_t row, uint8_t column) {
    page_cursor_to(row, column);
}
