"""qmk on a real Linux virtual console: one QEMU boot for all cases. Keys are real PS/2 scan
codes through the kernel's keyboard driver; what qmk shows is read from /dev/vcsa1, what F10
wrote from the file, and the console's keyboard mode, lock flags and terminal modes from its
ioctls before qmk, after it and while it runs."""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import Machine, fetch_kernel, make_initramfs  # noqa: E402

MARKER_OFFSET = 600
SETTINGS_OFFSET = MARKER_OFFSET + len("resident start")
# Text yellow on blue, highlight black on light grey, status white on red, hot key Alt+Q.
SETTINGS = [0x1E, 0x70, 0x4F, 0x10, 0x08]
K_UNICODE, K_MEDIUMRAW = 3, 2
LOCK_SCROLL, LOCK_NUM, LOCK_CAPS = 1, 2, 4
HOT_KEY_ROW = 7
# A key with nothing to see: how long QEMU's key queue needs before the next one.
KEY_GAP = 1.5
SCREEN_TIMEOUT = 30
# Shown on the console just before qmk starts.
SHOWN_BEFORE = "shown-before-qmk"


def parse_state(line):
    """vc_probe's state line as {mode, locks, active, modes}."""
    fields, modes = line.split(" modes ")
    words = fields.split()
    return {"mode": int(words[1]), "locks": int(words[3], 16), "active": int(words[5]),
            "modes": modes}


class VirtualConsole(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._temporary = tempfile.TemporaryDirectory(prefix="qmk-console-")
        directory = cls._temporary.name
        kernel = fetch_kernel(os.environ["QMK_KERNEL_CACHE"])
        initrd = os.path.join(directory, "initrd")
        make_initramfs(initrd, {"qmk": os.environ["QMK_STATIC"],
                                "make_target": os.environ["QMK_MAKE_TARGET_STATIC"],
                                "vc_probe": os.environ["QMK_VC_PROBE"]})
        cls.machine = Machine(directory, kernel, initrd)
        print("boot: %.1f s" % cls.machine.boot_seconds, file=sys.stderr)
        cls.runs = 0

    @classmethod
    def tearDownClass(cls):
        cls.machine.close()
        cls._temporary.cleanup()

    # The run of qmk on tty1, in a session of its own whose shell reads the console after it.

    def start(self, settings=SETTINGS, locks=0, job=False):
        """Starts qmk on tty1 with the console's lock flags `locks`; returns its directory.
        With `job`, qmk runs as a job-control shell runs it: in a process group of its own,
        which a stop signal can stop."""
        m = self.machine
        # A run left over from a failed case ends the way that gives the console back.
        self.kill_qmk("TERM")
        m.check("[ -f /tmp/session ] && kill -9 $(cat /tmp/session); "
                "rm -f /tmp/session /tmp/rc /tmp/before /tmp/after /tmp/typed; true")
        self.wait_for(lambda: m.state()[0], K_UNICODE, "a console to type on")
        VirtualConsole.runs += 1
        directory = "/work/run%d" % self.runs
        m.check("mkdir -p %s && cd %s && make_target QM.EXE 2000 %d %s" % (
            directory, directory, MARKER_OFFSET, " ".join("%02X" % b for b in settings)))
        m.check("vc_probe locks /dev/tty1 %x" % locks)
        m.check("cd %s && setsid -c sh -c 'echo $$ >/tmp/session; stty sane; echo %s; "
                "vc_probe state /dev/tty1 >/tmp/before; %s; echo $? >/tmp/rc; %s sleep 1; "
                "vc_probe state /dev/tty1 >/tmp/after; exec sh' "
                "</dev/tty1 >/dev/tty1 2>&1 &" % (
                    directory, SHOWN_BEFORE, "vc_probe job /bin/qmk" if job else "qmk",
                    "vc_probe foreground;" if job else ""))
        self.wait_for(lambda: any("Old Hot Key" in row for row in m.text()), True, "the editor")
        self.assertEqual(m.state()[0], K_MEDIUMRAW, "key codes while qmk runs")
        self.assertEqual(self.hot_key_shown(), "", "no key before the first: no query answered")
        return directory

    def kill_qmk(self, signal_name, guardian=False, group=False):
        """Sends a signal to qmk (the session's child), or to its guardian (qmk's child); with
        `group`, to the whole process group of the one chosen."""
        test = "=" if not guardian else "!="
        self.machine.check(
            "for p in $(pidof qmk); do [ -f /tmp/session ] && "
            "[ \"$(cut -d' ' -f4 /proc/$p/stat)\" %s \"$(cat /tmp/session)\" ] && "
            "kill -%s %s$p; done; true" % (test, signal_name, "-" if group else ""))

    def wait_for(self, read, wanted, what, timeout=SCREEN_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            got = read()
            if got == wanted or time.monotonic() > deadline:
                self.assertEqual(got, wanted, what)
                return got
            time.sleep(0.3)

    def leds(self):
        """The keyboard's LEDs as the kernel drives them, lock-flag bits."""
        return int(self.machine.check("vc_probe leds /dev/tty1").split()[1], 16)

    def hot_key_shown(self):
        return self.machine.text()[HOT_KEY_ROW][15:].rstrip("\xb3 ")

    def row_shown(self, row):
        return self.machine.text()[row]

    def press(self, *keys):
        self.machine.press(*keys)
        time.sleep(KEY_GAP)

    def finish(self):
        """Waits for the run to end: (status, state before, state after)."""
        m = self.machine
        self.wait_for(lambda: m.run("[ -f /tmp/after ]")[0], 0, "qmk ended")
        status = int(m.check("cat /tmp/rc").strip())
        before = m.check("cat /tmp/before").strip()
        after = m.check("cat /tmp/after").strip()
        return status, before, after

    def settings_of(self, directory):
        output = self.machine.check("od -An -tx1 -j %d -N 5 %s/QM.EXE" % (
            SETTINGS_OFFSET, directory))
        return [int(b, 16) for b in output.split()]

    def assert_given_back(self, before, after, locks):
        """Keyboard mode and terminal modes as before, lock flags `locks`."""
        before, after = parse_state(before), parse_state(after)
        self.assertEqual(after["mode"], before["mode"], "keyboard mode")
        self.assertEqual(after["modes"], before["modes"], "terminal modes")
        self.assertEqual(after["locks"] & 0x07, locks, "lock flags")

    def assert_typed_line_reaches_shell(self, letter):
        """A command typed at the console runs: the K key gives `letter`."""
        self.press("k")
        self.press("ret")
        self.wait_for(lambda: self.machine.run("cat /tmp/typed")[1].strip(), letter,
                      "a line typed at the console ran")

    # The cases.

    def test_hot_keys_captured_and_written(self):
        # (what, steps: (keys, New Hot Key row afterwards; None: nothing to see), the scan
        # code and shift mask F10 writes)
        cases = [
            ("right Shift+A", [(("shift_r", "a"), "(R_Shift) A"),
                               (("shift", "f1"), None), (("alt", "1"), None),
                               (("ctrl", "pgdn"), None), (("alt", "f1"), None),
                               (("ctrl", "alt", "delete"), None)], 0x1E, 0x01),
            ("left Shift+A", [(("shift", "a"), "(L_Shift) A")], 0x1E, 0x02),
            ("Caps Lock+A", [(("caps_lock",), None), (("a",), "(Caps) A"),
                             (("caps_lock",), None)], 0x1E, 0x40),
            ("Scroll Lock+A", [(("scroll_lock",), None), (("a",), "(Scroll) A"),
                               (("scroll_lock",), None)], 0x1E, 0x10),
            ("Ctrl+Alt+T", [(("ctrl", "alt", "t"), "(Ctrl)(Alt) T")], 0x14, 0x0C),
            ("Alt+X", [(("alt", "x"), "(Alt) X")], 0x2D, 0x08),
            ("right Alt+X", [(("alt_r", "x"), "(Alt) X")], 0x2D, 0x08),
            ("Ctrl+Z", [(("ctrl", "z"), "(Ctrl) Z")], 0x2C, 0x04),
        ]
        for what, steps, scan, mask in cases:
            with self.subTest(what):
                directory = self.start()
                shown = ""
                for keys, expected in steps:
                    self.press(*keys)
                    if expected is not None:
                        shown = expected
                    self.wait_for(self.hot_key_shown, shown, "after %s" % (keys,))
                # Alt+F1 did not switch consoles; the lock keys set the console's flags.
                self.assertEqual(self.machine.state()[2], 1, "still on the first console")
                self.assertEqual(self.machine.state()[1] & 0x07, 0, "locks off again")
                self.press("f10")
                status, before, after = self.finish()
                self.assertEqual(status, 0)
                self.assertEqual(self.settings_of(directory), SETTINGS[:3] + [scan, mask])
                self.assert_given_back(before, after, 0)

    def test_locks_count_as_modifiers_until_turned_off(self):
        m = self.machine
        directory = self.start()
        self.press("caps_lock")
        self.assertEqual(m.state()[1] & 0x07, LOCK_CAPS, "Caps Lock flag on")
        self.assertEqual(self.leds(), LOCK_CAPS, "Caps Lock LED on")
        self.press("esc")
        self.wait_for(self.hot_key_shown, "(Caps) ESC", "Esc captured with Caps Lock")
        self.press("caps_lock")
        self.press("esc")
        status, before, after = self.finish()
        self.assertEqual(status, 0)
        self.assertEqual(self.settings_of(directory), SETTINGS, "Esc wrote nothing")
        self.assert_given_back(before, after, 0)

        # Num Lock on when qmk starts, as many machines boot.
        directory = self.start(locks=LOCK_NUM)
        self.press("f10")
        self.wait_for(self.hot_key_shown, "(Num) F10", "F10 captured with Num Lock")
        self.assertEqual(self.leds(), LOCK_NUM, "Num Lock LED on from the start")
        self.press("num_lock")
        self.assertEqual(m.state()[1] & 0x07, 0, "Num Lock off")
        self.assertEqual(self.leds(), 0, "Num Lock LED off")
        self.press("esc")
        status, before, after = self.finish()
        self.assertEqual(status, 0)
        self.assertEqual(self.settings_of(directory), SETTINGS)
        self.assert_given_back(before, after, 0)

    def test_keypad_minus_and_plus_with_num_lock_off_and_on(self):
        directory = self.start()
        self.press("down")
        steps = [("kp_add", 2), ("kp_subtract", 1), ("num_lock", 1), ("kp_add", 2),
                 ("kp_add", 3), ("kp_subtract", 2)]
        for key, value in steps:
            with self.subTest(key=key, value=value):
                self.press(key)
                self.wait_for(lambda: self.row_shown(8)[2:21],
                              "Background Text: %-2d" % value, "after %s" % key)
        self.press("num_lock")
        self.press("f10")
        status, _, _ = self.finish()
        self.assertEqual(status, 0)
        self.assertEqual(self.settings_of(directory)[0], 0x2E, "background 2 written")

    def test_ctrl_c_refused_by_f10(self):
        directory = self.start()
        self.press("ctrl", "c")
        self.wait_for(self.hot_key_shown, "(Ctrl) C", "Ctrl+C captured, not a signal")
        self.press("f10")
        message = "CTRL C: used as PageDown -- Hit any key to resume"
        self.wait_for(lambda: any(message in row for row in self.machine.text()), True, message)
        self.press("a")
        self.wait_for(lambda: any(message in row for row in self.machine.text()), False,
                      "message gone")
        self.press("esc")
        status, _, _ = self.finish()
        self.assertEqual(status, 0)
        self.assertEqual(self.settings_of(directory), SETTINGS)

    def test_every_attribute_exact(self):
        m = self.machine
        self.assertIn("attributes exact", m.check("vc_probe attributes /dev/tty1 /dev/vcsa1"))
        # Text colours 0xC1: background 12, which needs bit 7.
        self.start(settings=[0xC1, 0x70, 0x4F, 0x10, 0x08])
        row, column, rows = m.screen()
        self.assertEqual(rows[10][40][1], 0xC1, "panel cell attribute, bit 7 included")
        self.assertIn("Background Text: 12", "".join(chr(c) for c, _ in rows[8]))
        self.assertEqual((row, column), (7, 15), "cursor on the New Hot Key value")
        self.press("esc")
        self.assertEqual(self.finish()[0], 0)

    def test_every_way_out_gives_the_console_back(self):
        m = self.machine
        # (how qmk ends, lock keys pressed meanwhile, lock flags afterwards)
        cases = [
            ("Esc", (), 0),
            ("SIGTERM", ("caps_lock",), LOCK_CAPS),
            ("SIGKILL", ("caps_lock", "scroll_lock"), LOCK_CAPS),
            # As a shell's `kill -9 %1` does to a job: qmk's whole process group.
            ("SIGKILL to the job", (), 0),
        ]
        for how, lock_keys, locks in cases:
            with self.subTest(how):
                self.start(job=how == "SIGKILL to the job")
                for key in lock_keys:
                    self.press(key)
                if how == "Esc":
                    self.press("esc")
                elif how == "SIGKILL":
                    # The signals of a terminal do not end the guardian.
                    for name in ("HUP", "INT", "TTOU"):
                        self.kill_qmk(name, guardian=True)
                    self.assertEqual(len(m.check("pidof qmk").split()), 2, "qmk and guardian")
                    self.kill_qmk("KILL")
                elif how == "SIGKILL to the job":
                    self.kill_qmk("KILL", group=True)
                else:
                    self.kill_qmk(how[3:])
                status, before, after = self.finish()
                self.assertEqual(status, {"Esc": 0, "SIGTERM": 143, "SIGKILL": 137,
                                          "SIGKILL to the job": 137}[how])
                self.assert_given_back(before, after, locks)
                self.assertEqual(m.run("pidof qmk")[0], 1, "no qmk or guardian left")
                screen = m.text()
                self.assertFalse(any("Hot Key" in row for row in screen), "editor gone")
                self.assertTrue(any(SHOWN_BEFORE in row for row in screen), "screen put back")
                self.assert_typed_line_reaches_shell("K" if locks & LOCK_CAPS else "k")

    def test_stop_gives_the_console_back_until_continued(self):
        m = self.machine
        self.start(job=True)
        self.press("caps_lock")
        self.kill_qmk("TSTP")
        self.wait_for(lambda: m.state()[0], K_UNICODE, "keyboard given back while stopped")
        self.assertTrue(any(SHOWN_BEFORE in row for row in m.text()), "screen put back")
        self.kill_qmk("CONT")
        self.wait_for(lambda: m.state()[0], K_MEDIUMRAW, "key codes again")
        self.wait_for(lambda: any("Old Hot Key" in row for row in m.text()), True, "redrawn")
        self.assertEqual(m.state()[1] & 0x07, LOCK_CAPS, "Caps Lock kept")
        self.press("caps_lock")
        self.press("shift_r", "a")
        self.wait_for(self.hot_key_shown, "(R_Shift) A", "keys read again")
        self.press("esc")
        status, before, after = self.finish()
        self.assertEqual(status, 0)
        self.assert_given_back(before, after, 0)

    def test_screen_cleared_where_it_cannot_be_kept(self):
        m = self.machine
        m.check("mv /dev/vcsa1 /dev/vcsa1.elsewhere")
        m.vcsa = "/dev/vcsa1.elsewhere"
        try:
            self.start()
            self.press("esc")
            self.assertEqual(self.finish()[0], 0)
            screen = m.text()
            self.assertFalse(any("Hot Key" in row for row in screen), "editor gone")
            self.assertFalse(any(SHOWN_BEFORE in row for row in screen), "cleared")
        finally:
            m.check("mv /dev/vcsa1.elsewhere /dev/vcsa1")
            m.vcsa = "/dev/vcsa1"

    def test_console_refusing_key_codes_is_a_terminal(self):
        # qmk as an ordinary user on a console that is not its controlling terminal: it may
        # not change the keyboard mode, and reads characters as on any terminal.
        m = self.machine
        self.kill_qmk("TERM")
        m.check("[ -f /tmp/session ] && kill -9 $(cat /tmp/session); rm -f /tmp/session; true")
        m.check("mkdir -p /work/user && cd /work/user && make_target QM.EXE 2000 %d %s && "
                "chmod -R a+rwx /work/user" % (
                    MARKER_OFFSET, " ".join("%02X" % b for b in SETTINGS)))
        m.check("cd /work/user && (vc_probe user 1000 /bin/qmk; echo $? >/tmp/user_rc) "
                "</dev/tty1 >/dev/tty1 2>&1 &")
        self.wait_for(lambda: any("Old Hot Key" in row for row in m.text()), True, "the editor")
        self.assertEqual(m.state()[0], K_UNICODE, "keyboard mode unchanged")
        self.press("shift", "a")
        self.wait_for(self.hot_key_shown, "(L_Shift) A", "a character from the keymap")
        self.press("esc")
        self.wait_for(lambda: m.run("cat /tmp/user_rc")[1].strip(), "0", "Esc left")
        self.assertEqual(m.run("pidof qmk")[0], 1, "no qmk or guardian left")
        # The console ignores the alternate screen: the editor's screen must not stay.
        self.assertFalse(any("Hot Key" in row for row in m.text()), "editor gone")


    def test_key_places_whatever_the_keymap(self):
        # A keymap whose Y and Z keys change places, as a German one. Key codes are places:
        # Alt with the key at the US Z place is Alt+Z, as DOS reports it. On a console that
        # refuses key codes that key types y, which the layout named by QMK_KEYBOARD_LAYOUT
        # maps back to its place.
        m = self.machine
        m.check("vc_probe letter /dev/tty1 21 z && vc_probe letter /dev/tty1 44 y")
        try:
            directory = self.start()
            self.press("alt", "z")
            self.wait_for(self.hot_key_shown, "(Alt) Z", "the key at the Z place")
            self.press("f10")
            status, before, after = self.finish()
            self.assertEqual(status, 0)
            self.assertEqual(self.settings_of(directory), SETTINGS[:3] + [0x2C, 0x08])
            self.assert_given_back(before, after, 0)

            self.kill_qmk("TERM")
            m.check("[ -f /tmp/session ] && kill -9 $(cat /tmp/session); rm -f /tmp/session; "
                    "rm -f /tmp/layout_rc; true")
            m.check("mkdir -p /work/layout && cd /work/layout && make_target QM.EXE 2000 %d %s "
                    "&& chmod -R a+rwx /work/layout" % (
                        MARKER_OFFSET, " ".join("%02X" % b for b in SETTINGS)))
            m.check("cd /work/layout && (QMK_KEYBOARD_LAYOUT=de vc_probe user 1000 /bin/qmk; "
                    "echo $? >/tmp/layout_rc) </dev/tty1 >/dev/tty1 2>&1 &")
            self.wait_for(lambda: any("Old Hot Key" in row for row in m.text()), True,
                          "the editor")
            self.assertEqual(m.state()[0], K_UNICODE, "read as characters")
            self.press("alt", "z")
            self.wait_for(self.hot_key_shown, "(Alt) Z", "y mapped back through de")
            self.press("alt", "y")
            self.wait_for(self.hot_key_shown, "(Alt) Y", "z mapped back through de")
            self.press("f10")
            self.wait_for(lambda: m.run("cat /tmp/layout_rc")[1].strip(), "0", "F10 wrote")
            self.assertEqual(self.settings_of("/work/layout"), SETTINGS[:3] + [0x15, 0x08])
        finally:
            m.check("vc_probe letter /dev/tty1 21 y && vc_probe letter /dev/tty1 44 z")

if __name__ == "__main__":
    unittest.main()
