// The PC's 80x25 text screen on a canvas: the program's pixels of each screen (console/web's
// text_pixels: 9x16 cells in the code page 437 font, the PC's 16 colours) put on the canvas
// as they are, the blinking underline cursor drawn over them, and the whole picture scaled
// by whole device pixels to the window. Owns the canvas; draws only what it is handed.

// ScreenColumns, ScreenRows, CellPixelWidth, CellPixelHeight, ScreenPixelWidth,
// ScreenPixelHeight and ScreenBytes are the program's (the constants made from its headers).
const CursorFirstLine = 14;  // pixel rows 14-15 of the cell, as the PC's text cursor
const CursorLines = 2;
const CursorBlinkMs = 267;  // half of the VGA cursor's blink period (32 frames at 60 Hz)

class TextScreen {
  // `canvas` is drawn at 720x400 pixels.
  constructor(canvas) {
    this.canvas = canvas;
    this.canvas.width = ScreenPixelWidth;
    this.canvas.height = ScreenPixelHeight;
    // Opaque, so it starts black: a PC's blank screen until the first draw, at no cost.
    this.context = canvas.getContext("2d", { alpha: false });
    this.image = null;  // the last screen's pixels
    this.palette = null;  // the 16 colours as RGBA words, for the cursor
    this.cells = new Uint8Array(ScreenBytes);
    this.cursor = { row: 0, column: 0, shown: false, visible: true };
    this.blinkTimer = 0;
  }

  // Shows one screen at once: `cells` its PC text memory (character, attribute; row 0
  // first), `pixels` the same as 720x400 RGBA pixels, `palette` the 16 colours as RGBA words.
  draw(cells, pixels, palette) {
    this.cells.set(cells.subarray(0, this.cells.length));
    this.image = new ImageData(pixels, this.canvas.width, this.canvas.height);
    this.palette = palette.slice();
    this.context.putImageData(this.image, 0, 0);
    this.drawCursor();
  }

  // Moves the cursor to row 0-24, column 0-79 and shows it; blinks while shown.
  placeCursor(row, column) {
    this.eraseCursor();
    this.cursor.row = row;
    this.cursor.column = column;
    this.cursor.visible = true;
    this.showCursor(true);
  }

  // Starts or stops the cursor and its blinking (stopped between runs).
  showCursor(shown) {
    this.eraseCursor();
    this.cursor.shown = shown;
    clearInterval(this.blinkTimer);
    if (shown) {
      this.blinkTimer = setInterval(() => {
        this.eraseCursor();
        this.cursor.visible = !this.cursor.visible;
        this.drawCursor();
      }, CursorBlinkMs);
    }
    this.drawCursor();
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

  // The cursor's two pixel rows across the whole cell, in the cell's foreground colour.
  drawCursor() {
    if (!this.cursor.shown || !this.cursor.visible || !this.palette) {
      return;
    }
    const attribute = this.cells[(this.cursor.row * ScreenColumns + this.cursor.column) * 2 + 1];
    const rgba = this.palette[attribute & 0x0F];
    const [red, green, blue] = [rgba & 0xFF, (rgba >>> 8) & 0xFF, (rgba >>> 16) & 0xFF];
    this.context.fillStyle = `rgb(${red},${green},${blue})`;
    this.context.fillRect(this.cursor.column * CellPixelWidth,
                          this.cursor.row * CellPixelHeight + CursorFirstLine, CellPixelWidth, CursorLines);
  }

  // The cursor's cell as the screen's pixels have it.
  eraseCursor() {
    if (this.image) {
      this.context.putImageData(this.image, 0, 0, this.cursor.column * CellPixelWidth,
                                this.cursor.row * CellPixelHeight + CursorFirstLine, CellPixelWidth,
                                CursorLines);
    }
  }
}
