"""A FreeDOS PC in qemu for one case: the boot floppy with the case's batch as AUTOEXEC.BAT,
a data disk as drive B: (a FAT12 floppy image, or one served by a disk server of the
test's own) or C: (a FAT16 hard disk image), keys through QMP send-key (the emulated i8042,
int 9 and int 16h), and the screen and memory read back with QMP pmemsave.

The batch leaves its results on A: (RC.TXT with QMK.COM's errorlevel, MCB.TXT from
MCBLIST.COM) and ends with a line DONE_LINE on the screen; MCBLIST.COM flushes DOS's buffers
before that, so A: can be read with mtools once qemu has quit.
"""

import gzip
import json
import os
import socket
import struct
import subprocess
import time

DONE_LINE = "QMK-CASE-DONE"
MARK_LINE = "---"

SCREEN_ADDRESS = 0xB8000
SCREEN_BYTES = 4000
SHIFT_STATE_ADDRESS = 0x417

# Sectors of a 1.44 MB floppy; a FAT12 data disk has 2847 clusters of 512 bytes for files.
FLOPPY_KILOBYTES = 1440
FLOPPY_FILE_BYTES = 2847 * 512


class MachineFailure(Exception):
    pass


def run_tool(arguments, **kwargs):
    return subprocess.run(arguments, check=True, capture_output=True, **kwargs)


def put_file(image, name, data, offset=None, mtime=None, directory=None):
    """Copies `data` into the FAT image as `name` (mtools; `offset` for a partition)."""
    local = os.path.join(directory or os.path.dirname(image), "put.part")
    with open(local, "wb") as f:
        f.write(data)
    if mtime is not None:
        os.utime(local, (mtime, mtime))
    target = image if offset is None else "%s@@%d" % (image, offset)
    run_tool(["mcopy", "-m", "-o", "-i", target, local, "::" + name])
    os.remove(local)


def make_floppy(path, serial):
    run_tool(["mkfs.fat", "-C", "-i", "%08X" % serial, path, str(FLOPPY_KILOBYTES)])


# A FAT16 hard disk: 16 heads, 63 sectors a track; the partition starts at sector 63.
HARD_DISK_SECTORS = 16 * 63 * 40  # 20 MB
PARTITION_START = 63


def make_hard_disk(path):
    """A hard disk image with an MBR holding one FAT16 partition (type 04h, below 32 MB,
    active), made with mkfs.fat at its offset. Returns the partition's byte offset."""
    partition_sectors = HARD_DISK_SECTORS - PARTITION_START
    with open(path, "wb") as f:
        f.truncate(HARD_DISK_SECTORS * 512)
    part = path + ".part"
    run_tool(["mkfs.fat", "-F", "16", "-C", "-h", str(PARTITION_START), "-g", "16/63",
              "-M", "0xF8", "-i", "0000C0DE", part, str(partition_sectors // 2)])

    def chs(lba):
        cylinder, rest = divmod(lba, 16 * 63)
        head, sector = divmod(rest, 63)
        return bytes([head, ((cylinder >> 2) & 0xC0) | (sector + 1), cylinder & 0xFF])

    last = PARTITION_START + partition_sectors - 1
    entry = (bytes([0x80]) + chs(PARTITION_START) + bytes([0x04]) + chs(last)
             + struct.pack("<II", PARTITION_START, partition_sectors))
    mbr = bytearray(512)
    mbr[446:462] = entry
    mbr[510:512] = b"\x55\xaa"
    with open(part, "rb") as source, open(path, "r+b") as f:
        f.write(mbr)
        f.seek(PARTITION_START * 512)
        while True:
            chunk = source.read(1 << 20)
            if not chunk:
                break
            f.write(chunk)
    os.remove(part)
    return PARTITION_START * 512


def root_entries(image, offset=0):
    """Name -> (attributes, date word, time word, size) of the root directory's files."""
    with open(image, "rb") as f:
        f.seek(offset)
        boot = f.read(512)
        per_sector, = struct.unpack_from("<H", boot, 11)
        reserved, = struct.unpack_from("<H", boot, 14)
        fats = boot[16]
        root_count, = struct.unpack_from("<H", boot, 17)
        fat_sectors, = struct.unpack_from("<H", boot, 22)
        f.seek(offset + (reserved + fats * fat_sectors) * per_sector)
        directory = f.read(root_count * 32)
    result = {}
    for i in range(0, len(directory), 32):
        entry = directory[i:i + 32]
        if entry[0] == 0:
            break
        if entry[0] == 0xE5 or entry[11] & 0x08:
            continue
        base = entry[0:8].decode("latin-1").rstrip()
        extension = entry[8:11].decode("latin-1").rstrip()
        name = base + ("." + extension if extension else "")
        time_word, date_word = struct.unpack_from("<HH", entry, 22)
        size, = struct.unpack_from("<I", entry, 28)
        result[name] = (entry[11], date_word, time_word, size)
    return result


def read_files(image, offset=None, directory=None):
    """Name -> bytes of every file in the root directory ("<dir>" for a directory,
    "<unreadable>" for one mtools cannot read)."""
    target = image if offset is None else "%s@@%d" % (image, offset)
    result = {}
    for name, (attributes, _, _, _) in root_entries(image, offset or 0).items():
        if attributes & 0x10:
            result[name] = "<dir>"
            continue
        out = os.path.join(directory or os.path.dirname(image), "get.part")
        copied = subprocess.run(["mcopy", "-n", "-i", target, "::" + name, out],
                                capture_output=True)
        if copied.returncode != 0:
            # A file cut off while it was being written: an entry without its clusters.
            result[name] = "<unreadable>"
            continue
        with open(out, "rb") as f:
            result[name] = f.read()
        os.remove(out)
    return result


def fsck_findings(image, offset=None):
    """(clean, text) from fsck.vfat -n on the image (a partition is copied out first)."""
    path = image
    if offset is not None:
        path = image + ".fsck"
        with open(image, "rb") as source, open(path, "wb") as f:
            source.seek(offset)
            f.write(source.read())
    checked = subprocess.run(["fsck.vfat", "-n", path], capture_output=True, text=True)
    if offset is not None:
        os.remove(path)
    return checked.returncode == 0, checked.stdout + checked.stderr


def batch_text(lines):
    return ("\r\n".join(["@echo off"] + lines) + "\r\n").encode("latin-1")


# The lines that run QMK.COM in a case's batch: MCBLIST.COM before and after it, the
# errorlevel into A:\RC.TXT, a mark line before it and the done line at the end.
def qmk_batch(drive="B:", before=(), qmk=r"A:\QMK.COM"):
    return list(before) + [
        r"A:\MCBLIST.COM",
        drive,
        "echo " + MARK_LINE,
        qmk,
    ] + errorlevel_lines() + [
        r"A:\MCBLIST.COM",
        "echo " + DONE_LINE,
    ]


# The batch lines that append the errorlevel of the program before them to A:\RC.TXT.
def errorlevel_lines():
    return [
        r"if errorlevel 2 echo other>>A:\RC.TXT",
        r"if errorlevel 1 if not errorlevel 2 echo 1>>A:\RC.TXT",
        r"if not errorlevel 1 echo 0>>A:\RC.TXT",
    ]


class Machine:
    """One boot of FreeDOS in qemu. `data_drive` is a list of qemu arguments."""

    def __init__(self, options, directory, batch, data_drive, programs):
        self.directory = directory
        self.boot = os.path.join(directory, "boot.img")
        with gzip.open(options.image, "rb") as source, open(self.boot, "wb") as f:
            f.write(source.read())
        for name, path in programs.items():
            with open(path, "rb") as f:
                put_file(self.boot, name, f.read())
        put_file(self.boot, "AUTOEXEC.BAT", batch_text(batch))
        self.qmp_path = os.path.join(directory, "qmp.sock")
        self.log = open(os.path.join(directory, "qemu.log"), "wb")
        self.started = time.monotonic()
        self.qemu = subprocess.Popen(
            ["qemu-system-i386", "-machine", "pc", "-cpu", "486", "-m", "4",
             "-display", "none", "-monitor", "none", "-serial", "none", "-parallel", "none",
             "-nic", "none", "-no-reboot",
             "-qmp", "unix:%s,server=on,wait=off" % self.qmp_path,
             "-drive", "if=floppy,index=0,format=raw,file=%s" % self.boot]
            + data_drive + ["-boot", "a"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        self.qmp = None
        deadline = time.monotonic() + 20
        while self.qmp is None:
            try:
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                connection.connect(self.qmp_path)
                self.qmp = connection
            except OSError:
                if time.monotonic() > deadline or self.qemu.poll() is not None:
                    raise MachineFailure("qemu did not start: " + self.qemu_log())
                time.sleep(0.02)
        self.qmp_file = self.qmp.makefile("rb")
        self.qmp_file.readline()
        self.command("qmp_capabilities")

    def qemu_log(self):
        self.log.flush()
        with open(os.path.join(self.directory, "qemu.log"), "rb") as f:
            return f.read().decode("latin-1")

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.qmp.sendall(json.dumps(message).encode() + b"\n")
        while True:
            line = self.qmp_file.readline()
            if not line:
                raise MachineFailure("QMP closed during %s: %s" % (name, self.qemu_log()))
            reply = json.loads(line)
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise MachineFailure("QMP %s: %s" % (name, reply["error"]))

    def memory(self, address, size):
        path = os.path.join(self.directory, "memory.bin")
        self.command("pmemsave", val=address, size=size, filename=path)
        with open(path, "rb") as f:
            return f.read()

    def screen(self):
        return Screen(self.memory(SCREEN_ADDRESS, SCREEN_BYTES))

    def shift_state(self):
        return self.memory(SHIFT_STATE_ADDRESS, 1)[0]

    def wait_for(self, predicate, what, timeout=30):
        """Polls the screen until `predicate(screen)` holds; returns that screen."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if predicate(screen):
                return screen
            if time.monotonic() > deadline or self.qemu.poll() is not None:
                raise MachineFailure("no %s within %d s; the screen:\n%s"
                                     % (what, timeout, screen.dump()))
            time.sleep(0.05)

    def wait_shift_state(self, predicate, what, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            state = self.shift_state()
            if predicate(state):
                return state
            if time.monotonic() > deadline:
                raise MachineFailure("shift state %02X: no %s" % (state, what))
            time.sleep(0.02)

    def keys(self, *qcodes):
        """Presses the keys together (held 100 ms) and lets them go."""
        self.command("send-key", keys=[{"type": "qcode", "data": q} for q in qcodes],
                     **{"hold-time": 100})
        time.sleep(0.16)

    def monitor(self, line):
        return self.command("human-monitor-command", **{"command-line": line})

    def wait_done(self, timeout=60):
        """Waits for the batch's done line; returns the seconds since the machine started."""
        self.wait_for(lambda s: s.find_row(DONE_LINE) is not None, "end of the batch", timeout)
        return time.monotonic() - self.started

    def quit(self):
        if self.qemu.poll() is None:
            try:
                self.command("quit")
            except (MachineFailure, OSError):
                pass
            try:
                self.qemu.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.qemu.kill()
                self.qemu.wait()
        if self.qmp is not None:
            self.qmp_file.close()
            self.qmp.close()
            self.qmp = None
        self.log.close()

    def kill(self):
        if self.qemu.poll() is None:
            self.qemu.kill()
            self.qemu.wait()

    def results(self):
        """(statuses, MCB.TXT blocks) from A: after quit: the errorlevels, and the memory
        lists MCBLIST.COM wrote (one text per run)."""
        files = read_files(self.boot, directory=self.directory)
        statuses = files.get("RC.TXT", b"").decode("latin-1").split()
        text = files.get("MCB.TXT", b"").decode("latin-1")
        runs = []
        current = []
        for line in text.splitlines():
            current.append(line)
            if ":" in line:  # the vector line ends each run's list
                runs.append("\n".join(current))
                current = []
        return statuses, runs


class Screen:
    """The 80x25 text screen as (character, attribute) bytes."""

    def __init__(self, data):
        self.data = data

    def cell(self, row, column):
        at = (row * 80 + column) * 2
        return self.data[at], self.data[at + 1]

    def row_text(self, row):
        return bytes(self.data[(row * 80 + c) * 2] for c in range(80)).decode("cp437")

    def find_row(self, text):
        for row in range(25):
            if self.row_text(row).rstrip() == text:
                return row
        return None

    def dump(self):
        return "\n".join(self.row_text(row).rstrip() for row in range(25))

    def lines_before_done(self):
        """The non-blank rows after the mark line (or from the top) up to the done line."""
        done = self.find_row(DONE_LINE)
        rows = [self.row_text(row).rstrip() for row in range(done)]
        marks = [i for i, text in enumerate(rows) if text == MARK_LINE]
        start = marks[-1] + 1 if marks else 0
        return [text for text in rows[start:] if text.strip()]
