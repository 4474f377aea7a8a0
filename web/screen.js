// The PC's 80x25 text screen on a canvas: 9x16-pixel cells in the code page 437 font
// (Cp437Font, made at build time), the 16 colours of the PC with bit 7 of the attribute as a
// bright background, the blinking underline cursor, and the whole picture scaled by whole
// device pixels to the window. Owns the canvas; draws only what it is handed.

const ScreenColumns = 80;
const ScreenRows = 25;
const CellWidth = 9;  // pixels; the ninth column repeats the eighth for C0h-DFh
const CellHeight = 16;
const GlyphBytes = 16;  // one byte a pixel row, bit 7 leftmost
const CursorFirstLine = 14;  // pixel rows 14-15 of the cell, as the PC's text cursor
const CursorBlinkMs = 267;  // half of the VGA cursor's blink period (32 frames at 60 Hz)
const LineGraphicsFirst = 0xC0;
const LineGraphicsLast = 0xDF;

// The PC's text colours 0-15 as 0xAABBGGRR (canvas ImageData words, little-endian).
const PcPalette = Object.freeze([
  0x000000, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA, 0x0055AA, 0xAAAAAA,
  0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
].map((bgr) => (0xFF000000 | bgr) >>> 0));

class TextScreen {
  // `canvas` is drawn at 720x400 pixels; `font` holds 256 glyphs of GlyphBytes bytes.
  constructor(canvas, font) {
    this.canvas = canvas;
    this.canvas.width = ScreenColumns * CellWidth;
    this.canvas.height = ScreenRows * CellHeight;
    // Opaque, so it starts black: a PC's blank screen until the first draw, at no cost.
    this.context = canvas.getContext("2d", { alpha: false });
    this.image = this.context.createImageData(this.canvas.width, this.canvas.height);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.font = font;
    this.cells = new Uint8Array(ScreenColumns * ScreenRows * 2);
    this.cursor = { row: 0, column: 0, shown: false, visible: true };
    this.blinkTimer = 0;
  }

  // Shows PC text memory (character, attribute; row 0 first) at once.
  draw(bytes) {
    this.cells.set(bytes.subarray(0, this.cells.length));
    this.drawCells(0, ScreenColumns * ScreenRows);
    this.present();
  }

  // Moves the cursor to row 0-24, column 0-79 and shows it; blinks while shown.
  placeCursor(row, column) {
    const previous = this.cursor.row * ScreenColumns + this.cursor.column;
    this.cursor.row = row;
    this.cursor.column = column;
    this.cursor.visible = true;
    this.drawCell(previous);
    this.showCursor(true);
  }

  // Starts or stops the cursor and its blinking (stopped between runs).
  showCursor(shown) {
    this.cursor.shown = shown;
    clearInterval(this.blinkTimer);
    if (shown) {
      this.blinkTimer = setInterval(() => {
        this.cursor.visible = !this.cursor.visible;
        this.drawCell(this.cursor.row * ScreenColumns + this.cursor.column);
        this.present();
      }, CursorBlinkMs);
    }
    this.drawCell(this.cursor.row * ScreenColumns + this.cursor.column);
    this.present();
  }

  // The screen's characters as 25 lines of code page 437 codes, for the page's tests.
  characters() {
    const rows = [];
    for (let row = 0; row < ScreenRows; ++row) {
      const codes = [];
      for (let column = 0; column < ScreenColumns; ++column) {
        codes.push(this.cells[(row * ScreenColumns + column) * 2]);
      }
      rows.push(String.fromCharCode(...codes));
    }
    return rows;
  }

  // Scales the canvas by the largest whole number of device pixels that fits the width and
  // height given (CSS pixels), at least 1.
  fit(width, height) {
    const ratio = globalThis.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(width * ratio / this.canvas.width,
                                                  height * ratio / this.canvas.height)));
    this.canvas.style.width = `${this.canvas.width * scale / ratio}px`;
    this.canvas.style.height = `${this.canvas.height * scale / ratio}px`;
  }

  drawCell(cell) {
    this.drawCells(cell, cell + 1);
  }

  // Draws cells `first` to `end` - 1 in one loop, so that its first run (the editor's first
  // frame, in code the engine has not compiled yet) turns fast soon. Most of a screen
  // repeats a few looks: a cell that looks like one drawn before in the same call is copied
  // from it, and a run of like cells in a row is copied in doubling spans, instead of 144
  // pixels worked out one by one for each cell.
  drawCells(first, end) {
    const cells = this.cells, pixels = this.pixels, font = this.font, cursor = this.cursor;
    const width = ScreenColumns * CellWidth;
    const cursorCell = cursor.shown && cursor.visible ? cursor.row * ScreenColumns + cursor.column
                                                      : -1;
    const lookOf = (cell) => (cell === cursorCell ? -1 : cells[cell * 2] | (cells[cell * 2 + 1] << 8));
    const drawnAt = new Map();  // look -> first pixel of a cell drawn with it
    for (let cell = first, run = 1; cell < end; cell += run) {
      const look = lookOf(cell);
      const row = Math.floor(cell / ScreenColumns);
      const pixel = row * CellHeight * width + (cell % ScreenColumns) * CellWidth;
      for (run = 1; look >= 0 && cell + run < end && (cell + run) % ScreenColumns !== 0 &&
                    lookOf(cell + run) === look; ++run) {
      }
      const source = drawnAt.get(look);
      if (source !== undefined) {
        for (let line = 0; line < CellHeight * width; line += width) {
          pixels.copyWithin(pixel + line, source + line, source + line + CellWidth);
        }
      } else {
        this.drawLook(look < 0 ? cell : -1, cells[cell * 2], cells[cell * 2 + 1], pixel);
        if (look >= 0) {
          drawnAt.set(look, pixel);
        }
      }
      const span = run * CellWidth;
      for (let line = pixel; line < pixel + CellHeight * width; line += width) {
        for (let done = CellWidth; done < span; done *= 2) {
          pixels.copyWithin(line + done, line, line + Math.min(done, span - done));
        }
      }
    }
  }

  // Works out the 9x16 pixels of one cell from its glyph and colours; `cursorCell` >= 0 when
  // the cell shows the cursor.
  drawLook(cursorCell, character, attribute, pixel) {
    const pixels = this.pixels, width = ScreenColumns * CellWidth;
    const foreground = PcPalette[attribute & 0x0F];
    const background = PcPalette[attribute >> 4];
    const hasCursor = cursorCell >= 0;
    const ninthRepeats = hasCursor || (character >= LineGraphicsFirst &&
                                       character <= LineGraphicsLast);
    for (let line = 0; line < CellHeight; ++line, pixel += width) {
      const bits = hasCursor && line >= CursorFirstLine ? 0xFF
                                                        : this.font[character * GlyphBytes + line];
      for (let x = 0; x < 8; ++x) {
        pixels[pixel + x] = (bits & (0x80 >> x)) ? foreground : background;
      }
      pixels[pixel + 8] = ninthRepeats && (bits & 0x01) ? foreground : background;
    }
  }

  present() {
    this.context.putImageData(this.image, 0, 0);
  }
}

if (typeof module === "object") {
  module.exports = { TextScreen, PcPalette };
}
