"""The real qmk.exe in wine's console window (wineconsole) on the run's private Xvfb, typed on with real
X key events by key code (XTEST): the hot key F10 writes after each key combination of a
table, on the US and the German layout; the first screen read back through the console's own
API (ReadConsoleOutputW, from a probe attached to qmk.exe's console) against the portable
editor's; a window made smaller than 80x25; and the console given back, on each way out (a
crash among them), to the program that started qmk.exe."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_env import (BLOCK_AT, PROBE_EXE, QMK_EXE, WineCase, run_display, snapshot,  # noqa
                      target, wine_environment, windows_path)

FIRST_SCREEN = os.environ.get("QMK_FIRST_SCREEN", "")

# X key codes of Xvfb's evdev map; Escape by its name, since xdotool reads "9" as the keysym
# of the digit.
X = {"Escape": "Escape", "1": 10, "q": 24, "w": 25, "a": 38, "z": 52, "x": 53, "c": 54,
     "Shift_L": 50, "Shift_R": 62, "Control_L": 37, "Control_R": 105, "Alt_L": 64,
     "Alt_R": 108, "Caps_Lock": 66, "Num_Lock": 77, "Scroll_Lock": 78, "F1": 67, "F10": 76,
     "KP_Subtract": 82, "Down": 116, "Pause": 127}

# (name, X layout, locks toggled around it, keys held, key pressed, (scan code, shift mask)
# F10 writes). The keys are places: Z's place is the German layout's Y key, still scan 2Ch.
KEYS = [
    ("Right Shift+A", "us", (), ("Shift_R",), "a", (0x1E, 0x01)),
    ("Left Shift+A", "us", (), ("Shift_L",), "a", (0x1E, 0x02)),
    ("Caps+A", "us", ("Caps_Lock",), (), "a", (0x1E, 0x40)),
    ("Num+Down", "us", ("Num_Lock",), (), "Down", (0x50, 0x20)),
    ("Right Ctrl+A", "us", (), ("Control_R",), "a", (0x1E, 0x04)),
    ("Alt+X", "us", (), ("Alt_L",), "x", (0x2D, 0x08)),
    ("Shift+keypad minus", "us", (), ("Shift_L",), "KP_Subtract", (0x4A, 0x02)),
    ("Ctrl+Z's place, German", "de", (), ("Control_L",), "z", (0x2C, 0x04)),
    ("AltGr+W, German", "de", (), ("Alt_R",), "w", (0x11, 0x08)),
    ("Ctrl+C", "us", (), ("Control_L",), "c", None),  # refused: nothing written
]


class ConsoleCase(WineCase):
    def setUp(self):
        super().setUp()
        self.assertTrue(PROBE_EXE, "QMK_PROBE_EXE must name the probe")
        self.processes = []
        self.display = run_display()
        self.assertTrue(self.display, "windows.prefix started no Xvfb")
        self.env = wine_environment()
        self.layout = None

    def tearDown(self):
        self.set_layout("us")
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
        super().tearDown()

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True)

    def set_layout(self, layout):
        if layout != self.layout:
            subprocess.run(["setxkbmap", "-display", self.display, layout], env=self.env,
                           check=True)
            self.layout = layout
            time.sleep(1)  # the new map reaches the X clients

    def start(self, directory, command, title="qmk.exe"):
        """wineconsole running `command` (a list) in `directory`; waits for its window (whose
        title names the program) and focuses it."""
        console = subprocess.Popen(["wineconsole"] + command, cwd=directory, env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append(console)
        # The window may appear and be replaced while wine's console starts: retried.
        deadline = time.time() + 60
        while True:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   text=True, env=self.env, timeout=30).stdout.split()
            if found and subprocess.run(["xdotool", "windowfocus", "--sync", found[-1]],
                                        env=self.env, stderr=subprocess.DEVNULL,
                                        timeout=30).returncode == 0:
                break
            self.assertLess(time.time(), deadline, "no console window")
            time.sleep(0.3)
        return console

    def probe(self, *arguments):
        """The probe run with `arguments`; its exit status."""
        return subprocess.run(["wine", PROBE_EXE] + list(arguments), env=self.env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=60).returncode

    def screen(self, name="qmk.exe"):
        """The active screen of the console of the program `name`: 2,000 (character,
        attribute) pairs, the console's input mode and its cursor ((column, row), visible);
        None when it cannot be read."""
        out = os.path.join(self.root, "screen.bin")
        if os.path.exists(out):
            os.remove(out)
        self.probe("screen", name, windows_path(out))
        if not os.path.exists(out):
            return None
        with open(out, "rb") as f:
            data = f.read()
        cells = [(int.from_bytes(data[i:i + 2], "little"), data[i + 2])
                 for i in range(0, 8000, 4)]
        cursor = ((int.from_bytes(data[8004:8006], "little"),
                   int.from_bytes(data[8006:8008], "little")), data[8008] != 0)
        return cells, int.from_bytes(data[8000:8004], "little"), cursor

    def end(self, console):
        """Ends a case started by cmd. Killing wineconsole leaves cmd (and a qmk.exe that did
        not leave) and the window: ended by name, so that the next window and qmk.exe found
        are the next case's."""
        for name in ("qmk.exe", "cmd.exe"):
            subprocess.run(["wine", "taskkill", "/F", "/IM", name], env=self.env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
        console.kill()
        console.wait()
        time.sleep(1)

    def wait_for_editor(self):
        deadline = time.time() + 60
        while time.time() < deadline:
            shown = self.screen()
            if shown and "Hot Key" in self.text(shown[0]):
                return shown
            time.sleep(0.3)
        self.fail("the editor did not show")

    @staticmethod
    def text(cells):
        return "".join(chr(c) for c, _ in cells)

    def press(self, locks, held, key):
        arguments = []
        for lock in locks:
            arguments += ["key", "--delay", "60", X[lock]]
        arguments += [item for k in held for item in ("keydown", "--delay", "60", X[k])]
        arguments += ["key", "--delay", "60", X[key]]
        arguments += [item for k in reversed(held) for item in ("keyup", "--delay", "60", X[k])]
        for lock in locks:
            arguments += ["key", "--delay", "60", X[lock]]
        self.xdotool(*arguments)


class Keys(ConsoleCase):
    def test_hot_key_written_for_each_combination(self):
        image = target()
        results = []
        for name, layout, locks, held, key, expected in KEYS:
            with self.subTest(combination=name):
                self.set_layout(layout)
                directory = self.directory_with(image, backup=None)
                console = self.start(directory, [windows_path(QMK_EXE)])
                try:
                    self.wait_for_editor()
                    self.press(locks, held, key)
                    time.sleep(0.3)
                    self.xdotool("key", "--delay", "60", X["F10"])
                    time.sleep(0.3)
                    if expected is None:  # a refused hot key: F10 stays; two Esc leave
                        self.xdotool("key", "--delay", "200", X["Escape"], X["Escape"])
                    console.wait(timeout=30)
                finally:
                    if console.poll() is None:
                        console.kill()
                        console.wait()
                        time.sleep(1)
                with open(os.path.join(directory, "QM.EXE"), "rb") as f:
                    written = f.read()
                got = (written[BLOCK_AT + 3], written[BLOCK_AT + 4])
                results.append("%-24s %02X %02X" % (name, got[0], got[1]))
                self.assertEqual(got, expected or (0x10, 0x08))
                self.assertEqual(os.path.exists(os.path.join(directory, "QM.BAK")),
                                 expected is not None)
        print("\n".join(results), file=sys.stderr)

    def test_esc_writes_nothing(self):
        self.set_layout("us")
        directory = self.directory_with(target())
        before = snapshot(directory)
        console = self.start(directory, [windows_path(QMK_EXE)])
        self.wait_for_editor()
        self.xdotool("key", X["Escape"])
        console.wait(timeout=30)
        self.assertEqual(snapshot(directory), before)


class Screen(ConsoleCase):
    def test_first_screen_is_the_portable_editors(self):
        for settings in (["1E", "70", "4F", "10", "08"], ["9F", "0A", "E4", "3B", "05"]):
            with self.subTest(settings=settings):
                directory = self.directory_with(target(settings), backup=None)
                expected_file = os.path.join(self.root, "expected.bin")
                subprocess.run([FIRST_SCREEN, directory, expected_file], check=True)
                with open(expected_file, "rb") as f:
                    data = f.read()
                expected = [(int.from_bytes(data[i:i + 2], "little"), data[i + 2])
                            for i in range(0, 8000, 4)]
                console = self.start(directory, [windows_path(QMK_EXE)])
                cells = self.wait_for_editor()[0]
                differing = [i for i in range(2000) if cells[i] != expected[i]]
                self.assertEqual(differing, [], "cells differ, first at row %d column %d"
                                 % divmod(differing[0], 80) if differing else "")
                self.xdotool("key", X["Escape"])
                console.wait(timeout=30)


class TooSmall(ConsoleCase):
    def test_notice_then_esc_leaves_with_nothing_written(self):
        """qmk.exe started by cmd; its window made 60x20 (as a user dragging the edge does):
        the notice shows, F10 writes nothing, Esc leaves with any lock on, and cmd has its
        screen, input mode and cursor back."""
        image = target()
        processed_line_echo = 0x0001 | 0x0002 | 0x0004
        for locks in ((), ("Num_Lock",), ("Caps_Lock",)):
            with self.subTest(locks=locks):
                self.set_layout("us")
                directory = self.directory_with(image)
                before = snapshot(directory)
                console = self.start(directory, ["cmd", "/k", windows_path(QMK_EXE)],
                                     title="cmd")
                try:
                    self.wait_for_editor()
                    self.assertEqual(self.probe("resize", "qmk.exe", "60", "20"), 0)
                    deadline = time.time() + 20
                    shown = ""
                    while "80x25" not in shown and time.time() < deadline:
                        time.sleep(0.2)
                        shown = self.text(self.screen()[0])
                    self.assertIn("qmk needs a window of at least 80x25.", shown)
                    self.assertIn("Now 60x20: make it larger to go on,", shown)
                    self.assertNotIn("Hot Key", shown)
                    self.xdotool("key", "--delay", "100", X["F10"])
                    self.press(locks, (), "Escape")
                    after = self.screen("cmd.exe")
                    while after and "80x25" in self.text(after[0]) and time.time() < deadline:
                        time.sleep(0.3)
                        after = self.screen("cmd.exe")
                    self.assertIsNotNone(after)
                    self.assertFalse("80x25" in self.text(after[0]),
                                     "the notice still shown: qmk there, or its screen kept")
                    self.assertFalse("Hot Key" in self.text(after[0]), "qmk's screen shown")
                    self.assertEqual(after[1] & processed_line_echo, processed_line_echo)
                    # cmd's own screen: its prompt after its first line, its cursor shown.
                    prompt = windows_path(directory) + ">"
                    self.assertEqual(self.text(after[0])[80:80 + len(prompt)], prompt)
                    self.assertEqual(after[2], ((len(prompt), 1), True))
                    self.assertEqual(snapshot(directory), before)
                finally:
                    self.end(console)


class WaysOut(ConsoleCase):
    def test_console_given_back_on_each_way_out(self):
        """qmk.exe started by cmd in the console; after each way out, cmd's screen is the
        active one again (not qmk's) and the input mode is cmd's again (line input, echo and
        Ctrl+C processed), not qmk's."""
        image = target()
        # Ctrl+C is a key to the editor (its processed input is off): qmk.exe is still there
        # after it, and Esc then leaves. Ctrl+Break leaves as Esc does.
        ways = [("Esc", [("key", X["Escape"])]),
                ("F10", [("key", X["F10"])]),
                ("Ctrl+Break", [("keydown", X["Control_L"]), ("key", X["Pause"]),
                                ("keyup", X["Control_L"])]),
                ("Ctrl+C, then Esc", [("keydown", X["Control_L"]), ("key", X["c"]),
                                      ("keyup", X["Control_L"]), ("sleep", 1.0),
                                      ("check", "Hot Key"), ("key", X["Escape"])]),
                ("a crash", [("probe", "crash")])]
        processed_line_echo = 0x0001 | 0x0002 | 0x0004
        for name, keys in ways:
            with self.subTest(way=name):
                self.set_layout("us")
                directory = self.directory_with(image)
                before = snapshot(directory)
                console = self.start(directory, ["cmd", "/k", windows_path(QMK_EXE)],
                                     title="cmd")
                try:
                    mode = self.wait_for_editor()[1]
                    self.assertEqual(mode & processed_line_echo, 0, "qmk's input mode")
                    for action, code in keys:
                        if action == "probe":
                            self.assertEqual(self.probe(code, "qmk.exe"), 0)
                        elif action == "sleep":
                            time.sleep(code)
                        elif action == "check":
                            self.assertIn(code, self.text(self.screen()[0]))
                        else:
                            self.xdotool(action, "--delay", "100", code)
                    deadline = time.time() + 20
                    after = None
                    while time.time() < deadline:
                        after = self.screen("cmd.exe")
                        if after and "Hot Key" not in self.text(after[0]):
                            break
                        time.sleep(0.3)
                    self.assertIsNotNone(after)
                    self.assertNotIn("Hot Key", self.text(after[0]))
                    self.assertEqual(after[1] & processed_line_echo, processed_line_echo)
                    # cmd's own screen: its prompt after its first line, its cursor shown.
                    prompt = windows_path(directory) + ">"
                    self.assertEqual(self.text(after[0])[80:80 + len(prompt)], prompt)
                    self.assertEqual(after[2], ((len(prompt), 1), True))
                    if name != "F10":  # the one way out that writes
                        self.assertEqual(snapshot(directory), before)
                finally:
                    self.end(console)


if __name__ == "__main__":
    unittest.main()
