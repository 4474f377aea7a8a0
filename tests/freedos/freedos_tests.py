#!/usr/bin/env python3
"""QMK.COM on FreeDOS in qemu: what a real DOS kernel changes against DOSBox. One boot per
case; each case checks QMK.COM's errorlevel, the lines it leaves on the screen, every file
on the data disk byte for byte, `fsck.vfat -n` on the data disk, and DOS's memory control
blocks and the int 22h-24h vectors, listed by MCBLIST.COM before and after QMK.COM.

Usage: freedos_tests.py --qmk QMK.COM --need qmk_com.need --tools DIR --make-target PATH
                        [--default-image IMG.gz] CASE | --list
The boot floppy is $QMK_FREEDOS_IMAGE, or --default-image; a missing one fails the case.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))

import dosbox_tests  # noqa: E402  the editor's layout and the file-check cases
import freedos_machine as machine  # noqa: E402
from freedos_machine import MachineFailure  # noqa: E402
from withholding_disk import WithholdingDisk  # noqa: E402

MARKER = b"resident start"
EARLIER_BACKUP = b"earlier backup\r\n" * 100
# The previous QM.EXE's date and time on the data disk: 2024-03-05 10:20:30 local time.
PREVIOUS_MTIME = time.mktime((2024, 3, 5, 10, 20, 30, 0, 0, -1))

EDITOR_TITLE = "QMK: Change Hot Key for Quillmar"


def check(condition, message):
    if not condition:
        raise MachineFailure(message)


def editor_ready(screen):
    return screen.row_text(19)[2:2 + len(EDITOR_TITLE)] == EDITOR_TITLE


def memory_paragraphs(need):
    """The memory block QMK.COM's start-up asks for, in paragraphs (the build's .need file)."""
    with open(need) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 2 and fields[0] == "memory_paragraphs":
                return int(fields[1])
    raise MachineFailure("no memory_paragraphs in " + need)


class Case:
    """One case's directory, data disk and machine."""

    def __init__(self, options, name):
        self.options = options
        self.name = name
        self.directory = tempfile.mkdtemp(prefix="qmk-freedos-")
        self.data = os.path.join(self.directory, "data.img")
        self.offset = None
        self.drive = "B:"
        self.read_only_disk = False
        self.machine = None
        self.started = time.monotonic()

    def floppy(self):
        machine.make_floppy(self.data, 0x51A0 + len(self.name))

    def hard_disk(self):
        self.offset = machine.make_hard_disk(self.data)
        self.drive = "C:"

    def target(self, size, marker_offset=None, block=()):
        path = os.path.join(self.directory, "target")
        arguments = [self.options.make_target, path, str(size)]
        if marker_offset is not None:
            arguments += [str(marker_offset)] + ["%02x" % b for b in block]
        subprocess.run(arguments, check=True)
        with open(path, "rb") as f:
            return f.read()

    def put(self, name, data, mtime=None):
        machine.put_file(self.data, name, data, self.offset, mtime, self.directory)

    def attribute(self, flag, name):
        target = self.data if self.offset is None else "%s@@%d" % (self.data, self.offset)
        machine.run_tool(["mattrib", "-i", target, flag, "::" + name])

    def files(self):
        return machine.read_files(self.data, self.offset, self.directory)

    def entries(self):
        return machine.root_entries(self.data, self.offset or 0)

    def start(self, before=(), qmk=r"A:\QMK.COM"):
        if self.offset is not None:
            drive = ["-drive", "if=ide,index=0,format=raw,file=%s" % self.data]
        else:
            drive = ["-drive", "if=floppy,index=1,format=raw,file=%s%s" % (
                self.data, ",readonly=on" if self.read_only_disk else "")]
        tools = self.options.tools
        programs = {"QMK.COM": self.options.qmk,
                    "MCBLIST.COM": os.path.join(tools, "MCBLIST.COM"),
                    "LEAVE.COM": os.path.join(tools, "LEAVE.COM")}
        self.machine = machine.Machine(self.options, self.directory,
                                       machine.qmk_batch(self.drive, before, qmk), drive,
                                       programs)
        return self.machine

    def editor(self):
        # The wait holds the machine's boot too, which a loaded host has been seen to stretch
        # past 30 s (the kernel still in InitDisk).
        return self.machine.wait_for(editor_ready, "editor", timeout=90)

    def finish(self, status, lines, timeout=60, earlier_statuses=()):
        """Waits for the batch, stops the machine and checks the errorlevel (after those of
        earlier runs in the batch), the lines on the screen, the memory lists and the data
        disk's file system."""
        self.machine.wait_done(timeout)
        shown = self.machine.screen().lines_before_done()
        self.machine.quit()
        statuses, memory = self.machine.results()
        expected = list(earlier_statuses) + [status]
        check(statuses == expected, "errorlevels %s, expected %s" % (statuses, expected))
        check(shown == lines, "the screen shows %s, expected %s" % (shown, lines))
        check(len(memory) == 2, "MCBLIST.COM ran %d times" % len(memory))
        check(memory[0] == memory[1], "memory blocks or vectors changed:\n%s\n--- after:\n%s"
              % (memory[0], memory[1]))
        clean, findings = machine.fsck_findings(self.data, self.offset)
        check(clean, "fsck.vfat -n on the data disk:\n" + findings)

    def cleanup(self):
        if self.machine is not None:
            self.machine.kill()
        if self.options.keep:
            print("case files kept in", self.directory)
        else:
            shutil.rmtree(self.directory, ignore_errors=True)


def described(files):
    return {name: (len(data) if isinstance(data, bytes) else data) for name, data in
            files.items()}


def expect_unchanged(case, before):
    after = case.files()
    check(after == before, "files changed: %s -> %s" % (described(before), described(after)))


def expect_written(case, previous, edited, offset_block, block, stamp_entry):
    """QM.EXE is the edited image (only the five bytes differ, not read-only), QM.BAK the
    previous file with its date and time, and nothing else is on the disk."""
    files = case.files()
    check(sorted(files) == ["QM.BAK", "QM.EXE"], "files on the disk: %s" % sorted(files))
    check(files["QM.BAK"] == previous, "QM.BAK is not the previous QM.EXE")
    new = files["QM.EXE"]
    differences = [i for i in range(len(new)) if i >= len(previous) or new[i] != previous[i]]
    check(len(new) == len(previous), "length %d -> %d" % (len(previous), len(new)))
    check(new == edited, "QM.EXE is not the edited image: changed offsets %s, block %s" % (
        differences, " ".join("%02X" % b for b in new[offset_block:offset_block + 5])))
    check(tuple(new[offset_block:offset_block + 5]) == block, "block written")
    entries = case.entries()
    check(entries["QM.BAK"][1:3] == stamp_entry[1:3],
          "QM.BAK's date and time %04X %04X, the previous file's %04X %04X"
          % (entries["QM.BAK"][1], entries["QM.BAK"][2], stamp_entry[1], stamp_entry[2]))
    check(entries["QM.EXE"][0] & 0x01 == 0, "QM.EXE is read-only")


def block_offset(image):
    return image.index(MARKER) + len(MARKER)


# ---------------------------------------------------------------------------------------
# Cases

SCREEN_BLOCK = (0x1E, 0x4F, 0x30, 0x14, 0x0C)


def case_screen(case):
    """The first editor screen, all 2000 cells but the title's notice, read from B800:0000:
    characters and attributes as the layout puts them. Esc: status 0, no file touched."""
    case.floppy()
    case.put("QM.EXE", case.target(4000, 1500, SCREEN_BLOCK))
    case.put("QM.BAK", EARLIER_BACKUP)
    before = case.files()
    case.start()
    screen = case.editor()
    expected = dosbox_tests.expected_editor_screen(SCREEN_BLOCK)
    wrong = []
    for row in range(25):
        for column in range(80):
            want = expected[row][column]
            if want is None:
                continue
            want = (want[0].encode("cp437")[0], want[1])
            if screen.cell(row, column) != want:
                wrong.append((row, column, want, screen.cell(row, column)))
    check(not wrong, "%d cells differ, first %s:\n%s" % (len(wrong), wrong[:6], screen.dump()))
    case.machine.keys("esc")
    case.finish("0", [])
    expect_unchanged(case, before)
    return "all 2000 cells match; Esc: status 0, files unchanged"


# Keys pressed together, and then either the hot key the New Hot Key row shows from column
# 15, or (for a lock key) the Caps Lock and Num Lock bits to wait for at 0040:0017.
KEY_STEPS = [
    (("alt", "x"), "(Alt) X"),
    (("shift", "a"), "(L_Shift) A"),
    (("shift_r", "a"), "(R_Shift) A"),
    (("ctrl", "alt", "t"), "(Ctrl)(Alt) T"),
    (("caps_lock",), 0x40),
    (("a",), "(Caps) A"),
    (("caps_lock",), 0x00),
    (("num_lock",), 0x20),
    (("kp_8",), "(Num) Up"),
    (("num_lock",), 0x00),
]


def case_keys(case):
    """The hot keys through the real keyboard path: Alt, left and right Shift, Ctrl+Alt,
    Caps Lock and Num Lock with keypad 8, each shown on the New Hot Key row; the lock bits
    seen at 0040:0017. Esc: status 0, no file touched."""
    case.floppy()
    case.put("QM.EXE", case.target(4000, 1500, (0x07, 0x70, 0x0F, 0x2E, 0x08)))
    before = case.files()
    case.start()
    case.editor()
    shown = []
    for keys, result in KEY_STEPS:
        case.machine.keys(*keys)
        if isinstance(result, int):
            case.machine.wait_shift_state(lambda s: s & 0x60 == result,
                                          "lock bits %02X" % result)
            continue
        case.machine.wait_for(
            lambda s: s.row_text(7)[15:15 + len(result) + 1] == result + " ",
            "%s on the New Hot Key row" % result, timeout=10)
        shown.append(result)
    case.machine.keys("esc")
    case.finish("0", [])
    expect_unchanged(case, before)
    return "captured %s; Esc: status 0, files unchanged" % ", ".join(shown)


# The settings block of the Write cases (Alt+C), and what the edits below make of it.
WRITE_BLOCK = (0x07, 0x70, 0x0F, 0x2E, 0x08)
EDITED_BLOCK = (0x17, 0x60, 0x1F, 0x2D, 0x08)
# Item 2 (Background Text) 0 -> 1 with keypad plus; item 4 (Background Highlight) 7 -> 6
# with minus; item 6 (Background Status) 0 -> 1 with equals; Down from item 7 wraps to
# item 1, where Alt+X is captured.
EDIT_KEYS = [("down",), ("kp_add",), ("down",), ("down",), ("minus",), ("down",), ("down",),
             ("equal",), ("down",), ("down",), ("alt", "x")]


def write_fixture(case, size=20000, stale=False, earlier=True, read_only=False):
    """QM.EXE of `size` bytes with WRITE_BLOCK in its last five, dated PREVIOUS_MTIME; an
    earlier QM.BAK; with `stale`, the QM.$$$ and QM.BK$ an interrupted run leaves."""
    previous = case.target(size, size - 19, WRITE_BLOCK)
    case.put("QM.EXE", previous, mtime=PREVIOUS_MTIME)
    if earlier:
        case.put("QM.BAK", EARLIER_BACKUP)
    if stale:
        case.put("QM.$$$", b"stale copy")
        case.put("QM.BK$", b"stale backup")
    if read_only:
        case.attribute("+r", "QM.EXE")
    return previous, case.entries()["QM.EXE"]


def edit_and_write(case, keys=EDIT_KEYS, expected_row_7="(Alt) X"):
    case.editor()
    for step in keys:
        case.machine.keys(*step)
    case.machine.wait_for(lambda s: s.row_text(7)[15:15 + len(expected_row_7)] ==
                          expected_row_7, "the captured key", timeout=10)
    case.machine.keys("f10")


def write_case(case, size, stale, read_only, drive_setup):
    drive_setup()
    previous, entry = write_fixture(case, size, stale=stale, read_only=read_only)
    case.start()
    edit_and_write(case)
    case.finish("0", [])
    offset = block_offset(previous)
    edited = previous[:offset] + bytes(EDITED_BLOCK) + previous[offset + 5:]
    expect_written(case, previous, edited, offset, EDITED_BLOCK, entry)
    return "status 0; %s written; QM.BAK = previous with its date and time" % " ".join(
        "%02X" % b for b in EDITED_BLOCK)


def case_write(case):
    """Colour steps and Alt+X, then F10 on a 20000-byte QM.EXE with an earlier QM.BAK:
    exactly the five settings bytes change, QM.BAK is the previous file with its date and
    time, nothing else is left."""
    return write_case(case, 20000, False, False, case.floppy)


def case_stale_temporaries(case):
    """The same Write with the QM.$$$ and QM.BK$ of an interrupted run on the disk: both are
    gone afterwards."""
    return write_case(case, 3000, True, False, case.floppy)


def case_read_only_target(case):
    """A read-only QM.EXE is written as before and is no longer read-only."""
    return write_case(case, 3000, False, True, case.floppy)


def case_fat16_hard_disk(case):
    """The Write on a FAT16 partition of an IDE hard disk (drive C:)."""
    return write_case(case, 20000, True, False, case.hard_disk)


def case_refusal(case):
    """Alt+T, F10 refused with its message on row 15, any key clears it, Esc: status 0, no
    file touched."""
    case.floppy()
    case.put("QM.EXE", case.target(4000, 1500, (0x07, 0x70, 0x0F, 0x2D, 0x08)))
    case.put("QM.BAK", EARLIER_BACKUP)
    before = case.files()
    case.start()
    case.editor()
    case.machine.keys("alt", "t")
    case.machine.wait_for(lambda s: s.row_text(7)[15:22] == "(Alt) T", "Alt+T captured")
    case.machine.keys("f10")
    expected = "ALT T: used to terminate the program -- Hit any key to resume"
    case.machine.wait_for(lambda s: s.row_text(15)[2:2 + len(expected)] == expected,
                          "the refusal")
    # The signal sounds with interrupts off after the message shows; a key pressed then
    # would be type-ahead, which the key wait discards.
    time.sleep(0.6)
    case.machine.keys("a")
    case.machine.wait_for(lambda s: s.row_text(15)[1:79].strip() == "", "the refusal erased")
    case.machine.keys("esc")
    case.finish("0", [])
    expect_unchanged(case, before)
    return "Alt+T refused on row 15, erased by a key; Esc: status 0, files unchanged"


def case_scripted(case):
    """QMK.COM /SET and /SHOW without the editor, in one batch on the floppy: a lower-case
    /set with all four settings on one line writes the five bytes, QM.BAK becoming the
    previous file with its date and time; the same settings again (upper case) write
    nothing; /Show prints them; a refused hot key ends with errorlevel 1, its text on the
    screen and nothing written."""
    case.floppy()
    previous, entry = write_fixture(case, 3000)
    setting = r"A:\QMK.COM /set " + dosbox_tests.SCRIPTED_SET
    before = ["B:", setting] + machine.errorlevel_lines() + [
        setting.replace("/set ", "/SET ").upper()] + machine.errorlevel_lines() + [
        r"A:\QMK.COM /Show >B:\SHOW.TXT"] + machine.errorlevel_lines()
    case.start(before, qmk=r"A:\QMK.COM /SET hot-key=Alt+T")
    case.finish("1", ["ALT T: used to terminate the program"], earlier_statuses=["0", "0", "0"])
    files = case.files()
    check(files.pop("SHOW.TXT", None) == dosbox_tests.SCRIPTED_SET_SHOWN,
          "/SHOW printed %r" % case.files().get("SHOW.TXT"))
    offset = block_offset(previous)
    edited = previous[:offset] + bytes(dosbox_tests.SCRIPTED_SET_BLOCK) + previous[offset + 5:]
    check(files == {"QM.EXE": edited, "QM.BAK": previous},
          "files on the disk: %s; expected QM.EXE edited and QM.BAK the previous file"
          % described(files))
    entries = case.entries()
    check(entries["QM.BAK"][1:3] == entry[1:3], "QM.BAK lost the previous file's date and time")
    return "/set of all four: errorlevel 0, five bytes written; again: nothing written; " \
           "/Show; Alt+T refused with errorlevel 1"


def load_error_case(name):
    fixture, message = dosbox_tests.FILE_CASES[name]

    def run(case):
        case.floppy()
        if fixture is not None:
            case.put("QM.EXE", case.target(*fixture))
            case.put("QM.BAK", EARLIER_BACKUP)
        before = case.files()
        case.start()
        case.machine.wait_done()
        lines = case.machine.screen().lines_before_done()
        check(len(lines) == 1 and (message is None or lines == [message]),
              "the screen shows %s, expected %r" % (lines, message))
        case.finish("1", lines)
        expect_unchanged(case, before)
        return "status 1, %r, files unchanged" % lines[0]
    run.__doc__ = "A QM.EXE that QMK.COM refuses before the editor: %s." % name
    return run


# Free bytes left on the full floppies: less than the 20000 bytes of the copy, and none.
def full_disk_case(free_bytes):
    def run(case):
        case.floppy()
        previous, _ = write_fixture(case)
        case.put("FILLER.DAT", bytes(machine.FLOPPY_FILE_BYTES - 20480 - 2048 - free_bytes))
        before = case.files()
        case.start()
        case.editor()
        case.machine.keys("f10")
        case.finish("1", ["write failed", "QM.$$$: disk full"])
        expect_unchanged(case, before)
        return "%d bytes free: status 1, disk full, files unchanged" % free_bytes
    run.__doc__ = "F10 with %d bytes free on the floppy." % free_bytes
    return run


def case_write_protected(case):
    """F10 on a write-protected floppy: the critical error is named for what it is, not for
    the code FreeDOS returns after the handler's Fail."""
    case.floppy()
    write_fixture(case, 3000)
    before = case.files()
    case.read_only_disk = True
    case.start()
    case.editor()
    case.machine.keys("f10")
    case.finish("1", ["QM.EXE: can't open the file", "QM.$$$: write-protected disk"])
    expect_unchanged(case, before)
    return "status 1, write-protected disk named, files unchanged"


def case_temporary_is_directory(case):
    """A directory named QM.$$$ in the way: FreeDOS answers the create with error 80."""
    case.floppy()
    write_fixture(case, 3000)
    machine.run_tool(["mmd", "-i", case.data, "::QM.$$$"])
    before = case.files()
    case.start()
    case.editor()
    case.machine.keys("f10")
    case.finish("1", ["QM.EXE: can't open the file", "QM.$$$: file exists"])
    expect_unchanged(case, before)
    return "status 1, file exists, files unchanged"


# The longest a Write may take to answer F10 once the disk has gone: the check itself takes
# well under 2 s; a kernel reading the FAT cluster by cluster takes minutes.
ANSWER_SECONDS = 10
# Texts the kernel prints when it retries or asks the user itself.
KERNEL_RETRY_TEXTS = ("Bad FAT", "Abort", "Retry")


def press_f10_and_time(case, what):
    """Presses F10 and waits for the batch to end; returns the seconds from F10 to the end
    and the screen then, after checking that the kernel showed none of its retries."""
    pressed = time.monotonic()
    case.machine.keys("f10")
    screen = case.machine.wait_for(lambda s: s.find_row(machine.DONE_LINE) is not None, what,
                                   ANSWER_SECONDS * 6)
    seconds = time.monotonic() - pressed
    print("the run ended %.2f s after F10" % seconds)
    shown = screen.dump()
    for text in KERNEL_RETRY_TEXTS:
        check(text not in shown, "the kernel shows %r:\n%s" % (text, shown))
    check(seconds < ANSWER_SECONDS, "%.1f s from F10 to the end of the run" % seconds)
    return seconds


def disk_removed_case(seconds_before):
    def run(case):
        case.floppy()
        write_fixture(case)
        before = case.files()
        case.start()
        case.editor()
        case.machine.monitor("eject -f floppy1")
        time.sleep(seconds_before)
        answered = press_f10_and_time(case, "the answer to F10 without a disk")
        case.finish("1", ["write failed", "QM.EXE: drive not ready"])
        expect_unchanged(case, before)
        return "status 1, drive not ready, %.2f s after F10 (qemu's screen polled), files " \
               "unchanged" % answered
    run.__doc__ = ("The floppy taken out as soon as the editor shows, F10 %s s later (FreeDOS "
                   "trusts its buffers of the drive for about 2 s after the load): the disk "
                   "itself is read, the missing disk named (\"drive not ready\") within "
                   "seconds, no retries of the kernel on the screen, nothing written."
                   % seconds_before)
    return run


# The disk put in instead: another Quillmar's QM.EXE of the same length with other
# settings, and a file of its own.
OTHER_DISK_SERIAL = 0x0DD15C00
OTHER_BLOCK = (0x1E, 0x4F, 0x30, 0x14, 0x0C)
OTHER_NOTES = b"another disk's notes\r\n" * 50


def disk_changed_case(seconds_before):
    def run(case):
        case.floppy()
        write_fixture(case)
        before = case.files()
        other = os.path.join(case.directory, "other.img")
        machine.make_floppy(other, OTHER_DISK_SERIAL)
        machine.put_file(other, "QM.EXE", case.target(20000, 20000 - 19, OTHER_BLOCK),
                         mtime=PREVIOUS_MTIME, directory=case.directory)
        machine.put_file(other, "NOTES.TXT", OTHER_NOTES, directory=case.directory)
        other_before = machine.read_files(other, directory=case.directory)
        case.start()
        case.editor()
        case.machine.keys("alt", "x")
        case.machine.wait_for(lambda s: s.row_text(7)[15:22] == "(Alt) X", "Alt+X captured")
        case.machine.monitor("change floppy1 %s raw" % other)
        time.sleep(seconds_before)
        answered = press_f10_and_time(case, "the answer to F10 with another disk")
        case.finish("1", ["QM.EXE: the disk was changed, nothing written"])
        expect_unchanged(case, before)
        other_after = machine.read_files(other, directory=case.directory)
        check(other_after == other_before, "the other disk's files changed: %s -> %s" % (
            described(other_before), described(other_after)))
        clean, findings = machine.fsck_findings(other)
        check(clean, "fsck.vfat -n on the other disk:\n" + findings)
        return "status 1, the change named %.2f s after F10, both disks unchanged and " \
               "clean" % answered
    run.__doc__ = ("Alt+X, the floppy changed for another disk (its own QM.EXE and a file) "
                   "while the editor is open, F10 %s s later: the change is named, nothing "
                   "is written on either disk, and fsck.vfat -n finds both clean."
                   % seconds_before)
    return run


def memory_case(enough):
    def run(case):
        need = memory_paragraphs(case.options.need)
        paragraphs = need if enough else need - 1
        case.floppy()
        previous, entry = write_fixture(case, 3000)
        before = case.files()
        case.start(before=[r"A:\LEAVE.COM %d" % paragraphs])
        if not enough:
            case.finish("1", ["QMK.COM: not enough memory"])
            expect_unchanged(case, before)
            return "%d paragraphs free: status 1, not enough memory, files unchanged" % (
                paragraphs)
        edit_and_write(case, [("alt", "x")])
        case.finish("0", [])
        offset = block_offset(previous)
        block = WRITE_BLOCK[:3] + (0x2D, 0x08)
        edited = previous[:offset] + bytes(block) + previous[offset + 5:]
        expect_written(case, previous, edited, offset, block, entry)
        return "%d paragraphs free: the editor and the Write run" % paragraphs
    run.__doc__ = ("LEAVE.COM leaves %s paragraphs QMK.COM's start-up asks for."
                   % ("the" if enough else "one fewer than the"))
    return run


# ---------------------------------------------------------------------------------------
# Power cuts

LOG_MAGIC = 0x6A736677736872
LOG_SECTOR = 512


def completed_writes(log_path):
    """The writes qemu's blklogwrites driver logged, in order: (byte offset, data)."""
    with open(log_path, "rb") as f:
        log = f.read()
    # The driver writes its super block after the first completed write.
    magic, = struct.unpack_from("<Q", log, 0) if len(log) >= 8 else (0,)
    check(magic in (0, LOG_MAGIC), "not a blklogwrites log")
    writes = []
    at = LOG_SECTOR
    while at + 32 <= len(log):
        sector, sectors, flags, _ = struct.unpack_from("<QQQQ", log, at)
        if sectors == 0 and flags == 0:
            break
        data = log[at + LOG_SECTOR:at + LOG_SECTOR + sectors * LOG_SECTOR]
        if sectors:
            writes.append((sector * LOG_SECTOR, data))
        at += LOG_SECTOR * (sectors + 1)
    return writes


def fsck_names(findings):
    return [name for name in ("QM.EXE", "QM.BAK") if name in findings]


# QM.EXE's size in the power-cut runs: eight sectors, the settings block in the last one,
# so that the copy spans several sectors and the write in place is not in the first.
POWER_CUT_TARGET_BYTES = 4000


def power_cut_run(options, cut_at):
    """One boot: Alt+X and F10 on a QM.EXE with an earlier QM.BAK, the power cut before
    write `cut_at` of the Write (none when the Write needs fewer). Returns a dict of what
    was found."""
    case = Case(options, "power_cut")
    disk = None
    try:
        case.floppy()
        previous, _ = write_fixture(case, POWER_CUT_TARGET_BYTES)
        offset = block_offset(previous)
        edited = previous[:offset] + bytes((0x07, 0x70, 0x0F, 0x2D, 0x08)) + previous[
            offset + 5:]
        socket_path = os.path.join(case.directory, "disk.sock")
        log_path = os.path.join(case.directory, "writes.log")
        open(log_path, "wb").close()
        disk = WithholdingDisk(case.data, socket_path, cut_at, lambda: case.machine.kill())
        nodes = [
            {"driver": "nbd", "node-name": "served",
             "server": {"type": "unix", "path": socket_path}},
            {"driver": "file", "node-name": "log", "filename": log_path},
            {"driver": "blklogwrites", "node-name": "logged", "file": "served", "log": "log",
             "log-sector-size": LOG_SECTOR, "log-super-update-interval": 1},
        ]
        drive = []
        for node in nodes:
            drive += ["-blockdev", json.dumps(node)]
        drive += ["-device", "floppy,unit=1,drive=logged"]
        case.machine = machine.Machine(options, case.directory, machine.qmk_batch(), drive, {
            "QMK.COM": options.qmk, "MCBLIST.COM": os.path.join(options.tools, "MCBLIST.COM")})
        case.editor()
        case.machine.keys("alt", "x")
        case.machine.wait_for(lambda s: s.row_text(7)[15:22] == "(Alt) X", "Alt+X captured")
        disk.arm()
        case.machine.keys("f10")
        deadline = time.monotonic() + 60
        while not disk.cut.is_set():
            # A held floppy write holds qemu's main loop: QMP answers only after the cut,
            # with the machine gone.
            try:
                if case.machine.screen().find_row(machine.DONE_LINE) is not None:
                    break
            except (OSError, MachineFailure):
                disk.cut.wait(10)
                break
            check(time.monotonic() < deadline, "neither a cut nor the end of the batch")
            time.sleep(0.05)
        case.machine.kill()
        case.machine.quit()
        disk.close()
        check(disk.error is None, "disk server: %s" % disk.error)
        logged = completed_writes(log_path)
        files = case.files()
        clean, findings = machine.fsck_findings(case.data)
        state = {
            "cut": disk.cut.is_set(), "writes": len(disk.applied), "logged": len(logged),
            "after_cut": disk.after_cut,
            "exact": logged[:len(disk.applied)] == disk.applied and (
                len(logged) == len(disk.applied) or (
                    disk.held is not None and len(logged) == len(disk.applied) + 1
                    and logged[-1] == disk.held)),
            "target": {previous: "previous", edited: "edited"}.get(files.get("QM.EXE"),
                                                                   "other"),
            "backup": {previous: "previous", EARLIER_BACKUP: "earlier"}.get(
                files.get("QM.BAK"), "absent" if "QM.BAK" not in files else "other"),
            "others": sorted(set(files) - {"QM.EXE", "QM.BAK"}),
            "fsck": "clean" if clean else ("touches " + ",".join(fsck_names(findings))
                                           if fsck_names(findings) else "other files"),
            "findings": findings,
        }
        return state
    finally:
        if disk is not None:
            disk.close()
        case.cleanup()


def power_cut_wrong(state):
    """What is wrong with the state a cut left, or None."""
    if not state["exact"] or state["after_cut"]:
        return "the cut was not exact"
    if state["target"] == "other" or "QM.EXE" in state["fsck"]:
        return "QM.EXE is neither file"
    if state["backup"] == "other" or "QM.BAK" in state["fsck"]:
        return "QM.BAK is neither backup"
    if state["backup"] == "absent" and state["target"] != "previous":
        return "no QM.BAK while QM.EXE is the edited file"
    return None


def case_power_cut(case):
    """The power cut before each disk write of a Write in turn (one boot each, two at a
    time), exact: the disk server applied every write before the cut and nothing after it,
    as qemu's blklogwrites log of the completed writes shows. For every cut QM.EXE is the
    previous or the edited image, QM.BAK the earlier backup or the previous file (absent
    only while QM.EXE is the previous file), and what fsck.vfat -n finds names neither."""
    options = case.options
    whole = power_cut_run(options, 10 ** 6)
    check(not whole["cut"] and whole["target"] == "edited" and whole["backup"] == "previous"
          and whole["others"] == [] and whole["fsck"] == "clean",
          "the uncut Write: %s" % whole)
    count = whole["writes"]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        states = list(pool.map(lambda n: power_cut_run(options, n), range(1, count + 1)))
    wrong = []
    for n, state in enumerate(states, 1):
        print("cut before write %2d: QM.EXE %-8s QM.BAK %-8s others %-18s fsck %s" % (
            n, state["target"], state["backup"], ",".join(state["others"]) or "-",
            state["fsck"]))
        problem = power_cut_wrong(state) if state["cut"] else "no cut"
        if problem is not None:
            wrong.append("write %d: %s (%s)" % (n, problem, state["findings"].strip()))
    check(not wrong, "\n".join(wrong))
    return "%d writes, every cut exact and safe" % count


CASES = {
    "screen": case_screen,
    "keys": case_keys,
    "write": case_write,
    "refusal": case_refusal,
    "scripted": case_scripted,
    "stale_temporaries": case_stale_temporaries,
    "read_only_target": case_read_only_target,
    "write_protected": case_write_protected,
    "nearly_full": full_disk_case(14336),
    "full": full_disk_case(0),
    "temporary_is_directory": case_temporary_is_directory,
    "disk_removed_0s": disk_removed_case(0),
    "disk_removed_1s": disk_removed_case(1),
    "disk_removed_2_5s": disk_removed_case(2.5),
    "disk_changed_0_5s": disk_changed_case(0.5),
    "disk_changed_3s": disk_changed_case(3),
    "memory_short": memory_case(False),
    "memory_enough": memory_case(True),
    "fat16_hard_disk": case_fat16_hard_disk,
    "power_cut": case_power_cut,
}
for _name in dosbox_tests.FILE_CASES:
    CASES["load_" + _name] = load_error_case(_name)


def boot_image(options):
    path = os.environ.get("QMK_FREEDOS_IMAGE") or options.default_image
    if not path or not os.path.isfile(path):
        raise MachineFailure(
            "no FreeDOS boot floppy at %r: set QMK_FREEDOS_IMAGE or put "
            "freedos-boot-1440k.img.gz in ../shared/freedos/ beside the project" % path)
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qmk")
    parser.add_argument("--need")
    parser.add_argument("--tools")
    parser.add_argument("--make-target")
    parser.add_argument("--default-image")
    parser.add_argument("--keep", action="store_true", help="keep the case's directory")
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("case", nargs="?")
    options = parser.parse_args()
    if options.list:
        print("\n".join(sorted(CASES)))
        return 0
    case = None
    try:
        options.image = boot_image(options)
        if options.case not in CASES:
            parser.error("unknown case %r" % options.case)
        case = Case(options, options.case)
        summary = CASES[options.case](case)
    except MachineFailure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        if case is not None:
            case.cleanup()
    print("%s: %s; %.1f s" % (options.case, summary, time.monotonic() - case.started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
