// qmk.html as a screen reader gets it, in headless Chromium: the accessibility tree of CDP
// (Accessibility.getFullAXTree), the same tree assistive technology is given. The editor's
// items as text with their colours' names, the current one marked; the editor a named,
// described text entry focused while it runs, and no role without content; the live regions
// saying the item at Up and Down, a changed colour with its pair, a captured hot key, a
// refusal at once, the load messages and the ending; and the page used with the keyboard
// alone. (web.listen hears the same page through Orca in Firefox.)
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

// The page as assistive technology gets it: the editor's node, the items' texts and the
// current one, what the polite and the assertive live regions say, the focused node, and the
// roles shown.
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
  const items = list ? list.childIds.map((id) => byId.get(id))
      .filter((node) => value(node, "role") === "listitem") : [];
  const liveRegion = (politeness) => {
    const region = shown.find((node) => property(node, "live") === politeness &&
                                        ["paragraph", "alert"].includes(value(node, "role")));
    return region && text(region);
  };
  const focused = shown.find((node) => property(node, "focused") && value(node, "role") !== "RootWebArea");
  const editor = shown.find((node) => value(node, "name") === "QMK editor");
  const current = await qmk.page.$$eval("#rows li", (entries) =>
      entries.filter((entry) => entry.getAttribute("aria-current") === "true").map((e) => e.textContent));
  return {
    editor: editor && { role: value(editor, "role"), description: value(editor, "description") },
    rows: items.map(text),
    current,
    polite: liveRegion("polite"),
    assertive: liveRegion("assertive"),
    focused: focused && { role: value(focused, "role"), name: value(focused, "name") },
    roles: shown.map((node) => ({ role: value(node, "role"), text: text(node) })),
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

// The demo's items as read (colours 1E 70 4F, hot key Alt+Q): each up to its value, the
// sample text left out, a colour with its name.
const DemoItems = [
  "Old Hot Key: (Alt) Q",
  "New Hot Key:",
  "Background Text: 1, blue",
  "Foreground Text: 14, yellow",
  "Background Highlight: 7, light grey",
  "Foreground Highlight: 0, black",
  "Background Status: 4, red",
  "Foreground Status: 15, white",
];

test("the items as text beside the canvas, the current one marked; the editor a named, focused entry", async () => {
  await qmk.openFolder("rows", { "QM.EXE": makeTarget() });
  await qmk.waitForScreen("Old Hot Key");
  const view = await waitForView((v) => v.rows.length && v.polite, "the items");
  assert.deepEqual(view.rows, DemoItems);
  assert.deepEqual(view.current, ["New Hot Key:"]);
  assert.deepEqual(view.focused, { role: "textbox", name: "QMK editor" });
  assert.match(view.editor.description, /Up, Down.*main keyboard.*keypad plus.*F10: write.*Esc/);
  assert.equal(view.polite, "Old Hot Key: (Alt) Q. New Hot Key:", "the entry says both hot keys");
  // No role that a screen reader says as a word of its own ("embedded", "statusbar").
  const roles = view.roles.map(({ role }) => role);
  for (const noisy of ["application", "Canvas", "embedded", "status"]) {
    assert.ok(!roles.includes(noisy), `role ${noisy}`);
  }
  await qmk.press("ArrowDown");
  assert.deepEqual((await waitForView((v) => v.polite === DemoItems[2], "Down")).current,
                   [DemoItems[2]]);
  await qmk.press("Escape");
  await qmk.ended();
  const after = await readerView();
  assert.equal(after.rows.length, 0, "no items between runs");
  assert.equal(after.editor, undefined, "no editor between runs");
});

test("said: the item at Up and Down, a colour, a hot key; a refusal at once; the ending", async () => {
  await qmk.openFolder("said", { "QM.EXE": makeTarget() });
  await qmk.waitForScreen("Old Hot Key");
  await saysPolitely("Old Hot Key: (Alt) Q. New Hot Key:");
  // [keys, what is then said politely]
  const steps = [
    [["ArrowUp"], "Foreground Status: 15, white"],
    [["ArrowDown"], "New Hot Key:"],
    [["ArrowDown"], "Background Text: 1, blue"],
    [["Equal"], "Background Text: 2, green; text: yellow on green"],
    [["Space"], "Background Text: 10, light green; text: yellow on light green"],
    [["ArrowDown"], "Foreground Text: 14, yellow"],
    [["Minus"], "Foreground Text: 13, light magenta; text: light magenta on light green"],
    [["ArrowUp"], "Background Text: 10, light green"],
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
  await waitForView((v) => v.assertive === refusal, "the refusal said at once");
  await qmk.press("Space");
  const resumed = await waitForView((v) => v.assertive === "", "refusal gone");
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
    // One sentence for each message, then the ending.
    const view = await saysPolitely(messages.replace(/\n/g, ". ") + ending);
    assert.doesNotMatch(ending, /above/);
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
    // Enter on the button opens the file chooser. On a machine under heavy load the press
    // has been seen to open none (its user activation spent before the button's handler
    // ran): the press is tried again, up to three times, with the focus still on the button.
    let chooser = null;
    for (let attempt = 1; chooser === null; ++attempt) {
      try {
        [chooser] = await Promise.all([page.page.waitForFileChooser({ timeout: 10000 }),
                                       page.page.keyboard.press("Enter")]);
      } catch (error) {
        if (attempt === 3) throw error;
        assert.equal(await focusedId(), "openFile", "the focus still on Open QM.EXE");
      }
    }
    await chooser.accept([chosen]);
    await page.waitForScreen("Old Hot Key");
    assert.equal(await focusedId(), "editor", "the editor focused while it runs");
    await page.press("Escape");
    await page.page.waitForFunction(() => !window.qmkPage.running);
    assert.equal(await focusedId(), "openFolder", "focus back on the first of the buttons");
  } finally {
    await page.page.close();
  }
});
