// qmk.html as a screen reader gets it, in headless Chromium: the accessibility tree of CDP
// (Accessibility.getFullAXTree), the same tree assistive technology is given. The screen's 25
// rows as text, the editor named, described and focused while it runs; the live regions
// saying the item at Up and Down, a changed colour, a captured hot key, a refusal at once,
// the load messages and the ending; and the page used with the keyboard alone.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { after, before, test } = require("node:test");
const { QmkPage, openBuiltPage, makeTarget } = require("./qmk_page.js");

let opened = null;
let browser = null;
let qmk = null;

before(async () => {
  opened = await openBuiltPage();
  ({ browser, qmk } = opened);
  await qmk.session.send("Accessibility.enable");
});

after(async () => {
  if (opened) await opened.close();
});

// The page as assistive technology gets it: the editor's node, the rows' texts, what the
// polite and the assertive live regions say, and the focused node.
async function readerView() {
  const { nodes } = await qmk.session.send("Accessibility.getFullAXTree");
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const value = (node, field) => node[field] && node[field].value;
  const property = (node, name) => {
    const found = (node.properties || []).find((p) => p.name === name);
    return found && found.value.value;
  };
  const text = (node) => (value(node, "role") === "StaticText" ? value(node, "name")
      : (node.childIds || []).map((id) => text(byId.get(id))).join(""));
  const shown = nodes.filter((node) => !node.ignored);
  const list = shown.find((node) => value(node, "role") === "list");
  const liveRegion = (politeness) => {
    const region = shown.find((node) => property(node, "live") === politeness &&
                                        ["status", "alert"].includes(value(node, "role")));
    return region && text(region);
  };
  const focused = shown.find((node) => property(node, "focused") && value(node, "role") !== "RootWebArea");
  const editor = shown.find((node) => value(node, "role") === "application");
  return {
    editor: editor && { name: value(editor, "name"), description: value(editor, "description") },
    rows: list ? list.childIds.map((id) => byId.get(id))
        .filter((node) => value(node, "role") === "listitem").map(text) : [],
    polite: liveRegion("polite"),
    assertive: liveRegion("assertive"),
    focused: focused && { role: value(focused, "role"), name: value(focused, "name") },
  };
}

// Waits until `check(view)` holds for the reader's view; returns that view.
async function waitForView(check, what) {
  let view = null;
  for (let waited = 0; waited < 250; ++waited) {
    view = await readerView();
    if (check(view)) return view;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.fail(`${what}: ${JSON.stringify(view, null, 1)}`);
}

// Waits until the polite live region says `text` (its line breaks read as blanks).
const saysPolitely = (text) => waitForView((view) => view.polite === text.replace(/\s+/g, " ").trim(),
                                           `polite "${text}"`);

// The demo's screen as read (colours 1E 70 4F, hot key Alt+Q): the frame left out, the blanks
// between fields as one, the arrows as Unicode's.
const DemoRows = [
  "", "", "", "", "", "",
  "Old Hot Key: (Alt) Q",
  "New Hot Key:",
  "Background Text: 1",
  "Foreground Text: 14",
  "Background Highlight: 7 Text Text Text Text",
  "Foreground Highlight: 0 Text <HighLight> Text",
  "Background Status: 4 Text Text Text Text",
  "Foreground Status: 15 Status",
  "", "", "",
  "ESC: Abort F10: Write \u2191/\u2193-Scroll +/-/Space-Change Color",
  "(Note: Use 0 7 7 0 7 0 With LCD or B/W with Color Card)",
  /^QMK: Change Hot Key for Quillmar Version [0-9.]+ by the QMK developers$/,
  "", "", "", "", "",
];

function assertRows(rows, expected, what) {
  assert.equal(rows.length, 25, what);
  rows.forEach((row, index) => {
    const wanted = expected[index];
    if (wanted instanceof RegExp) {
      assert.match(row, wanted, `${what}: row ${index}`);
    } else {
      assert.equal(row, wanted, `${what}: row ${index}`);
    }
  });
}

test("the screen as 25 rows of text beside the canvas; the editor named, described, focused", async () => {
  await qmk.openFolder("rows", { "QM.EXE": makeTarget() });
  await qmk.waitForScreen("Old Hot Key");
  const view = await waitForView((v) => v.rows.includes("Old Hot Key: (Alt) Q"), "the rows");
  assertRows(view.rows.map((row) => row.replace(/ {2,}/g, " ")), DemoRows, "the first screen");
  // The page reads ASCII, the frame and the two arrows: a code beyond them would be misread.
  for (const row of view.rows) assert.match(row, /^[\x20-\x7E\u2191\u2193]*$/);
  assert.equal(view.editor.name, "QMK editor");
  assert.match(view.editor.description, /Up, Down.*F10: write.*Esc/);
  assert.deepEqual(view.focused, { role: "application", name: "QMK editor" });
  assert.equal(view.polite, "New Hot Key:", "the current item said at the start");
  await qmk.press("Escape");
  await qmk.ended();
});

test("said: the item at Up and Down, a colour, a hot key; a refusal at once; the ending", async () => {
  await qmk.openFolder("said", { "QM.EXE": makeTarget() });
  await qmk.waitForScreen("Old Hot Key");
  await saysPolitely("New Hot Key:");
  // [keys, what is then said politely]
  const steps = [
    [["ArrowUp"], "Foreground Status: 15"],
    [["ArrowDown"], "New Hot Key:"],
    [["ArrowDown"], "Background Text: 1"],
    [["Equal"], "Background Text: 2"],
    [["Space"], "Background Text: 10"],
    [["ArrowUp"], "New Hot Key:"],
    [["AltLeft", "KeyQ"], "New Hot Key: (Alt) Q"],
    [["ControlLeft", "AltLeft", "KeyX"], "New Hot Key: (Ctrl)(Alt) X"],
    [["AltLeft", "KeyT"], "New Hot Key: (Alt) T"],
  ];
  for (const [keys, said] of steps) {
    await qmk.chord(keys.slice(0, -1), keys.at(-1));
    await saysPolitely(said);
  }
  const refusal = "ALT T: used to terminate the program -- Hit any key to resume";
  await qmk.press("F10");
  const refused = await waitForView((v) => v.assertive === refusal, "the refusal said at once");
  assert.equal(refused.rows[15], refusal, "the refusal in the rows");
  await qmk.press("Space");
  const resumed = await waitForView((v) => v.assertive === "" && v.rows[15] === "", "refusal gone");
  assert.equal(resumed.polite, "New Hot Key: (Alt) T");
  // The same refusal again is said again.
  await qmk.press("F10");
  await waitForView((v) => v.assertive === refusal, "the refusal said again");
  await qmk.press("Space");
  await qmk.press("Escape");
  const { ending } = await qmk.ended();
  const ended = await saysPolitely(ending);
  assert.match(ending, /Esc/);
  assert.equal(ended.focused.role, "button", "focus back on the buttons");
});

test("said: the load messages and the ending", async () => {
  // [files, messages]
  const cases = [
    [{}, "QM.EXE: file not found\n"],
    [{ "QM.EXE": makeTarget(null) }, "string: resident start not in file QM.EXE\n"],
    [{ "QM.EXE": makeTarget(), "qm.exe": makeTarget() },
     "QM.EXE: more than one file has this name, nothing touched\n" +
     "QM.EXE, qm.exe: the same name to DOS\n"],
  ];
  for (const [files, messages] of cases) {
    await qmk.openFolder("load", files);
    const { ending } = await qmk.ended();
    const view = await saysPolitely(messages + ending);
    assert.equal(view.focused.role, "button", messages);
  }
});

test("the keyboard alone: every control reached with Tab, QM.EXE opened, the run and back", async () => {
  const page = await QmkPage.open(browser, opened.url);
  try {
    const focusedId = () => page.page.evaluate(() => document.activeElement.id);
    const stops = [];
    for (let tab = 0; tab < 4; ++tab) {
      await page.down("Tab");
      await page.up("Tab");
      stops.push(await focusedId());
    }
    assert.deepEqual(stops, ["openFolder", "openFile", "fullScreen", ""],
                     "the buttons in order, then out of the page");
    assert.equal(await page.page.$eval("#fileInput", (input) => input.getAttribute("aria-label")),
                 "QM.EXE", "the file input labelled");
    // Round again to "Open QM.EXE", which Enter opens.
    for (let tab = 0; tab < 2; ++tab) {
      await page.down("Tab");
      await page.up("Tab");
    }
    assert.equal(await focusedId(), "openFile");
    const chosen = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "qmk-reader-")), "QM.EXE");
    fs.writeFileSync(chosen, makeTarget());
    const [chooser] = await Promise.all([page.page.waitForFileChooser(), page.page.keyboard.press("Enter")]);
    await chooser.accept([chosen]);
    await page.waitForScreen("Old Hot Key");
    assert.equal(await focusedId(), "canvas", "the editor focused while it runs");
    await page.press("Escape");
    await page.page.waitForFunction(() => !window.qmkPage.running);
    assert.equal(await focusedId(), "openFolder", "focus back on the first of the buttons");
  } finally {
    await page.page.close();
  }
});
