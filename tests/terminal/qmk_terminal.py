"""Drives the real qmk binary in a terminal for the end-to-end tests and the benchmark.

TmuxRun starts qmk in its own tmux server (own socket, own temporary directory) and reads
the screen back with capture-pane; PtyRun runs qmk on a pseudo-terminal of its own and
plays the terminal itself, so that the bytes qmk writes can be read exactly.
"""

import os
import pty
import re
import resource
import select
import signal
import struct
import subprocess
import tempfile
import termios
import fcntl
import time
import unittest

QMK = os.environ.get("QMK_BINARY", "")
CRASH_PROBE = os.environ.get("QMK_CRASH_PROBE", "")
MAKE_TARGET = os.environ.get("QMK_MAKE_TARGET", "")

# Settings of the target the tests start from: text yellow on blue, highlight black on
# light grey, status white on red, hot key Alt+Q.
MARKER_OFFSET = 6000
SETTINGS = bytes([0x1E, 0x70, 0x4F, 0x10, 0x08])
TARGET_SIZE = 12000

# PC colours as the exact palette (0xRRGGBB), for screens drawn in true colour.
PC_RGB = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
          0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def make_target(directory, settings=SETTINGS, size=TARGET_SIZE):
    """Writes a synthetic QM.EXE into `directory` and returns its bytes."""
    path = os.path.join(directory, "QM.EXE")
    subprocess.run([MAKE_TARGET, path, str(size), str(MARKER_OFFSET)] +
                   ["%02X" % b for b in settings], check=True)
    with open(path, "rb") as f:
        return f.read()


def read_file(directory, name):
    path = os.path.join(directory, name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


class Cell:
    __slots__ = ("char", "fg", "bg", "reverse")

    def __init__(self, char, fg, bg, reverse):
        self.char, self.fg, self.bg, self.reverse = char, fg, bg, reverse

    def __repr__(self):
        return "Cell(%r, fg=%r, bg=%r)" % (self.char, self.fg, self.bg)


def parse_screen(text):
    """Turns capture-pane -p -e -N output into rows of Cells. Colours are kept as tmux
    writes them: ("rgb", 0xRRGGBB), ("256", n), ("16", 0-15) or None for the default."""
    rows = []
    fg = bg = None
    reverse = False
    for line in text.split("\n"):
        row = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b":
                m = re.match(r"\x1b\[([0-9;:]*)m", line[i:])
                if not m:
                    i += 1
                    continue
                params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))]
                j = 0
                while j < len(params):
                    p = params[j]
                    if p == 0:
                        fg = bg = None
                        reverse = False
                    elif p == 7:
                        reverse = True
                    elif p == 27:
                        reverse = False
                    elif p in (38, 48):
                        if params[j + 1] == 2:
                            value = ("rgb", params[j + 2] << 16 | params[j + 3] << 8 |
                                     params[j + 4])
                            j += 4
                        else:
                            value = ("256", params[j + 2])
                            j += 2
                        if p == 38:
                            fg = value
                        else:
                            bg = value
                    elif 30 <= p <= 37:
                        fg = ("16", p - 30)
                    elif 90 <= p <= 97:
                        fg = ("16", p - 90 + 8)
                    elif 40 <= p <= 47:
                        bg = ("16", p - 40)
                    elif 100 <= p <= 107:
                        bg = ("16", p - 100 + 8)
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    j += 1
                i += len(m.group(0))
                continue
            row.append(Cell(line[i], fg, bg, reverse))
            i += 1
        rows.append(row)
    return rows


def settle(read, wanted, wait, timeout):
    """Reads until `wanted` (a value, or a test on the value) holds or `timeout` seconds have
    passed, calling `wait` between reads; returns the last value read. Lets a check on the
    screen pass as soon as qmk has drawn it, on a slow machine too."""
    deadline = time.time() + timeout
    while True:
        value = read()
        ok = wanted(value) if callable(wanted) else value == wanted
        if ok or time.time() >= deadline:
            return value
        wait()


def rgb(pc_colour):
    return ("rgb", PC_RGB[pc_colour])


class TmuxRun:
    """qmk started in `directory` in a tmux window of the given size, alone on its own
    tmux server. The shell around it records the terminal modes before and after, qmk's
    process id and its exit status."""

    counter = 0

    def __init__(self, directory, width=80, height=25, env=None):
        TmuxRun.counter += 1
        self.socket = "qmk-test-%d-%d" % (os.getpid(), TmuxRun.counter)
        self.directory = directory
        config = os.path.join(directory, "tmux.conf")
        with open(config, "w") as f:
            f.write("set -g remain-on-exit on\nset -g status off\n"
                    "set -g default-terminal screen\nset -g escape-time 0\n")
        settings = " ".join("%s=%s" % (k, v) for k, v in (env or {}).items())
        inner = "echo $$ > qmk.pid; exec env -u COLORTERM %s %s" % (settings, QMK)
        outer = ("stty -g > stty.before; sh -c '%s'; echo $? > status; "
                 "stty -g > stty.after; exec sleep 600" % inner)
        self.tmux("-f", config, "new-session", "-d", "-x", str(width), "-y", str(height),
                  "-c", directory, outer)

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket] + list(args),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        return result.stdout

    def close(self):
        self.tmux("kill-server")

    def keys(self, *names, pause=0.15):
        """Presses keys one at a time (tmux key names), pausing after each: qmk discards
        keys typed ahead, as the PC does."""
        for name in names:
            self.tmux("send-keys", name)
            time.sleep(pause)

    def hex_keys(self, data, pause=0.15):
        self.tmux("send-keys", "-H", *["%02x" % b for b in data])
        time.sleep(pause)

    def text(self):
        return self.tmux("capture-pane", "-p")

    def eventually(self, read, wanted, timeout=3.0):
        return settle(read, wanted, lambda: time.sleep(0.05), timeout)

    def screen(self):
        return parse_screen(self.tmux("capture-pane", "-p", "-e", "-N"))

    def row_text(self, row):
        lines = self.text().split("\n")
        return lines[row] if row < len(lines) else ""

    def cursor(self):
        x, y = self.tmux("display", "-p", "#{cursor_x},#{cursor_y}").strip().split(",")
        return int(y), int(x)

    def pane_flags(self):
        out = self.tmux("display", "-p",
                        "#{alternate_on},#{cursor_flag},#{keypad_flag},#{keypad_cursor_flag}")
        keys = ("alternate", "cursor_visible", "keypad", "keypad_cursor")
        return dict(zip(keys, [int(v) for v in out.strip().split(",")]))

    def wait_for_text(self, needle, timeout=5.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if needle in self.text():
                return True
            time.sleep(0.05)
        return False

    def wait_started(self):
        """Waits for the first frame and lets qmk settle into its key loop."""
        ok = self.wait_for_text("Old Hot Key:")
        time.sleep(0.2)
        return ok

    def status(self, timeout=5.0):
        """qmk's exit status once the run is over, as the shell reports it."""
        path = os.path.join(self.directory, "status")
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(path) and os.path.exists(os.path.join(self.directory,
                                                                    "stty.after")):
                time.sleep(0.05)
                with open(path) as f:
                    return int(f.read().strip())
            time.sleep(0.05)
        return None

    def qmk_pid(self):
        with open(os.path.join(self.directory, "qmk.pid")) as f:
            return int(f.read().strip())

    def modes_restored(self):
        before = read_file(self.directory, "stty.before")
        after = read_file(self.directory, "stty.after")
        return before is not None and before == after


class VirtualScreen:
    """Just enough of a terminal to follow what qmk writes: cursor moves, SGR (kept as the
    sequence's text), clearing, cursor visibility, the alternate screen and UTF-8 text."""

    def __init__(self, width=80, height=25):
        self.width, self.height = width, height
        self.alternate = False
        self.cursor_visible = True
        self.row = self.column = 0
        self.sgr = ""
        self.clear()

    def clear(self):
        self.chars = [[" "] * self.width for _ in range(self.height)]
        self.colours = [[self.sgr] * self.width for _ in range(self.height)]

    def feed(self, data):
        text = data.decode("utf-8", errors="replace")
        i = 0
        while i < len(text):
            c = text[i]
            if c == "\x1b":
                m = re.match(r"\x1b\[([?<>=]?)([0-9;:]*)([@-~])", text[i:])
                if m:
                    self.control(m.group(1), m.group(2), m.group(3))
                    i += len(m.group(0))
                else:
                    i += 2  # ESC = or ESC >
                continue
            if c in "\a\r\n":
                i += 1
                continue
            if 0 <= self.row < self.height and 0 <= self.column < self.width:
                self.chars[self.row][self.column] = c
                self.colours[self.row][self.column] = self.sgr
            self.column += 1
            i += 1

    def control(self, private, params, final):
        if final == "H" and not private:
            parts = (params or "1;1").split(";")
            self.row, self.column = int(parts[0]) - 1, int(parts[1]) - 1
        elif final == "m" and not private:
            self.sgr = params
        elif final == "J":
            self.clear()
        elif private == "?" and params == "25":
            self.cursor_visible = final == "h"
        elif private == "?" and params == "1049":
            self.alternate = final == "h"
            if self.alternate:
                self.clear()

    def row_text(self, row):
        return "".join(self.chars[row])


class PtyRun:
    """qmk on a pseudo-terminal of its own; this object is the terminal. It answers the
    keyboard-protocol query as a kitty-protocol terminal (`kitty`) or as a legacy one, and
    keeps every byte qmk writes with the time it arrived."""

    def __init__(self, directory, kitty=False, width=80, height=25, env=None,
                 job_control=False, program=None, answer_delay=0.0, win32=None):
        """With `job_control`, qmk runs in a process group of its own in the foreground, as
        a shell with job control starts it, so that it can be stopped (a lone process
        group of a session is orphaned, and the system ignores stop signals to it); its
        process id is then in qmk_pid. `program` (a path, or a list of a path and its
        arguments) runs instead of qmk, without core dumps. `started` is the time just before
        the process was made.
        The query is answered `answer_delay` seconds after it was read (None: never). `win32`:
        the answer to the win32-input-mode question, as Windows Terminal gives it (True: the
        mode known, reset), as a terminal that does not know it gives it (False), or none."""
        self.kitty = kitty
        self.win32 = win32
        self.answer_delay = answer_delay
        self.asked_at = None
        self.answered_at = None
        self.screen = VirtualScreen(width, height)
        self.output = bytearray()
        self.arrivals = []  # (time, offset in output) of each read
        pid_file = os.path.join(directory, "qmk.pid")
        if os.path.exists(pid_file):
            os.remove(pid_file)
        self.started = time.time()
        exec_read, exec_write = os.pipe()
        pid, fd = pty.fork()
        if pid == 0:
            os.close(exec_read)
            os.chdir(directory)
            environment = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color"}
            environment.update(env or {})
            if job_control:
                job = os.fork()
                if job == 0:
                    os.setpgid(0, 0)
                    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                    os.tcsetpgrp(0, os.getpid())
                    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                    os.execve(QMK, [QMK], environment)
                with open("qmk.pid", "w") as f:
                    f.write(str(job))
                _, status = os.waitpid(job, 0)
                os._exit(os.waitstatus_to_exitcode(status) & 0xFF)
            argv = [QMK]
            if program:
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
                argv = list(program) if isinstance(program, (list, tuple)) else [program]
            os.write(exec_write, repr(time.time()).encode())
            os.execve(argv[0], argv, environment)
        self.pid, self.fd = pid, fd
        os.close(exec_write)
        self._exec_read = exec_read
        self._exec_at = None
        self.qmk_pid = pid
        if job_control:
            while not os.path.exists(pid_file) or os.path.getsize(pid_file) == 0:
                time.sleep(0.01)
            with open(pid_file) as f:
                self.qmk_pid = int(f.read())
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", height, width, 0, 0))
        self.exit_status = None
        self.answered = False

    @property
    def exec_at(self):
        """The time just before the program was started (its execve), as the child saw it;
        without job control."""
        if self._exec_at is None:
            with os.fdopen(self._exec_read, "rb") as f:
                self._exec_at = float(f.read().decode())
        return self._exec_at

    def answer(self):
        """Sends the terminal's answers to the keyboard-protocol query now."""
        self.answered = True
        self.answered_at = time.time()
        mode = {None: b"", True: b"\x1b[?9001;2$y", False: b"\x1b[?9001;0$y"}[self.win32]
        reply = mode + (b"\x1b[?0u" if self.kitty else b"") + b"\x1b[?62;22c"
        os.write(self.fd, reply)

    def pump(self, seconds):
        """Reads what qmk writes for `seconds`, answering its query once, when due."""
        deadline = time.time() + seconds
        while True:
            now = time.time()
            left = deadline - now
            if left <= 0:
                return
            if self.asked_at is not None and not self.answered and \
                    self.answer_delay is not None:
                due = self.asked_at + self.answer_delay
                if now >= due:
                    self.answer()
                    continue
                left = min(left, due - now)
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.arrivals.append((time.time(), len(self.output)))
            self.output += data
            self.screen.feed(data)
            if self.asked_at is None and b"\x1b[c" in self.output:
                self.asked_at = time.time()

    def wait_output(self, needle, timeout=5.0):
        deadline = time.time() + timeout
        start = len(self.output)
        while time.time() < deadline:
            if needle in self.output[max(0, start - len(needle)):]:
                return True
            self.pump(0.02)
        return needle in self.output[max(0, start - len(needle)):]

    def eventually(self, read, wanted, timeout=3.0):
        return settle(read, wanted, lambda: self.pump(0.02), timeout)

    def send(self, data, settle=0.15):
        os.write(self.fd, data)
        self.pump(settle)

    def wait_exit(self, timeout=5.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.pump(0.02)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.exit_status = status
                self.pump(0.05)
                return os.waitstatus_to_exitcode(status)
        return None

    def process_state(self):
        """qmk's state letter from /proc: R, S, T (stopped), ..."""
        with open("/proc/%d/stat" % self.qmk_pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]

    def close(self):
        if self.exit_status is None:
            try:
                if self.qmk_pid != self.pid:
                    os.kill(self.qmk_pid, signal.SIGKILL)
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        os.close(self.fd)
        if self._exec_at is None:
            os.close(self._exec_read)


class TargetDirectory(unittest.TestCase):
    """A test with its own temporary directory holding a fresh QM.EXE."""

    def setUp(self):
        if not QMK or not MAKE_TARGET:
            self.fail("QMK_BINARY and QMK_MAKE_TARGET must name the built programs")
        self._temporary = tempfile.TemporaryDirectory(prefix="qmk-terminal-")
        self.directory = self._temporary.name
        self.original = make_target(self.directory)
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.close()
        self._temporary.cleanup()

    def tmux_run(self, **kwargs):
        run = TmuxRun(self.directory, **kwargs)
        self.runs.append(run)
        return run

    def pty_run(self, **kwargs):
        run = PtyRun(self.directory, **kwargs)
        self.runs.append(run)
        return run

    def settings_of(self, image):
        start = MARKER_OFFSET + len("resident start")
        return image[start:start + 5]

    def assert_files_unchanged(self):
        self.assertEqual(read_file(self.directory, "QM.EXE"), self.original)
        self.assertIsNone(read_file(self.directory, "QM.BAK"))
