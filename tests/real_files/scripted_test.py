"""The real qmk without its editor, as a script runs it: --show and --set on real files, with
no controlling terminal and standard input closed, every byte of every file compared
afterwards, and a failed write compared with the editor's own on the same fault.

Run as root (CI does): the full-disk case mounts a small tmpfs and the read-only case runs
as user 65534.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from write_safety_test import AS_NOBODY, WriteCase, run_driver, snapshot  # noqa: E402

QMK = os.environ.get("QMK_BINARY", "")
DRIVER = os.environ.get("QMK_WRITE_DRIVER", "")
MAKE_TARGET = os.environ.get("QMK_MAKE_TARGET", "")

SIZE = 9000
MARKER_AT = 4000
BLOCK_AT = MARKER_AT + 14  # the five settings bytes: text, highlight, status, scan, mask
SETTINGS = ["1E", "70", "4F", "10", "08"]  # text 1,14; highlight 7,0; status 4,15; Alt+Q
SHOWN = b"hot-key=Alt+Q\ntext=1,14\nhighlight=7,0\nstatus=4,15\n"
EARLIER_BACKUP = b"the backup of an earlier run"


def target(settings=SETTINGS, size=SIZE):
    """The bytes of a synthetic QM.EXE with these settings bytes (hex)."""
    directory = tempfile.mkdtemp(prefix="qmk-fixture-")
    try:
        path = os.path.join(directory, "QM.EXE")
        subprocess.run([MAKE_TARGET, path, str(size), str(MARKER_AT)] + list(settings),
                       check=True)
        with open(path, "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(directory)


def patched(image, block):
    return image[:BLOCK_AT] + bytes(block) + image[BLOCK_AT + len(block):]


def close_standard_input_in_new_session():
    os.setsid()
    os.close(0)


def run_script(arguments, cwd, prefix=(), stdout=subprocess.PIPE):
    """qmk with `arguments` as cron or ssh without a terminal would start it: a session of
    its own without a controlling terminal, standard input closed. Returns (status,
    standard output, standard error)."""
    result = subprocess.run(list(prefix) + [QMK] + list(arguments), cwd=cwd, stdout=stdout,
                            stderr=subprocess.PIPE, timeout=30,
                            preexec_fn=close_standard_input_in_new_session)
    return result.returncode, result.stdout, result.stderr.decode()


class Scripted(WriteCase):
    """Each case in directories of its own under the test's temporary root (WriteCase's)."""

    def setUp(self):
        self.assertTrue(QMK, "QMK_BINARY must name the built qmk")
        super().setUp()

    def directory_with(self, image, backup=EARLIER_BACKUP, parent=None):
        """A new directory (in `parent`, else the test's own) with QM.EXE holding `image`
        and, unless None, QM.BAK."""
        self.counter += 1
        directory = os.path.join(parent or self.root, "run%d" % self.counter)
        os.mkdir(directory)
        files = {"QM.EXE": image}
        if backup is not None:
            files["QM.BAK"] = backup
        for name, data in files.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
        return directory

    def test_show_prints_only_the_lines_and_opens_no_terminal(self):
        image = target()
        directory = self.directory_with(image)
        before = snapshot(directory)
        trace = os.path.join(self.root, "trace.txt")
        status, output, errors = run_script(
            ["--show", directory], self.root,
            prefix=["strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace, "--"])
        self.assertEqual((status, output, errors), (0, SHOWN, ""))
        with open(trace) as f:
            opened = [line for line in f if "/dev/" in line]
        self.assertEqual(opened, [], "devices opened")
        self.assertEqual(snapshot(directory), before)
        # The forms a file can hold that no key of the editor gives, through a pipe.
        odd = self.directory_with(target(["FF", "00", "8F", "54", "A1"]))
        status, output, errors = run_script(["--show"], odd)
        self.assertEqual((status, errors), (0, ""))
        self.assertEqual(output, b"hot-key=R_Shift+Num+Bit7+Scan84\ntext=15,15\n"
                                 b"highlight=0,0\nstatus=8,15\n")

    def test_set_writes_exactly_the_named_bytes_and_a_second_run_writes_nothing(self):
        image = target()
        directory = self.directory_with(image)
        arguments = ["--set", "status=0,7", "HOT-KEY=alt+ctrl+w", directory]
        self.assertEqual(run_script(arguments, self.root), (0, b"", ""))
        edited = patched(image, [0x1E, 0x70, 0x07, 17, 0x0C])
        after = snapshot(directory)
        self.assertEqual(sorted(after), ["QM.BAK", "QM.EXE"])
        self.assertEqual(after["QM.EXE"][0], edited)
        self.assertEqual(after["QM.BAK"][0], image)
        self.assertEqual(run_script(["--show", directory], self.root),
                         (0, b"hot-key=Ctrl+Alt+W\ntext=1,14\nhighlight=7,0\nstatus=0,7\n", ""))
        # Again, and with every setting as --show gives it: both files stay as they are, to
        # the inode and the modification time.
        times = {name: os.stat(os.path.join(directory, name)).st_mtime_ns for name in after}
        for again in (arguments, ["--set"] + run_script(["--show"], directory)[1].decode()
                      .split() + ["--", directory]):
            with self.subTest(arguments=again):
                self.assertEqual(run_script(again, self.root), (0, b"", ""))
                self.assertEqual(snapshot(directory), after)
                self.assertEqual({name: os.stat(os.path.join(directory, name)).st_mtime_ns
                                  for name in after}, times)

    def test_shown_settings_given_to_set_make_the_same_file(self):
        source = target(["2F", "1E", "70", "4C", "41"])  # R_Shift+Caps+Keypad5
        shown = run_script(["--show"], self.directory_with(source))[1]
        self.assertEqual(shown.split(b"\n")[0], b"hot-key=R_Shift+Caps+Keypad5")
        directory = self.directory_with(target(), backup=None)
        status, output, errors = run_script(["--set"] + shown.decode().split(), directory)
        self.assertEqual((status, output, errors), (0, b"", ""))
        self.assertEqual(snapshot(directory)["QM.EXE"][0], source)

    def test_a_hot_key_the_editor_cannot_capture_is_taken_only_by_the_file_that_holds_it(self):
        # With Num Lock on, right Shift turns keypad 5 back to the key without a word.
        source = target(["2F", "1E", "70", "4C", "61"])  # R_Shift+Num+Caps+Keypad5
        holder = self.directory_with(source)
        shown = run_script(["--show"], holder)[1].decode().split()
        self.assertEqual(shown[0], "hot-key=R_Shift+Num+Caps+Keypad5")
        self.assertEqual(run_script(["--set"] + shown, holder), (0, b"", ""))
        self.assertEqual(run_script(["--set", "text=3,3"] + shown[:1], holder), (0, b"", ""))
        self.assertEqual(snapshot(holder)["QM.EXE"][0],
                         patched(source, [0x33, 0x1E, 0x70, 0x4C, 0x61]))
        other = self.directory_with(target())
        others = snapshot(other)
        self.assertEqual(run_script(["--set"] + shown, other),
                         (1, b"", "R_Shift+Num+Caps+Keypad5: the editor cannot capture this key\n"))
        self.assertEqual(snapshot(other), others)

    def test_refusals_write_nothing(self):
        # (arguments, standard error); each with status 1 and nothing on standard output.
        cases = [
            (["--set", "hot-key=Alt+T"], "ALT T: used to terminate the program\n"),
            (["--set", "hot-key=ctrl+x", "text=2,2"], "CTRL X: used as Down\n"),
            (["--set", "hot-key=Q"], "No shift key set\n"),
            (["--set", "text=16,0"], "qmk: text=16,0: not BACKGROUND,FOREGROUND (0-15)\n"),
            (["--set", "text=1,1", "colour=2,2"], "qmk: colour=2,2: no such setting\n"),
            (["--set", "text=1,1", "Text=2,2"], "qmk: Text=2,2: given twice\n"),
            (["--set", "hot-key=Alt+Shift+Q"], "qmk: hot-key=Alt+Shift+Q: no such hot key\n"),
            (["--set", "hot-key=Alt+Scan42"], "Alt+Scan42: the editor cannot capture this key\n"),
            (["--set", "hot-key=Alt+;"], "Alt+;: the editor cannot capture this key\n"),
            (["--set", "hot-key=R_Shift+F1"], "R_Shift+F1: the editor cannot capture this key\n"),
            (["--set", "hot-key=Ctrl+1"], "Ctrl+1: the editor cannot capture this key\n"),
            (["--set"], "qmk: --set: no SETTING named (NAME=VALUE)\n"
                        "Usage: qmk [-h | -V | DIRECTORY | PATH/QM.EXE]\n"
                        "       qmk --show [DIRECTORY | PATH/QM.EXE]\n"
                        "       qmk --set SETTING... [--] [DIRECTORY | PATH/QM.EXE]\n"),
        ]
        image = target()
        for arguments, errors in cases:
            with self.subTest(arguments=arguments):
                directory = self.directory_with(image)
                before = snapshot(directory)
                self.assertEqual(run_script(arguments, directory), (1, b"", errors))
                self.assertEqual(snapshot(directory), before)
        # The file's own hot key is checked when no other is named.
        directory = self.directory_with(target(SETTINGS[:3] + ["14", "08"]))  # Alt+T
        before = snapshot(directory)
        self.assertEqual(run_script(["--set", "text=2,2"], directory),
                         (1, b"", "QM.EXE holds hot key Alt+T: ALT T: used to terminate the program\n"))
        self.assertEqual(snapshot(directory), before)
        # A file the editor would refuse to load.
        empty = self.directory_with(b"")
        for arguments in (["--show"], ["--set", "text=2,2"]):
            self.assertEqual(run_script(arguments, empty), (1, b"", "QM.EXE: 0 illegal file size\n"))

    def test_help_lists_the_names_set_takes(self):
        result = subprocess.run([QMK, "--help"], capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0)
        lists, current = {}, None
        for line in result.stdout.splitlines():
            words = line.split()
            if words and words[0] in ("shifts:", "keys:"):
                current = lists.setdefault(words[0], [])
                words = words[1:]
            elif current is None or not line.startswith(" " * 17) or not words:
                current = None
                continue
            current.extend(words)
        self.assertEqual(lists["shifts:"], ["R_Shift", "L_Shift", "Ctrl", "Alt", "Scroll",
                                            "Num", "Caps"])
        keys = lists["keys:"]
        self.assertEqual(len(keys), 75)  # every name of the key table
        self.assertEqual(keys[:5] + keys[-14:], ["ESC", "1", "2", "3", "4", "F10", "Home", "Up",
                                                  "PgUp", "Minus", "Left", "Keypad5", "Right",
                                                  "Plus", "End", "Down", "PgDn", "Ins", "Del"])
        directory = self.directory_with(target(), backup=None)
        for hot_key in ("Caps+\\", "R_Shift+Scroll+Keypad5", "L_Shift+Num+PrtSc", "Ctrl+]",
                        "Alt+Q", "Ctrl+Alt+T"):
            with self.subTest(hot_key=hot_key):
                self.assertIn(hot_key.split("+")[-1], keys)
                self.assertEqual(run_script(["--set", "hot-key=" + hot_key], directory),
                                 (0, b"", ""))
                shown = run_script(["--show"], directory)[1].split(b"\n")[0]
                self.assertEqual(shown, ("hot-key=" + hot_key).encode())

    def test_an_unwritable_standard_output_is_a_failure(self):
        directory = self.directory_with(target())
        with open("/dev/full", "wb") as full:
            status, _, errors = run_script(["--show"], directory, stdout=full)
        self.assertEqual((status, errors), (1, "qmk: standard output: write failed\n"))

    def assert_failed_as_the_editor(self, arrange, prefix=()):
        """The editor's Write (the write driver types Alt+X and F10) and --set hot-key=Alt+X
        on the same fault: the same status, lines and files."""
        results = []
        for run in (lambda d: run_driver(d, prefix=prefix),
                    lambda d: run_script(["--set", "hot-key=Alt+X"], d, prefix=prefix)[::2]):
            directory = arrange()
            before = snapshot(directory)
            results.append(run(directory))
            self.assertEqual(snapshot(directory), before)
        self.assertEqual(results[1], results[0])
        self.assertEqual(results[1][0], 1)
        return results[1][1]

    def test_a_failed_write_is_reported_as_the_editors(self):
        image = target()
        errors = self.assert_failed_as_the_editor(
            lambda: self.directory_with(image, parent=self.tmpfs("16k")))
        self.assertEqual(errors, "write failed\nQM.$$$: No space left on device\n")

        def read_only():
            directory = self.directory_with(image)
            os.chmod(directory, 0o555)
            return directory
        errors = self.assert_failed_as_the_editor(read_only, prefix=AS_NOBODY)
        self.assertTrue(errors.startswith("QM.EXE: can't open the file\n"), errors)


if __name__ == "__main__":
    unittest.main()
