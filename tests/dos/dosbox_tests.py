#!/usr/bin/env python3
"""QMK.COM run in DOSBox: the file checks and the system services headless, the editor
under Xvfb with real key events, the editor screen read back cell by cell from a screenshot,
the beep from a WAV capture, and the BIOS key words against the Linux build's translation.

Every scenario runs in a fresh temporary directory: drive C: holds only the scenario's
files (QM.EXE, QM.BAK), drive D: the programs, the batch file and what they leave behind
(RC.TXT with the exit status, SCREEN.BIN, screenshots and WAV captures). DOSBox is killed
if a scenario overruns its time.

Usage: dosbox_tests.py --qmk QMK.COM --tools DIR --make-target PATH COMMAND ARGS
"""

import argparse
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave
import zlib

# X key codes (evdev layout) of the keys the scenarios press; sent raw, not by name.
KEY = {
    "Escape": 9, "1": 10, "minus": 20, "equal": 21, "BackSpace": 22, "Tab": 23,
    "q": 24, "w": 25, "e": 26, "r": 27, "t": 28, "Return": 36, "Control_L": 37,
    "a": 38, "s": 39, "d": 40, "Shift_L": 50, "z": 52, "x": 53, "c": 54, "space": 65,
    "Caps_Lock": 66, "F1": 67, "F2": 68, "F5": 71, "F6": 72, "F10": 76, "Num_Lock": 77,
    "KP_Subtract": 82, "KP_Add": 86, "Alt_L": 64, "Shift_R": 62, "Control_R": 105,
    "Up": 111, "Down": 116, "Left": 113, "Right": 114, "Home": 110, "Insert": 118,
    "Delete": 119, "Prior": 112, "Next": 117, "End": 115, "KP_8": 80, "F11": 95, "F12": 96,
}

MARKER = b"resident start"


class TestFailure(Exception):
    pass


class DosboxScreenshotCrash(TestFailure):
    """DOSBox itself died in its screenshot code (libpng's "Invalid IHDR data", seen only
    under heavy load): a fault of the emulator, not of the program under test."""


def check(condition, message):
    if not condition:
        raise TestFailure(message)


# ---------------------------------------------------------------------------------------
# Scenario directories and DOSBox


class Scenario:
    """One fresh directory pair (C: scenario files, D: programs and results)."""

    def __init__(self, options, machine="svga_s3", extra_config=""):
        self.options = options
        self.machine = machine
        self.extra_config = extra_config
        self.root = tempfile.mkdtemp(prefix="qmk-dos-")
        self.drive_c = os.path.join(self.root, "c")
        self.drive_d = os.path.join(self.root, "d")
        self.captures = os.path.join(self.drive_d, "capture")
        for path in (self.drive_c, self.drive_d, self.captures):
            os.mkdir(path)
        shutil.copy(options.qmk, os.path.join(self.drive_d, "QMK.COM"))
        for helper in ("SCRDUMP.COM", "CALIBRAT.COM", "KEYLOG.COM", "SYSCHECK.COM"):
            shutil.copy(os.path.join(options.tools, helper), os.path.join(self.drive_d, helper))
        self.process = None

    def cleanup(self, keep):
        self.kill()
        if keep:
            print("scenario files kept in", self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def make_target(self, size, marker_offset=None, block=()):
        arguments = [self.options.make_target, os.path.join(self.drive_c, "QM.EXE"), str(size)]
        if marker_offset is not None:
            arguments.append(str(marker_offset))
            arguments += ["%02x" % b for b in block]
        subprocess.run(arguments, check=True)

    def write_c(self, name, data):
        with open(os.path.join(self.drive_c, name), "wb") as f:
            f.write(data)

    def snapshot_c(self):
        """Name -> bytes of every file on C: ("<dir>" for a directory)."""
        result = {}
        for name in sorted(os.listdir(self.drive_c)):
            path = os.path.join(self.drive_c, name)
            if os.path.isdir(path):
                result[name] = "<dir>"
                continue
            with open(path, "rb") as f:
                result[name] = f.read()
        return result

    def write_batch(self, commands):
        """RUN.BAT on D: runs `commands` (DOS lines); each line "RUN program" runs it and
        appends its exit status (0, 1 or 'other') as one line to D:\\RC.TXT."""
        lines = ["@echo off"]
        for command in commands:
            if command.startswith("RUN "):
                program = command[4:]
                lines += [
                    program,
                    r"if errorlevel 2 echo other>>D:\RC.TXT",
                    r"if errorlevel 1 if not errorlevel 2 echo 1>>D:\RC.TXT",
                    r"if not errorlevel 1 echo 0>>D:\RC.TXT",
                ]
            else:
                lines.append(command)
        with open(os.path.join(self.drive_d, "RUN.BAT"), "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")

    def statuses(self):
        path = os.path.join(self.drive_d, "RC.TXT")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [line.strip() for line in f if line.strip()]

    def config_path(self):
        path = os.path.join(self.drive_d, "dosbox.conf")
        with open(path, "w") as f:
            f.write(
                "[sdl]\noutput=surface\nusescancodes=true\nautolock=false\n"
                "[dosbox]\nmachine=%s\ncaptures=%s\nmemsize=4\n"
                "[render]\nframeskip=0\nscaler=none\naspect=false\n"
                "%s\n"
                "[autoexec]\nmount c %s\nmount d %s\nc:\n"
                % (self.machine, self.captures, self.extra_config, self.drive_c, self.drive_d))
        return path

    def dosbox_command(self):
        return ["dosbox", "-conf", self.config_path(), "-noconsole",
                "-c", r"call D:\RUN.BAT", "-c", "exit"]

    def run_headless(self, timeout=60):
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                   HOME=self.root)
        env.pop("DISPLAY", None)
        started = time.monotonic()
        self.process = self.launch(env)
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("DOSBox did not finish within %d s" % timeout)
        finally:
            self.kill()
        return time.monotonic() - started

    def launch(self, env):
        """Starts DOSBox; its own output goes to D:\DOSBOX.LOG for a failure's post-mortem."""
        with open(os.path.join(self.drive_d, "DOSBOX.LOG"), "wb") as log:
            return subprocess.Popen(self.dosbox_command(), env=env, cwd=self.root,
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log)

    def dosbox_log(self):
        with open(os.path.join(self.drive_d, "DOSBOX.LOG"), "rb") as f:
            return f.read().decode("latin-1")

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process = None


def read_screen_dump(scenario):
    """(25 rows of text, (cursor row, cursor column)) from D:\\SCREEN.BIN."""
    with open(os.path.join(scenario.drive_d, "SCREEN.BIN"), "rb") as f:
        data = f.read()
    check(len(data) == 4002, "SCREEN.BIN has %d bytes" % len(data))
    text = []
    for row in range(25):
        cells = data[row * 160:(row + 1) * 160]
        text.append(bytes(cells[0::2]).decode("cp437"))
    return text, (data[4000], data[4001])


# ---------------------------------------------------------------------------------------
# Xvfb, the DOSBox window and its keys


class Display:
    """A private Xvfb for this test process. -noreset: by default the server resets when its
    last client leaves, and a DOSBox that connects during the reset cannot open the display."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        check(number.strip().isdigit(), "Xvfb did not report a display")
        self.name = ":" + number.strip().decode()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Session:
    """DOSBox running RUN.BAT in a window on `display`, driven with raw key events."""

    def __init__(self, scenario, display):
        self.scenario = scenario
        self.env = dict(os.environ, DISPLAY=display.name, SDL_VIDEODRIVER="x11",
                        SDL_AUDIODRIVER="dummy", HOME=scenario.root)
        self.started = time.monotonic()
        scenario.process = scenario.launch(self.env)
        self.window = None
        deadline = time.monotonic() + 20
        while self.window is None and time.monotonic() < deadline:
            check(scenario.process.poll() is None,
                  "DOSBox ended (status %s) before its window appeared; its output:\n%s"
                  % (scenario.process.returncode, scenario.dosbox_log()))
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                    str(scenario.process.pid), "--name", "DOSBox"],
                                   env=self.env, capture_output=True, text=True)
            if found.returncode == 0 and found.stdout.split():
                self.window = found.stdout.split()[-1]
            else:
                time.sleep(0.1)
        check(self.window is not None, "no DOSBox window")
        # No window manager runs: the pointer goes inside the window and the window gets
        # the input focus, so that the key events reach it.
        self.xdotool("mousemove", "--window", self.window, "20", "20")
        self.xdotool("windowfocus", "--sync", self.window)
        self.shots = 0

    def xdotool(self, *arguments):
        subprocess.run(["xdotool"] + list(arguments), env=self.env, check=True,
                       capture_output=True, timeout=20)

    def key(self, name, modifiers=()):
        """Presses key `name` with `modifiers` held, by raw key code (Escape by name: xdotool
        reads a one-digit argument as a key symbol)."""
        def code(n):
            return "Escape" if n == "Escape" else str(KEY[n])
        arguments = []
        for modifier in modifiers:
            arguments += ["keydown", code(modifier)]
        arguments += ["key", "--delay", "60", code(name)]
        for modifier in reversed(modifiers):
            arguments += ["keyup", code(modifier)]
        self.xdotool(*arguments)
        # wait_key discards keys typed ahead: leave the program time to get back to it.
        time.sleep(0.25)

    def screenshot(self, timeout=20):
        """Has DOSBox write a screenshot (Ctrl+F5, repeated each second until one appears:
        a fresh window may not take keys yet) and returns the newest one decoded."""
        before = set(os.listdir(self.scenario.captures))
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.key("F5", ("Control_L",))
            asked = time.monotonic()
            while time.monotonic() < asked + 1.0:
                new = sorted(n for n in set(os.listdir(self.scenario.captures)) - before
                             if n.endswith(".png"))
                if new:
                    # DOSBox may still be writing the file: read it until it decodes. One
                    # that never does (seen once under load) is set aside and another asked for.
                    path = os.path.join(self.scenario.captures, new[-1])
                    written = time.monotonic() + 5
                    while time.monotonic() < written:
                        time.sleep(0.1)
                        try:
                            return read_png(path)
                        except (ValueError, zlib.error, struct.error, TypeError):
                            pass
                    before |= set(new)
                    break
                if self.scenario.process.poll() is not None:
                    if "libpng error" in self.scenario.dosbox_log():
                        raise DosboxScreenshotCrash("DOSBox crashed writing a screenshot")
                    raise TestFailure("DOSBox ended while a screenshot was due")
                time.sleep(0.05)
        raise TestFailure("no screenshot within %d s" % timeout)

    def wait_for(self, glyphs, predicate, what, timeout=20):
        """Takes screenshots until `predicate(ScreenText)` holds; returns that screen."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            last = glyphs.decode(self.screenshot())
            if predicate(last):
                return last
            time.sleep(0.2)
        raise TestFailure("screen never showed %s; last screen:\n%s"
                          % (what, last.dump() if last else "(none)"))

    def wait_exit(self, timeout=20):
        try:
            self.scenario.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("DOSBox did not end within %d s" % timeout)
        return time.monotonic() - self.started


# ---------------------------------------------------------------------------------------
# Screenshots


class Image:
    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels  # rows of (r, g, b) tuples

    def cell(self, row, column):
        """Pixels of one text cell, row by row, as a tuple."""
        cell_width = self.width // 80
        cell_height = self.height // 25
        result = []
        for y in range(row * cell_height, (row + 1) * cell_height):
            result.extend(self.pixels[y][column * cell_width:(column + 1) * cell_width])
        return tuple(result)


def read_png(path):
    """Decodes an 8-bit PNG (palette, grey, RGB or RGBA), not interlaced."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    position = 8
    idat = b""
    palette = None
    header = None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or interlace != 0:
        raise ValueError("unsupported PNG depth %d interlace %d" % (depth, interlace))
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + predictor) & 0xFF
        previous = line
        if colour_type == 3:
            rows.append([palette[v] for v in line])
        elif colour_type == 0:
            rows.append([(v, v, v) for v in line])
        else:
            rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
    return Image(width, height, rows)


class ScreenText:
    """A decoded screenshot: per cell the character (or None when unknown) and the
    foreground and background colours as RGB."""

    def __init__(self, cells):
        self.cells = cells  # 25 rows of 80 (character, foreground, background)

    def row_text(self, row):
        return "".join(c if c is not None else "?" for c, _, _ in self.cells[row])

    def dump(self):
        return "\n".join("%2d|%s|" % (r, self.row_text(r)) for r in range(25))


class Glyphs:
    """Character shapes and colours learned from the calibration screen (CALIBRAT.COM)."""

    def __init__(self, image):
        self.cell_size = (image.width // 80, image.height // 25)
        black = image.cell(24, 0)[0]
        self.black = black
        self.shapes = {}  # shape (tuple of bools, lit pixels) -> lowest character with it
        self.shape_of = []
        for character in range(256):
            cell = image.cell(character // 80, character % 80)
            shape = tuple(p != black for p in cell)
            self.shape_of.append(shape)
            self.shapes.setdefault(shape, character)
        self.foreground = [image.cell(5, colour)[0] for colour in range(16)]
        self.background = [image.cell(6, colour)[0] for colour in range(8)]
        # Shapes without their lowest third, where the BIOS cursor blinks: a cell under the
        # cursor is read from the rest when only one character has that rest.
        self.tops = {}  # rest of a shape -> its lowest character, None when shapes differ
        for character, shape in enumerate(self.shape_of):
            top = self.top_of(shape)
            if top not in self.tops:
                self.tops[top] = character
            elif self.tops[top] is not None and self.shape_of[self.tops[top]] != shape:
                self.tops[top] = None

    def top_of(self, shape):
        width, height = self.cell_size
        return shape[:(height - height // 3) * width]

    def decode_cell(self, pixels):
        colours = []
        for p in pixels:
            if p not in colours:
                colours.append(p)
                if len(colours) > 2:
                    return (None, None, None)
        if len(colours) == 1:
            return (" ", colours[0], colours[0])
        for fg, bg in ((colours[0], colours[1]), (colours[1], colours[0])):
            character = self.shapes.get(tuple(p == fg for p in pixels))
            if character is not None and character not in (0, 0x20, 0xFF, 0xDB):
                return (bytes([character]).decode("cp437"), fg, bg)
        for fg, bg in ((colours[0], colours[1]), (colours[1], colours[0])):
            character = self.tops.get(self.top_of(tuple(p == fg for p in pixels)))
            if character is not None and character not in (0, 0x20, 0xFF, 0xDB):
                return (bytes([character]).decode("cp437"), fg, bg)
        return (None, None, None)

    def decode(self, image, rows=range(25)):
        cells = [[(" ", None, None)] * 80 for _ in range(25)]
        for row in rows:
            cells[row] = [self.decode_cell(image.cell(row, column)) for column in range(80)]
        return ScreenText(cells)

    def without_cursor(self, pixels):
        """A blank cell's pixels with its lowest third (where the BIOS cursor blinks: lines
        6-7 of 8 on CGA, 11-12 of 14 on EGA) set to the line above it."""
        width, height = self.cell_size
        rows = [list(pixels[y * width:(y + 1) * width]) for y in range(height)]
        first = height - height // 3
        for y in range(first, height):
            rows[y] = rows[first - 1]
        return tuple(p for line in rows for p in line)

    def render_cell(self, character, attribute):
        """The pixels a cell in `attribute` shows (backgrounds 0-7 only)."""
        fg = self.foreground[attribute & 0x0F]
        bg = self.background[(attribute >> 4) & 0x07]
        return tuple(fg if lit else bg for lit in self.shape_of[character])


def calibrate(options, display, machine):
    """Runs CALIBRAT.COM on `machine` and learns its glyphs from a screenshot."""
    scenario = Scenario(options, machine)
    try:
        scenario.write_batch([r"D:\CALIBRAT.COM"])
        session = Session(scenario, display)
        ready = os.path.join(scenario.drive_c, "READY")
        deadline = time.monotonic() + 20
        while not os.path.exists(ready):
            check(time.monotonic() < deadline, "CALIBRAT.COM never became ready")
            time.sleep(0.1)
        time.sleep(0.3)
        glyphs = Glyphs(session.screenshot())
        session.key("Escape")
        session.wait_exit()
        distinct = len(set(glyphs.shape_of))
        check(distinct > 200, "calibration screen shows only %d distinct glyphs" % distinct)
        if machine != "hercules":
            check(len(set(glyphs.foreground)) == 16,
                  "calibration shows %d distinct colours" % len(set(glyphs.foreground)))
        return glyphs
    finally:
        scenario.cleanup(options.keep)


# ---------------------------------------------------------------------------------------
# The editor's screen, as the user should see it


def editor_layout():
    """Fixed texts of the editor screen: (row, column, text)."""
    return [
        (6, 2, "Old Hot Key:"), (7, 2, "New Hot Key:"), (8, 2, "Background Text:"),
        (9, 2, "Foreground Text:"), (10, 2, "Background Highlight:"),
        (11, 2, "Foreground Highlight:"), (12, 2, "Background Status:"),
        (13, 2, "Foreground Status:"),
        (17, 2, "ESC: Abort  F10: Write  \x18/\x19-Scroll  +/-/Space-Change Color"),
        (18, 6, "(Note: Use 0 7 7 0 7 0 With LCD or B/W with Color Card)"),
        (19, 2, "QMK: Change Hot Key for Quillmar"),
    ]


def editor_ready(screen):
    return screen.row_text(19)[2:34] == "QMK: Change Hot Key for Quillmar"


# ---------------------------------------------------------------------------------------
# Commands


# How each processor treats FLAGS bits 12-15 in real mode: (bits forced to 1, bits that
# can be written). 8086/8088: 12-15 always 1; 286: 12-15 always 0; 386: 12-14 writable.
PROCESSOR_FLAGS = {"8086": (0xF000, 0x0FFF), "286": (0x0000, 0x0FFF), "386": (0x0000, 0x7FFF)}


# The segment DOS loads the .COM at in the start-up runs, and the top of conventional memory.
LOAD_SEGMENT = 0x1000
TOP_OF_MEMORY = 0xA000


def run_start_up(image, processor, stop, block=TOP_OF_MEMORY - LOAD_SEGMENT, entry=0x100,
                 sp=0xFFFE):
    """Runs the .COM's instructions from `entry` the way `processor` executes them in a
    memory block of `block` paragraphs (PSP:0002 holds its end), until the address `stop` or
    an exit through int 21h AH=4Ch. SP starts at `sp` (FFFEh, as DOSBox leaves it whatever
    the block's size). Knows only the 8086 instructions the start-up checks may use; any
    other instruction, a memory read other than PSP:0002 or a word of the file image, or a
    stack write outside the block fails the test. Returns ("reached", SP) or ("exit",
    (status, [text written to each handle])).
    """
    forced, writable = PROCESSOR_FLAGS[processor]
    register = {"ax": 0, "bx": 0, "cx": 0x00FF, "dx": 0, "sp": sp}
    flags = (0x0202 & writable) | forced
    zero = False
    carry = False
    stack = {}
    ip = entry
    written = []
    names16 = ["ax", "cx", "dx", "bx", "sp", "bp", "si", "di"]
    names8 = ["al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"]
    block_end = min(block * 16, 0x10000)

    def fetch(offset, size):
        return int.from_bytes(image[ip - 0x100 + offset:ip - 0x100 + offset + size], "little")

    def stack_write(address):
        check(address + 2 <= block_end,
              "stack written at %04X, outside the %d-paragraph block" % (address, block))

    def push(value):
        register["sp"] = (register["sp"] - 2) & 0xFFFF
        stack_write(register["sp"])
        stack[register["sp"]] = value & 0xFFFF

    def pop():
        value = stack.pop(register["sp"])
        register["sp"] = (register["sp"] + 2) & 0xFFFF
        return value

    def set_byte(name, value):
        full = names16[names8.index(name) % 4]
        high = names8.index(name) >= 4
        old = register.get(full, 0)
        register[full] = (old & 0x00FF) | (value << 8) if high else (old & 0xFF00) | value

    for _ in range(200):
        if ip == stop:
            return "reached", register["sp"]
        opcode = fetch(0, 1)
        immediate = fetch(1, 2)
        modrm = fetch(1, 1)
        if opcode == 0xFC:  # cld
            ip += 1
        elif opcode == 0x9C:  # pushf
            push(flags)
            ip += 1
        elif opcode == 0x9D:  # popf
            flags = (pop() & writable) | forced
            ip += 1
        elif 0x50 <= opcode <= 0x57:  # push r16
            push(register.get(names16[opcode - 0x50], 0))
            ip += 1
        elif 0x58 <= opcode <= 0x5F:  # pop r16
            register[names16[opcode - 0x58]] = pop()
            ip += 1
        elif 0x48 <= opcode <= 0x4F:  # dec r16
            name = names16[opcode - 0x48]
            register[name] = (register.get(name, 0) - 1) & 0xFFFF
            zero = register[name] == 0
            ip += 1
        elif opcode == 0x89 and modrm >> 6 == 3:  # mov r16, r16
            register[names16[modrm & 7]] = register.get(names16[(modrm >> 3) & 7], 0)
            ip += 2
        elif opcode == 0x8B and modrm >> 6 == 3:  # mov r16, r16 (the other encoding)
            register[names16[(modrm >> 3) & 7]] = register.get(names16[modrm & 7], 0)
            ip += 2
        elif opcode == 0x8B and modrm & 0xC7 == 0x06:  # mov r16, [imm16]: the file's data
            address = fetch(2, 2)
            check(0x100 <= address < 0x100 + len(image) - 1,
                  "the start-up code reads %04X, outside the file image" % address)
            register[names16[(modrm >> 3) & 7]] = int.from_bytes(
                image[address - 0x100:address - 0x100 + 2], "little")
            ip += 4
        elif opcode in (0x29, 0x2B) and modrm >> 6 == 3:  # sub r16, r16
            target, source = names16[modrm & 7], names16[(modrm >> 3) & 7]
            if opcode == 0x2B:
                target, source = source, target
            carry = register.get(target, 0) < register.get(source, 0)
            register[target] = (register.get(target, 0) - register.get(source, 0)) & 0xFFFF
            zero = register[target] == 0
            ip += 2
        elif opcode == 0x8C and modrm == 0xCB:  # mov bx, cs
            register["bx"] = LOAD_SEGMENT
            ip += 2
        elif opcode == 0xA1:  # mov ax, [imm16]
            check(immediate == 2, "the start-up code reads PSP:%04X" % immediate)
            register["ax"] = LOAD_SEGMENT + block
            ip += 3
        elif opcode == 0xD3 and modrm >> 6 == 3 and (modrm >> 3) & 7 == 4:  # shl r16, cl
            name = names16[modrm & 7]
            register[name] = (register.get(name, 0) << (register["cx"] & 0x1F)) & 0xFFFF
            ip += 2
        elif 0xB0 <= opcode <= 0xB7:  # mov r8, imm8
            set_byte(names8[opcode - 0xB0], fetch(1, 1))
            ip += 2
        elif 0xB8 <= opcode <= 0xBF:  # mov r16, imm16
            register[names16[opcode - 0xB8]] = immediate
            ip += 3
        elif opcode in (0x25, 0x0D, 0x3D, 0xA9):  # and / or / cmp / test ax, imm16
            ax = register["ax"]
            result = {0x25: ax & immediate, 0x0D: ax | immediate,
                      0x3D: (ax - immediate) & 0xFFFF, 0xA9: ax & immediate}[opcode]
            if opcode in (0x25, 0x0D):
                register["ax"] = result
            zero = result == 0
            carry = opcode == 0x3D and ax < immediate
            ip += 3
        elif opcode in (0x72, 0x73, 0x74, 0x75, 0xEB):  # jb / jae / je / jne / jmp rel8
            displacement = fetch(1, 1) - (256 if fetch(1, 1) > 127 else 0)
            taken = {0x72: carry, 0x73: not carry, 0x74: zero, 0x75: not zero,
                     0xEB: True}[opcode]
            ip += 2 + (displacement if taken else 0)
        elif opcode == 0xCD and fetch(1, 1) == 0x21:  # int 21h: flags, CS, IP pushed
            for offset in (2, 4, 6):
                stack_write((register["sp"] - offset) & 0xFFFF)
            function = register["ax"] >> 8
            if function == 0x40:
                text = image[register["dx"] - 0x100:register["dx"] - 0x100 + register["cx"]]
                written.append((register["bx"], text))
            elif function == 0x4C:
                return "exit", (register["ax"] & 0xFF, written)
            else:
                raise TestFailure("int 21h AH=%02Xh before the processor check" % function)
            ip += 2
        else:
            raise TestFailure("instruction %02X at %04X: not one the check may use before it "
                              "knows the processor" % (opcode, ip))
    raise TestFailure("the start-up code loops on a %s" % processor)


def link_symbols(map_path):
    """Public symbols of wlink's map: name -> offset in the program's segment."""
    symbols = {}
    with open(map_path) as f:
        for line in f:
            match = re.match(r"([0-9a-f]{4}):([0-9a-f]{4})[*+]? +(\S+)$", line.rstrip())
            if match:
                symbols[match.group(3)] = int(match.group(1), 16) * 16 + int(match.group(2), 16)
    return symbols


def memory_need(need_path):
    """The memory block the start-up asks for, in paragraphs (the build's .need file)."""
    with open(need_path) as f:
        fields = dict(line.split() for line in f if line.strip())
    return int(fields["memory_paragraphs"])


def command_start_up(options):
    """The refusal of too small a memory block, run as an 8086, a 286 and a 386 would run
    it: Open Watcom's start-up jumps to the program's __fatal_runtime_error with SP at the
    top of the stack it wanted, above the block. From there, for blocks one paragraph short
    of what the program needs down to the file image and its PSP alone, it ends with "QMK.COM:
    not enough memory" on standard error and status 1, having moved SP into the block before
    any stack write, on every processor."""
    symbols = link_symbols(options.map)
    check("__fatal_runtime_error_" in symbols and "_cstart_" in symbols,
          "no start-up or refusal in the link map")
    check(symbols["_cstart_"] == 0x100, "the start-up is not at 100h")
    paragraphs = memory_need(options.need)
    with open(options.qmk, "rb") as f:
        image = f.read()
    memory_message = b"QMK.COM: not enough memory\r\n"
    # The start-up's stack top: just below the paragraph it asked for beyond its need.
    stack_top = (paragraphs - 1) * 16
    file_paragraphs = (len(image) + 0x100 + 15) // 16
    blocks = [paragraphs - 1, paragraphs - 16, (paragraphs + file_paragraphs) // 2,
              file_paragraphs + 1]
    for processor in ("8086", "286", "386"):
        for block in blocks:
            outcome, result = run_start_up(image, processor, None, block,
                                           entry=symbols["__fatal_runtime_error_"],
                                           sp=stack_top)
            check(outcome == "exit" and result == (1, [(2, memory_message)]),
                  "a %d-paragraph block on a %s gives %s %s" % (block, processor, outcome,
                                                                result))
    print("start-up: blocks of %s paragraphs refused with the message and status 1 on an "
          "8086, a 286 and a 386, SP inside the block; the program needs %d paragraphs" % (
              blocks, paragraphs))


def command_system(options):
    """SYSCHECK.COM's checks of the int 21h services, the file it leaves, and the bytes of
    standard error (each line ends in CR LF)."""
    scenario = Scenario(options)
    try:
        scenario.write_batch([r"RUN D:\SYSCHECK.COM"])
        elapsed = scenario.run_headless()
        path = os.path.join(scenario.drive_d, "SYSCHECK.TXT")
        check(os.path.exists(path), "SYSCHECK.COM wrote no report")
        with open(path) as f:
            report = f.read().splitlines()
        print("\n".join(report))
        failures = [line for line in report if not line.startswith("ok ")]
        check(len(report) > 20 and not failures, "failed: %s" % failures)
        check(scenario.statuses() == ["0"], "status %s" % scenario.statuses())
        check(scenario.snapshot_c() == {"B.TXT": b"hello"},
              "files left: %s" % scenario.snapshot_c())
        with open(os.path.join(scenario.drive_d, "STDERR.TXT"), "rb") as f:
            error_output = f.read()
        check(error_output == b"one\r\ntwo\r\n", "standard error got %r" % error_output)
        print("system services: %d checks passed; DOSBox %.1f s" % (len(report), elapsed))
    finally:
        scenario.cleanup(options.keep)


# Each case: fixture, expected message on the screen.
FILE_CASES = {
    "missing": (None, "QM.EXE: file not found"),
    "empty": ((0, None, ()), "QM.EXE: 0 illegal file size"),
    "too_long": ((20001, 100, (0x07, 0x70, 0x0F, 0x14, 0x08)), "QM.EXE: 20001 illegal file size"),
    "no_marker": ((3000, None, ()), "string: resident start not in file QM.EXE"),
    # The marker ends 3 bytes before the end of the file: the block would run past it.
    "truncated_block": ((1017, 1000, (0x07, 0x70, 0x0F)), None),
}


def command_file_check(options, case, zip_path=None):
    """A file QMK.COM refuses: status 1, the one-line message at column 0 (twice, one under
    the other), no file created or changed. With `zip_path`, the QMK.COM run is the one
    unzipped from that DOS distribution onto drive D:."""
    fixture, message = FILE_CASES[case]
    scenario = Scenario(options)
    try:
        if zip_path is not None:
            unzip_distribution(zip_path, scenario.drive_d)
        if fixture is not None:
            scenario.make_target(*fixture)
            scenario.write_c("QM.BAK", b"previous backup\r\n")
        before = scenario.snapshot_c()
        scenario.write_batch([r"echo ---", r"RUN D:\QMK.COM", r"RUN D:\QMK.COM",
                              r"D:\SCRDUMP.COM"])
        elapsed = scenario.run_headless()
        statuses = scenario.statuses()
        check(statuses == ["1", "1"], "exit statuses %s, expected 1 and 1" % statuses)
        check(scenario.snapshot_c() == before, "files on C: changed: %s -> %s" % (
            sorted(before), sorted(scenario.snapshot_c())))
        rows, _ = read_screen_dump(scenario)
        first = [r for r, text in enumerate(rows) if text.startswith("---")]
        check(first, "no marker line on the screen:\n" + "\n".join(rows))
        lines = [rows[first[-1] + 1].rstrip(), rows[first[-1] + 2].rstrip()]
        if message is None:
            check(lines[0] != "" and lines[0] == lines[1] and lines[0].startswith("QM.EXE"),
                  "no message at column 0 twice: %s" % lines)
        else:
            check(lines == [message, message],
                  "screen shows %s, expected %r twice at column 0" % (lines, message))
        print("%s: status 1 twice, %r, files unchanged; DOSBox %.1f s"
              % (case, lines[0], elapsed))
    finally:
        scenario.cleanup(options.keep)


# QMK.COM's usage, as /? prints it on standard output.
DOS_USAGE = (b"QMK edits the hot key and colours of QM.EXE in the current directory.\r\n"
             b"Usage: QMK [/? | /SHOW | /SET SETTING...]\r\n"
             b"SETTINGs as /SHOW shows: HOT-KEY=Alt+Q TEXT=1,14 HIGHLIGHT=7,0 STATUS=4,15\r\n")

# Command tails and what QMK.COM answers: (tail, exit status, its standard output). A
# tail that started the editor would wait for keys until the run times out.
ARGUMENT_CASES = [
    (" /?", "0", DOS_USAGE),
    (" /?   ", "0", DOS_USAGE),
    (" /H", "1", b""),
    (" /h", "1", b""),
    (" -h", "1", b""),
    (" --help", "1", b""),
    (" /? /?", "1", b""),
    (" /?X", "1", b""),
    (r" C:\ ", "1", b""),
    (" QM.EXE", "1", b""),
]


def command_arguments(options):
    """QMK.COM's command tail: /? prints the usage on standard output with errorlevel 0;
    any other argument prints it on standard error (the screen) with errorlevel 1. No file
    is touched and the editor never starts."""
    scenario = Scenario(options)
    try:
        scenario.make_target(3000, 1000, (0x1E, 0x70, 0x4F, 0x10, 0x08))
        scenario.write_c("QM.BAK", b"previous backup\r\n")
        before = scenario.snapshot_c()
        commands = []
        for number, (tail, _, _) in enumerate(ARGUMENT_CASES):
            commands.append(r"RUN D:\QMK.COM%s >D:\OUT%d.TXT" % (tail, number))
        commands += [r"echo ---", r"RUN D:\QMK.COM /X", r"D:\SCRDUMP.COM"]
        scenario.write_batch(commands)
        elapsed = scenario.run_headless()
        statuses = scenario.statuses()
        expected = [status for _, status, _ in ARGUMENT_CASES] + ["1"]
        check(statuses == expected, "exit statuses %s, expected %s" % (statuses, expected))
        for number, (tail, _, output) in enumerate(ARGUMENT_CASES):
            with open(os.path.join(scenario.drive_d, "OUT%d.TXT" % number), "rb") as f:
                written = f.read()
            check(written == output, "QMK.COM%s wrote %r, expected %r" % (tail, written, output))
        check(scenario.snapshot_c() == before, "files on C: changed: %s -> %s" % (
            sorted(before), sorted(scenario.snapshot_c())))
        rows, _ = read_screen_dump(scenario)
        first = [r for r, text in enumerate(rows) if text.startswith("---")]
        check(first, "no marker line on the screen:\n" + "\n".join(rows))
        shown = [rows[first[-1] + 1].rstrip(), rows[first[-1] + 2].rstrip()]
        usage = DOS_USAGE.decode("ascii").split("\r\n")[:2]
        check(shown == usage, "QMK.COM /X shows %s, expected %s" % (shown, usage))
        print("%d command tails: statuses %s, usage on standard output for /? only, files "
              "unchanged; DOSBox %.1f s" % (len(ARGUMENT_CASES) + 1, " ".join(statuses),
                                            elapsed))
    finally:
        scenario.cleanup(options.keep)


# The settings without the editor: the fixture's block and what /SHOW prints for it; all
# four settings on one command line (the longest hot key the editor can capture, every shift
# and lock with a letter) and the block they make.
SCRIPTED_BLOCK = (0x1E, 0x70, 0x4F, 0x10, 0x08)
SCRIPTED_SHOWN = b"hot-key=Alt+Q\r\ntext=1,14\r\nhighlight=7,0\r\nstatus=4,15\r\n"
SCRIPTED_SET = ("hot-key=R_Shift+L_Shift+Ctrl+Alt+Scroll+Num+Caps+W text=15,15 "
                "highlight=15,15 status=15,15")
SCRIPTED_SET_BLOCK = (0xFF, 0xFF, 0xFF, 17, 0x7F)
SCRIPTED_SET_SHOWN = (b"hot-key=R_Shift+L_Shift+Ctrl+Alt+Scroll+Num+Caps+W\r\n"
                      b"text=15,15\r\nhighlight=15,15\r\nstatus=15,15\r\n")
# Hot keys /SET refuses on a file that holds Alt+Q, each with the line it shows: F10's
# refusal, and keys the editor cannot capture (the BIOS gives Alt+; no key word, R_Shift+F1
# the word of scan code 54h).
SCRIPTED_REFUSED = [
    ("hot-key=Alt+T", "ALT T: used to terminate the program"),
    ("TEXT=16,0", "TEXT=16,0: not BACKGROUND,FOREGROUND (0-15)"),
    ("hot-key=Alt+;", "Alt+;: the editor cannot capture this key"),
    ("hot-key=R_Shift+F1", "R_Shift+F1: the editor cannot capture this key"),
    ("", "/SET: no SETTING named (NAME=VALUE)"),
]
# Hot keys it writes there: each in turn, the file's own Alt+Q last.
SCRIPTED_TAKEN = ["hot-key=Ctrl+Alt+T", "hot-key=Alt+Q"]


def command_scripted(options):
    """QMK.COM /SHOW and /SET, headless: /SHOW prints the fixture's settings; refused hot keys
    (F10's refusal, keys the editor cannot capture), a refused word and a /SET without a
    setting end with errorlevel 1, their text on the screen, nothing written; hot keys the
    editor can capture are written; a lower-case /set with all four settings on one line
    writes exactly the five bytes, with QM.BAK the previous file; the same settings again
    (other case) write nothing."""
    scenario = Scenario(options)
    try:
        scenario.make_target(3000, 1000, SCRIPTED_BLOCK)
        previous = scenario.snapshot_c()["QM.EXE"]
        scenario.write_c("QM.BAK", b"previous backup\r\n")
        line = r"D:\QMK.COM /set " + SCRIPTED_SET
        check(len(line) <= 126, "the command line is %d characters" % len(line))
        refused = [r"RUN D:\QMK.COM /SET %s >D:\OUT%d.TXT" % (words, number)
                   for number, (words, _) in enumerate(SCRIPTED_REFUSED)]
        taken = [r"RUN D:\QMK.COM /SET %s >D:\SET%d.TXT" % (words, number)
                 for number, words in enumerate(SCRIPTED_TAKEN)]
        scenario.write_batch([r"RUN D:\QMK.COM /SHOW >D:\SHOW1.TXT", "echo ---"] + refused + [
            r"D:\SCRDUMP.COM",
            r"RUN D:\QMK.COM /SHOW >D:\SHOW4.TXT",
        ] + taken + [
            r"RUN D:\QMK.COM /SHOW >D:\SHOW5.TXT",
            "RUN " + line,
            r"RUN D:\QMK.COM /Show >D:\SHOW6.TXT",
            "RUN " + line.replace("/set ", "/SET ").upper(),
        ])
        elapsed = scenario.run_headless()
        statuses = scenario.statuses()
        expected = ["0"] + ["1"] * len(SCRIPTED_REFUSED) + ["0"] * (len(SCRIPTED_TAKEN) + 5)
        check(statuses == expected, "exit statuses %s, expected %s" % (statuses, expected))
        outputs = {}
        names = ["OUT%d" % n for n in range(len(SCRIPTED_REFUSED))] + \
            ["SET%d" % n for n in range(len(SCRIPTED_TAKEN))] + ["SHOW1", "SHOW4", "SHOW5", "SHOW6"]
        for name in names:
            with open(os.path.join(scenario.drive_d, name + ".TXT"), "rb") as f:
                outputs[name] = f.read()
        wanted = {name: b"" for name in names if not name.startswith("SHOW")}
        wanted.update({"SHOW1": SCRIPTED_SHOWN, "SHOW4": SCRIPTED_SHOWN, "SHOW5": SCRIPTED_SHOWN,
                       "SHOW6": SCRIPTED_SET_SHOWN})
        check(outputs == wanted, "standard outputs %s" % outputs)
        rows, _ = read_screen_dump(scenario)
        first = [r for r, text in enumerate(rows) if text.startswith("---")]
        check(first, "no marker line on the screen:\n" + "\n".join(rows))
        shown = [rows[first[-1] + 1 + n].rstrip() for n in range(len(SCRIPTED_REFUSED))]
        expected = [text for _, text in SCRIPTED_REFUSED]
        check(shown == expected, "the screen shows %s, expected %s" % (shown, expected))
        offset = previous.index(MARKER) + len(MARKER)
        edited = previous[:offset] + bytes(SCRIPTED_SET_BLOCK) + previous[offset + 5:]
        files = scenario.snapshot_c()
        check(files == {"QM.EXE": edited, "QM.BAK": previous},
              "files on C: %s; expected QM.EXE edited in its five bytes and QM.BAK the "
              "previous file" % {name: len(data) for name, data in files.items()})
        print("/SHOW, refusals with errorlevel 1 and nothing written, hot keys the editor "
              "can capture written, /set of all four settings (%d characters), /SET again "
              "writing nothing; DOSBox %.1f s" % (len(line), elapsed))
    finally:
        scenario.cleanup(options.keep)


# LOADFIX runs: kilobytes LOADFIX takes, and whether the rest is enough for QMK.COM (about
# 36 KB). DOSBox starts with 632-633 KB free: 600 leaves 31 KB, 610 leaves 21 KB, 587 45 KB.
LOW_MEMORY_RUNS = [(600, False), (610, False), (587, True)]


def command_low_memory(options):
    """QMK.COM started after LOADFIX has taken most of the memory: with too little left it
    says "QMK.COM: not enough memory" with status 1, and DOS goes on (MEM after it still
    counts the same free memory, LOADFIX -F gives it all back); with enough it goes on to
    the file check (a QM.EXE without the marker: message 5). No file changes."""
    scenario = Scenario(options)
    try:
        scenario.make_target(3000)
        before = scenario.snapshot_c()
        commands = ["echo ---"]
        for kilobytes, _ in LOW_MEMORY_RUNS:
            commands += [r"loadfix -%d >NUL" % kilobytes, r"mem >>D:\MEM.TXT",
                         r"RUN D:\QMK.COM", r"mem >>D:\MEM.TXT", r"loadfix -f >NUL"]
        commands += [r"mem >>D:\MEM.TXT", r"D:\SCRDUMP.COM"]
        scenario.write_batch(commands)
        elapsed = scenario.run_headless()
        check(scenario.statuses() == ["1"] * len(LOW_MEMORY_RUNS),
              "exit statuses %s" % scenario.statuses())
        check(scenario.snapshot_c() == before, "files on C: changed")
        with open(os.path.join(scenario.drive_d, "MEM.TXT"), "rb") as f:
            free = [int(line.split()[0]) for line in f.read().decode("latin-1").splitlines()
                    if "free conventional" in line]
        check(len(free) == 2 * len(LOW_MEMORY_RUNS) + 1, "MEM ran %d times" % len(free))
        for run in range(len(LOW_MEMORY_RUNS)):
            check(free[2 * run] == free[2 * run + 1],
                  "free memory %d KB before QMK.COM, %d KB after" % (
                      free[2 * run], free[2 * run + 1]))
        check(free[-1] > 600, "only %d KB free after LOADFIX -F" % free[-1])
        rows, _ = read_screen_dump(scenario)
        first = [r for r, text in enumerate(rows) if text.startswith("---")]
        check(first, "no marker line on the screen:\n" + "\n".join(rows))
        lines = [rows[first[-1] + 1 + i].rstrip() for i in range(len(LOW_MEMORY_RUNS))]
        expected = ["QMK.COM: not enough memory" if not enough else
                    "string: resident start not in file QM.EXE"
                    for _, enough in LOW_MEMORY_RUNS]
        check(lines == expected, "screen shows %s, expected %s" % (lines, expected))
        print("low memory: %s KB free gave %s; DOS memory intact; DOSBox %.1f s" % (
            free[0:-1:2], lines, elapsed))
    finally:
        scenario.cleanup(options.keep)


def fixture_bytes(scenario):
    with open(os.path.join(scenario.drive_c, "QM.EXE"), "rb") as f:
        return f.read()


def start_editor(options, display, machine, glyphs, block, size=4000, marker_offset=1500):
    """QMK.COM started on a fresh QM.EXE with `block` behind the marker and an old QM.BAK,
    once its editor shows; SCRDUMP.COM saves the screen after it ends."""
    scenario = Scenario(options, machine)
    scenario.make_target(size, marker_offset, block)
    scenario.write_c("QM.BAK", b"previous backup\r\n")
    scenario.write_batch([r"RUN D:\QMK.COM", r"D:\SCRDUMP.COM"])
    try:
        session = Session(scenario, display)
        screen = session.wait_for(glyphs, editor_ready, "the editor")
    except BaseException:
        scenario.cleanup(options.keep)
        raise
    return scenario, session, screen


def scenario_escape(options, display, machine, glyphs):
    """Esc: status 0, no file touched (the old QM.BAK included), the screen left blank with
    the cursor at the start of row 23."""
    scenario, session, _ = start_editor(options, display, machine, glyphs,
                                        (0x07, 0x70, 0x0F, 0x14, 0x08))
    try:
        before = scenario.snapshot_c()
        session.key("Escape")
        elapsed = session.wait_exit()
        check(scenario.statuses() == ["0"], "status %s after Esc" % scenario.statuses())
        check(scenario.snapshot_c() == before, "files changed after Esc")
        rows, cursor = read_screen_dump(scenario)
        check(all(row.strip() == "" for row in rows), "screen not blank after Esc:\n"
              + "\n".join(rows))
        check(cursor == (23, 0), "cursor at %s after Esc" % (cursor,))
        return "Esc: status 0, files unchanged, screen blank, cursor 23/0 (%.1f s)" % elapsed
    finally:
        scenario.cleanup(options.keep)


def scenario_write(options, display, machine, glyphs):
    """Colour steps on three rows and Alt+X captured, then F10 on a 20000-byte file: exactly
    the five settings bytes change, QM.BAK is the previous QM.EXE, nothing else is left."""
    old_block = (0x07, 0x70, 0x0F, 0x14, 0x04)
    # The largest file accepted, with the settings block in its last five bytes.
    scenario, session, _ = start_editor(options, display, machine, glyphs, old_block,
                                        size=20000, marker_offset=20000 - 19)
    try:
        original = fixture_bytes(scenario)
        # Item 2 (Background Text) 0 -> 1 with keypad plus; item 4 (Background Highlight)
        # 7 -> 6 with the minus key; item 6 (Background Status) 0 -> 1 with the equals key;
        # Down from item 7 wraps to item 1, where Alt+X is captured.
        for name in ("Down", "KP_Add", "Down", "Down", "minus", "Down", "Down", "equal",
                     "Down", "Down"):
            session.key(name)
        session.key("x", ("Alt_L",))
        screen = session.wait_for(
            glyphs, lambda s: s.row_text(7)[15:22] == "(Alt) X" and s.row_text(12)[21:23] == "1 ",
            "the captured Alt+X and the stepped colours")
        session.key("F10")
        elapsed = session.wait_exit()
        check(scenario.statuses() == ["0"], "status %s after F10" % scenario.statuses())
        files = scenario.snapshot_c()
        check(sorted(files) == ["QM.BAK", "QM.EXE"], "files on C: %s" % sorted(files))
        check(files["QM.BAK"] == original, "QM.BAK is not the previous QM.EXE")
        new = files["QM.EXE"]
        check(len(new) == len(original), "length changed %d -> %d" % (len(original), len(new)))
        differences = [i for i in range(len(new)) if new[i] != original[i]]
        offset = original.index(MARKER) + len(MARKER)
        check(differences == list(range(offset, offset + 5)),
              "changed offsets %s, expected %d-%d" % (differences, offset, offset + 4))
        written = tuple(new[offset:offset + 5])
        check(written == (0x17, 0x60, 0x1F, 0x2D, 0x08),
              "settings written %s" % " ".join("%02X" % b for b in written))
        return "F10: 17 60 1F 2D 08 written, QM.BAK = old file (%.1f s)" % elapsed
    finally:
        scenario.cleanup(options.keep)


def scenario_refusal(options, display, machine, glyphs):
    """Alt+T captured, F10 refused with its message on row 15, any key clears it, Esc: status
    0 and no file touched."""
    scenario, session, _ = start_editor(options, display, machine, glyphs,
                                        (0x07, 0x70, 0x0F, 0x2D, 0x08))
    try:
        before = scenario.snapshot_c()
        session.key("t", ("Alt_L",))
        session.wait_for(glyphs, lambda s: s.row_text(7)[15:22] == "(Alt) T", "Alt+T captured")
        session.key("F10")
        expected = "ALT T: used to terminate the program -- Hit any key to resume"
        session.wait_for(glyphs, lambda s: s.row_text(15)[2:2 + len(expected)] == expected,
                         "the refusal")
        # The signal sounds with interrupts off after the message shows; a key pressed
        # then would be type-ahead, which wait_key discards.
        time.sleep(0.6)
        session.key("a")
        session.wait_for(glyphs, lambda s: s.row_text(15)[1:79].strip() == "",
                         "the refusal erased")
        session.key("Escape")
        elapsed = session.wait_exit()
        check(scenario.statuses() == ["0"], "status %s" % scenario.statuses())
        check(scenario.snapshot_c() == before, "files changed after a refused F10 and Esc")
        return "Alt+T, F10 refused, key, Esc: status 0, files unchanged (%.1f s)" % elapsed
    finally:
        scenario.cleanup(options.keep)


# A 1.44 MB floppy image: 2847 clusters of 512 bytes for files.
FLOPPY_KILOBYTES = 1440
FLOPPY_FILE_BYTES = 2847 * 512


class FatImage:
    """A FAT floppy image made with mkfs.vfat and filled with mtools, mounted in DOSBox as
    drive E: with IMGMOUNT."""

    def __init__(self, path):
        self.path = path
        subprocess.run(["mkfs.vfat", "-C", path, str(FLOPPY_KILOBYTES)], check=True,
                       capture_output=True)

    def put(self, name, data):
        local = self.path + ".part"
        with open(local, "wb") as f:
            f.write(data)
        subprocess.run(["mcopy", "-i", self.path, local, "::" + name], check=True)
        os.remove(local)

    def files(self):
        """Name -> bytes of every file in the image's root directory."""
        listing = subprocess.run(["mdir", "-b", "-i", self.path, "::"], capture_output=True,
                                 text=True).stdout.split()
        result = {}
        for entry in listing:
            name = entry.split("/")[-1].split("\\")[-1]
            out = self.path + ".out"
            subprocess.run(["mcopy", "-n", "-i", self.path, "::" + name, out], check=True)
            with open(out, "rb") as f:
                result[name] = f.read()
            os.remove(out)
        return result

    def check_consistent(self):
        checked = subprocess.run(["fsck.vfat", "-n", self.path], capture_output=True,
                                 text=True)
        check(checked.returncode == 0,
              "the FAT image is damaged:\n" + checked.stdout + checked.stderr)


class SmallDrive:
    """A tmpfs of `kilobytes` mounted over `path` (tests run as root); a mount that cannot
    be made fails the test."""

    def __init__(self, path, kilobytes):
        self.path = path
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % kilobytes,
                                  "qmk-dos-test", path], capture_output=True, text=True)
        check(mounted.returncode == 0, "cannot mount a %d KB tmpfs on %s: %s" % (
            kilobytes, path, mounted.stderr.strip()))

    def close(self):
        subprocess.run(["umount", self.path], check=False)


# Free bytes left on the full FAT images: less than the 20000 bytes of QM.$$$, and none.
FAT_FREE_BYTES = {"fat_full": 14336, "fat_no_space": 0}

# The settings block of the Write scenarios (Alt+C), at the end of a 20000-byte QM.EXE.
WRITE_BLOCK = (0x07, 0x70, 0x0F, 0x2E, 0x08)
EARLIER_BACKUP = b"earlier backup\r\n" * 100


def write_with_editor(options, scenario, display, glyphs, edit):
    """Runs QMK.COM from RUN.BAT in a window, waits for its editor, captures Alt+X when
    `edit`, presses F10 and waits for DOSBox to end; returns the lines QMK.COM left on the
    blanked screen, as SCRDUMP.COM saved it."""
    session = Session(scenario, display)
    session.wait_for(glyphs, editor_ready, "the editor")
    if edit:
        session.key("x", ("Alt_L",))
        session.wait_for(glyphs, lambda s: s.row_text(7)[15:22] == "(Alt) X", "Alt+X captured")
    session.key("F10")
    session.wait_exit()
    rows, _ = read_screen_dump(scenario)
    return [row.rstrip() for row in rows if row.strip()]


# The lines each failing Write case leaves on the screen.
WRITE_FAILURE_LINES = {
    "fat_full": ["write failed", "QM.$$$: disk full"],
    "fat_no_space": ["write failed", "QM.$$$: disk full"],
    "tmpfs_full": ["write failed", "QM.$$$: disk full"],
    # DOSBox answers the create of a directory's name with error 2 (MS-DOS: 5).
    "temporary_is_directory": ["QM.EXE: can't open the file", "QM.$$$: file not found"],
}


def command_write(options, case):
    """The Write in DOSBox, F10 pressed in the editor. Cases:
    fat_full: a FAT image with less free space than the image: int 21h AH=36h refuses it,
    "write failed" and "QM.$$$: disk full", QM.EXE and the earlier QM.BAK untouched, the
    image's FAT intact;
    fat_no_space: the same with no free cluster at all.
    tmpfs_full: a host drive on a nearly full tmpfs, where DOSBox reports every byte written
    but keeps only some: the read-back catches it, same messages and files.
    temporary_is_directory: a directory named QM.$$$ that cannot be removed: message 7 with
    DOS's reason, files untouched.
    fat_complete: a FAT image with room and the QM.$$$ and QM.BK$ of an interrupted run:
    status 0 and exactly QM.BAK = the previous file, QM.EXE = the edited one, nothing else.
    host_complete: the same on drive C:, a directory of the host, where int 25h answers
    without reading a sector: the check of the disk is skipped and the Write is complete."""
    display = Display()
    scenario = Scenario(options)
    drive = None
    try:
        glyphs = calibrate(options, display, "svga_s3")
        previous_path = os.path.join(scenario.root, "previous")
        subprocess.run([options.make_target, previous_path, "20000", str(20000 - 19)]
                       + ["%02x" % b for b in WRITE_BLOCK], check=True)
        with open(previous_path, "rb") as f:
            previous = f.read()
        commands = [r"RUN D:\QMK.COM", r"D:\SCRDUMP.COM"]
        complete = case in ("fat_complete", "host_complete")
        if case == "host_complete":
            scenario.write_c("QM.EXE", previous)
            scenario.write_c("QM.BAK", EARLIER_BACKUP)
            scenario.write_c("QM.$$$", b"stale copy")
            scenario.write_c("QM.BK$", b"stale backup")
            files = scenario.snapshot_c
        elif case == "temporary_is_directory":
            scenario.write_c("QM.EXE", previous)
            scenario.write_c("QM.BAK", EARLIER_BACKUP)
            os.mkdir(os.path.join(scenario.drive_c, "QM.$$$"))
            files = scenario.snapshot_c
        elif case == "tmpfs_full":
            # QM.EXE and QM.BAK take 6 of the 10 pages: QM.$$$ finds 16 KB. DOSBox writes
            # the first 16384 bytes at once and buffers the rest, reports all 20000 written
            # and loses the rest when it closes the file.
            drive = SmallDrive(scenario.drive_c, 40)
            scenario.write_c("QM.EXE", previous)
            scenario.write_c("QM.BAK", EARLIER_BACKUP)
            files = scenario.snapshot_c
        else:
            image = FatImage(os.path.join(scenario.drive_d, "FLOPPY.IMG"))
            image.put("QM.EXE", previous)
            image.put("QM.BAK", EARLIER_BACKUP)
            if case == "fat_complete":
                # What an interrupted run leaves: the next Write removes both.
                image.put("QM.$$$", b"stale copy")
                image.put("QM.BK$", b"stale backup")
            if case in FAT_FREE_BYTES:
                image.put("FILLER.DAT", bytes(FLOPPY_FILE_BYTES - 20480 - 2048
                                              - FAT_FREE_BYTES[case]))
            commands = [r"imgmount e %s -t floppy >NUL" % image.path, "e:"] + commands
            files = image.files
        before = files()
        scenario.write_batch(commands)
        lines = write_with_editor(options, scenario, display, glyphs, complete)
        after = files()
        if complete:
            if case == "fat_complete":
                image.check_consistent()
            check(scenario.statuses() == ["0"], "status %s" % scenario.statuses())
            check(lines == [], "the Write failed: %s" % lines)
            check(sorted(after) == ["QM.BAK", "QM.EXE"], "files %s" % sorted(after))
            check(after["QM.BAK"] == previous, "QM.BAK is not the previous QM.EXE")
            edited = previous[:-2] + bytes([0x2D, 0x08])
            check(after["QM.EXE"] == edited, "QM.EXE is not the edited image")
            print("%s: status 0, QM.BAK = previous, QM.EXE = edited, nothing else" % case)
            return
        if case in FAT_FREE_BYTES:
            image.check_consistent()
        check(scenario.statuses() == ["1"], "status %s" % scenario.statuses())
        check(lines == WRITE_FAILURE_LINES[case], "screen shows %s" % lines)
        check(after == before, "files changed: %s -> %s" % (
            {k: len(v) for k, v in before.items()}, {k: len(v) for k, v in after.items()}))
        print("%s: status 1, %s, files unchanged" % (case, lines))
    finally:
        scenario.kill()
        if drive is not None:
            drive.close()
        scenario.cleanup(options.keep)
        display.close()


def command_editor(options, machine):
    display = Display()
    try:
        glyphs = calibrate(options, display, machine)
        for run in (scenario_escape, scenario_write, scenario_refusal):
            print("%s: %s" % (machine, run(options, display, machine, glyphs)))
    finally:
        display.close()


def expected_editor_screen(block):
    """(character, attribute) for each of the 25 x 80 cells of the first editor screen for a
    settings block; the title's notice (row 19 from column 34) is left as None."""
    cells = [[(" ", 0x07)] * 80 for _ in range(25)]

    def put(row, column, text, attribute):
        for i, character in enumerate(text):
            cells[row][column + i] = (character, attribute)

    put(5, 0, "\u250c" + "\u2500" * 78 + "\u2510", 0x07)
    for row in range(6, 20):
        put(row, 0, "\u2502", 0x07)
        put(row, 79, "\u2502", 0x07)
    put(20, 0, "\u2514" + "\u2500" * 78 + "\u2518", 0x07)
    for row, column, text in editor_layout():
        put(row, column, text, 0x07)
    values = [block[0] >> 4, block[0] & 15, block[1] >> 4, block[1] & 15, block[2] >> 4,
              block[2] & 15]
    for item, value in enumerate(values):
        row, column, label = editor_layout()[item + 2]
        put(row, column + len(label) + 1, "%d " % value, 0x07)
    text, highlight, status = block[0], block[1], block[2]
    put(10, 40, "Text Text Text Text  ", text)
    put(11, 40, "Text ", text)
    put(11, 45, "<HighLight>", highlight)
    put(11, 56, " Text", text)
    put(12, 40, "Text Text Text Text  ", text)
    put(13, 48, "Status", status)
    names = [(0x01, "(R_Shift)"), (0x02, "(L_Shift)"), (0x04, "(Ctrl)"), (0x08, "(Alt)"),
             (0x10, "(Scroll)"), (0x20, "(Num)"), (0x40, "(Caps)")]
    key = "".join(name for mask, name in names if block[4] & mask) + {0x14: " T", 0x2E: " C"}[
        block[3]]
    put(6, 15, key, 0x07)
    for column in range(34, 79):
        cells[19][column] = None
    return cells


# Where the editor leaves the blinking cursor: the New Hot Key row's value column.
CURSOR_AFTER_DRAW = (7, 15)


def command_screen(options, machine):
    """The first editor screen, cell by cell (character and attribute), against what the
    layout puts there; on a plain CGA this also proves the retrace-bracketed copy."""
    # Hercules shows only normal, bright and reverse (and underline for foreground 1).
    block = (0x07, 0x70, 0x0F, 0x14, 0x0C) if machine == "hercules" else (
        0x1E, 0x4F, 0x30, 0x14, 0x0C)
    display = Display()
    try:
        glyphs = calibrate(options, display, machine)
        scenario, session, _ = start_editor(options, display, machine, glyphs, block)
        try:
            image = session.screenshot()
            session.key("Escape")
            session.wait_exit()
        finally:
            scenario.cleanup(options.keep)
        expected = expected_editor_screen(block)
        decoded = glyphs.decode(image)
        wrong = []
        for row in range(25):
            for column in range(80):
                want = expected[row][column]
                pixels = image.cell(row, column)
                if want is None:
                    got = decoded.cells[row][column]
                    if got[2] != glyphs.background[0] or got[1] not in (
                            glyphs.foreground[7], glyphs.background[0]):
                        wrong.append((row, column, "title notice not light grey on black"))
                    continue
                character = want[0].encode("cp437")[0]
                if (row, column) == CURSOR_AFTER_DRAW:
                    pixels = glyphs.without_cursor(pixels)
                if pixels != glyphs.render_cell(character, want[1]):
                    got = decoded.cells[row][column]
                    wrong.append((row, column, "expected %r in %02X, shows %r" % (
                        want[0], want[1], got[0])))
        check(not wrong, "%d cells differ, first: %s\n%s" % (len(wrong), wrong[:8],
                                                            decoded.dump()))
        print("%s: all 2000 cells match (characters and attributes)" % machine)
    finally:
        display.close()


def goertzel_power(samples, rate, frequency):
    coefficient = 2 * math.cos(2 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coefficient * s1 - s2, s1
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2


def strongest_frequency(samples, rate, low, high, step):
    best = None
    frequency = low
    while frequency <= high:
        power = goertzel_power(samples, rate, frequency)
        if best is None or power > best[1]:
            best = (frequency, power)
        frequency += step
    return best[0]


def read_wav(path):
    with wave.open(path) as w:
        rate, channels, width, count = (w.getframerate(), w.getnchannels(), w.getsampwidth(),
                                        w.getnframes())
        data = w.readframes(count)
    check(width == 2, "WAV sample width %d" % width)
    values = struct.unpack("<%dh" % (len(data) // 2), data)
    return rate, [sum(values[i:i + channels]) / channels
                  for i in range(0, len(values), channels)]


def command_beep(options):
    """A key that changes nothing sounds the signal: a WAV captured in DOSBox holds ~500 Hz,
    ~637 Hz with a gap of three of its sixteen steps, then ~500 Hz again."""
    display = Display()
    # A slow emulated processor stretches the busy-loop tones to a measurable length.
    scenario = Scenario(options, "svga_s3", "[cpu]\ncore=normal\ncycles=fixed 1000\n")
    try:
        glyphs = calibrate(options, display, "svga_s3")
        scenario.make_target(4000, 1500, (0x07, 0x70, 0x0F, 0x14, 0x08))
        scenario.write_batch([r"RUN D:\QMK.COM"])
        session = Session(scenario, display)
        session.wait_for(glyphs, editor_ready, "the editor")
        session.key("F6", ("Control_L",))
        time.sleep(0.5)
        session.key("a")
        time.sleep(2.0)
        session.key("F6", ("Control_L",))
        time.sleep(0.5)
        session.key("Escape")
        session.wait_exit()
        waves = [n for n in os.listdir(scenario.captures) if n.endswith(".wav")]
        check(waves, "no WAV capture")
        rate, samples = read_wav(os.path.join(scenario.captures, waves[0]))
        tones = analyse_beep(rate, samples)
        print("beep: " + tones)
    finally:
        scenario.cleanup(options.keep)
        display.close()


def analyse_beep(rate, samples):
    """Finds the sounding span, cuts it at the silence inside the middle tone and measures
    each part; returns a summary or raises."""
    window = rate // 1000  # 1 ms
    levels = []
    for start in range(0, len(samples) - window, window):
        chunk = samples[start:start + window]
        mean = sum(chunk) / window
        levels.append(max(abs(x - mean) for x in chunk))
    loud = max(levels)
    check(loud > 1000, "the capture is silent (peak %d)" % loud)
    on = [level > loud / 4 for level in levels]
    first = on.index(True)
    last = len(on) - 1 - on[::-1].index(True)
    # Silent runs inside the sounding span: the gap of the middle tone.
    gaps = []
    run_start = None
    for i in range(first, last + 1):
        if not on[i] and run_start is None:
            run_start = i
        elif on[i] and run_start is not None:
            gaps.append((run_start, i))
            run_start = None
    check(gaps, "no gap inside the signal (%d ms of sound)" % (last - first + 1))
    # A click inside the gap splits it: silent runs closer than 3 ms are one gap.
    merged = [list(gaps[0])]
    for a, b in gaps[1:]:
        if a - merged[-1][1] < 3:
            merged[-1][1] = b
        else:
            merged.append([a, b])
    gap = max(merged, key=lambda g: g[1] - g[0])
    total = last + 1 - first
    # 20 ms at the start (first tone), just before and after the gap (middle tone) and at
    # the end (last tone).
    spans = [(first + 2, first + 22), (gap[0] - 12, gap[0]), (gap[1] + 1, gap[1] + 21),
             (last - 21, last - 1)]
    measured = [strongest_frequency(samples[a * window:b * window], rate, 300, 900, 1)
                for a, b in spans]
    expected = [500.5, 637.4, 637.4, 500.5]
    for value, want in zip(measured, expected):
        check(abs(value - want) < 15, "tones measured %s Hz, expected %s" % (measured, expected))
    # The middle tone's gap is 3 of its 16 steps of 1152 turns, in a signal of
    # 16 x (1024 + 1152 + 1024) turns: 6.75% of it.
    gap_share = (gap[1] - gap[0]) / total
    check(0.04 < gap_share < 0.12, "gap is %.1f%% of the signal" % (100 * gap_share))
    position = (gap[0] - first) / total
    check(0.25 < position < 0.55, "gap starts at %.0f%% of the signal" % (100 * position))
    return "%d ms of sound, tones %s Hz, gap %d ms at %.0f%%" % (
        total, measured, gap[1] - gap[0], 100 * position)


# The PC keys of the key recording: (PC scan code, name, X key code). On the X server's
# evdev map the key code of scan codes 1-88 is the scan code plus 8; the separate cursor
# block, keypad Enter and / and Print Screen have codes of their own and share the scan
# code of the keypad key (or of Enter and /) as int 16h AH=00h reads them.
PC_KEY_NAMES = {
    1: "Esc", 2: "1", 3: "2", 4: "3", 5: "4", 6: "5", 7: "6", 8: "7", 9: "8", 10: "9",
    11: "0", 12: "minus", 13: "equal", 14: "BackSpace", 15: "Tab", 16: "q", 17: "w", 18: "e",
    19: "r", 20: "t", 21: "y", 22: "u", 23: "i", 24: "o", 25: "p", 26: "bracketleft",
    27: "bracketright", 28: "Return", 30: "a", 31: "s", 32: "d", 33: "f", 34: "g", 35: "h",
    36: "j", 37: "k", 38: "l", 39: "semicolon", 40: "apostrophe", 41: "grave",
    43: "backslash", 44: "z", 45: "x", 46: "c", 47: "v", 48: "b", 49: "n", 50: "m",
    51: "comma", 52: "period", 53: "slash", 55: "KP_Multiply", 57: "space", 59: "F1",
    60: "F2", 61: "F3", 62: "F4", 63: "F5", 64: "F6", 65: "F7", 66: "F8", 67: "F9",
    68: "F10", 71: "KP_7", 72: "KP_8", 73: "KP_9", 74: "KP_Subtract", 75: "KP_4",
    76: "KP_5", 77: "KP_6", 78: "KP_Add", 79: "KP_1", 80: "KP_2", 81: "KP_3", 82: "KP_0",
    83: "KP_Decimal", 87: "F11", 88: "F12",
}
PC_KEYS = [(scan, name, scan + 8) for scan, name in sorted(PC_KEY_NAMES.items())] + [
    (71, "Home", 110), (72, "Up", 111), (73, "Prior", 112), (75, "Left", 113),
    (77, "Right", 114), (79, "End", 115), (80, "Down", 116), (81, "Next", 117),
    (82, "Insert", 118), (83, "Delete", 119), (28, "KP_Enter", 104), (53, "KP_Divide", 106),
]
MODIFIER_CODES = {"Shift_L": 50, "Shift_R": 62, "Control_L": 37, "Control_R": 105,
                  "Alt_L": 64, "Alt_R": 108}
LOCK_CODES = {"Caps_Lock": 66, "Num_Lock": 77, "Scroll_Lock": 78}
# Shift-state bits of the modifiers and locks.
MODIFIER_BITS = {"Shift_R": 0x01, "Shift_L": 0x02, "Control_L": 0x04, "Control_R": 0x04,
                 "Alt_L": 0x08, "Alt_R": 0x08, "Scroll_Lock": 0x10, "Num_Lock": 0x20,
                 "Caps_Lock": 0x40}
# Combinations DOSBox keeps for itself (its mapper, disk swap, captures, frame skip, its
# own end, mouse capture, speed): never passed to the emulated BIOS, so not recorded.
DOSBOX_RESERVED = {("Control_L", name) for name in
                   ("F1", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12")} | {
    ("Alt_L", "F12"), ("Alt_L", "Return"), ("Alt_L", "KP_Enter")}
# The key pressed after each combination: its word (3B00h, F1 with no modifier) marks the
# end of what the combination gave.
SENTINEL_CODE = 67
SENTINEL_WORD = 0x3B00


def key_rows():
    """The recorded rows: (locks on, modifiers held, scan code, key name, X key code). Every
    key alone and with left Shift, left Ctrl and left Alt; the right-hand modifiers on a
    few keys; then the keys that the locks change, with each lock on."""
    rows = []
    for modifiers in ((), ("Shift_L",), ("Control_L",), ("Alt_L",)):
        for scan, name, code in PC_KEYS:
            if modifiers and (modifiers[0], name) in DOSBOX_RESERVED:
                continue
            rows.append(((), modifiers, scan, name, code))
    by_name = {name: (scan, code) for scan, name, code in PC_KEYS}
    # Print Screen: only Ctrl+PrtSc is a key word (0xB7: its scan code 37h after the E0
    # prefix, as the Linux build names it); alone or with Shift it prints the screen.
    rows.append(((), ("Control_L",), 0xB7, "Print", 107))
    for modifier, names in (("Shift_R", ("a", "1", "F1", "KP_Subtract", "Tab")),
                            ("Control_R", ("x", "Left", "F2")), ("Alt_R", ("t", "1", "F1"))):
        for name in names:
            rows.append(((), (modifier,), by_name[name][0], name, by_name[name][1]))
    caps_keys = ("a", "z", "1", "semicolon", "KP_8", "Up")
    numpad_keys = [name for scan, name, _ in PC_KEYS if 71 <= scan <= 83]
    for lock, names, modifier_sets in (
            ("Caps_Lock", caps_keys, ((), ("Shift_L",), ("Control_L",), ("Alt_L",))),
            ("Num_Lock", numpad_keys, ((), ("Shift_L",))),
            ("Scroll_Lock", ("a", "Up", "F1"), ((),))):
        for modifiers in modifier_sets:
            for name in names:
                rows.append(((lock,), modifiers, by_name[name][0], name, by_name[name][1]))
    return rows


def row_name(locks, modifiers, name):
    return "+".join(locks + modifiers + (name,))


def read_key_data(path):
    """Rows of a key-word data file: combination -> (scan, held, shift byte, word or None)."""
    rows = {}
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            combo, scan, held, shift, word = line.split()[:5]
            if word == "reserved":
                continue
            rows[combo] = (int(scan, 16), int(held, 16), int(shift, 16),
                           None if word == "-" else int(word, 16))
    return rows


def write_key_data(path, observed):
    with open(path, "w") as f:
        f.write(
            "# What the PC BIOS in DOSBox 0.74 (machine svga_s3) returned for each key and\n"
            "# modifier combination, recorded by tests/dos/dosbox_tests.py keys --record with\n"
            "# raw X key events. Columns: locks, modifiers and key as pressed; the PC scan code\n"
            "# of the key; the shift-state byte of the locks and modifiers held; the byte at\n"
            "# 0040:0017 read right after the key (bit 7, the Insert state that the Insert key\n"
            "# toggles, left out; the same as held where no key came); the int 16h AH=00h key\n"
            "# word, or - where the BIOS gave no key. All hexadecimal. Rows marked differs:\n"
            "# DOSBox's BIOS is known to give another key there than the PC's.\n"
            "# The rows marked reserved at the end were not recorded: DOSBox keeps those\n"
            "# combinations for itself.\n")
        for combo, scan, held, shift, word in observed:
            f.write("%-28s %02X %02X %02X %s%s\n" % (
                combo, scan, held, shift, "-" if word is None else "%04X" % word,
                " differs" if combo in DOSBOX_DIFFERENCES else ""))
        # The combinations DOSBox keeps, marked so that users of the recording can tell
        # them from keys the BIOS gives nothing for.
        scans = {name: scan for scan, name, _ in PC_KEYS}
        for modifier, name in sorted(DOSBOX_RESERVED, key=lambda r: (r[0], scans[r[1]])):
            bits = MODIFIER_BITS[modifier]
            f.write("%-28s %02X %02X %02X reserved\n" % (
                row_name((), (modifier,), name), scans[name], bits, bits))


def scan_code_of(word):
    """The scan code the editor reads from a key word; None for no key and for the Alt+keypad
    character (scan code 0), which the editor does not take as a key either."""
    return word >> 8 if word is not None and word >> 8 else None


# Rows where DOSBox's BIOS is known to differ from the PC's, with the reason; the Linux build
# follows the PC there.
DOSBOX_DIFFERENCES = {
    # DOSBox lets Num Lock win over Shift on the keypad (Num Lock and Shift give the digit);
    # the PC's Shift turns Num Lock round, and keypad 5 without either gives no key.
    "Num_Lock+Shift_L+KP_5": "Shift does not cancel Num Lock in DOSBox",
    # The PC's BIOS gives 7200h for Ctrl+PrtSc; DOSBox's gives nothing.
    "Control_L+Print": "no Ctrl+PrtSc in DOSBox",
}


def command_keys(options):
    """Every row of key_rows() in DOSBox: the int 16h AH=00h word and shift byte its BIOS
    gives (or that it gives no key), against the Linux build's bios_key_word and against
    the committed recording (or, with --record, written as the new recording)."""
    display = Display()
    scenario = Scenario(options, "svga_s3")
    try:
        scenario.write_batch([r"RUN D:\KEYLOG.COM"])
        session = Session(scenario, display)
        ready = os.path.join(scenario.drive_c, "READY")
        log = os.path.join(scenario.drive_c, "KEYS.BIN")
        deadline = time.monotonic() + 20
        while not os.path.exists(ready):
            check(time.monotonic() < deadline, "KEYLOG.COM never became ready")
            time.sleep(0.1)
        time.sleep(0.3)

        def recorded():
            try:
                with open(log, "rb") as f:
                    data = f.read()
            except FileNotFoundError:
                return []
            return [struct.unpack("<HBB", data[i:i + 4])[:2] for i in range(0, len(data) - 3, 4)]

        def press(codes, modifiers):
            """Presses the keys of `codes` in turn with `modifiers` held, then the sentinel;
            returns the records up to the sentinel's."""
            count = len(recorded())
            arguments = []
            for modifier in modifiers:
                arguments += ["keydown", str(MODIFIER_CODES[modifier])]
            for code in codes:
                # xdotool reads a one-digit argument as a key symbol: Esc goes by name.
                arguments += ["key", "--delay", "40", "Escape" if code == 9 else str(code)]
            for modifier in reversed(modifiers):
                arguments += ["keyup", str(MODIFIER_CODES[modifier])]
            arguments += ["key", "--delay", "40", str(SENTINEL_CODE)]
            session.xdotool(*arguments)
            # Generous: a loaded machine can take a while to pass the keys on.
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                records = recorded()[count:]
                if records and records[-1][0] == SENTINEL_WORD:
                    return records[:-1]
                time.sleep(0.03)
            raise TestFailure("the sentinel key never arrived after %s" % (modifiers + codes,))

        observed = []  # (combination, scan, shift byte, word or None)
        locks_on = ()
        for locks, modifiers, scan, name, code in key_rows():
            if locks != locks_on:
                toggles = [LOCK_CODES[lock] for lock in set(locks) ^ set(locks_on)]
                check(not press(toggles, ()), "a lock key gave a key word")
                locks_on = locks
            records = press([code], modifiers)
            check(len(records) <= 1, "%s gave %d keys" % (row_name(locks, modifiers, name),
                                                          len(records)))
            held = 0
            for bit in locks + modifiers:
                held |= MODIFIER_BITS[bit]
            word, shift = records[0] if records else (None, held)
            observed.append((row_name(locks, modifiers, name), scan, held, shift & 0x7F, word))
        if locks_on:
            press([LOCK_CODES[lock] for lock in locks_on], ())
        session.xdotool("key", "--delay", "40", "Escape", "key", "--delay", "40", "Escape")
        session.wait_exit()

        if options.record:
            write_key_data(options.record, observed)
            print("recorded %d rows in %s" % (len(observed), options.record))
        # The Linux build is asked with the modifiers and locks held: the byte the BIOS
        # reads back may already miss a modifier released before the key came (Alt+keypad).
        questions = "".join("%x %x\n" % (scan, held) for _, scan, held, _, _ in observed)
        answers = subprocess.run([options.bios_key_words], input=questions, text=True,
                                 capture_output=True, check=True).stdout.split()
        check(len(answers) == len(observed), "bios_key_words answered %d of %d" % (
            len(answers), len(observed)))
        committed = read_key_data(options.key_data) if not options.record else {}
        disagreements = []
        other_words = 0
        for (combo, scan, held, shift, word), answer in zip(observed, answers):
            linux = int(answer, 16)
            shown = "%04X" % word if word is not None else "no key"
            line = "%-28s scan %02X held %02X read %02X: DOSBox %s, Linux build %04X" % (
                combo, scan, held, shift, shown, linux)
            # The editor takes the scan code only; the character byte may differ where the
            # terminal cannot tell the keypad from the separate cursor keys.
            if combo in DOSBOX_DIFFERENCES:
                print("known DOSBox difference (%s): %s" % (DOSBOX_DIFFERENCES[combo], line))
            elif scan_code_of(linux) != scan_code_of(word):
                disagreements.append(line)
            elif linux != (word or 0):
                other_words += 1
                print("same scan code, other character:", line)
            if committed and committed.get(combo) != (scan, held, shift, word):
                disagreements.append("%s; the committed recording has %s" % (
                    line, committed.get(combo)))
        if committed and len(committed) != len(observed):
            disagreements.append("the committed recording has %d rows, this run %d" % (
                len(committed), len(observed)))
        print("%d rows recorded; %d with the same scan code but another character; "
              "%d disagreements" % (len(observed), other_words, len(disagreements)))
        check(not disagreements, "DOSBox's BIOS disagrees:\n" + "\n".join(disagreements))
    finally:
        scenario.cleanup(options.keep)
        display.close()


def unzip_distribution(zip_path, directory):
    """Unzips the DOS distribution into `directory` in place of the QMK.COM there; it must
    hold QMK.COM and QMK.TXT at its top and nothing else."""
    listing = subprocess.run(["unzip", "-Z1", zip_path], capture_output=True, text=True)
    names = sorted(listing.stdout.split())
    check(listing.returncode == 0 and names == ["QMK.COM", "QMK.TXT"],
          "%s holds %s, expected QMK.COM and QMK.TXT" % (zip_path, names))
    os.remove(os.path.join(directory, "QMK.COM"))
    subprocess.run(["unzip", "-q", zip_path, "-d", directory], check=True)
    print("unzipped %s: %s" % (os.path.basename(zip_path), ", ".join(names)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qmk", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--make-target", required=True)
    parser.add_argument("--map", help="QMK.COM's link map")
    parser.add_argument("--need", help="QMK.COM's memory need, as the build wrote it")
    parser.add_argument("--bios-key-words")
    parser.add_argument("--key-data", help="the committed key recording to compare with")
    parser.add_argument("--record", help="keys: write the recording to this file instead")
    parser.add_argument("--keep", action="store_true", help="keep the scenario directories")
    parser.add_argument("command")
    parser.add_argument("argument", nargs="?")
    options = parser.parse_args()
    started = time.monotonic()
    # A run that DOSBox's own screenshot crash cut short is run once more from the start.
    for attempt in (1, 2):
        try:
            return run_command(parser, options, started)
        except DosboxScreenshotCrash as crash:
            if attempt == 2:
                print("FAILED:", crash)
                return 1
            print("DOSBox crashed writing a screenshot; the test runs once more")


def run_command(parser, options, started):
    try:
        if options.command == "start-up":
            command_start_up(options)
        elif options.command == "system":
            command_system(options)
        elif options.command == "low-memory":
            command_low_memory(options)
        elif options.command == "arguments":
            command_arguments(options)
        elif options.command == "scripted":
            command_scripted(options)
        elif options.command == "file-check":
            command_file_check(options, options.argument)
        elif options.command == "write":
            command_write(options, options.argument)
        elif options.command == "editor":
            command_editor(options, options.argument)
        elif options.command == "screen":
            command_screen(options, options.argument)
        elif options.command == "beep":
            command_beep(options)
        elif options.command == "keys":
            command_keys(options)
        elif options.command == "zip":
            command_file_check(options, "no_marker", zip_path=options.argument)
        else:
            parser.error("unknown command " + options.command)
    except DosboxScreenshotCrash:
        raise
    except TestFailure as failure:
        print("FAILED:", failure)
        return 1
    print("done in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
