// The page around the program: opening QM.EXE (the folder picker, the file input, a drop),
// one run of the program for each opened target (a fresh instance of createQmk, the
// program built from the C++ sources), the hooks the program calls (screen, keys, speaker,
// the target, messages), full screen with the keyboard lock, and what the page says when a
// run ends. window.qmkPage, the page's controller, is the tests' interface too.

const KeptKeysNote =
  "Outside full screen the browser keeps some keys for itself (Ctrl+W, Ctrl+T, Ctrl+N, " +
  "Ctrl+Tab, F11 and, in some browsers, F10 and Alt with letters); full screen gives them to QMK.";

const elements = {};

// The bytes of a base64 text: natively where the browser can (decoding the program by hand
// took about 10 ms of the page's start), else through a binary string.
function bytesOfBase64(text) {
  if (Uint8Array.fromBase64) {
    return Uint8Array.fromBase64(text);
  }
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) {
    bytes[i] = binary.charCodeAt(i);
  }
  return bytes;
}

// The program's module, unpacked and compiled once (off the page's thread), from the moment
// the script runs.
const programModule = WebAssembly.compile(unpack(bytesOfBase64(QmkWasm), QmkWasmSize));

// A fresh instance of the program for one run, of the module compiled once; rejects where
// the module cannot be compiled or instantiated.
function makeProgram(page) {
  return new Promise((resolve, reject) => {
    createQmk({
      page,
      instantiateWasm(imports, receive) {
        programModule.then((module) => WebAssembly.instantiate(module, imports))
            .then((instance) => receive(instance)).catch(reject);
        return {};
      },
    }).then(resolve, reject);
  });
}

// An instance of the program that never runs, for the DOS-name rules of web/files.js: a run's
// own instance cannot be called while it waits for the page.
const namesProgram = makeProgram({});

// The hooks the program calls (console/web, runtime/web, as Module.page): the screen, the
// key events, the speaker, the target and the messages. One object for every run.
const programHooks = {
  target: null,  // the run's target (web/files.js)
  keyEvents: [],  // packed key events (and LostKeyboard) not yet taken by the program
  wakeProgram: null,  // resolves the program's wait for a key event
  waitingForKey: false,  // the program is waiting for a key event

  drawScreen(cells, pixels, palette) {
    qmkPage.screen.draw(cells, pixels, palette);
    qmkPage.reader.changed();
  },
  placeCursor(row, column) { qmkPage.screen.placeCursor(row, column); qmkPage.reader.changed(); },
  takeKeyEvent() { return this.keyEvents.length ? this.keyEvents.shift() : NoKeyEvent; },
  keyEventArrival() {
    if (this.keyEvents.length) return Promise.resolve();
    this.waitingForKey = true;
    return new Promise((resolve) => { this.wakeProgram = resolve; });
  },
  speakerSet(hertz, atMicroseconds) { qmkPage.speaker.set(hertz, atMicroseconds); },
  speakerWait(untilMicroseconds) { return qmkPage.speaker.wait(untilMicroseconds); },
  showMessage(text) { elements.messages.textContent += text; },

  // Hands the program a packed key event (or LostKeyboard) and wakes its wait for one.
  giveKeyEvent(packed) {
    this.keyEvents.push(packed);
    const wake = this.wakeProgram;
    this.wakeProgram = null;
    this.waitingForKey = false;
    if (wake) wake();
  },
};

// The page's controller: the runs, the browser's keyboard while one goes on, and the
// interface of the tests (window.qmkPage).
const qmkPage = {
  hooks: programHooks,
  screen: null,
  // The screen for a screen reader (a ScreenReading).
  reader: null,
  speaker: new Speaker(),
  running: false,
  lastStatus: null,

  // Whether the program is waiting for a key event (for the tests).
  get waitingForKey() { return programHooks.waitingForKey; },

  // Opens a folder handle (FileSystemDirectoryHandle) and runs the editor on its target.
  openFolder(directory) {
    return this.run(new FolderTarget(directory));
  },

  // Opens the target as a File; the Write downloads.
  openFile(file) {
    return this.run(new FileTarget(file, offerDownload));
  },

  // The screen's characters as 25 strings of code page 437 codes.
  screenText() {
    return this.screen.characters();
  },

  // Loads `target` and runs the program on it once; resolves to the exit status.
  async run(target) {
    if (this.running) {
      return null;
    }
    this.running = true;
    programHooks.target = target;
    this.lastStatus = null;
    // The file is read, and the run's instance of the program made, while the page lays
    // itself out: the first frame waits for the slower of the two, not for their sum.
    const loaded = target.load(namesProgram);
    const programMade = makeProgram(programHooks);
    elements.messages.textContent = "";
    for (const link of elements.saveLinks.querySelectorAll("a")) URL.revokeObjectURL(link.href);
    elements.saveLinks.textContent = "";
    elements.ending.hidden = true;
    elements.opening.hidden = true;
    fitScreen();
    let status = 1;
    try {
      await loaded;
      programHooks.keyEvents = [];
      this.reader.start();
      const program = await programMade;
      const clash = target.clash || {};
      // The program runs up to its first wait for a key (its first frame drawn) before
      // ccall returns.
      const ran = program.ccall("qmk_web_run", "number", ["string", "string"],
                                [clash.dosName, clash.names], { async: true });
      // The editor's keys come through a focused text entry, where every screen reader
      // passes the keys on to the page (its focus or forms mode) and says the editor's name;
      // focused once the first frame is drawn, which the layout of the entry would delay.
      elements.editor.value = "";
      elements.editor.hidden = elements.rows.hidden = false;
      elements.editor.focus();
      status = await ran;
    } catch (error) {
      // A trap or a program that could not be made: the run ends here, and says so.
      programHooks.showMessage(`QMK stopped: ${reasonOf(error)}\n`);
      status = 1;
    }
    programHooks.wakeProgram = null;
    programHooks.waitingForKey = false;
    this.screen.showCursor(false);
    this.running = false;
    this.lastStatus = status;
    showEnding(target, status);
    return status;
  },

  // A keydown or keyup of the browser while the program runs: the program's key event, and
  // the browser does nothing else with it.
  takeBrowserKey(event) {
    if (!this.running) {
      return;
    }
    event.preventDefault();
    const keyEvent = keyEventOf(event);
    if (keyEvent) programHooks.giveKeyEvent(packKeyEvent(keyEvent));
  },

  // The page lost the keyboard: the keys held now are released where the program cannot see.
  loseKeyboard() {
    if (this.running) programHooks.keyEvents.push(LostKeyboard);
  },
};

// What the page says once a run has ended, and the way to open another file. A listener
// hears the messages and the ending, one sentence each.
function showEnding(target, status) {
  let text;
  let links = "";
  if (status !== 0) {
    text = `QMK ended; ${TargetName} is as it was unless the message says otherwise.`;
  } else if (!target.written) {
    text = "Ended with Esc: nothing was written.";
  } else if (target.written.folder) {
    text = `Written: ${target.written.target} in ${target.place()} holds the new settings, ` +
           `and ${target.written.backup} the previous file.`;
  } else {
    text = `The page asked your browser to download two files: check that it saved the new ` +
           `${target.written.target} and the previous file as ${target.written.backup} in ` +
           `${target.place()} (a browser that already had a file of that name may have added a ` +
           `number to it), then copy both into the folder that holds Quillmar, replacing the ` +
           `${TargetName} there. Save a missing one again here:`;
    links = ` ${[...elements.saveLinks.querySelectorAll("a")].map((a) => a.textContent).join(", ")}.`;
  }
  elements.endingText.textContent = text;
  elements.ending.hidden = false;
  elements.opening.hidden = false;
  const sentences = elements.messages.textContent.split("\n").filter(Boolean)
      .map((line) => (/[.!?]$/.test(line) ? line : `${line}.`));
  qmkPage.reader.say([...sentences, text + links].join(" "));
  elements.opening.querySelector("button:not([hidden])").focus();
  // Between runs the editor and its items are no part of the page.
  elements.editor.hidden = elements.rows.hidden = true;
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  }
  fitScreen();
}

// WebKit keeps only the last of downloads started too close together: of two link clicks
// in one task only the second; 2 ms apart both in 7 pairs of 10, 4 ms in 9 of 10, 5 to 50 ms
// in all of 46 (WebKitGTK 2.50, a busy 2-core machine). 100 ms leaves a wide margin.
const DownloadGapMs = 100;

// Asks the browser to download `bytes` as `name` through a link "Save NAME" that the
// ending keeps (until the next run) for saving the file again; resolves DownloadGapMs later.
function offerDownload(name, bytes) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  link.textContent = `Save ${name}`;
  elements.saveLinks.append(" ", link);
  link.click();
  return new Promise((resolve) => setTimeout(resolve, DownloadGapMs));
}

// A dropped folder or file: a handle where the browser gives one (a folder can then be
// written in place), the File otherwise.
async function openDropped(dataTransfer) {
  const item = [...dataTransfer.items].find((entry) => entry.kind === "file");
  if (item && item.getAsFileSystemHandle) {
    const handle = await item.getAsFileSystemHandle();
    if (handle && handle.kind === "directory") {
      if (handle.requestPermission) {
        await handle.requestPermission({ mode: "readwrite" }).catch(() => {});
      }
      return qmkPage.openFolder(handle);
    }
  }
  if (dataTransfer.files.length) {
    return qmkPage.openFile(dataTransfer.files[0]);
  }
  return null;
}

async function enterFullScreen() {
  await document.documentElement.requestFullscreen();
  if (navigator.keyboard && navigator.keyboard.lock) {
    await navigator.keyboard.lock().catch(() => {});
  }
}

function fitScreen() {
  const reserved = document.fullscreenElement ? 0 : elements.header.offsetHeight;
  qmkPage.screen.fit(window.innerWidth, Math.max(window.innerHeight - reserved, 1));
}

function startPage() {
  for (const id of ["header", "canvas", "messages", "ending", "endingText", "opening",
                    "saveLinks", "openFolder", "openFile", "fileInput", "fullScreen", "keptKeys", "editor",
                    "rows", "said", "alert"]) {
    elements[id] = document.getElementById(id);
  }
  qmkPage.screen = new TextScreen(elements.canvas);
  qmkPage.reader = new ScreenReading(qmkPage.screen, elements.rows, elements.said, elements.alert);
  elements.keptKeys.textContent = KeptKeysNote;
  if (!window.showDirectoryPicker) {
    elements.openFolder.hidden = true;
  }
  elements.openFolder.onclick = async () => {
    const folder = await window.showDirectoryPicker({ mode: "readwrite" }).catch(() => null);
    if (folder) qmkPage.openFolder(folder);
  };
  elements.openFile.onclick = () => elements.fileInput.click();
  elements.fileInput.onchange = () => {
    if (elements.fileInput.files.length) qmkPage.openFile(elements.fileInput.files[0]);
    elements.fileInput.value = "";
  };
  elements.fullScreen.onclick = () => enterFullScreen().catch(() => {});
  document.addEventListener("fullscreenchange", () => {
    elements.keptKeys.hidden = Boolean(document.fullscreenElement);
    fitScreen();
  });
  window.addEventListener("keydown", (event) => qmkPage.takeBrowserKey(event));
  window.addEventListener("keyup", (event) => qmkPage.takeBrowserKey(event));
  // A click on the screen gives the editor the keys again.
  elements.canvas.addEventListener("mousedown", (event) => {
    if (qmkPage.running) {
      event.preventDefault();
      elements.editor.focus();
    }
  });
  window.addEventListener("blur", () => qmkPage.loseKeyboard());
  window.addEventListener("resize", fitScreen);
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    if (!qmkPage.running) openDropped(event.dataTransfer);
  });
  // Fitted before the first paint, but not while the page is still being read: a layout
  // forced here held up the page's start by about 17 ms.
  requestAnimationFrame(fitScreen);
  window.qmkPage = qmkPage;
}

startPage();
