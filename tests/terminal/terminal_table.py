#!/usr/bin/env python3
"""The real qmk in real terminals under Xvfb, typed on with raw X key events (xdotool): for
each key combination of COMBOS, the hot key that F10 writes into QM.EXE, against what the
PC gives for the same keys.

Each terminal runs one shell loop that starts qmk afresh for every combination, in its own
temporary directory with a fresh QM.EXE (hot key Alt+Q). For a combination the harness
waits until qmk waits for a key, presses the combination, then F10 (no modifier, every
lock off again). F10 writes the hot key and ends qmk; where it does not end qmk (a refused
hot key, or a terminal that keeps F10 for itself) two Esc presses end it without writing.

Usage: terminal_table.py --qmk QMK --make-target MAKE_TARGET [--terminal NAME]...
       [--markdown FILE] [--expect FILE]
  --markdown: writes the measured table (Markdown) to FILE
  --expect:   compares each terminal measured with its row in FILE (JSON, as --json writes)
  --json:     writes the measured results as JSON
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MARKER_OFFSET = 6000
# Settings of the fresh QM.EXE: text, highlight and status attributes, hot key Alt+Q.
SETTINGS = bytes([0x1E, 0x70, 0x4F, 0x10, 0x08])
HOT_KEY_OFFSET = MARKER_OFFSET + len("resident start") + 3
TARGET_SIZE = 12000

# X key codes of the evdev map (raw codes: by name xdotool may press another modifier).
X = {
    "Escape": 9, "1": 10, "minus": 20, "BackSpace": 22, "Tab": 23, "t": 28, "Return": 36,
    "Control_L": 37, "a": 38, "Shift_L": 50, "backslash": 51, "z": 52, "x": 53, "c": 54,
    "Shift_R": 62, "Alt_L": 64, "space": 65, "Caps_Lock": 66, "F1": 67, "F10": 76,
    "Num_Lock": 77, "Scroll_Lock": 78, "KP_Subtract": 82, "KP_Add": 86, "Down": 116,
    "Next": 117,
}
LOCKS = ("Caps_Lock", "Num_Lock", "Scroll_Lock")

# What F10 writes on the PC after the combination (scan code, shift mask), or None where
# the PC writes nothing: the hot key is refused. UNCHANGED: the PC ignores or beeps at the
# combination on the New Hot Key row, so F10 writes the old hot key back.
UNCHANGED = (0x10, 0x08)
# The combination itself ended qmk (as Esc does), before F10.
ENDED = "ended"
COMBOS = [
    # (name, keys held, key pressed, PC result)
    ("Alt+X", ("Alt_L",), "x", (0x2D, 0x08)),
    ("Ctrl+Alt+T", ("Control_L", "Alt_L"), "t", (0x14, 0x0C)),
    ("Left Shift+A", ("Shift_L",), "a", (0x1E, 0x02)),
    ("Right Shift+A", ("Shift_R",), "a", (0x1E, 0x01)),
    ("Ctrl+C", ("Control_L",), "c", None),
    ("Ctrl+Z", ("Control_L",), "z", (0x2C, 0x04)),
    ("Ctrl+\\", ("Control_L",), "backslash", (0x2B, 0x04)),
    ("Ctrl+minus", ("Control_L",), "minus", (0x0C, 0x04)),
    ("Shift+F1", ("Shift_L",), "F1", UNCHANGED),
    ("Alt+1", ("Alt_L",), "1", UNCHANGED),
    ("Ctrl+PgDn", ("Control_L",), "Next", UNCHANGED),
    ("Caps+A", ("Caps_Lock",), "a", (0x1E, 0x40)),
    ("Num+Down", ("Num_Lock",), "Down", (0x50, 0x20)),
    ("Num+Esc", ("Num_Lock",), "Escape", (0x01, 0x20)),
    ("Scroll+A", ("Scroll_Lock",), "a", (0x1E, 0x10)),
    ("Shift+Tab", ("Shift_L",), "Tab", (0x0F, 0x02)),
    ("Ctrl+Enter", ("Control_L",), "Return", (0x1C, 0x04)),
    ("Ctrl+Space", ("Control_L",), "space", UNCHANGED),
    ("Ctrl+BackSpace", ("Control_L",), "BackSpace", (0x0E, 0x04)),
    ("Shift+keypad minus", ("Shift_L",), "KP_Subtract", (0x4A, 0x02)),
    ("Shift+keypad plus", ("Shift_L",), "KP_Add", (0x4E, 0x02)),
    ("keypad plus", (), "KP_Add", UNCHANGED),
]

# Names of scan codes 1-83 as the editor shows them (empty: a key it does not capture).
KEY_NAMES = [
    "", "ESC", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "BS", "Tab",
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Enter", "", "A", "S",
    "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "", "\\", "Z", "X", "C", "V",
    "B", "N", "M", ",", ".", "/", "", "PrtSc", "", "", "", "F1", "F2", "F3", "F4", "F5",
    "F6", "F7", "F8", "F9", "F10", "", "", "Home", "Up", "PgUp", "Minus", "Left", "5",
    "Right", "Plus", "End", "Down", "PgDn", "Ins", "Del",
]
MASK_NAMES = [(0x01, "R_Shift"), (0x02, "L_Shift"), (0x04, "Ctrl"), (0x08, "Alt"),
              (0x10, "Scroll"), (0x20, "Num"), (0x40, "Caps")]

KITTY_CONFIG = "clear_all_shortcuts yes\nenable_audio_bell no\nupdate_check_interval 0\n"
XFCE_NO_MENU_KEY = "[Configuration]\nShortcutsNoMenukey=TRUE\nMiscMenubarDefault=FALSE\n"

# Terminals: name -> (Debian packages, command line before the program to run, settings).
# "config": files written under the run's XDG_CONFIG_HOME; "wayland": runs inside weston's
# X11 backend.
TERMINALS = {
    "kitty": (["kitty"], ["kitty", "--config", "{dir}/kitty.conf", "-o",
                          "initial_window_width=100c", "-o", "initial_window_height=30c",
                          "--"], {}),
    "foot": (["foot", "weston"], ["foot", "--window-size-chars=100x30", "--"],
             {"wayland": True}),
    "xterm": (["xterm"], ["xterm", "-geometry", "100x30", "-e"], {}),
    "rxvt-unicode": (["rxvt-unicode"], ["urxvt", "-geometry", "100x30", "-e"], {}),
    "xfce4-terminal": (["xfce4-terminal"], ["xfce4-terminal", "--disable-server",
                                            "--geometry", "100x30", "-x"], {}),
    "xfce4-terminal, F10 menu off": (
        ["xfce4-terminal"], ["xfce4-terminal", "--disable-server", "--geometry", "100x30",
                             "-x"],
        {"config": {"xfce4/terminal/terminalrc": XFCE_NO_MENU_KEY}}),
    "konsole": (["konsole"], ["konsole", "--nofork", "-p", "TerminalColumns=100", "-p",
                              "TerminalRows=30", "-e"], {}),
    "mlterm": (["mlterm"], ["mlterm", "-g", "100x30", "-e"], {}),
    "st": (["stterm"], ["stterm", "-g", "100x30", "-e"], {}),
    "alacritty": (["alacritty"], ["alacritty", "-o", "window.dimensions.columns=100", "-o",
                                  "window.dimensions.lines=30", "-e"], {}),
}

# The shell loop inside the terminal: round N starts when the file go.N appears; qmk's
# process id goes to pid.N and its exit status to status.N.
LOOP = r'''
cd "$1"
n=0
while :; do
    while [ ! -e go.$n ]; do sleep 0.05; done
    cp QM.ORIG QM.EXE
    rm -f QM.BAK
    stty size > size.tmp
    mv size.tmp size.$n
    sh -c 'echo $$ > pid.tmp; mv pid.tmp pid.'$n'; exec "$0"' "$2"
    echo $? > status.tmp
    mv status.tmp status.$n
    n=$((n + 1))
done
'''


class Failure(Exception):
    pass


class WindowTooSmall(Exception):
    """A key of an earlier round made the terminal's text area smaller than 80x25 (mlterm
    splits its window on Shift+F1)."""


def wait_until(condition, timeout, what, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    raise Failure("timed out waiting for " + what)


def describe(result):
    """A result as the editor names the hot key: "(Ctrl+Alt) T"; "not written"."""
    if result is None:
        return "not written"
    if result == ENDED:
        return "ended qmk"
    scan, mask = result
    if result == UNCHANGED:
        return "unchanged"
    mods = "+".join(name for bit, name in MASK_NAMES if mask & bit) or "none"
    name = KEY_NAMES[scan] if scan < len(KEY_NAMES) and KEY_NAMES[scan] else "scan %d" % scan
    return "(%s) %s" % (mods, name)


class X11:
    """A private Xvfb; with `wayland`, a weston compositor on it (X11 backend, kiosk shell).
    `layout`: the keyboard layout set with setxkbmap before anything else starts ("de",
    "fr(bepo)"); -noreset keeps it once setxkbmap has gone."""

    def __init__(self, directory, wayland, layout=None):
        self.processes = []
        reader, writer = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0",
                                 "1600x1200x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=[writer], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(writer)
        with os.fdopen(reader) as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb gave no display")
        runtime = os.path.join(directory, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, DISPLAY=":" + number, LIBGL_ALWAYS_SOFTWARE="1",
                        XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(directory, "config"),
                        HOME=directory, NO_AT_BRIDGE="1")
        for name in ("COLORTERM", "WAYLAND_DISPLAY", "TMUX", "TERM_PROGRAM"):
            self.env.pop(name, None)
        if layout:
            name, _, variant = layout.rstrip(")").partition("(")
            subprocess.run(["setxkbmap", "-layout", name] + (["-variant", variant] if variant
                                                             else []),
                           env=self.env, check=True, timeout=30)
        self.compositor_window = None
        if wayland:
            socket = "wayland-qmk"
            log = open(os.path.join(directory, "weston.log"), "wb")
            weston = subprocess.Popen(
                ["weston", "--backend=x11-backend.so", "--shell=kiosk-shell.so",
                 "--socket=" + socket, "--width=1400", "--height=1000", "--idle-time=0"],
                env=self.env, stdout=log, stderr=log, stdin=subprocess.DEVNULL)
            self.processes.append(weston)
            wait_until(lambda: os.path.exists(os.path.join(runtime, socket)), 30,
                       "weston's socket")
            self.env["WAYLAND_DISPLAY"] = socket
            self.compositor_window = wait_until(
                lambda: self.search(["--class", "weston"], visible=False), 30,
                "weston's window")

    def search(self, arguments, visible=True):
        found = subprocess.run(["xdotool", "search"] + (["--onlyvisible"] if visible else []) +
                               arguments,
                               env=self.env, capture_output=True, text=True)
        return found.stdout.split()[-1] if found.stdout.split() else None

    def xdotool(self, *arguments):
        subprocess.run(["xdotool"] + [str(a) for a in arguments], env=self.env, check=True,
                       capture_output=True, timeout=30)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def waiting_for_key(pid):
    """True when qmk is asleep in the kernel (waiting for input), not running."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        with open("/proc/%d/wchan" % pid) as f:
            wchan = f.read().strip()
    except OSError:
        return False
    return state == "S" and wchan not in ("", "0")


class TerminalRun:
    """One terminal running the round loop in a fresh directory."""

    def __init__(self, name, qmk, make_target, layout=None, environment=None):
        """`layout`: the X server's keyboard layout; `environment`: variables for qmk."""
        packages, command, settings = TERMINALS[name]
        self.name = name
        self.directory = tempfile.mkdtemp(prefix="qmk-table-")
        self.round = 0
        self.x = None
        self.terminal = None
        try:
            target = os.path.join(self.directory, "QM.ORIG")
            subprocess.run([make_target, target, str(TARGET_SIZE), str(MARKER_OFFSET)] +
                           ["%02X" % b for b in SETTINGS], check=True)
            with open(os.path.join(self.directory, "loop.sh"), "w") as f:
                f.write(LOOP)
            with open(os.path.join(self.directory, "kitty.conf"), "w") as f:
                f.write(KITTY_CONFIG)
            for path, text in settings.get("config", {}).items():
                full = os.path.join(self.directory, "config", path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(text)
            self.x = X11(self.directory, settings.get("wayland", False), layout)
            self.x.env.update(environment or {})
            arguments = [part.format(dir=self.directory) for part in command]
            log = open(os.path.join(self.directory, "terminal.log"), "wb")
            self.terminal = subprocess.Popen(
                arguments + ["sh", os.path.join(self.directory, "loop.sh"), self.directory,
                             os.path.abspath(qmk)],
                env=self.x.env, cwd=self.directory, stdout=log, stderr=log,
                stdin=subprocess.DEVNULL, start_new_session=True)
            self.window = self.x.compositor_window or wait_until(
                lambda: self.x.search(["--pid", str(self.terminal.pid)]) or
                self.x.search(["--name", "."]), 60, name + "'s window", step=0.2)
            # No window manager: the pointer goes into the window and it takes the focus.
            self.x.xdotool("mousemove", "--window", self.window, 200, 200)
            self.x.xdotool("windowfocus", "--sync", self.window)
            if settings.get("wayland"):
                self.x.xdotool("click", 1)
        except Exception:
            self.close()
            raise

    def path(self, name):
        return os.path.join(self.directory, name)

    def start_round(self):
        # A key of the last round may have opened a window of the terminal's own: the
        # terminal's window takes the focus back.
        self.x.xdotool("windowfocus", "--sync", self.window)
        open(self.path("go.%d" % self.round), "w").close()
        pid_file = self.path("pid.%d" % self.round)
        wait_until(lambda: os.path.exists(pid_file), 30, "qmk to start in " + self.name)
        with open(pid_file) as f:
            self.pid = int(f.read())
        with open(self.path("size.%d" % self.round)) as f:
            rows, columns = (int(v) for v in f.read().split())
        if rows < 25 or columns < 80:
            raise WindowTooSmall("%dx%d" % (columns, rows))
        self.settle()

    def settle(self, quiet=0.4, timeout=20):
        """Waits until qmk has waited for input for `quiet` seconds in a row (or has ended)."""
        deadline = time.monotonic() + timeout
        since = None
        while time.monotonic() < deadline:
            if os.path.exists(self.path("status.%d" % self.round)):
                return
            if waiting_for_key(self.pid):
                since = since or time.monotonic()
                if time.monotonic() - since >= quiet:
                    return
            else:
                since = None
            time.sleep(0.02)
        raise Failure("qmk never settled in " + self.name)

    def press(self, held, key):
        arguments = []
        toggles = [k for k in held if k in LOCKS]
        modifiers = [k for k in held if k not in LOCKS]
        for lock in toggles:
            arguments += ["key", "--delay", "50", X[lock]]
        for modifier in modifiers:
            arguments += ["keydown", X[modifier]]
        # xdotool reads a one-digit argument as a key symbol: Esc goes by name.
        arguments += ["key", "--delay", "80", "Escape" if key == "Escape" else X[key]]
        for modifier in reversed(modifiers):
            arguments += ["keyup", X[modifier]]
        for lock in toggles:
            arguments += ["key", "--delay", "50", X[lock]]
        self.x.xdotool(*arguments)
        self.settle()

    def finish_round(self):
        """F10, then Esc twice if qmk is still running; returns what was written, or ENDED
        when qmk had already ended."""
        status_file = self.path("status.%d" % self.round)
        if os.path.exists(status_file):
            self.round += 1
            return ENDED
        self.x.xdotool("key", "--delay", "80", X["F10"])
        try:
            wait_until(lambda: os.path.exists(status_file), 3, "F10 to end qmk")
        except Failure:
            for _ in range(2):
                self.settle()
                self.x.xdotool("key", "--delay", "80", "Escape")
            try:
                wait_until(lambda: os.path.exists(status_file), 10, "Esc to end qmk")
            except Failure:
                os.kill(self.pid, signal.SIGKILL)
                wait_until(lambda: os.path.exists(status_file), 10, "qmk to be killed")
        self.round += 1
        if not os.path.exists(self.path("QM.BAK")):
            return None
        with open(self.path("QM.EXE"), "rb") as f:
            data = f.read()
        return (data[HOT_KEY_OFFSET], data[HOT_KEY_OFFSET + 1])

    def close(self):
        if self.terminal is not None and self.terminal.poll() is None:
            os.killpg(self.terminal.pid, signal.SIGKILL)
            self.terminal.wait()
        if self.x is not None:
            self.x.close()
        shutil.rmtree(self.directory, ignore_errors=True)


def start_round(run, restart):
    """Starts a round of `run` and returns the run that holds it: a terminal whose window's
    text area came out too small (its size not yet set on a loaded machine) is closed, and
    `restart()` makes a fresh one for the rest."""
    try:
        run.start_round()
        return run
    except WindowTooSmall as small:
        print("  (the window's text area was %s: %s starts again)" % (small, run.name),
              flush=True)
        run.close()
        run = restart()
        run.start_round()
        return run


def measure(name, qmk, make_target):
    """name -> {combination: result} for one terminal."""
    run = TerminalRun(name, qmk, make_target)
    results = {}
    try:
        for combo, held, key, _ in COMBOS:
            run = start_round(run, lambda: TerminalRun(name, qmk, make_target))
            run.press(held, key)
            results[combo] = run.finish_round()
            print("  %-20s %s" % (combo, describe(results[combo])), flush=True)
    finally:
        run.close()
    return results


def encode(result):
    """A result as the JSON file keeps it: "2D 08" (scan code, mask), "not written" or
    "ended"."""
    if isinstance(result, tuple):
        return "%02X %02X" % result
    return "not written" if result is None else result


def markdown(measured):
    names = list(measured)
    lines = ["| combination | PC | " + " | ".join(names) + " |",
             "|---|---|" + "---|" * len(names)]
    for combo, _, _, pc in COMBOS:
        cells = []
        for name in names:
            result = measured[name].get(combo, "?")
            if result == "?":
                cells.append("?")
            elif result == pc:
                cells.append("right")
            else:
                cells.append("**%s**" % describe(result))
        on_pc = "not written (refused)" if pc is None else describe(pc)
        lines.append("| %s | %s | %s |" % (combo.replace("\\", "\\\\"), on_pc,
                                            " | ".join(cells)))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qmk", required=True)
    parser.add_argument("--make-target", required=True)
    parser.add_argument("--terminal", action="append", choices=list(TERMINALS))
    parser.add_argument("--markdown")
    parser.add_argument("--json")
    parser.add_argument("--expect")
    options = parser.parse_args()
    measured = {}
    failures = []
    for name in options.terminal or list(TERMINALS):
        print("%s:" % name, flush=True)
        started = time.monotonic()
        try:
            measured[name] = measure(name, options.qmk, options.make_target)
        except Failure as failure:
            failures.append("%s: %s" % (name, failure))
            print("  FAILED:", failure, flush=True)
            continue
        print("  (%.0f s)" % (time.monotonic() - started), flush=True)
    if options.markdown:
        with open(options.markdown, "w") as f:
            f.write(markdown(measured))
    if options.json:
        with open(options.json, "w") as f:
            json.dump({name: {combo: encode(r) for combo, r in rows.items()}
                       for name, rows in measured.items()}, f, indent=1, sort_keys=True)
            f.write("\n")
    if options.expect:
        with open(options.expect) as f:
            expected = json.load(f)
        for name, rows in measured.items():
            for combo, result in rows.items():
                want = expected.get(name, {}).get(combo)
                if encode(result) != want:
                    failures.append("%s, %s: measured %s, the table has %s" % (
                        name, combo, describe(result), want))
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
