// The editor for a screen reader, as web terminals give one: the 80x25 screen as 25 rows of
// text beside the canvas (the frame left out), and live regions for what changes. What
// changed is read off the screen the page was handed (the program knows nothing of it): text
// appearing away from the cursor (a refusal) is said at once; otherwise, after each drawn
// screen or placed cursor, the cursor's row is said politely up to its first gap of two
// blanks (an item's label and value, "Foreground Status: 15"). The page says its own news
// (messages, the ending) through `say`. The rows are read once the browser is idle, after
// the frame they follow.

class ScreenReading {
  // `screen` the TextScreen read; `list` gets its rows; `polite` and `urgent` live regions.
  // Kept: the rows' texts as last read (row 0 first), and whether a reading waits for the
  // browser to be idle.
  constructor(screen, list, polite, urgent) {
    Object.assign(this, { screen, list, polite, urgent, texts: [], due: false });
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
    this.list.innerHTML ||= "<div role=listitem></div>".repeat(ScreenRows);
    // Code page 437 as read: the frame's lines and corners (B3h-DAh) as blanks, every other
    // code as the Unicode character of its glyph.
    const texts = this.screen.characters().map((codes) => codes.replace(/[\xB3-\xDA]/g, " ")
        .replace(/[^ -~]/g, (code) => Cp437Text[code.charCodeAt(0)]).trim());
    const cursor = this.screen.cursor;
    const shown = this.texts.some(Boolean);
    const appeared = texts.filter((text, row) => {
      if (text === this.texts[row]) return false;
      this.list.children[row].textContent = text;
      return text && shown && row !== cursor.row;
    });
    // Emptied by the next reading, so that the same text coming again is said again.
    this.urgent.textContent = appeared.join("\n");
    if (!appeared.length && cursor.shown) {
      this.say(texts[cursor.row].split(/ {2,}/)[0]);
    }
    this.texts = texts;
  }
}
