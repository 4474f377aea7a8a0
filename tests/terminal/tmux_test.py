"""The real qmk in tmux: what a user sees and what ends up in the files."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qmk_terminal import (QMK, TargetDirectory, make_target, read_file, rgb)  # noqa: E402

TRUE_COLOUR = {"COLORTERM": "truecolor"}


class FirstScreen(TargetDirectory):
    def test_characters_colours_and_cursor(self):
        run = self.tmux_run(env=TRUE_COLOUR)
        self.assertTrue(run.wait_started(), run.text())
        lines = run.text().split("\n")
        for row in list(range(0, 5)) + list(range(21, 25)):
            self.assertEqual(lines[row].strip(), "", "row %d is blank" % row)
        self.assertEqual(lines[5], "┌" + "─" * 78 + "┐")
        self.assertEqual(lines[20], "└" + "─" * 78 + "┘")
        self.assertTrue(lines[6].startswith("│ Old Hot Key: (Alt) Q "), lines[6])
        self.assertTrue(lines[6].endswith("│"))
        self.assertTrue(lines[7].startswith("│ New Hot Key: "), lines[7])
        self.assertEqual(lines[7][15:].strip(), "│", "no new key yet")
        self.assertIn("ESC: Abort  F10: Write  ↑/↓-Scroll  +/-/Space-Change Color", lines[17])
        for row, label, value in [(8, "Background Text:", "1"), (9, "Foreground Text:", "14"),
                                  (10, "Background Highlight:", "7"),
                                  (11, "Foreground Highlight:", "0"),
                                  (12, "Background Status:", "4"),
                                  (13, "Foreground Status:", "15")]:
            self.assertEqual(lines[row][2:2 + len(label) + 1 + len(value)], label + " " + value)

        screen = run.screen()
        grey_on_black = (rgb(7), rgb(0))
        for row, column in [(0, 0), (5, 0), (6, 2), (17, 30), (24, 79)]:
            cell = screen[row][column]
            self.assertEqual((cell.fg, cell.bg), grey_on_black, (row, column))
        # The sample panel in the file's colours, exact PC palette.
        for row, column in [(10, 40), (10, 60), (11, 44), (11, 56), (12, 50)]:
            cell = screen[row][column]
            self.assertEqual((cell.fg, cell.bg), (rgb(14), rgb(1)), (row, column))
        highlight = screen[11][45]
        self.assertEqual((highlight.char, highlight.fg, highlight.bg), ("<", rgb(0), rgb(7)))
        status = screen[13][48]
        self.assertEqual((status.char, status.fg, status.bg), ("S", rgb(15), rgb(4)))
        self.assertEqual(run.eventually(run.cursor, (7, 15)), (7, 15))
        self.assertEqual(run.pane_flags()["alternate"], 1)

    def test_colour_depths(self):
        # (environment, foreground and background of the text sample, yellow on blue)
        cases = [
            ({"TERM": "screen"}, ("16", 11), ("16", 4)),
            ({"TERM": "screen-256color"}, ("256", 227), ("256", 19)),
            ({"TERM": "screen", "COLORTERM": "24bit"}, rgb(14), rgb(1)),
        ]
        for env, fg, bg in cases:
            with self.subTest(env=env):
                run = self.tmux_run(env=env)
                self.assertTrue(run.wait_started())
                cell = run.screen()[10][40]
                self.assertEqual((cell.fg, cell.bg), (fg, bg))
                run.keys("Escape")
                self.assertEqual(run.status(), 0)
                run.close()
                os.remove(os.path.join(self.directory, "status"))
                os.remove(os.path.join(self.directory, "stty.after"))

    def test_bright_background_from_bit_7(self):
        # Text colours 0xC1: background 12 (light red) needs bit 7.
        make_target(self.directory, settings=bytes([0xC1, 0x70, 0x4F, 0x10, 0x08]))
        run = self.tmux_run(env={"TERM": "screen"})
        self.assertTrue(run.wait_started())
        cell = run.screen()[10][40]
        self.assertEqual((cell.fg, cell.bg), (("16", 4), ("16", 9)))
        self.assertIn("Background Text: 12", run.eventually(lambda: run.row_text(8), lambda t: "Background Text: 12" in t))


class Editing(TargetDirectory):
    def test_moves_put_the_cursor_on_the_value(self):
        run = self.tmux_run()
        self.assertTrue(run.wait_started())
        run.keys("Up")
        self.assertEqual(run.eventually(run.cursor, (13, 21)), (13, 21))
        run.keys("Down")
        self.assertEqual(run.eventually(run.cursor, (7, 15)), (7, 15))
        run.keys("Down", "Down")
        self.assertEqual(run.eventually(run.cursor, (9, 19)), (9, 19))

    def test_colour_steps_change_value_and_sample(self):
        run = self.tmux_run(env=TRUE_COLOUR)
        self.assertTrue(run.wait_started())
        run.keys("Down", "=")
        self.assertIn("Background Text: 2 ", run.eventually(lambda: run.row_text(8), lambda t: "Background Text: 2 " in t))
        screen = run.screen()
        self.assertEqual(run.eventually(lambda: run.screen()[10][40].bg, rgb(2)), rgb(2),
                         "panel turned green")
        self.assertEqual(screen[11][45].bg, rgb(7), "highlight unchanged")
        self.assertEqual(run.cursor(), (8, 19), "cursor stays")
        # Keypad minus (application keypad), minus and Space.
        run.keys("KP-", "-")
        self.assertIn("Background Text: 0 ", run.eventually(lambda: run.row_text(8), lambda t: "Background Text: 0 " in t))
        run.keys("Space")
        self.assertIn("Background Text: 8 ", run.eventually(lambda: run.row_text(8), lambda t: "Background Text: 8 " in t))
        self.assertEqual(run.eventually(lambda: run.screen()[12][60].bg, rgb(8)), rgb(8))
        run.keys("Escape")
        self.assertEqual(run.status(), 0)
        self.assert_files_unchanged()

    def test_captures(self):
        # (keys, what the New Hot Key row shows from column 15; None: unchanged)
        cases = [
            (["M-x"], "(Alt) X"),
            (["C-M-t"], "(Ctrl)(Alt) T"),
            (["S-F10"], None),
            (["M-1"], None),
            (["F11"], None),
            (["M-Up"], None),
            (["C-Left"], None),  # BIOS scan 115, outside the key table
            (["S-Left"], "(L_Shift) Left"),
            (["S-F1"], None),
            (["M-F2"], None),
            (["C-c"], "(Ctrl) C"),
            (["C-s"], "(Ctrl) S"),
            (["C-q"], "(Ctrl) Q"),
            (["C-z"], "(Ctrl) Z"),
            (["C-v"], "(Ctrl) V"),
            (["C-\\"], "(Ctrl) \\"),
            (["Q"], "(L_Shift) Q"),
            (["M-Enter"], None),
        ]
        run = self.tmux_run(env=TRUE_COLOUR)
        self.assertTrue(run.wait_started())
        shown = ""
        for keys, expected in cases:
            with self.subTest(keys=keys):
                run.keys(*keys)
                if expected is not None:
                    shown = expected
                row = run.eventually(lambda: run.row_text(7)[15:].rstrip("│ "), shown)
                self.assertEqual(row, shown)
        cell = run.screen()[7][15]
        self.assertEqual((cell.fg, cell.bg), (rgb(0), rgb(7)), "reverse video")
        self.assertEqual(run.eventually(run.cursor, (7, 15)), (7, 15))
        run.keys("Escape")
        self.assertEqual(run.status(), 0, "Ctrl+C, Ctrl+Z and Ctrl+\\ were keys, not signals")

    def test_refusal_is_shown_then_erased(self):
        run = self.tmux_run(env=TRUE_COLOUR)
        self.assertTrue(run.wait_started())
        run.keys("M-t", "F10", pause=0.5)  # keys during the signal are type-ahead
        message = "ALT T: used to terminate the program -- Hit any key to resume"
        self.assertEqual(run.eventually(lambda: run.row_text(15)[2:2 + len(message)], message),
                         message)
        cell = run.screen()[15][2]
        self.assertEqual((cell.fg, cell.bg), (rgb(15), rgb(0)))
        run.keys("x", pause=0.6)  # after the signal (about 0.2 s) the key is read
        self.assertEqual(run.eventually(lambda: run.row_text(15).strip("│ "), ""), "")
        self.assertIsNone(run.status(timeout=0.2), "still editing")
        run.keys("Escape")
        self.assertEqual(run.status(), 0)
        self.assert_files_unchanged()


class Ending(TargetDirectory):
    def assert_terminal_restored(self, run):
        self.assertTrue(run.modes_restored(), "terminal modes as before")
        flags = run.eventually(run.pane_flags, lambda f: f["alternate"] == 0)
        self.assertEqual(flags["alternate"], 0, "back on the main screen")
        self.assertEqual(flags["cursor_visible"], 1)
        self.assertEqual(flags["keypad"], 0, "keypad mode undone")

    def test_escape_leaves_files_alone(self):
        old_backup = b"an older backup"
        with open(os.path.join(self.directory, "QM.BAK"), "wb") as f:
            f.write(old_backup)
        run = self.tmux_run()
        self.assertTrue(run.wait_started())
        run.keys("M-x", "Escape")
        self.assertEqual(run.status(), 0)
        self.assertEqual(read_file(self.directory, "QM.EXE"), self.original)
        self.assertEqual(read_file(self.directory, "QM.BAK"), old_backup)
        self.assert_terminal_restored(run)

    def test_f10_writes_with_backup(self):
        run = self.tmux_run()
        self.assertTrue(run.wait_started())
        run.keys("M-x", "Down", "=", "F10")
        self.assertEqual(run.status(), 0)
        edited = read_file(self.directory, "QM.EXE")
        self.assertEqual(read_file(self.directory, "QM.BAK"), self.original)
        self.assertEqual(sorted(n for n in os.listdir(self.directory) if n.startswith("QM.")),
                         ["QM.BAK", "QM.EXE"], "no other file left behind")
        self.assertEqual(len(edited), len(self.original))
        self.assertEqual(self.settings_of(edited), bytes([0x2E, 0x70, 0x4F, 0x2D, 0x08]))
        start = 6000 + 14
        self.assertEqual(edited[:start] + edited[start + 5:],
                         self.original[:start] + self.original[start + 5:])
        self.assert_terminal_restored(run)
        self.assertEqual(run.text().strip(), "", "nothing printed")

    def test_failure_message_after_the_editor_appears_on_the_main_screen(self):
        # A directory QM.BAK cannot be deleted, so the rename fails: message 6.
        os.mkdir(os.path.join(self.directory, "QM.BAK"))
        run = self.tmux_run()
        self.assertTrue(run.wait_started())
        run.keys("F10")
        self.assertEqual(run.status(), 1)
        self.assertIn("rename failed", run.text())
        self.assertEqual(read_file(self.directory, "QM.EXE"), self.original)
        self.assert_terminal_restored(run)

    def test_sigterm_restores_the_terminal_and_writes_nothing(self):
        for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=signal_number):
                for name in ("status", "stty.after"):
                    if os.path.exists(os.path.join(self.directory, name)):
                        os.remove(os.path.join(self.directory, name))
                run = self.tmux_run()
                self.assertTrue(run.wait_started())
                run.keys("M-x", "Down", "=")
                os.kill(run.qmk_pid(), signal_number)
                self.assertEqual(run.status(), 128 + signal_number, "ended by the signal")
                self.assert_files_unchanged()
                self.assert_terminal_restored(run)
                self.assertNotIn("Hot Key", run.text())
                run.close()


class SmallWindow(TargetDirectory):
    def test_notice_keys_dropped_then_full_redraw(self):
        run = self.tmux_run(width=60, height=20)
        self.assertTrue(run.wait_for_text("at least 80x25"), run.text())
        self.assertIn("60x20", run.text())
        for line in run.text().split("\n"):
            self.assertLessEqual(len(line), 60)
        run.keys("M-x", "F10", "Up")
        self.assertNotIn("Hot Key", run.text())
        run.tmux("resize-window", "-x", "80", "-y", "25")
        self.assertTrue(run.wait_started(), run.text())
        self.assertEqual(run.row_text(7)[15:].strip("│ "), "", "keys were dropped")
        self.assertEqual(run.eventually(run.cursor, (7, 15)), (7, 15))
        self.assertIn("┌" + "─" * 78 + "┐", run.text())
        run.tmux("resize-window", "-x", "79", "-y", "25")
        self.assertTrue(run.wait_for_text("79x25"))
        run.tmux("resize-window", "-x", "100", "-y", "30")
        self.assertTrue(run.wait_started())
        self.assertTrue(run.row_text(5).startswith("┌" + "─" * 78 + "┐"), "top-left corner")
        run.keys("Escape")
        self.assertEqual(run.status(), 0)
        self.assert_files_unchanged()

    def test_escape_while_too_small_aborts(self):
        run = self.tmux_run(width=40, height=10)
        self.assertTrue(run.wait_for_text("80x25"))
        run.keys("M-x", "Escape")
        self.assertEqual(run.status(), 0)
        self.assert_files_unchanged()
        self.assertEqual(run.eventually(lambda: run.pane_flags()["alternate"], 0), 0)
        self.assertTrue(run.modes_restored())


class NotATerminal(TargetDirectory):
    def run_plain(self, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE):
        return subprocess.run([QMK], cwd=self.directory, stdin=stdin, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=10)

    def test_file_checks_first_then_refusal(self):
        result = self.run_plain()
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"qmk: not a terminal\n")
        self.assertEqual(result.stdout, b"")
        self.assert_files_unchanged()

    def test_file_messages_come_before_the_terminal_check(self):
        # (QM.EXE contents or None for none, message)
        cases = [
            (None, b"QM.EXE: file not found\n"),
            (b"", b"QM.EXE: 0 illegal file size\n"),
            (b"x" * 20001, b"QM.EXE: 20001 illegal file size\n"),
            (b"no marker here", b"string: resident start not in file QM.EXE\n"),
        ]
        path = os.path.join(self.directory, "QM.EXE")
        for contents, message in cases:
            with self.subTest(message=message):
                if os.path.exists(path):
                    os.remove(path)
                if contents is not None:
                    with open(path, "wb") as f:
                        f.write(contents)
                result = self.run_plain()
                self.assertEqual((result.returncode, result.stderr, result.stdout),
                                 (1, message, b""))

    def test_output_redirected(self):
        import pty
        controller, terminal = pty.openpty()
        try:
            result = self.run_plain(stdin=terminal)
        finally:
            os.close(controller)
            os.close(terminal)
        self.assertEqual((result.returncode, result.stderr, result.stdout),
                         (1, b"qmk: not a terminal\n", b""))
        self.assert_files_unchanged()


if __name__ == "__main__":
    unittest.main()
