// The screen's two calls into the page (web/screen.js through the run's hooks).
#include "console/web/page_screen.h"

#include <emscripten/emscripten.h>

EM_JS(void, page_draw_cells, (const uint8_t* bytes, int count),
      { Module.page.drawScreen(HEAPU8.subarray(bytes, bytes + count)); });
EM_JS(void, page_cursor_to, (int row, int column), { Module.page.placeCursor(row, column); });

void page_draw_screen(const uint8_t* bytes, uint16_t count) {
    page_draw_cells(bytes, count);
}

void page_place_cursor(uint8_t row, uint8_t column) {
    page_cursor_to(row, column);
}
