"""qmk on a pseudo-terminal that this test plays itself: the exact bytes of the keyboard
protocol set-up and undoing, kitty key events typed directly, the bell and its length."""

import os
import signal
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qmk_terminal import CRASH_PROBE, TargetDirectory, make_target, read_file  # noqa: E402

KITTY_PUSH = b"\x1b[>15u"
KITTY_POP = b"\x1b[<u"
LEGACY_MODES = b"\x1b[?1036h\x1b[>4;2m\x1b="
LEGACY_UNDO = b"\x1b>\x1b[>4m\x1b[?1036r"
LEAVE_ALTERNATE = b"\x1b[?1049l"


def kitty_key(code, modifiers=0, action=1, final=b"u"):
    """A kitty keyboard protocol key event."""
    fields = str(code).encode()
    if modifiers or action != 1:
        fields += b";" + str(1 + modifiers).encode()
        if action != 1:
            fields += b":" + str(action).encode()
    return b"\x1b[" + fields + final


SHIFT, ALT, CTRL, CAPS, NUM = 1, 2, 4, 64, 128
RIGHT_SHIFT, LEFT_SHIFT = 57447, 57441


class KittyProtocol(TargetDirectory):
    def start(self):
        run = self.pty_run(kitty=True)
        self.assertTrue(run.wait_output(b"Old Hot Key:"), run.output[-400:])
        run.pump(0.2)
        return run

    def type(self, run, *events):
        for event in events:
            run.send(event, settle=0.12)

    def new_key(self, run, expected):
        return run.eventually(lambda: run.screen.row_text(7)[15:].rstrip("│ "), expected)

    def test_sides_locks_and_popped_flags(self):
        run = self.start()
        self.assertEqual(run.output.count(KITTY_PUSH), 1)
        self.assertNotIn(b"\x1b[?1036h", run.output)
        # Right Shift held around A (the modifier's own bit absent on press, present on
        # release, as in kitty 0.26).
        self.type(run, kitty_key(RIGHT_SHIFT), kitty_key(97, SHIFT),
                  kitty_key(97, SHIFT, action=3), kitty_key(RIGHT_SHIFT, SHIFT, action=3))
        self.assertEqual(self.new_key(run, "(R_Shift) A"), "(R_Shift) A")
        # Left Shift: the other side.
        self.type(run, kitty_key(LEFT_SHIFT), kitty_key(122, SHIFT, action=1),
                  kitty_key(LEFT_SHIFT, SHIFT, action=3))
        self.assertEqual(self.new_key(run, "(L_Shift) Z"), "(L_Shift) Z")
        # Locks count as modifiers: Esc and F10 are captured, not acted on.
        self.type(run, kitty_key(27, CAPS))
        self.assertEqual(self.new_key(run, "(Caps) ESC"), "(Caps) ESC")
        self.type(run, kitty_key(21, NUM, final=b"~"))
        self.assertEqual(self.new_key(run, "(Num) F10"), "(Num) F10")
        self.type(run, kitty_key(99, CTRL))
        self.assertEqual(self.new_key(run, "(Ctrl) C"), "(Ctrl) C")
        # F3 in both forms (Alt+F3 would be scan 106, outside the key table: ignored).
        self.type(run, kitty_key(13, NUM, final=b"~"))
        self.assertEqual(self.new_key(run, "(Num) F3"), "(Num) F3")
        self.type(run, kitty_key(99, CTRL), kitty_key(1, NUM, final=b"R"))
        self.assertEqual(self.new_key(run, "(Num) F3"), "(Num) F3")
        self.type(run, kitty_key(99, CTRL), kitty_key(13, ALT | NUM, final=b"~"))
        self.assertEqual(self.new_key(run, "(Ctrl) C"), "(Ctrl) C")
        self.assertIsNone(run.wait_exit(timeout=0.1), "still editing")
        self.type(run, kitty_key(27))
        self.assertEqual(run.wait_exit(), 0)
        tail = run.output[run.output.rfind(KITTY_POP):]
        self.assertTrue(tail.startswith(KITTY_POP), "flags popped")
        self.assertIn(LEAVE_ALTERNATE, tail, "popped on the alternate screen, then left")
        self.assertEqual(run.output.count(KITTY_POP), 1)
        self.assertEqual(read_file(self.directory, "QM.BAK"), None)

    def test_releases_and_modifiers_alone_are_no_keys(self):
        run = self.start()
        before = len(run.output)
        self.type(run, kitty_key(97, action=3), kitty_key(RIGHT_SHIFT),
                  kitty_key(RIGHT_SHIFT, SHIFT, action=3), kitty_key(57358),
                  kitty_key(57443, ALT))
        self.assertEqual(bytes(run.output[before:]), b"", "no beep, no redraw")
        # A key with no BIOS word (F11, Alt+Up) is not type-ahead and no beep either.
        self.type(run, kitty_key(23, final=b"~"), b"\x1b[1;3A")
        self.assertEqual(bytes(run.output[before:]), b"")
        self.type(run, kitty_key(97, action=2))  # a repeat is a key: unmodified, a beep
        self.assertEqual(run.output[before:].count(b"\a"), 1)

    def test_keypad_minus_and_plus_step_colours(self):
        run = self.start()
        self.type(run, kitty_key(57420))  # KP_DOWN: to Background Text
        # With Num Lock on the key counts as modified, and on a colour row still steps.
        self.type(run, kitty_key(57413, NUM))
        self.assertIn("Background Text: 2 ", run.eventually(lambda: run.screen.row_text(8), lambda t: "Background Text: 2 " in t))
        self.type(run, kitty_key(57412), kitty_key(57412))
        self.assertIn("Background Text: 0 ", run.eventually(lambda: run.screen.row_text(8), lambda t: "Background Text: 0 " in t))
        self.type(run, kitty_key(45))  # the minus key of the main block
        self.assertIn("Background Text: 15 ", run.eventually(lambda: run.screen.row_text(8), lambda t: "Background Text: 15 " in t))
        self.type(run, kitty_key(27))
        self.assertEqual(run.wait_exit(), 0)

    def test_esc_leaves_a_window_too_small_whatever_the_locks(self):
        run = self.pty_run(kitty=True, width=60, height=20)
        self.assertTrue(run.wait_output(b"press Esc to leave"), run.output[-400:])
        run.pump(0.2)
        # Keys other than Esc are dropped; Shift+Esc is not Esc.
        self.type(run, kitty_key(97, NUM), kitty_key(27, SHIFT | NUM))
        self.assertIsNone(run.wait_exit(timeout=0.3), "still waiting for Esc")
        # Num Lock and Caps Lock on, as kitty reports them with every key: Esc leaves.
        self.type(run, kitty_key(27, NUM | CAPS))
        self.assertEqual(run.wait_exit(), 0)
        self.assert_files_unchanged()


class LegacyTerminal(TargetDirectory):
    def test_modes_set_and_undone(self):
        run = self.pty_run(kitty=False)
        self.assertTrue(run.wait_output(b"Old Hot Key:"))
        run.pump(0.2)
        self.assertIn(LEGACY_MODES, run.output)
        self.assertNotIn(KITTY_PUSH, run.output)
        run.send(b"\x1bx")  # Alt+X as metaSendsEscape sends it
        self.assertEqual(run.eventually(lambda: run.screen.row_text(7)[15:].rstrip("│ "),
                                        "(Alt) X"), "(Alt) X")
        run.send(b"\x1b[27;7;116~")  # Ctrl+Alt+T under modifyOtherKeys
        self.assertEqual(run.eventually(lambda: run.screen.row_text(7)[15:].rstrip("│ "),
                                        "(Ctrl)(Alt) T"), "(Ctrl)(Alt) T")
        run.send(b"\x1b")  # a lone Esc, told from Alt by the delay
        self.assertEqual(run.wait_exit(), 0)
        tail = run.output[run.output.rfind(LEGACY_UNDO):]
        self.assertTrue(tail.startswith(LEGACY_UNDO))
        self.assertTrue(tail.endswith(LEAVE_ALTERNATE))
        attributes = termios.tcgetattr(run.fd)
        self.assertTrue(attributes[3] & termios.ICANON and attributes[3] & termios.ECHO and
                        attributes[3] & termios.ISIG, "cooked mode back")

    def test_one_bell_per_signal_lasting_a_fifth_of_a_second(self):
        run = self.pty_run(kitty=False)
        self.assertTrue(run.wait_output(b"Old Hot Key:"))
        run.pump(0.2)
        # A refusal: one bell for its signal, the message up while it sounds.
        run.send(b"\x1bt", settle=0.1)
        before = len(run.output)
        run.send(b"\x1b[21~", settle=0.5)
        self.assertIn("ALT T: used to terminate", run.eventually(lambda: run.screen.row_text(15), lambda t: "ALT T: used to terminate" in t))
        self.assertEqual(run.output[before:].count(b"\a"), 1)
        run.send(b"x", settle=0.2)
        self.assertNotIn("ALT T", run.eventually(lambda: run.screen.row_text(15),
                                                 lambda t: "ALT T" not in t))

        start = len(run.output)
        os.write(run.fd, b"-")  # on the New Hot Key row: a beep
        self.assertTrue(run.wait_output(b"\a", timeout=2))
        bell_time = run.arrivals[-1][0]
        # Keys while the signal sounds are type-ahead; the first key after it is read.
        while len(run.output) == start + 1:
            os.write(run.fd, b"\x1b[B")
            run.pump(0.01)
        moved_time = run.arrivals[-1][0]
        self.assertEqual(run.output[start:start + 1], b"\a", "nothing else before the bell")
        self.assertEqual(run.output[start:].count(b"\a"), 1, "one bell")
        self.assertGreaterEqual(moved_time - bell_time, 0.15)
        self.assertLessEqual(moved_time - bell_time, 0.5)
        run.pump(0.3)
        self.assertEqual((run.screen.row, run.screen.column), (8, 19),
                         "one move: the keys typed while the signal sounded were discarded")


class EndingSignals(TargetDirectory):
    def test_signals_restore_the_terminal_then_end_the_process(self):
        for signal_number in (signal.SIGQUIT, signal.SIGSEGV, signal.SIGABRT, signal.SIGTERM):
            with self.subTest(signal=signal_number):
                for kitty in (False, True):
                    run = self.pty_run(kitty=kitty)
                    self.assertTrue(run.wait_output(b"Old Hot Key:"))
                    run.pump(0.2)
                    os.kill(run.pid, signal_number)
                    self.assertEqual(run.wait_exit(), -signal_number)
                    undo = KITTY_POP if kitty else LEGACY_UNDO
                    tail = run.output[run.output.rfind(undo):]
                    self.assertTrue(tail.startswith(undo + b"\x1b[0m\x1b[?25h"))
                    self.assertTrue(tail.endswith(LEAVE_ALTERNATE))
                    self.assert_files_unchanged()
                    run.close()
                    self.runs.remove(run)


FRAME_END = b"\x1b[8;16H"  # the cursor placed on the New Hot Key row: the frame is complete


class FirstFrame(TargetDirectory):
    """The first frame does not wait for the answers to the keyboard-protocol query; they
    are read with the keys whenever they come, and are never keys."""

    def hot_key(self, run, expected):
        return run.eventually(lambda: run.screen.row_text(7)[15:].rstrip("│ "), expected)

    def test_keys_before_late_answers_then_the_protocol(self):
        for kitty in (False, True):
            with self.subTest(kitty=kitty):
                run = self.pty_run(kitty=kitty, answer_delay=None)
                self.assertTrue(run.wait_output(FRAME_END), run.output[-200:])
                self.assertIn(b"\x1b[?u\x1b[c", run.output)
                self.assertIn("Old Hot Key: (Alt) Q", run.screen.row_text(6))
                run.pump(0.1)
                self.assertNotIn(KITTY_PUSH, run.output)
                self.assertNotIn(LEGACY_MODES, run.output)
                # Keys as an xterm sends them before any mode is set.
                run.send(b"\x1bx")
                self.assertEqual(self.hot_key(run, "(Alt) X"), "(Alt) X")
                before_answers = len(run.output)
                # The answers, cut in two with a pause longer than the Esc delay.
                if kitty:
                    run.send(b"\x1b[?0u\x1b[?6", settle=0.1)
                else:
                    run.send(b"\x1b[?6", settle=0.1)
                run.send(b"2;22c", settle=0.2)
                modes = KITTY_PUSH if kitty else LEGACY_MODES
                after = bytes(run.output[before_answers:])
                self.assertIn(modes, after, "keyboard modes set once the answers came")
                self.assertEqual(run.output.count(modes), 1)
                self.assertNotIn(b"\a", after, "the answers are no keys: no refusal")
                self.assertEqual(self.hot_key(run, "(Alt) X"), "(Alt) X")
                if kitty:
                    run.send(b"\x1b[116;7u")  # Ctrl+Alt+T in the kitty protocol
                else:
                    run.send(b"\x1b[27;7;116~")  # Ctrl+Alt+T under modifyOtherKeys
                self.assertEqual(self.hot_key(run, "(Ctrl)(Alt) T"), "(Ctrl)(Alt) T")
                run.send(b"\x1b[27u" if kitty else b"\x1b")
                self.assertEqual(run.wait_exit(), 0)
                undo = KITTY_POP if kitty else LEGACY_UNDO
                self.assertTrue(bytes(run.output).endswith(
                    undo + b"\x1b[0m\x1b[?25h" + LEAVE_ALTERNATE))
                run.close()
                self.runs.remove(run)

    def test_a_terminal_that_never_answers_is_taken_for_a_legacy_one(self):
        run = self.pty_run(kitty=False, answer_delay=None)
        self.assertTrue(run.wait_output(FRAME_END))
        self.assertTrue(run.wait_output(LEGACY_MODES, timeout=10), "given up after a second")
        run.send(b"\x1b[B")
        self.assertEqual(run.eventually(lambda: (run.screen.row, run.screen.column), (8, 19)),
                         (8, 19))
        run.send(b"\x1b")
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(bytes(run.output).endswith(
            LEGACY_UNDO + b"\x1b[0m\x1b[?25h" + LEAVE_ALTERNATE))

    def test_leaving_before_the_answers_reads_them_first(self):
        """Esc before the answers came: qmk reads them before it gives the terminal back,
        so that they never reach the shell as typed text."""
        run = self.pty_run(kitty=True, answer_delay=None)
        self.assertTrue(run.wait_output(FRAME_END))
        run.send(b"\x1b", settle=0.3)
        self.assertIsNone(run.wait_exit(timeout=0.2), "waits for the answers")
        run.answer()
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(bytes(run.output).endswith(
            KITTY_POP + b"\x1b[0m\x1b[?25h" + LEAVE_ALTERNATE))
        self.assert_files_unchanged()


class Crash(TargetDirectory):
    def test_stack_overflow_restores_the_terminal(self):
        """A real stack overflow, not a SIGSEGV sent from outside: the handler has only the
        alternate signal stack to run on."""
        self.assertTrue(CRASH_PROBE, "QMK_CRASH_PROBE must name the crash probe")
        for kitty in (False, True):
            with self.subTest(kitty=kitty):
                run = self.pty_run(kitty=kitty, program=CRASH_PROBE)
                self.assertTrue(run.wait_output(b"crash probe"), run.output[-200:])
                modes = KITTY_PUSH if kitty else LEGACY_MODES
                self.assertTrue(run.eventually(lambda: modes in run.output, True),
                                "keyboard modes set")
                self.assertFalse(termios.tcgetattr(run.fd)[3] & termios.ICANON)
                run.send(b"x", settle=0.05)
                self.assertEqual(run.wait_exit(timeout=20), -signal.SIGSEGV)
                undo = KITTY_POP if kitty else LEGACY_UNDO
                tail = bytes(run.output[run.output.rfind(undo):])
                self.assertEqual(tail, undo + b"\x1b[0m\x1b[?25h" + LEAVE_ALTERNATE)
                self.assertFalse(run.screen.alternate)
                local_modes = termios.tcgetattr(run.fd)[3]
                self.assertTrue(local_modes & termios.ICANON and local_modes & termios.ECHO
                                and local_modes & termios.ISIG, "cooked mode back")
                run.close()
                self.runs.remove(run)


class InputFlood(TargetDirectory):
    def test_a_flood_of_escape_bytes_is_survived(self):
        """100 000 ESC bytes in a row (pairs of Alt+Esc, which the PC ignores): qmk neither
        crashes nor stops answering, and the terminal comes back when it ends."""
        run = self.pty_run(kitty=False)
        self.assertTrue(run.wait_output(b"Old Hot Key:"))
        run.pump(0.2)
        flood = memoryview(b"\x1b" * 100000)
        deadline = time.time() + 60
        os.set_blocking(run.fd, False)
        while flood:
            self.assertLess(time.time(), deadline, "qmk stopped reading its input")
            try:
                flood = flood[os.write(run.fd, flood[:4096]):]
            except BlockingIOError:
                pass
            run.pump(0.01)
        os.set_blocking(run.fd, True)
        run.pump(0.3)
        # Bytes dropped as noise may leave one ESC alone, which is Esc: the run then ends
        # without writing, as Esc does.
        if run.wait_exit(timeout=0.2) is None:
            run.send(b"\x1b[B")
            self.assertEqual(run.eventually(lambda: (run.screen.row, run.screen.column),
                                            (8, 19)), (8, 19), "still reading keys")
            run.send(b"\x1b")
            self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(os.waitstatus_to_exitcode(run.exit_status), 0)
        self.assertFalse(run.screen.alternate)
        self.assert_files_unchanged()


class StopAndContinue(TargetDirectory):
    def test_stop_gives_the_terminal_back_and_continue_takes_it_again(self):
        for kitty in (False, True):
            with self.subTest(kitty=kitty):
                run = self.pty_run(kitty=kitty, job_control=True)
                self.assertTrue(run.wait_output(b"Old Hot Key:"))
                run.pump(0.2)
                run.send(b"\x1b[B")  # Background Text, so that the cursor has moved
                os.kill(run.qmk_pid, signal.SIGTSTP)
                self.assertEqual(run.eventually(run.process_state, "T"), "T", "stopped")
                run.pump(0.1)
                undo = KITTY_POP if kitty else LEGACY_UNDO
                self.assertTrue(run.output.endswith(undo + b"\x1b[0m\x1b[?25h" + LEAVE_ALTERNATE))
                self.assertFalse(run.screen.alternate)
                self.assertTrue(termios.tcgetattr(run.fd)[3] & termios.ICANON)

                mark = len(run.output)
                os.kill(run.qmk_pid, signal.SIGCONT)
                self.assertTrue(run.wait_output(b"Old Hot Key:"), "redrawn in full")
                again = bytes(run.output[mark:])
                self.assertTrue(again.startswith(b"\x1b[?1049h" +
                                                 (KITTY_PUSH if kitty else
                                                  b"\x1b[?1036s" + LEGACY_MODES)))
                self.assertTrue(run.screen.alternate)
                self.assertEqual(run.eventually(lambda: (run.screen.row, run.screen.column),
                                                (8, 19)), (8, 19), "cursor where it was")
                self.assertFalse(termios.tcgetattr(run.fd)[3] & termios.ICANON)
                run.send(b"\x1b[27u" if kitty else b"\x1b")
                self.assertEqual(run.wait_exit(), 0)
                run.close()
                self.runs.remove(run)

    def test_keys_held_at_a_stop_count_as_released(self):
        # Left Shift held when the job was stopped, let go in the shell: its release never
        # comes. Right Shift+A after the continue is right Shift alone.
        run = self.pty_run(kitty=True, job_control=True)
        self.assertTrue(run.wait_output(b"Old Hot Key:"))
        run.pump(0.2)
        run.send(kitty_key(LEFT_SHIFT), settle=0.12)
        os.kill(run.qmk_pid, signal.SIGTSTP)
        self.assertEqual(run.eventually(run.process_state, "T"), "T", "stopped")
        mark = len(run.output)
        os.kill(run.qmk_pid, signal.SIGCONT)
        self.assertTrue(run.wait_output(b"Old Hot Key:"), "redrawn in full")
        self.assertIn(KITTY_PUSH, bytes(run.output[mark:]))
        for event in (kitty_key(RIGHT_SHIFT), kitty_key(97, SHIFT),
                      kitty_key(97, SHIFT, action=3), kitty_key(RIGHT_SHIFT, SHIFT, action=3)):
            run.send(event, settle=0.12)
        self.assertEqual(run.eventually(lambda: run.screen.row_text(7)[15:].rstrip("│ "),
                                        "(R_Shift) A"), "(R_Shift) A")
        run.send(b"\x1b[21~")  # F10
        self.assertEqual(run.wait_exit(), 0)
        written = self.settings_of(read_file(self.directory, "QM.EXE"))
        self.assertEqual((written[3], written[4]), (0x1E, 0x01))


class Output(TargetDirectory):
    def test_updates_send_only_changed_cells(self):
        run = self.pty_run(kitty=False, env={"COLORTERM": "truecolor"})
        self.assertTrue(run.wait_output(b"Old Hot Key:"))
        run.pump(0.2)
        first_frame = len(run.output)
        self.assertGreater(first_frame, 2000)
        self.assertEqual(run.screen.row_text(6), "│ Old Hot Key: (Alt) Q".ljust(79) + "│")
        mark = len(run.output)
        run.send(b"\x1b[B")  # a move: the cursor only
        self.assertEqual(bytes(run.output[mark:]), b"\x1b[9;20H")
        mark = len(run.output)
        run.send(b"=")  # a colour step: the value and the 3x21 sample block's 56 cells
        step = bytes(run.output[mark:])
        self.assertTrue(step.startswith(b"\x1b[?25l") and step.endswith(b"\x1b[9;20H\x1b[?25h"))
        self.assertLess(len(step), 800)
        self.assertIn(b";48;2;0;170;0m", step)
        self.assertNotIn(b"Hot Key", step)
        run.send(b"\x1b")
        self.assertEqual(run.wait_exit(), 0)


WIN32_SET = b"\x1b[?9001h"
WIN32_RESET = b"\x1b[?9001l"
RESTORED = b"\x1b[0m\x1b[?25h" + LEAVE_ALTERNATE


def win32_record(vk, sc, uc, down, state):
    """One Windows Terminal key record: CSI Vk ; Sc ; Uc ; Kd ; Cs ; Rc _."""
    return b"\x1b[%d;%d;%d;%d;%d;1_" % (vk, sc, uc, down, state)


# Control-key state bits, as Windows reports them.
RIGHT_ALT_ON, LEFT_ALT_ON, LEFT_CTRL_ON, SHIFT_ON = 0x01, 0x02, 0x08, 0x10
NUM_ON, SCROLL_ON, CAPS_ON, ENHANCED = 0x20, 0x40, 0x80, 0x100
# Modifier keys: virtual-key code, scan code, its state bit, flags of its own records.
W_LEFT_SHIFT = (0x10, 42, SHIFT_ON, 0)
W_RIGHT_SHIFT = (0x10, 54, SHIFT_ON, 0)
W_LEFT_CTRL = (0x11, 29, LEFT_CTRL_ON, 0)
W_LEFT_ALT = (0x12, 56, LEFT_ALT_ON, 0)
W_RIGHT_ALT = (0x12, 56, RIGHT_ALT_ON, ENHANCED)
# Keys: virtual-key code, scan code, character.
W_F10 = (0x79, 68, 0)
W_ESC = (0x1B, 1, 27)


def win32_keys(key, held=(), locks=0, own=0):
    """What Windows Terminal sends for `key` (virtual-key code, scan code, character) pressed
    and released with the modifiers `held` pressed before it in order and released after it,
    and the lock bits `locks` on throughout; `own`: flags of the key's own records."""
    out = b""
    state = locks
    for vk, sc, bit, flags in held:
        state |= bit
        out += win32_record(vk, sc, 0, 1, state | flags)
    vk, sc, uc = key
    out += win32_record(vk, sc, uc, 1, state | own) + win32_record(vk, sc, uc, 0, state | own)
    for vk, sc, bit, flags in reversed(held):
        state &= ~bit
        out += win32_record(vk, sc, 0, 0, state | flags)
    return out


class Win32InputMode(TargetDirectory):
    """Windows Terminal's win32-input-mode, this test playing the terminal: it says it knows
    mode 9001 and, once qmk has set it, sends every key as Windows key records."""

    def start(self, **kwargs):
        run = self.pty_run(win32=True, **kwargs)
        self.assertTrue(run.wait_output(b"Old Hot Key:"), run.output[-400:])
        self.assertTrue(run.wait_output(WIN32_SET, timeout=3), "mode set once known")
        self.assertIn(b"\x1b[?9001$p", run.output)
        self.assertEqual(run.output.count(WIN32_SET), 1)
        self.assertNotIn(LEGACY_MODES, run.output)
        self.assertNotIn(KITTY_PUSH, run.output)
        return run

    def assert_mode_reset_on_leaving(self, run):
        tail = bytes(run.output[run.output.rfind(WIN32_RESET):])
        self.assertEqual(tail, WIN32_RESET + RESTORED, "reset on the alternate screen, then left")

    def test_combinations_give_what_the_pc_gives(self):
        alt_x = win32_keys((0x58, 45, ord("x")), (W_LEFT_ALT,))
        # (combination, records, what F10 writes: scan code and shift mask)
        cases = [
            ("Right Shift+A", win32_keys((0x41, 30, ord("A")), (W_RIGHT_SHIFT,)), (0x1E, 0x01)),
            ("Left Shift+A", win32_keys((0x41, 30, ord("A")), (W_LEFT_SHIFT,)), (0x1E, 0x02)),
            ("Alt+X", alt_x, (0x2D, 0x08)),
            ("Ctrl+Enter", win32_keys((0x0D, 28, 10), (W_LEFT_CTRL,)), (0x1C, 0x04)),
            ("Ctrl+minus", win32_keys((0xBD, 12, 0x1F), (W_LEFT_CTRL,)), (0x0C, 0x04)),
            # The German key labelled Y, at the US Z place.
            ("Alt+Z place, German", win32_keys((0x59, 44, ord("y")), (W_LEFT_ALT,)),
             (0x2C, 0x08)),
            ("Scroll+A", win32_keys((0x41, 30, ord("a")), locks=SCROLL_ON), (0x1E, 0x10)),
            ("Caps+A", win32_keys((0x41, 30, ord("A")), locks=CAPS_ON), (0x1E, 0x40)),
            ("Num+Esc", win32_keys(W_ESC, locks=NUM_ON), (0x01, 0x20)),
            # AltGr is left Ctrl with right Alt to Windows, Alt alone to the PC; Alt+X first
            # (the editor reads only the last key of those waiting: a pause between them), so
            # that Q written is the key read, not the old hot key kept.
            ("AltGr+Q, German", [alt_x, win32_keys((0x51, 16, ord("@")),
                                                    (W_LEFT_CTRL, W_RIGHT_ALT))], (0x10, 0x08)),
            # Right Shift+Enter with Num Lock on, as Windows Terminal was seen sending it.
            ("Right Shift+Enter, reported",
             b"\x1b[16;54;0;1;48;1_\x1b[13;28;13;1;48;1_\x1b[16;54;0;0;32;1_"
             b"\x1b[13;28;13;0;32;1_", (0x1C, 0x21)),
        ]
        for name, records, (scan, mask) in cases:
            with self.subTest(combination=name):
                self.original = make_target(self.directory)
                if os.path.exists(os.path.join(self.directory, "QM.BAK")):
                    os.remove(os.path.join(self.directory, "QM.BAK"))
                run = self.start()
                for chunk in records if isinstance(records, list) else [records]:
                    run.send(chunk, settle=0.2)
                self.assertIsNone(run.wait_exit(timeout=0.1), "still editing")
                run.send(win32_keys(W_F10))
                self.assertEqual(run.wait_exit(), 0)
                written = self.settings_of(read_file(self.directory, "QM.EXE"))
                self.assertEqual((written[3], written[4]), (scan, mask))
                self.assertEqual(read_file(self.directory, "QM.BAK"), self.original)
                self.assert_mode_reset_on_leaving(run)
                run.close()
                self.runs.remove(run)

    def test_releases_and_modifiers_alone_are_no_keys_and_esc_ends(self):
        run = self.start()
        before = len(run.output)
        run.send(win32_record(0x41, 30, ord("a"), 0, 0) +  # a release alone
                 win32_record(0x10, 54, 0, 1, SHIFT_ON) + win32_record(0x10, 54, 0, 0, 0) +
                 win32_record(0x14, 58, 0, 1, CAPS_ON) + win32_record(0x14, 58, 0, 0, CAPS_ON) +
                 win32_record(0x11, 29, 0, 1, LEFT_CTRL_ON) + win32_record(0x11, 29, 0, 0, 0))
        self.assertEqual(bytes(run.output[before:]), b"", "no beep, no redraw")
        # A grey Down key (the enhanced flag) moves as Down does.
        run.send(win32_keys((0x28, 80, 0), own=ENHANCED))
        self.assertEqual(run.eventually(lambda: (run.screen.row, run.screen.column), (8, 19)),
                         (8, 19))
        run.send(win32_keys(W_ESC))
        self.assertEqual(run.wait_exit(), 0)
        self.assert_files_unchanged()
        self.assert_mode_reset_on_leaving(run)

    def test_reset_on_a_signal_a_crash_and_a_stop(self):
        run = self.start()
        os.kill(run.pid, signal.SIGTERM)
        self.assertEqual(run.wait_exit(), -signal.SIGTERM)
        self.assert_mode_reset_on_leaving(run)
        run.close()
        self.runs.remove(run)

        run = self.pty_run(win32=True, program=CRASH_PROBE)
        self.assertTrue(run.wait_output(WIN32_SET), run.output[-200:])
        run.send(b"x", settle=0.05)
        self.assertEqual(run.wait_exit(timeout=20), -signal.SIGSEGV)
        self.assert_mode_reset_on_leaving(run)
        run.close()
        self.runs.remove(run)

        run = self.start(job_control=True)
        os.kill(run.qmk_pid, signal.SIGTSTP)
        self.assertEqual(run.eventually(run.process_state, "T"), "T", "stopped")
        run.pump(0.1)
        self.assertTrue(run.output.endswith(WIN32_RESET + RESTORED))
        mark = len(run.output)
        os.kill(run.qmk_pid, signal.SIGCONT)
        self.assertTrue(run.wait_output(b"Old Hot Key:"), "redrawn in full")
        self.assertTrue(bytes(run.output[mark:]).startswith(b"\x1b[?1049h" + WIN32_SET))
        run.send(win32_keys(W_ESC))
        self.assertEqual(run.wait_exit(), 0)
        self.assert_mode_reset_on_leaving(run)

    def test_a_terminal_that_does_not_know_the_mode_gets_none(self):
        run = self.pty_run(win32=False)
        self.assertTrue(run.wait_output(b"Old Hot Key:"))
        self.assertTrue(run.wait_output(LEGACY_MODES, timeout=3))
        run.send(b"\x1bx")
        self.assertEqual(run.eventually(lambda: run.screen.row_text(7)[15:].rstrip("│ "),
                                        "(Alt) X"), "(Alt) X")
        run.send(b"\x1b")
        self.assertEqual(run.wait_exit(), 0)
        self.assertNotIn(WIN32_SET, run.output)
        self.assertNotIn(WIN32_RESET, run.output)


if __name__ == "__main__":
    unittest.main()
