"""The real qmk in kitty under Xvfb, typed on with real X key events (xdotool): the key
sides and lock states only the kitty keyboard protocol reports, and its flags popped."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qmk_terminal import QMK, TargetDirectory  # noqa: E402

KITTY_CONFIG = """allow_remote_control yes
clear_all_shortcuts yes
initial_window_width 100c
initial_window_height 30c
remember_window_size no
enable_audio_bell no
update_check_interval 0
"""

# Run in the kitty window after qmk: asks for the keyboard protocol flags on the main and
# on the alternate screen and writes both replies to the file named by its argument.
FLAGS_PROBE = r'''
import os, select, sys, termios, tty
fd = sys.stdin.fileno()
saved = termios.tcgetattr(fd)
tty.setraw(fd)
def ask(before, after):
    os.write(1, before + b"\x1b[?u\x1b[c" + after)
    data = b""
    while not data.endswith(b"c"):
        if not select.select([fd], [], [], 3)[0]:
            break
        data += os.read(fd, 100)
    return data.split(b"\x1b[?62")[0].decode()
main = ask(b"", b"")
alternate = ask(b"\x1b[?1049h", b"\x1b[?1049l")
termios.tcsetattr(fd, termios.TCSADRAIN, saved)
with open(sys.argv[1], "w") as f:
    f.write(repr(main) + " " + repr(alternate))
'''

# X key codes of the default map; xdotool pressed the left modifier for "Shift_R".
RIGHT_SHIFT = "62"


class KittyUnderX(TargetDirectory):
    def setUp(self):
        super().setUp()
        self.processes = []
        reader, writer = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp"], pass_fds=[writer],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(writer)
        with os.fdopen(reader) as f:
            display = f.readline().strip()
        self.assertTrue(display, "Xvfb gave no display")
        self.env = dict(os.environ, DISPLAY=":" + display, LIBGL_ALWAYS_SOFTWARE="1")
        self.env.pop("COLORTERM", None)
        config = os.path.join(self.directory, "kitty.conf")
        with open(config, "w") as f:
            f.write(KITTY_CONFIG)
        with open(os.path.join(self.directory, "probe.py"), "w") as f:
            f.write(FLAGS_PROBE)
        self.socket = "unix:" + os.path.join(self.directory, "kitty.sock")
        command = ("cd '%s' && '%s'; echo $? > status; python3 probe.py flags; "
                   "exec sleep 600" % (self.directory, QMK))
        kitty = subprocess.Popen(["kitty", "--config", config, "--listen-on", self.socket,
                                  "--", "sh", "-c", command], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(kitty)

    def tearDown(self):
        for process in reversed(self.processes):
            process.kill()
            process.wait()
        super().tearDown()

    def text(self):
        result = subprocess.run(["kitty", "@", "--to", self.socket, "get-text"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                env=self.env)
        return result.stdout

    def wait_for_text(self, needle, timeout=30.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if needle in self.text():
                return True
            time.sleep(0.2)
        return False

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.env, check=True)
        time.sleep(0.15)

    def new_key(self):
        lines = self.text().split("\n")
        return lines[7][15:].rstrip("│ ") if len(lines) > 7 else None

    def wait_file(self, name, timeout=10.0):
        path = os.path.join(self.directory, name)
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(path) and os.path.getsize(path) > 0:
                time.sleep(0.1)
                with open(path) as f:
                    return f.read().strip()
            time.sleep(0.1)
        return None

    def test_right_shift_and_locks_captured_then_flags_popped(self):
        self.assertTrue(self.wait_for_text("Old Hot Key:"), self.text())
        window = subprocess.run(["xdotool", "search", "--sync", "--class", "kitty"],
                                stdout=subprocess.PIPE, text=True, env=self.env,
                                timeout=20).stdout.split()[0]
        self.xdotool("windowfocus", "--sync", window)
        time.sleep(0.3)

        self.xdotool("keydown", RIGHT_SHIFT)
        self.xdotool("key", "a")
        self.xdotool("keyup", RIGHT_SHIFT)
        self.assertEqual(self.new_key(), "(R_Shift) A")

        self.xdotool("key", "Caps_Lock")
        self.xdotool("key", "Escape")
        self.assertEqual(self.new_key(), "(Caps) ESC")
        self.xdotool("key", "Caps_Lock")

        self.xdotool("key", "Num_Lock")
        self.xdotool("key", "F10")
        self.assertEqual(self.new_key(), "(Num) F10", "captured, not written")
        self.xdotool("key", "Num_Lock")

        self.xdotool("key", "Escape")
        self.assertEqual(self.wait_file("status"), "0")
        self.assert_files_unchanged()
        self.assertEqual(self.wait_file("flags"), "'\\x1b[?0u' '\\x1b[?0u'",
                         "no keyboard flags left on either screen")


if __name__ == "__main__":
    unittest.main()
