"""qmk.exe's Write on real files under wine: each fault that stops it is named by its cause and
leaves every file as it was; a folder with a non-ASCII name; the process killed at random
points of the Write, after which QM.EXE is the old or the new file, QM.BAK whole, and the next
Write completes."""

import os
import random
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_env import (BLOCK_AT, EARLIER_BACKUP, PROBE_EXE, QMK_EXE, WineCase, patched,  # noqa
                      run_qmk, snapshot, target, wine_environment, windows_path)

EDIT = ["--set", "hot-key=Alt+X"]  # scan code 2Dh with Alt


def edited(image):
    return patched(image, [0x1E, 0x70, 0x4F, 0x2D, 0x08])


class Refused(WineCase):
    """(arrange, standard error): status 1 and every file as it was."""

    def assert_refused(self, directory, errors):
        before = snapshot(directory)
        self.assertEqual(run_qmk(EDIT, directory), (1, b"", errors))
        self.assertEqual(snapshot(directory), before)

    def test_read_only_target(self):
        directory = self.directory_with(target())
        os.chmod(os.path.join(directory, "QM.EXE"), 0o444)  # wine's read-only attribute
        self.assert_refused(directory, "QM.EXE: can't open the file\r\nQM.EXE: marked read-only\r\n")

    def test_target_held_open_by_another_program(self):
        # Held without sharing, QM.EXE cannot even be loaded; shared for reading only (as a
        # program running it shares it), it loads but may not be replaced.
        cases = [("hold", "QM.EXE: file not found\r\nQM.EXE: in use by another program\r\n"),
                 ("share-read", "QM.EXE: can't open the file\r\n"
                                "QM.EXE: in use by another program\r\n")]
        for mode, errors in cases:
            with self.subTest(mode=mode):
                directory = self.directory_with(target())
                ready = os.path.join(self.root, "held")
                holder = subprocess.Popen(
                    ["wine", PROBE_EXE, mode, windows_path(directory + "/QM.EXE"),
                     windows_path(ready)], env=wine_environment(), stdin=subprocess.DEVNULL)
                try:
                    for _ in range(300):
                        if os.path.exists(ready) or holder.poll() is not None:
                            break
                        time.sleep(0.05)
                    self.assertTrue(os.path.exists(ready), "the probe did not open QM.EXE")
                    self.assert_refused(directory, errors)
                finally:
                    if os.path.exists(ready):
                        os.remove(ready)
                    holder.wait(timeout=30)

    def test_backup_name_is_a_folder(self):
        directory = self.directory_with(target(), backup=None)
        os.mkdir(os.path.join(directory, "qm.bak"))
        self.assert_refused(directory, "QM.EXE: can't open the file\r\nqm.bak: not a file\r\n")

    def test_full_volume(self):
        image = target()
        directory = self.directory_with(image, parent=self.tmpfs("16k"))
        before = snapshot(directory)
        status, output, errors = run_qmk(EDIT, directory)
        self.assertEqual((status, output), (1, b""))
        lines = errors.split("\r\n")
        self.assertEqual(lines[0], "write failed")
        self.assertTrue(lines[1].startswith("QM.$$$: "), errors)
        self.assertIn("disk", lines[1].lower())
        self.assertEqual(lines[2:], [""])
        self.assertEqual(snapshot(directory), before)


class NonAscii(WineCase):
    def test_folder_with_a_non_ascii_name(self):
        image = target()
        parent = os.path.join(self.root, "Spiele")
        os.mkdir(parent)
        directory = self.directory_with(image, parent=parent, name="Übung Ω")
        self.assertEqual(run_qmk(EDIT + [windows_path(directory)], self.root), (0, b"", ""))
        self.assertEqual(snapshot(directory), {"QM.EXE": edited(image), "QM.BAK": image})
        # Started inside it, and a message that names it.
        status, output, _ = run_qmk(["--show"], directory)
        self.assertEqual((status, output.split(b"\r\n")[0]), (0, b"hot-key=Alt+X"))
        missing = os.path.join(parent, "Übung fehlt")
        status, _, errors = run_qmk(["--show", windows_path(missing)], self.root)
        self.assertEqual(status, 1)
        self.assertTrue(errors.startswith("qmk: %s: " % windows_path(missing)), errors)


class TwoWriters(WineCase):
    def test_two_writers_at_once_lose_no_edit(self):
        """Two qmk.exe --set in one folder at once, ten times: each either writes on top of the
        other's Write (both edits in QM.EXE) or finds QM.EXE changed and writes nothing."""
        image = target()
        edits = {"text=2,3": (0, 0x23), "status=0,7": (2, 0x07)}
        # The other Write put a new file in QM.EXE's place.
        changed = ("QM.EXE: changed since it was read, nothing written\r\n"
                   "QM.EXE: another file now has the name\r\n")
        seen = set()
        for _ in range(10):
            directory = self.directory_with(image)
            runs = [subprocess.Popen(["wine", QMK_EXE, "--set", edit], cwd=directory,
                                     env=wine_environment(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    for edit in edits]
            results = [(run.wait(timeout=60), run.stderr.read().decode()) for run in runs]
            for run in runs:
                run.stdout.close()
                run.stderr.close()
            written = [edit for edit, (status, _) in zip(edits, results) if status == 0]
            for status, errors in results:
                self.assertIn((status, errors), [(0, ""), (1, changed)])
            self.assertTrue(written, results)
            expected = bytearray(image)
            for edit in written:
                offset, value = edits[edit]
                expected[BLOCK_AT + offset] = value
            files = snapshot(directory)
            self.assertEqual(sorted(files), ["QM.BAK", "QM.EXE"])
            self.assertEqual(files["QM.EXE"], bytes(expected))
            seen.add(len(written))
        print("writers that wrote, per round:", sorted(seen), file=sys.stderr)


class Kill(WineCase):
    def test_killed_at_random_points_leaves_old_or_new(self):
        image = target()
        rounds = int(os.environ.get("QMK_KILL_ROUNDS", "30"))
        outcomes = {"old": 0, "new": 0}
        seed = int(os.environ.get("QMK_KILL_SEED", str(time.time_ns() % 100000)))
        generator = random.Random(seed)
        print("kill seed", seed, file=sys.stderr)
        for round_number in range(rounds):
            directory = self.directory_with(image)
            # Killed at a random time after the Write's first file appears (a Write takes a
            # few milliseconds); where the process ends before, the round counts as new.
            delay = generator.uniform(0, 0.006)
            process = subprocess.Popen(["wine", QMK_EXE] + EDIT, cwd=directory,
                                       env=wine_environment(), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            started = time.monotonic()
            while process.poll() is None and time.monotonic() - started < 20:
                names = os.listdir(directory)
                if len(names) > 2 or "QM.BAK" not in names:
                    break
            time.sleep(delay)
            process.send_signal(signal.SIGKILL)
            process.wait()
            files = snapshot(directory)
            with self.subTest(round=round_number, files=sorted(files)):
                self.assertIn(files.get("QM.EXE"), (image, edited(image)))
                self.assertIn(files.get("QM.BAK"), (EARLIER_BACKUP, image))
                self.assertLessEqual(set(files), {"QM.EXE", "QM.BAK", "QM.$$$", "QM.BK$"})
                outcomes["old" if files["QM.EXE"] == image else "new"] += 1
                # The next Write completes and clears the Write's own names.
                if files["QM.EXE"] == image:
                    self.assertEqual(run_qmk(EDIT, directory), (0, b"", ""))
                    self.assertEqual(snapshot(directory), {"QM.EXE": edited(image),
                                                           "QM.BAK": image})
        print("kills: QM.EXE old %(old)d times, new %(new)d times" % outcomes, file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
