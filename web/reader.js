// The editor for a screen reader, as web terminals give one: the editor's items as a list of
// text beside the canvas (each item's row up to its first gap of two blanks, the frame and
// the sample text left out, the current one marked), and live regions for what changes. What
// changed is read off the screen the page was handed (the program knows nothing of it): text
// appearing away from the cursor (a refusal) is said at once; otherwise, after each drawn
// screen or placed cursor, the cursor's item is said politely ("Foreground Status: 15,
// white"), with the pair of colours it makes when its value changed ("text: white on blue").
// The first reading of a run also says the Old Hot Key. A colour number is said with its
// name, as a sighted user sees it in the sample. The page says its own news (messages, the
// ending) through `say`. The screen is read once the browser is idle, after the frame it
// follows.

// The PC's 16 text colours by number.
const ColourNames = [
  "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey", "dark grey",
  "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
];

// "Background Text: 1" and the like: the side, the pair's name, the value.
const ColourItem = /^(Background|Foreground) (\w+): (\d+)$/;

class ScreenReading {
  // `screen` the TextScreen read; `list` gets the items; `polite` and `urgent` live regions.
  // Kept: the screen's rows as last read, the cursor's row then, and whether a reading waits
  // for the browser to be idle.
  constructor(screen, list, polite, urgent) {
    Object.assign(this, { screen, list, polite, urgent, rows: [], cursorRow: -1, due: false });
  }

  // A run begins: its first reading says the Old Hot Key with the current item.
  start() {
    this.rows = [];
    this.cursorRow = -1;
  }

  // The screen was drawn or the cursor placed.
  changed() {
    if (!this.due) {
      this.due = true;
      // Within 100 ms even where the browser is never idle; setTimeout stands in where a
      // browser has no requestIdleCallback (the options then read as no delay).
      (window.requestIdleCallback || setTimeout)(() => this.read(), { timeout: 100 });
    }
  }

  // Says `text` politely.
  say(text) {
    this.polite.textContent = text;
  }

  read() {
    this.due = false;
    // Code page 437 as read: the frame's lines as blanks, every other code as the Unicode
    // character of its glyph.
    const frame = new RegExp(`[${FrameCodes}]`, "g");
    const rows = this.screen.characters().map((codes) => codes.replace(frame, " ")
        .replace(/[^ -~]/g, (code) => Cp437Text[code.charCodeAt(0)]).trim());
    const cursor = this.screen.cursor;
    const first = !this.rows.length;
    const appeared = first ? [] : rows.filter((text, row) => text && text !== this.rows[row] &&
                                                                row !== cursor.row);
    const item = (row) => this.itemText(rows, row);
    if (!this.list.children.length) {
      this.list.innerHTML = "<li></li>".repeat(ItemRows.length);
    }
    ItemRows.forEach((row, index) => {
      const entry = this.list.children[index];
      entry.textContent = item(row);
      if (cursor.shown && row === cursor.row) {
        entry.setAttribute("aria-current", "true");
      } else {
        entry.removeAttribute("aria-current");
      }
    });
    // Emptied by the next reading, so that the same text coming again is said again.
    this.urgent.textContent = appeared.join("\n");
    if (!appeared.length && cursor.shown) {
      let said = item(cursor.row);
      const pair = this.pairOf(rows, cursor.row);
      if (pair && cursor.row === this.cursorRow && rows[cursor.row] !== this.rows[cursor.row]) {
        said += `; ${pair}`;
      }
      if (first && ItemRows[0] !== cursor.row) said = `${item(ItemRows[0])}. ${said}`;
      this.say(said);
    }
    this.rows = rows;
    this.cursorRow = cursor.shown ? cursor.row : -1;
  }

  // The item on `row` as read: the row up to its first gap of two blanks, a colour number
  // with its name.
  itemText(rows, row) {
    const text = (rows[row] || "").split(/ {2,}/)[0];
    const colour = ColourItem.exec(text);
    return colour ? `${text}, ${ColourNames[colour[3] & 15]}` : text;
  }

  // "text: yellow on blue" for a colour item's row and the row of its pair, or null.
  pairOf(rows, row) {
    const colour = ColourItem.exec((rows[row] || "").split(/ {2,}/)[0]);
    if (!colour) return null;
    const other = rows.map((text) => ColourItem.exec(text.split(/ {2,}/)[0]))
        .find((found) => found && found[2] === colour[2] && found[1] !== colour[1]);
    if (!other) return null;
    const [foreground, background] = colour[1] === "Foreground" ? [colour, other] : [other, colour];
    return `${colour[2].toLowerCase()}: ${ColourNames[foreground[3] & 15]} on ` +
           `${ColourNames[background[3] & 15]}`;
  }
}
