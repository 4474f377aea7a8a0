#!/usr/bin/env python3
"""QMK.COM on an emulated IBM PC/XT: an 8088 at 4.77 MHz with GLaBIOS and a CGA, booting the
FreeDOS floppy, that accepts only the 8086's opcodes and stops at the first other one (the
rig in ../shared/emulators/xt-rig/, built by its build.sh). Each run boots a copy of the
floppy with the files and an AUTOEXEC.BAT that runs one command (the rig's mkimg.sh), then
reads standard output, the errorlevel, the files and the CGA's text screen back.

Cases:
  show      QMK /SHOW: the fixture's settings, errorlevel 0, no opcode an 8086 lacks.
  set       QMK /SET: nothing on standard output, errorlevel 0, QM.EXE changed in exactly
            the five settings bytes and QM.BAK the previous file.
  editor    QMK: the editor's first screen on the CGA (the run ends at the time limit, no
            key pressed), row for row as expected, no opcode an 8086 lacks.
  editor_write
            QMK with keys (the rig's machine with a keyboard, vxtkeys88): Alt+X, F10: the
            Write on the 8088, errorlevel 0, QM.EXE changed in the hot key's scan code
            only, QM.BAK the previous file, no opcode an 8086 lacks.
  editor_refusal
            QMK with Alt+T, F10 (refused: the message and the error signal, sounded through
            the timer and port 61h with interrupts off), a key, Esc: errorlevel 0, no file
            touched, no opcode an 8086 lacks.
  controls  the rig is seen to fail: a 186 opcode (push of an immediate) and a 386 one (66h
            prefix) stop it, a program that never ends runs to the time limit, and QMK.COM
            with a 66h prefix planted at main stops it.

Usage: xt8088_tests.py --rig DIR --build DIR --qmk QMK.COM --map qmk_com.map
                       --make-target PATH --default-image IMG.gz --version V
                       --screen-file FILE CASE
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The exit statuses of the rig's vxtrun88.
HALTED, TIME_LIMIT, NOT_8086 = 0, 2, 3
# The fixture: a 3000-byte QM.EXE with the settings block after its marker at 1000.
FIXTURE_SIZE, MARKER_OFFSET = 3000, 1000
FIXTURE_BLOCK = (0x1E, 0x70, 0x4F, 0x10, 0x08)
SHOWN = "hot-key=Alt+Q\ntext=1,14\nhighlight=7,0\nstatus=4,15\n"
SET_WORDS = "text=15,0 status=0,7"


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


class Run:
    """One boot of the emulated PC/XT with `command` in its AUTOEXEC.BAT."""

    def __init__(self, options, directory, command, files, seconds=60, keys=()):
        self.image = os.path.join(directory, "floppy.img")
        self.screen_path = os.path.join(directory, "screen.txt")
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
        env.setdefault("QMK_FREEDOS_IMAGE", options.default_image)
        check(os.path.exists(env["QMK_FREEDOS_IMAGE"]),
              "no FreeDOS boot floppy: " + env["QMK_FREEDOS_IMAGE"])
        subprocess.run(["sh", os.path.join(options.rig, "mkimg.sh"), self.image, command] + files,
                       check=True, env=env, capture_output=True)
        # keys: (emulated second, XT scan code), for the machine with a keyboard.
        key_arguments = []
        for second, scan in keys:
            key_arguments += ["--key", "%.2f:%02X" % (second, scan)]
        run = subprocess.run(
            ["./vxtkeys88" if keys else "./vxtrun88", "-a", self.image, "--strict8086",
             "--stop-on-non8086", "--max-seconds", str(seconds), "--screen", self.screen_path] +
            key_arguments,
            cwd=options.build, capture_output=True, text=True)
        self.status = run.returncode
        self.log = [line for line in run.stderr.splitlines() if line.startswith("vxtrun")]
        self.env = env
        print("%s: %s" % (command, self.log[-1] if self.log else "(no report)"))

    def read(self, name):
        """A file on the floppy after the run, or None."""
        result = subprocess.run(["mtype", "-i", self.image, "::" + name], capture_output=True,
                                env=self.env)
        return result.stdout if result.returncode == 0 else None

    def output(self):
        return (self.read("OUT.TXT") or b"").decode("ascii", "replace").replace("\r", "")

    def errorlevel(self):
        return (self.read("RC.TXT") or b"").decode("ascii", "replace").strip()

    def screen(self):
        with open(self.screen_path) as f:
            return f.read().splitlines()

    def expect_clean_end(self):
        check(self.status == HALTED,
              "the run ended with status %d (2 the time limit, 3 an opcode the 8086 lacks): "
              "%s" % (self.status, self.log))
        check(self.errorlevel() == "rc=0", "errorlevel: %r" % self.errorlevel())


def make_fixture(options, directory):
    path = os.path.join(directory, "QM.EXE")
    subprocess.run([options.make_target, path, str(FIXTURE_SIZE), str(MARKER_OFFSET)] +
                   ["%02x" % b for b in FIXTURE_BLOCK], check=True)
    with open(path, "rb") as f:
        return path, f.read()


def case_show(options, directory):
    fixture, _ = make_fixture(options, directory)
    run = Run(options, directory, "QMK /SHOW", [options.qmk, fixture])
    run.expect_clean_end()
    check(run.output() == SHOWN, "standard output %r, expected %r" % (run.output(), SHOWN))


def case_set(options, directory):
    fixture, previous = make_fixture(options, directory)
    run = Run(options, directory, "QMK /SET " + SET_WORDS, [options.qmk, fixture])
    run.expect_clean_end()
    check(run.output() == "", "standard output %r" % run.output())
    written, backup = run.read("QM.EXE"), run.read("QM.BAK")
    block = previous.index(b"resident start") + len(b"resident start")
    edited = bytearray(previous)
    edited[block] = 0xF0  # text: background 15, foreground 0
    edited[block + 2] = 0x07  # status: background 0, foreground 7
    differences = [i for i in range(len(previous)) if written and i < len(written) and
                   written[i] != previous[i]]
    check(written == bytes(edited),
          "QM.EXE differs from the expected one at %s" % differences[:10])
    check(backup == previous, "QM.BAK is not the previous QM.EXE")


def case_editor(options, directory):
    fixture, _ = make_fixture(options, directory)
    run = Run(options, directory, "QMK", [options.qmk, fixture], seconds=25)
    check(run.status == TIME_LIMIT,
          "the editor's run ended with status %d, expected the time limit: %s" % (
              run.status, run.log))
    check(run.log and "non8086_opcodes=0" in run.log[-1], "opcodes an 8086 lacks: %s" % run.log)
    screen = run.screen()
    with open(options.screen_file) as f:
        expected = f.read().replace("@VERSION@", options.version).splitlines()
    print("\n".join("%2d|%s" % (row, text) for row, text in enumerate(screen)))
    check(len(screen) == 25, "%d rows dumped" % len(screen))
    wrong = [row for row in range(25) if screen[row].rstrip() != expected[row].rstrip()]
    check(not wrong, "rows %s differ from %s" % (wrong, options.screen_file))


# XT scan codes (a release is the code with 80h set) and when the editor takes keys: the
# boot and the load take about 12 emulated seconds (the first screen is up well before 16).
ALT, KEY_X, KEY_T, KEY_A, F10, ESC = 0x38, 0x2D, 0x14, 0x1E, 0x44, 0x01
EDITOR_UP = 16.0


def press(at, scan, held=None):
    """Key events: `scan` pressed at `at` (with `held` down around it) and released."""
    if held is None:
        return [(at, scan), (at + 0.1, scan | 0x80)]
    return [(at, held), (at + 0.1, scan), (at + 0.2, scan | 0x80), (at + 0.3, held | 0x80)]


def case_editor_write(options, directory):
    fixture, previous = make_fixture(options, directory)
    keys = press(EDITOR_UP, KEY_X, ALT) + press(EDITOR_UP + 1, F10)
    run = Run(options, directory, "QMK", [options.qmk, fixture], keys=keys)
    run.expect_clean_end()
    written, backup = run.read("QM.EXE"), run.read("QM.BAK")
    block = previous.index(b"resident start") + len(b"resident start")
    edited = bytearray(previous)
    edited[block + 3] = KEY_X  # the hot key's scan code; Alt (08h) is its shift mask already
    check(written == bytes(edited), "QM.EXE is not the previous file with Alt+X")
    check(backup == previous, "QM.BAK is not the previous QM.EXE")


def case_editor_refusal(options, directory):
    fixture, previous = make_fixture(options, directory)
    refused = press(EDITOR_UP, KEY_T, ALT) + press(EDITOR_UP + 1, F10)
    # Stopped 3 s after F10, the signal long over: the refusal on row 15.
    run = Run(options, directory, "QMK", [options.qmk, fixture], seconds=EDITOR_UP + 4,
              keys=refused)
    check(run.status == TIME_LIMIT and "non8086_opcodes=0" in run.log[-1],
          "the refusal's run ended with status %d: %s" % (run.status, run.log))
    expected = "ALT T: used to terminate the program -- Hit any key to resume"
    row = run.screen()[15]
    check(row[2:2 + len(expected)] == expected, "row 15 shows %r" % row)
    # The same, then a key and Esc.
    keys = refused + press(EDITOR_UP + 4, KEY_A) + press(EDITOR_UP + 5, ESC)
    run = Run(options, directory, "QMK", [options.qmk, fixture], keys=keys)
    run.expect_clean_end()
    check(run.read("QM.EXE") == previous, "QM.EXE changed after a refused F10 and Esc")
    check(run.read("QM.BAK") is None, "a QM.BAK was written")


def case_controls(options, directory):
    rom = os.path.join(options.rig, "rom")
    for program, expected, seconds in (("P186.COM", NOT_8086, 60), ("P386.COM", NOT_8086, 60),
                                       ("HANG.COM", TIME_LIMIT, 20)):
        run = Run(options, directory, program[:-4], [os.path.join(rom, program)], seconds)
        check(run.status == expected, "%s: status %d, expected %d" % (
            program, run.status, expected))
    # QMK.COM with a 386 instruction (inc eax) at the start of main.
    with open(options.map) as f:
        main = re.search(r"([0-9a-f]{4}):([0-9a-f]{4}) +main_\n", f.read())
    check(main, "no main_ in " + options.map)
    at = int(main.group(1), 16) * 16 + int(main.group(2), 16) - 0x100
    with open(options.qmk, "rb") as f:
        image = bytearray(f.read())
    image[at:at + 2] = b"\x66\x40"
    planted = os.path.join(directory, "QMK.COM")
    with open(planted, "wb") as f:
        f.write(image)
    fixture, _ = make_fixture(options, directory)
    run = Run(options, directory, "QMK /SHOW", [planted, fixture])
    check(run.status == NOT_8086, "QMK.COM with a 66h prefix at main: status %d" % run.status)


def main():
    parser = argparse.ArgumentParser()
    for name in ("--rig", "--build", "--qmk", "--map", "--make-target", "--default-image",
                 "--version", "--screen-file"):
        parser.add_argument(name, required=True)
    parser.add_argument("--keep", action="store_true", help="keep the run's directory")
    parser.add_argument("case", choices=["show", "set", "editor", "editor_write",
                                         "editor_refusal", "controls"])
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    directory = tempfile.mkdtemp(prefix="qmk-xt8088-")
    try:
        for program in ("vxtrun88", "vxtkeys88"):
            check(os.path.exists(os.path.join(options.build, program)),
                  "the rig is not built in " + options.build)
        globals()["case_" + options.case](options, directory)
    except TestFailure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        if options.keep:
            print("kept", directory)
        else:
            shutil.rmtree(directory, ignore_errors=True)
    print("passed:", options.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
