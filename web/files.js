// The one file interface of the page: where QM.EXE comes from and where the Write puts it.
//
//   FolderTarget  a folder handle (the directory picker, a dropped folder, or the origin
//                 private folder in the tests): QM.EXE found in any case, read before the
//                 run, and replaced in the folder on Write with QM.BAK beside it;
//   FileTarget    a File alone (the file input, a dropped file): read before the run; the
//                 Write asks the browser to download the new QM.EXE and then the previous
//                 file as QM.BAK (whether the browser kept them, the page cannot know).
//
// Both give the program the same calls: found(), size(), bytes(), loadReason() after
// load(program), and replace(image) resolving to a report {failure, file, reason} in the
// terms of the program's WriteReport (runtime/system.h). `program` is a promise of an
// instance of the program that no run uses, whose DOS-name rules they follow: a name on the
// disk answers to one when the two differ at most in the case of ASCII letters, and names
// made here take the case of QM.EXE as found ("qm.bak" beside "qm.exe"). The names, the
// limit, WriteFailure and the reasons are the program's own (the constants made from its
// headers).
//
// The Write in a folder, in order; a failure at any step leaves QM.EXE and the earlier
// QM.BAK as they were:
//   1. QM.EXE must still be the file that was read (the one name, the same bytes), and
//      QM.BAK one name at most;
//   2. the earlier QM.BAK, if any, is read and kept in memory;
//   3. QM.BAK becomes the previous file: one createWritable, write, close (the browser puts
//      the new content in place whole on close), then read back;
//   4. QM.EXE becomes the edited image the same way and is read back;
//   5. where 3 or 4 failed: QM.EXE gets its previous bytes again if 4 had replaced it,
//      and QM.BAK the earlier backup's (or is removed when there was none).

// The program's DOS-name rules (runtime/dos_names), through `program`, an instance of the
// program: `dosName` in the case of `found`, and whether `name` answers to `dosName`, which
// it does exactly when `dosName` in its case is `name` itself.
function nameInCaseOf(program, found, dosName) {
  return program.ccall("qmk_name_in_case_of", "string", ["string", "string"], [found, dosName]);
}

function isDosName(program, name, dosName) {
  return nameInCaseOf(program, name, dosName) === name;
}

// The browser's words for an error.
function reasonOf(error) {
  return (error && (error.message || error.name)) || String(error);
}

function sameBytes(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

async function readAll(fileHandle) {
  return new Uint8Array(await (await fileHandle.getFile()).arrayBuffer());
}

// What load() learned, shared by both kinds of target.
class LoadedTarget {
  constructor() {
    this.isFound = false;
    this.length = 0;
    this.content = new Uint8Array(0);
    this.reason = null;
    this.clash = null;  // {dosName, names} when two names answer to one DOS name
    this.written = null;  // what the completed Write did, for the page to say
    this.program = null;  // a promise of the instance of the program for the names
  }
  found() { return this.isFound; }
  size() { return this.length; }
  bytes() { return this.content; }
  loadReason() { return this.reason; }

  // Reads `file` (a File) as the target; `reading`, where given, is its reading already
  // begun (a promise of its bytes).
  async take(file, reading = null) {
    this.isFound = true;
    this.length = file.size;
    if (file.size <= LargestTarget) {
      try {
        this.content = new Uint8Array(await (reading || file.arrayBuffer()));
      } catch (error) {
        this.reason = reasonOf(error);
      }
    }
  }
}

class FolderTarget extends LoadedTarget {
  constructor(directory) {
    super();
    this.directory = directory;
    this.targetName = null;  // QM.EXE as it is named in the folder
  }

  // Where the files are, for the page to say.
  place() { return `the folder ${this.directory.name || "you opened"}`; }

  async load(program) {
    this.program = program;
    // A file named "QM.EXE" itself is read while the folder is listed; where the listing then
    // finds it the one file of that DOS name, that reading is the target's.
    const early = this.directory.getFileHandle(TargetName)
        .then((handle) => handle.getFile())
        .then((file) => {
          const reading = file.size <= LargestTarget ? file.arrayBuffer() : null;
          reading?.catch(() => {});  // a failure counts only where the reading is taken
          return { file, reading };
        })
        .catch(() => null);
    let names;
    try {
      names = await this.namesFor([TargetName, BackupName]);
    } catch (error) {
      this.reason = reasonOf(error);
      return;
    }
    this.clash = clashIn(names);
    const [target] = names[TargetName];
    if (this.clash || !target) {
      return;
    }
    this.targetName = target.name;
    if (target.kind !== "file") {
      this.reason = Reasons.notAFile;
      return;
    }
    try {
      const read = target.name === TargetName ? await early : null;
      if (read) {
        await this.take(read.file, read.reading);
      } else {
        await this.take(await target.getFile());
      }
    } catch (error) {
      this.isFound = false;
      this.reason = reasonOf(error);
    }
  }

  async replace(image) {
    const names = await this.namesFor([TargetName, BackupName]).catch((error) => error);
    if (names instanceof Error) {
      return failed(WriteFailure.cantOpenFile, this.targetName, reasonOf(names));
    }
    // The target as it is now: gone, under several names, another file of its name, no
    // longer a file (a folder in its place), or unreadable (a failed read, not a change).
    const targets = names[TargetName];
    if (targets.length !== 1 || targets[0].name !== this.targetName) {
      return failed(WriteFailure.changed, this.targetName,
                    targets.length > 1 ? Reasons.severalNames
                        : targets.length ? Reasons.otherFile : Reasons.gone);
    }
    const target = targets[0];
    if (target.kind !== "file") {
      return failed(WriteFailure.changed, this.targetName, Reasons.notAFile);
    }
    const previous = await readAll(target).catch((error) => error);
    if (previous instanceof Error) {
      return failed(WriteFailure.cantOpenFile, this.targetName, reasonOf(previous));
    }
    if (!sameBytes(previous, this.content)) {
      return failed(WriteFailure.changed, this.targetName, Reasons.otherBytes);
    }
    const backups = names[BackupName];
    if (backups.length > 1) {
      return failed(WriteFailure.cantOpenFile, backups[0].name, Reasons.severalNames);
    }
    const backupName = backups.length ? backups[0].name
                                      : nameInCaseOf(await this.program, this.targetName, BackupName);
    let earlier = null;
    if (backups.length) {
      if (backups[0].kind !== "file") {
        return failed(WriteFailure.cantOpenFile, backupName, Reasons.notAFile);
      }
      earlier = await readAll(backups[0]).catch((error) => error);
      if (earlier instanceof Error) {
        return failed(WriteFailure.cantOpenFile, backupName, reasonOf(earlier));
      }
    }
    const putBackBackup = async () => {
      if (earlier) {
        await this.writeWhole(backupName, earlier);
      } else {
        await this.directory.removeEntry(backupName).catch(() => {});
      }
    };
    const backupReport = await this.writeWhole(backupName, previous);
    if (backupReport.failure !== WriteFailure.complete) {
      await putBackBackup();
      return backupReport;
    }
    const targetReport = await this.writeWhole(this.targetName, image);
    if (targetReport.failure !== WriteFailure.complete) {
      if (targetReport.replaced) {
        await this.writeWhole(this.targetName, previous);
      }
      await putBackBackup();
      return targetReport;
    }
    this.written = { folder: true, target: this.targetName, backup: backupName };
    return failed(WriteFailure.complete, null, null);
  }

  // Replaces (or makes) the file `name` with `bytes` in one createWritable and close, and
  // reads it back. The report tells with `replaced` whether the new content took its place.
  async writeWhole(name, bytes) {
    let writable = null;
    try {
      const handle = await this.directory.getFileHandle(name, { create: true });
      writable = await handle.createWritable();
    } catch (error) {
      return failed(WriteFailure.cantOpenFile, name, reasonOf(error));
    }
    try {
      await writable.write(bytes);
    } catch (error) {
      await writable.abort().catch(() => {});
      return failed(WriteFailure.writeFailed, name, reasonOf(error));
    }
    try {
      await writable.close();
    } catch (error) {
      return failed(WriteFailure.closeFailed, name, reasonOf(error));
    }
    const back = await readAll(await this.directory.getFileHandle(name)).catch((error) => error);
    if (back instanceof Error || !sameBytes(back, bytes)) {
      const report = failed(WriteFailure.writeFailed, name,
                            back instanceof Error ? reasonOf(back) : Reasons.readBackDiffers);
      report.replaced = true;
      return report;
    }
    return failed(WriteFailure.complete, null, null);
  }

  // The entries of the folder that answer to each of `dosNames`, in name order:
  // {name: [{name, kind, getFile}]}.
  async namesFor(dosNames) {
    const found = Object.fromEntries(dosNames.map((dosName) => [dosName, []]));
    const entries = [];
    for await (const entry of this.directory.entries()) entries.push(entry);
    const program = await this.program;
    for (const [name, handle] of entries) {
      for (const dosName of dosNames) {
        if (isDosName(program, name, dosName)) {
          found[dosName].push({ name, kind: handle.kind, getFile: () => handle.getFile() });
        }
      }
    }
    for (const list of Object.values(found)) {
      list.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    }
    return found;
  }
}

class FileTarget extends LoadedTarget {
  // `file` is a File; `download(name, bytes)` asks the browser to save bytes under a name
  // where it saves downloads, and resolves once the next download may start.
  constructor(file, download) {
    super();
    this.file = file;
    this.download = download;
  }

  place() { return "your browser's downloads folder"; }

  async load(program) {
    this.program = program;
    await this.take(this.file);
  }

  async replace(image) {
    const program = await this.program;
    const target = isDosName(program, this.file.name, TargetName) ? this.file.name : TargetName;
    const backup = nameInCaseOf(program, target, BackupName);
    await this.download(target, image);
    await this.download(backup, this.content);
    this.written = { folder: false, target, backup };
    return failed(WriteFailure.complete, null, null);
  }
}

// The first DOS name that several entries answer to: {dosName, names: "QM.EXE, qm.exe"}.
function clashIn(names) {
  for (const [dosName, list] of Object.entries(names)) {
    if (list.length > 1) {
      return { dosName, names: list.map((entry) => entry.name).join(NameListSeparator) };
    }
  }
  return null;
}

function failed(failure, file, reason) {
  return { failure, file, reason };
}
