"""The Write on real files, with real faults: kills at every system call of the sequence,
signals, a second writer, a file changed under the editor, a full disk, a refused link,
another user's files and symbolic links.

Most cases run the write driver (the real flow and POSIX runtime, typing Alt+X and F10 by
itself) under strace's fault injection; the changed-file cases run the real qmk in tmux.
Run as root (CI does): the tests mount small tmpfs file systems and switch to user 65534.
"""

import fcntl
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "terminal"))
import qmk_terminal  # noqa: E402

DRIVER = os.environ.get("QMK_WRITE_DRIVER", "")
MAKE_TARGET = os.environ.get("QMK_MAKE_TARGET", "")

SIZE = 9000
MARKER_AT = 4000
SETTINGS = ["1E", "70", "4F", "10", "08"]
KEY_AT = MARKER_AT + 14 + 3  # the hot key's scan code
NEW_KEY = 45  # Alt+X, as the driver types it
EARLIER_BACKUP = b"the backup of an earlier run"
TEMPORARY_NAMES = {"QM.$$$", "QM.BK$"}
NOBODY = 65534
AS_NOBODY = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]

IN_USE = "QM.EXE: in use by another qmk, nothing written\n"
CHANGED = "QM.EXE: changed since it was read, nothing written\n"


def make_target(path):
    subprocess.run([MAKE_TARGET, path, str(SIZE), str(MARKER_AT)] + SETTINGS, check=True)
    with open(path, "rb") as f:
        return f.read()


def edited(image):
    return image[:KEY_AT] + bytes([NEW_KEY]) + image[KEY_AT + 1:]


def read(path):
    if not os.path.lexists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def listing(directory):
    return set(os.listdir(directory))


def run_driver(directory, inject=(), prefix=(), umask=0o022, timeout=120, program=None):
    """Runs the driver (or `program`) in `directory`, under strace when `inject` names
    faults ("linkat:error=EPERM", ...). Returns (status, standard error); a negative status
    is the signal that ended it."""
    command = list(prefix) + [program or DRIVER]
    if inject:
        command = ["strace", "-f", "-qq", "-o", "/dev/null"] + \
            [arg for fault in inject for arg in ("-e", "inject=" + fault)] + ["--"] + command
    result = subprocess.run(command, cwd=directory, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout,
                            preexec_fn=lambda: os.umask(umask))
    return result.returncode, result.stderr.decode()


def sequence_calls(directory, inject=()):
    """The system calls of one Write, from taking the lock to giving it back, as (name,
    occurrence of that name in the whole run) for strace's when=."""
    trace = os.path.join(directory, "..", "trace.txt")
    command = ["strace", "-f", "-qq", "-o", trace] + \
        [arg for fault in inject for arg in ("-e", "inject=" + fault)] + ["--", DRIVER]
    subprocess.run(command, cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=120)
    counts, calls, inside = {}, [], False
    with open(trace) as f:
        for line in f:
            match = re.match(r"^\d+\s+(\w+)\(", line)
            if not match:
                continue
            name = match.group(1)
            counts[name] = counts.get(name, 0) + 1
            if name == "flock" and "LOCK_EX" in line:
                inside = True
            if inside:
                calls.append((name, counts[name]))
            if name == "flock" and "LOCK_UN" in line:
                break
    os.remove(trace)
    return calls


def traced(directory, calls, program=None):
    """The lines strace prints for `calls` (comma-separated) in one Write's run (of the
    driver, or of `program` whatever its status), each descriptor with the path it names."""
    trace = os.path.join(directory, "..", "traced.txt")
    subprocess.run(["strace", "-f", "-qq", "-y", "-e", "trace=" + calls, "-o", trace, "--",
                    program or DRIVER], cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=program is None, timeout=120)
    with open(trace) as f:
        lines = [line for line in f if re.match(r"^\d+\s+\w+\(", line)]
    os.remove(trace)
    return lines


def occurrence(directory, call, after_lock=False, last=False, on=None, program=None):
    """Which of a normal run's calls named `call` (1 for the first) a fault should hit:
    the first one (after the lock is taken, or on the file named `on`), or the last one."""
    lines = traced(directory, call + ",flock", program)
    numbered, locked = [], not after_lock
    for line in lines:
        name = line.split()[1].split("(")[0]
        if name == "flock":
            locked = locked or "LOCK_EX" in line
            continue
        numbered.append(locked and (on is None or "/%s>" % on in line))
    if last:
        return len(numbered)
    return numbered.index(True) + 1


def identity(path):
    """Everything about a file but its bytes, name and inode: permission bits, owner and
    group, link count, access ACL (getfacl's entries) and extended attributes other than
    system.* (the ACL's own)."""
    info = os.lstat(path)
    if stat.S_ISDIR(info.st_mode):
        return {"directory": True}
    acl = subprocess.run(["getfacl", "--omit-header", "--absolute-names", "--numeric", path],
                         stdout=subprocess.PIPE, text=True, check=True).stdout
    attributes = {name: os.getxattr(path, name, follow_symlinks=False)
                  for name in os.listxattr(path, follow_symlinks=False)
                  if not name.startswith("system.")}
    return {"mode": oct(stat.S_IMODE(info.st_mode)), "owner": (info.st_uid, info.st_gid),
            "links": info.st_nlink, "acl": acl, "attributes": attributes}


def snapshot(directory):
    """Each name in `directory`: (bytes, or the size of a file too large to read; inode;
    identity)."""
    files = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        info = os.lstat(path)
        contents = info.st_size if info.st_size > 1 << 20 or stat.S_ISDIR(info.st_mode) \
            else read(path)
        files[name] = (contents, info.st_ino, identity(path))
    return files


class WriteCase(unittest.TestCase):
    def setUp(self):
        if not DRIVER or not MAKE_TARGET:
            self.fail("QMK_WRITE_DRIVER and QMK_MAKE_TARGET must name the built programs")
        self.root = tempfile.mkdtemp(prefix="qmk-write-")
        os.chmod(self.root, 0o755)
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.mounts = []
        self.addCleanup(self.unmount_all)
        self.counter = 0

    def unmount_all(self):
        for point in reversed(self.mounts):
            subprocess.run(["umount", point], stderr=subprocess.DEVNULL)

    def fresh(self, backup=EARLIER_BACKUP, parent=None):
        """A new directory (in `parent`, else the test's own) with QM.EXE and, unless None,
        QM.BAK; returns (directory, image)."""
        self.counter += 1
        directory = os.path.join(parent or self.root, "run%d" % self.counter)
        os.mkdir(directory)
        image = make_target(os.path.join(directory, "QM.EXE"))
        if backup is not None:
            with open(os.path.join(directory, "QM.BAK"), "wb") as f:
                f.write(backup)
        return directory, image

    def tmpfs(self, size):
        """A tmpfs of `size` (mount's syntax) mounted in the test's directory; a mount that
        cannot be made fails the test."""
        point = os.path.join(self.root, "tmpfs%d" % len(self.mounts))
        os.mkdir(point)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s,mode=0755" % size,
                                 "tmpfs", point], stderr=subprocess.PIPE, text=True)
        self.assertEqual(result.returncode, 0, "mounting a tmpfs: " + result.stderr)
        self.mounts.append(point)
        return point

    def fat(self):
        """A FAT file system (an image made by mkfs.vfat, mounted by fusefat); a mount that
        cannot be made fails the test."""
        image = os.path.join(self.root, "fat%d.img" % len(self.mounts))
        point = os.path.join(self.root, "fat%d" % len(self.mounts))
        os.mkdir(point)
        subprocess.run(["mkfs.vfat", "-C", image, "4096"], check=True, stdout=subprocess.DEVNULL)
        result = subprocess.run(["fusefat", "-o", "rw+", image, point], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        self.assertEqual(result.returncode, 0, "mounting a FAT image: " + result.stdout)
        self.mounts.append(point)
        return point

    def assert_final_state(self, directory, previous, image):
        """Exactly the state of a complete Write: the edited image in QM.EXE, the previous
        file in QM.BAK, nothing else."""
        self.assertEqual(read(os.path.join(directory, "QM.EXE")), edited(image))
        self.assertEqual(read(os.path.join(directory, "QM.BAK")), previous)
        self.assertEqual(listing(directory), {"QM.EXE", "QM.BAK"})

    def assert_untouched(self, directory, image, backup=EARLIER_BACKUP):
        self.assertEqual(read(os.path.join(directory, "QM.EXE")), image)
        self.assertEqual(read(os.path.join(directory, "QM.BAK")), backup)
        self.assertEqual(listing(directory) & TEMPORARY_NAMES, set())

    def kill_at_each_call(self, refused_link=False, parent=None, second_link=False):
        """Kills the Write before each of its system calls in turn: QM.EXE and QM.BAK are
        each whole, old or new, and one more Write ends complete. With `second_link`,
        QM.EXE has another name outside its directory (it is updated in place), which is
        always the same file as QM.EXE."""
        extra = ["linkat:error=EPERM"] if refused_link else []

        def fresh():
            directory, image = self.fresh(parent=parent)
            other = None
            if second_link:
                other = os.path.join(self.root, "other%d" % self.counter)
                os.link(os.path.join(directory, "QM.EXE"), other)
            return directory, image, other

        directory, _, _ = fresh()
        calls = sequence_calls(directory, extra)
        self.assertTrue(any(name.startswith("rename") for name, _ in calls),
                        "the trace shows the renames")
        self.assertEqual(calls[-1][0], "flock", "the trace reaches the lock's release")
        self.assertGreater(len(calls), 20)
        for name, occurrence in calls:
            with self.subTest(call=name, occurrence=occurrence):
                directory, image, other = fresh()
                faults = ["%s:signal=SIGKILL:when=%d" % (name, occurrence)]
                if name != "linkat":
                    faults += extra
                status, _ = run_driver(directory, faults)
                self.assertEqual(status, -signal.SIGKILL)
                target = read(os.path.join(directory, "QM.EXE"))
                backup = read(os.path.join(directory, "QM.BAK"))
                self.assertIn(target, (image, edited(image)), "QM.EXE old or new, whole")
                self.assertIn(backup, (EARLIER_BACKUP, image), "QM.BAK old or new, whole")
                if target == edited(image):
                    self.assertEqual(backup, image, "the previous file kept once replaced")
                self.assertLessEqual(listing(directory), {"QM.EXE", "QM.BAK"} | TEMPORARY_NAMES)
                if other:
                    self.assertEqual(read(other), target, "every name sees one file")
                status, errors = run_driver(directory)
                self.assertEqual((status, errors), (0, ""))
                self.assertEqual(read(os.path.join(directory, "QM.EXE")), edited(image))
                self.assertEqual(read(os.path.join(directory, "QM.BAK")), target)
                self.assertEqual(listing(directory), {"QM.EXE", "QM.BAK"})


class KillAtEachStep(WriteCase):
    def test_kill_before_each_call_of_the_sequence(self):
        self.kill_at_each_call(refused_link=False)

    def test_kill_before_each_call_when_the_backup_is_copied(self):
        self.kill_at_each_call(refused_link=True)

    def test_kill_before_each_call_when_updated_in_place(self):
        self.kill_at_each_call(second_link=True)

    def test_backup_already_linked_to_the_target(self):
        # A kill right after QM.BK$ became QM.BAK leaves QM.BAK and QM.EXE one file.
        directory, image = self.fresh(backup=None)
        os.link(os.path.join(directory, "QM.EXE"), os.path.join(directory, "QM.BAK"))
        self.assertEqual(run_driver(directory), (0, ""))
        self.assert_final_state(directory, image, image)


class Fat(WriteCase):
    """FAT has no hard links, owners or modes; renames over a file work."""

    def test_two_writes_in_a_row(self):
        directory, image = self.fresh(parent=self.fat())
        self.assertEqual(run_driver(directory), (0, ""))
        self.assert_final_state(directory, image, image)
        self.assertEqual(run_driver(directory), (0, ""))
        self.assert_final_state(directory, edited(image), image)

    def test_kill_before_each_call_on_fat(self):
        self.kill_at_each_call(parent=self.fat())


class Signals(WriteCase):
    def test_signals_during_the_sequence_act_after_it(self):
        # Delivered on the first rename (QM.BK$ over QM.BAK), in the middle of the sequence.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGUSR1,
                       signal.SIGALRM, signal.SIGPIPE):
            with self.subTest(signal=signal.Signals(number).name):
                directory, image = self.fresh()
                status, _ = run_driver(directory, ["renameat:signal=%d:when=1" % number])
                self.assertEqual(status, -number)
                self.assert_final_state(directory, image, image)


class TwoWriters(WriteCase):
    def test_a_held_lock_is_waited_for_then_refused(self):
        directory, image = self.fresh()
        lock = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, lock)
        fcntl.flock(lock, fcntl.LOCK_EX)
        started = time.monotonic()
        status, errors = run_driver(directory)
        waited = time.monotonic() - started
        self.assertEqual(status, 1)
        self.assertEqual(errors, IN_USE + "QM.EXE: Resource temporarily unavailable\n")
        self.assertGreaterEqual(waited, 4.9)
        self.assert_untouched(directory, image)

    def test_a_file_system_without_locks_is_no_other_writer(self):
        directory, image = self.fresh()
        status, errors = run_driver(directory, ["flock:error=ENOLCK:when=1"])
        self.assertEqual((status, errors), (1, "QM.EXE: can't open the file\n"
                                               "QM.EXE: No locks available\n"))
        self.assert_untouched(directory, image)

    def test_a_lock_given_back_within_the_wait_is_taken(self):
        directory, image = self.fresh()
        lock = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, lock)
        fcntl.flock(lock, fcntl.LOCK_EX)
        writer = subprocess.Popen([DRIVER], cwd=directory, stderr=subprocess.PIPE)
        time.sleep(1.0)
        fcntl.flock(lock, fcntl.LOCK_UN)
        _, errors = writer.communicate(timeout=60)
        self.assertEqual((writer.returncode, errors), (0, b""))
        self.assert_final_state(directory, image, image)

    def test_two_writers_at_once_one_wins_the_other_writes_nothing(self):
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                directory, image = self.fresh()
                # Both load QM.EXE and wait for the lock held here, then race for it.
                lock = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
                fcntl.flock(lock, fcntl.LOCK_EX)
                traces = [os.path.join(self.root, "writer%d-%d.txt" % (attempt, i))
                          for i in range(2)]
                writers = [subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=flock", "-o",
                                             trace, "--", DRIVER], cwd=directory,
                                            stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
                           for trace in traces]
                deadline = time.monotonic() + 60
                while not all(os.path.exists(t) and "flock(" in open(t).read() for t in traces):
                    self.assertLess(time.monotonic(), deadline, "both writers reach the lock")
                    time.sleep(0.02)
                os.close(lock)
                results = sorted((w.wait(timeout=60), w.stderr.read().decode()) for w in writers)
                for w in writers:
                    w.stderr.close()
                self.assertEqual(results[0], (0, ""))
                self.assertEqual(results[1],
                                 (1, CHANGED + "QM.EXE: another file now has the name\n"))
                self.assert_final_state(directory, image, image)


class ChangedWhileOpen(WriteCase):
    """The real qmk in tmux: QM.EXE changes while the editor is on screen, then F10."""

    def test_nothing_is_written_over_a_changed_file(self):
        def replaced(directory):
            with open(os.path.join(directory, "other"), "wb") as f:
                f.write(b"another program" * 100)
            os.rename(os.path.join(directory, "other"), os.path.join(directory, "QM.EXE"))
            return "QM.EXE: another file now has the name"

        def rewritten_in_place(directory):
            with open(os.path.join(directory, "QM.EXE"), "r+b") as f:
                f.seek(100)
                f.write(b"\x00")
            return "QM.EXE: its bytes differ from those loaded"

        def removed(directory):
            os.remove(os.path.join(directory, "QM.EXE"))
            return "QM.EXE: No such file or directory"

        for change in (replaced, rewritten_in_place, removed):
            with self.subTest(change=change.__name__):
                directory, _ = self.fresh()
                run = qmk_terminal.TmuxRun(directory)
                self.addCleanup(run.close)
                self.assertTrue(run.wait_started(), run.text())
                reason = change(directory)
                after_change = {name: read(os.path.join(directory, name))
                                for name in ("QM.EXE", "QM.BAK")}
                run.keys("M-x", "F10")
                self.assertEqual(run.status(timeout=20), 1)
                text = run.text()
                self.assertIn(CHANGED.strip(), text)
                self.assertIn(reason, text)
                for name, contents in after_change.items():
                    self.assertEqual(read(os.path.join(directory, name)), contents, name)
                self.assertEqual(listing(directory) & TEMPORARY_NAMES, set())


class Limits(WriteCase):
    def test_file_size_limit_is_a_failed_write(self):
        directory, image = self.fresh()
        status, errors = run_driver(directory, prefix=["prlimit", "--fsize=4096", "--"])
        self.assertEqual(status, 1, "not killed by SIGXFSZ")
        self.assertEqual(errors, "write failed\nQM.$$$: File too large\n")
        self.assert_untouched(directory, image)

    def test_termination_during_a_failed_write_waits_for_its_lines(self):
        # SIGTERM while the lock is taken, then the write fails: the lines still come out.
        directory, image = self.fresh()
        status, errors = run_driver(directory, ["flock:signal=%d:when=1" % signal.SIGTERM],
                                    prefix=["prlimit", "--fsize=4096", "--"])
        self.assertEqual(status, 1)
        self.assertEqual(errors, "write failed\nQM.$$$: File too large\n")
        self.assert_untouched(directory, image)

    def test_full_disk_for_the_new_image(self):
        directory = self.tmpfs("16k")
        image = make_target(os.path.join(directory, "QM.EXE"))
        with open(os.path.join(directory, "QM.BAK"), "wb") as f:
            f.write(EARLIER_BACKUP)
        status, errors = run_driver(directory)
        self.assertEqual(status, 1)
        self.assertEqual(errors, "write failed\nQM.$$$: No space left on device\n")
        self.assert_untouched(directory, image)

    def test_a_refused_rename_leaves_whole_files_and_no_temporary_name(self):
        # (the refused rename: QM.BK$ exchanged with QM.BAK, or QM.$$$ over QM.EXE; either
        #  way QM.BAK is the earlier backup afterwards)
        cases = [("renameat2", "QM.BAK"), ("renameat", "QM.EXE")]
        for call, named in cases:
            with self.subTest(rename=call):
                directory, image = self.fresh()
                status, errors = run_driver(directory, ["%s:error=EACCES:when=1" % call])
                self.assertEqual((status, errors),
                                 (1, "rename failed\n%s: Permission denied\n" % named))
                self.assert_untouched(directory, image)
                self.assertEqual(listing(directory), {"QM.EXE", "QM.BAK"})

    def test_refused_link_copies_the_previous_file(self):
        directory, image = self.fresh()
        target = os.path.join(directory, "QM.EXE")
        os.chmod(target, 0o640)
        os.utime(target, ns=(1_000_000_000 * 10**9, 1_234_567_890_123_456_789))
        before = os.stat(target)
        status, errors = run_driver(directory, ["linkat:error=EPERM"])
        self.assertEqual((status, errors), (0, ""))
        self.assert_final_state(directory, image, image)
        backup = os.stat(os.path.join(directory, "QM.BAK"))
        self.assertNotEqual(backup.st_ino, before.st_ino, "a copy, not a link")
        self.assertEqual(stat.S_IMODE(backup.st_mode), 0o640)
        self.assertEqual(backup.st_mtime_ns, before.st_mtime_ns)

    def test_full_disk_for_the_backup_copy(self):
        # Room for QM.EXE and QM.$$$ (three pages each), not for a third copy.
        directory = self.tmpfs("28k")
        image = make_target(os.path.join(directory, "QM.EXE"))
        status, errors = run_driver(directory, ["linkat:error=EPERM"])
        self.assertEqual(status, 1)
        self.assertEqual(errors, "write failed\nQM.BK$: No space left on device\n")
        self.assertEqual(read(os.path.join(directory, "QM.EXE")), image)
        self.assertEqual(listing(directory), {"QM.EXE"})


class Flushes(WriteCase):
    """QM.$$$ is on the disk and read back the same before anything is renamed."""

    def test_a_failed_flush_close_or_read_back_is_a_failed_write(self):
        # (call on QM.$$$, what its first call gives, the failure's lines)
        cases = [
            ("fsync", "error=EIO", "write failed\nQM.$$$: Input/output error\n"),
            ("close", "error=EIO", "close failed\nQM.$$$: Input/output error\n"),
            ("pread64", "error=EIO", "write failed\nQM.$$$: Input/output error\n"),
            ("pread64", "retval=0",
             "write failed\nQM.$$$: read back differs from the image written\n"),
        ]
        for call, fault, lines in cases:
            with self.subTest(call=call, fault=fault):
                traced_directory, _ = self.fresh()
                on_temporary = [i for i, line in enumerate(traced(traced_directory, call), 1)
                                if "QM.$$$>" in line]
                self.assertNotEqual(on_temporary, [], "%s on QM.$$$" % call)
                directory, image = self.fresh()
                status, errors = run_driver(
                    directory, ["%s:%s:when=%d" % (call, fault, on_temporary[0])])
                self.assertEqual((status, errors), (1, lines))
                self.assert_untouched(directory, image)

    def test_the_directory_is_flushed_after_the_renames(self):
        directory, _ = self.fresh()
        lines = traced(directory, "fsync,renameat,renameat2")
        renames = [i for i, line in enumerate(lines) if line.split()[1].startswith("rename")]
        self.assertEqual(len(renames), 2, lines)
        flushed = [i for i, line in enumerate(lines)
                   if re.search(r"fsync\(\d+<%s>\)" % re.escape(os.path.realpath(directory)),
                                line)]
        self.assertTrue(any(i > renames[-1] for i in flushed), lines)


class Permissions(WriteCase):
    """Mostly run as user 65534: root passes every permission check."""

    def test_mode_and_owner_are_kept(self):
        # (mode and owner (and group) of QM.EXE, who writes, umask,
        #  mode and owner (and group) of the new QM.EXE)
        cases = [
            ((0o640, NOBODY), AS_NOBODY, 0, (0o640, NOBODY)),
            ((0o755, NOBODY), AS_NOBODY, 0, (0o755, NOBODY)),
            ((0o444, NOBODY), AS_NOBODY, 0, (0o644, NOBODY)),
            ((0o640, NOBODY), [], 0o077, (0o640, NOBODY)),  # root: the owner stays
        ]
        for (mode, owner), writer, umask, (new_mode, new_owner) in cases:
            with self.subTest(mode=oct(mode), owner=owner, writer=writer, umask=oct(umask)):
                directory, image = self.fresh(backup=None)
                os.chmod(directory, 0o777)
                target = os.path.join(directory, "QM.EXE")
                os.chown(target, owner, owner)
                os.chmod(target, mode)
                status, errors = run_driver(directory, prefix=writer, umask=umask)
                self.assertEqual((status, errors), (0, ""))
                self.assert_final_state(directory, image, image)
                info = os.stat(target)
                self.assertEqual(stat.S_IMODE(info.st_mode), new_mode)
                self.assertEqual((info.st_uid, info.st_gid), (new_owner, new_owner))

    def test_unreadable_current_directory(self):
        # Writable and searchable but not readable: the lock needs a read-only descriptor.
        directory, image = self.fresh(backup=None)
        os.chown(os.path.join(directory, "QM.EXE"), NOBODY, NOBODY)
        os.chown(directory, NOBODY, NOBODY)
        os.chmod(directory, 0o333)
        status, errors = run_driver(directory, prefix=AS_NOBODY)
        self.assertEqual((status, errors), (1, "QM.EXE: can't open the file\n"
                                               ".: Permission denied\n"))
        self.assertEqual(read(os.path.join(directory, "QM.EXE")), image)
        self.assertEqual(listing(directory), {"QM.EXE"})

    def test_unwritable_target_directory(self):
        target_directory = os.path.join(self.root, "locked")
        os.mkdir(target_directory, 0o755)
        image = make_target(os.path.join(target_directory, "QM.EXE"))
        work = os.path.join(self.root, "work")
        os.mkdir(work)
        os.chmod(work, 0o777)
        os.symlink(os.path.join(target_directory, "QM.EXE"), os.path.join(work, "QM.EXE"))
        status, errors = run_driver(work, prefix=AS_NOBODY)
        self.assertEqual(status, 1)
        self.assertEqual(errors, "QM.EXE: can't open the file\n%s/QM.$$$: Permission denied\n"
                         % target_directory)
        self.assertEqual(read(os.path.join(target_directory, "QM.EXE")), image)
        self.assertEqual(listing(work), {"QM.EXE"})


# What a Write leaves, in KeepsIdentity's table.
REPLACED = "replaced"  # a new QM.EXE with the old one's identity; QM.BAK the old file
IN_PLACE = "in place"  # the same QM.EXE, edited; QM.BAK a copy of the old bytes
UNTOUCHED = "untouched"  # every file as it was, to the inode

NOT_WRITTEN = "QM.EXE: can't open the file\n"
NOT_CONFIRMED = "QM.EXE: the new file is in place but not confirmed on the disk\n"


def run(*command):
    subprocess.run(command, check=True)


class KeepsIdentity(WriteCase):
    """Nothing about QM.EXE changes but its bytes, and each failure says its real cause."""

    def chattr(self, flag, path):
        run("chattr", "+" + flag, path)
        self.addCleanup(subprocess.run, ["chattr", "-" + flag, path])

    def test_identity_cases(self):
        def acl(directory):
            os.chmod(os.path.join(directory, "QM.EXE"), 0o644)
            run("setfacl", "-m", "u:1000:rw,g:1000:r", os.path.join(directory, "QM.EXE"))

        def default_acl(directory):
            run("setfacl", "-d", "-m", "u:1000:rwx,g::rwx,o::rwx", directory)

        def both_acls(directory):
            default_acl(directory)
            acl(directory)

        def attributes(directory):
            for name, value in (("user.note", "a note"), ("trusted.origin", "kept")):
                run("setfattr", "-n", name, "-v", value, os.path.join(directory, "QM.EXE"))

        def capability(directory):
            # security.capability: cleared by the kernel on a change of owner or a write.
            run("setcap", "cap_net_raw+ep", os.path.join(directory, "QM.EXE"))

        def second_link(directory):
            os.link(os.path.join(directory, "QM.EXE"), os.path.join(directory, "OTHER.EXE"))

        def owned_by(owner, mode):
            def arrange(directory):
                os.chmod(directory, 0o777)
                os.chown(os.path.join(directory, "QM.EXE"), owner, owner)
                os.chmod(os.path.join(directory, "QM.EXE"), mode)
            return arrange

        def flag(letter, on_directory=False):
            def arrange(directory):
                self.chattr(letter, directory if on_directory
                            else os.path.join(directory, "QM.EXE"))
            return arrange

        def sparse(directory):
            os.truncate(os.path.join(directory, "QM.EXE"), 1 << 40)

        def directory_named(name):
            def arrange(directory):
                os.mkdir(os.path.join(directory, name))
            return arrange

        def nothing(directory):
            pass

        def fault_at(call, fault, **where):
            def faults():
                traced_directory, _ = self.fresh()
                return ["%s:%s:when=%d" % (call, fault, occurrence(traced_directory, call,
                                                                   **where))]
            return faults

        # The loading cases run qmk itself (static: no library to load first); it fails
        # before it needs a terminal.
        qmk = os.environ.get("QMK_BINARY", "")

        # (case, arrange the run's directory, writer, faults, exit status, message lines,
        #  what the Write leaves)
        cases = [
            ("an ACL", acl, [], [], 0, "", REPLACED),
            ("the directory's default ACL", default_acl, [], [], 0, "", REPLACED),
            ("an ACL and the directory's default", both_acls, [], [], 0, "", REPLACED),
            ("extended attributes", attributes, [], [], 0, "", REPLACED),
            ("a file capability", capability, [], [], 0, "", REPLACED),
            ("a second hard link", second_link, [], [], 0, "", IN_PLACE),
            ("a refused fchmod", nothing, [], ["fchmod:error=EPERM"], 0, "", IN_PLACE),
            ("a refused fchown", owned_by(1000, 0o644), [], ["fchown:error=EPERM"], 0, "",
             IN_PLACE),
            ("a refused attribute", attributes, [], ["fsetxattr:error=EPERM"], 0, "",
             IN_PLACE),
            ("an inherited ACL that cannot go", default_acl, [],
             ["fremovexattr:error=EPERM"], 0, "", IN_PLACE),
            ("another user's file the user may write", owned_by(0, 0o666), AS_NOBODY, [], 0,
             "", IN_PLACE),
            ("another user's file the user may not write", owned_by(0, 0o604), AS_NOBODY, [],
             1, NOT_WRITTEN + "QM.EXE: Permission denied\n", UNTOUCHED),
            ("an immutable QM.EXE", flag("i"), [], [], 1,
             NOT_WRITTEN + "QM.EXE: marked immutable\n", UNTOUCHED),
            ("an append-only QM.EXE", flag("a"), [], [], 1,
             NOT_WRITTEN + "QM.EXE: marked append-only\n", UNTOUCHED),
            ("an append-only directory", flag("a", on_directory=True), [], [], 1,
             NOT_WRITTEN + ".: marked append-only\n", UNTOUCHED),
            ("a directory named QM.BK$", directory_named("QM.BK$"), [], [], 1,
             NOT_WRITTEN + "QM.BK$: Is a directory\n", UNTOUCHED),
            ("a failed directory flush", nothing, [], fault_at("fsync", "error=EIO", last=True),
             1, NOT_CONFIRMED + ".: Input/output error\n", REPLACED),
            ("an I/O error under the lock", nothing, [],
             fault_at("pread64", "error=EIO", after_lock=True), 1,
             NOT_WRITTEN + "QM.EXE: Input/output error\n", UNTOUCHED),
            ("too many open files", nothing, ["prlimit", "--nofile=3", "--", qmk], [], 1,
             "QM.EXE: file not found\nQM.EXE: Too many open files\n", UNTOUCHED),
            ("an unreadable QM.EXE", owned_by(0, 0o600), AS_NOBODY, [], 1,
             "QM.EXE: file not found\nQM.EXE: Permission denied\n", UNTOUCHED),
            ("an I/O error while loading", nothing, [qmk],
             fault_at("read", "error=EIO", on="QM.EXE", program=qmk), 1,
             "read failed\nQM.EXE: Input/output error\n", UNTOUCHED),
            ("a sparse 1 TiB QM.EXE", sparse, [], [], 1,
             "QM.EXE: 1099511627776 illegal file size\n", UNTOUCHED),
        ]
        for case, arrange, writer, faults, status, lines, outcome in cases:
            with self.subTest(case=case):
                if callable(faults):
                    faults = faults()
                directory, image = self.fresh()
                arrange(directory)
                before = snapshot(directory)
                program = writer[-1] if writer and writer[-1] == qmk else None
                prefix = writer[:-1] if program else writer
                self.assertEqual(run_driver(directory, faults, prefix=prefix, program=program),
                                 (status, lines))
                after = snapshot(directory)
                if outcome == UNTOUCHED:
                    self.assertEqual(after, before)
                    continue
                old_bytes, old_inode, old_identity = before["QM.EXE"]
                new_bytes, new_inode, new_identity = after.pop("QM.EXE")
                backup_bytes, backup_inode, backup_identity = after.pop("QM.BAK")
                self.assertEqual(new_bytes, edited(image))
                self.assertEqual(new_identity, old_identity)
                self.assertEqual(backup_bytes, image)
                self.assertNotEqual(backup_inode, new_inode, "QM.BAK is another file")
                if outcome == REPLACED:
                    self.assertEqual(backup_inode, old_inode, "the old file became QM.BAK")
                else:
                    self.assertEqual(new_inode, old_inode, "QM.EXE written where it is")
                    self.assertEqual(backup_identity["links"], 1, "QM.BAK a copy, not a link")
                # Other names of QM.EXE show the edit with it; the rest is as it was.
                for name, (contents, inode, _) in after.items():
                    expected = edited(image) if inode == old_inode else before[name][0]
                    self.assertEqual(contents, expected, name)
                self.assertEqual(set(after), set(before) - {"QM.EXE", "QM.BAK"})

    def test_current_directory_that_cannot_be_flushed(self):
        # QM.EXE a link to a file elsewhere; the current directory (where QM.BAK goes) may
        # be written and searched but not opened, so it could not be flushed after the
        # renames: nothing is written.
        elsewhere = os.path.join(self.root, "elsewhere")
        os.mkdir(elsewhere)
        image = make_target(os.path.join(elsewhere, "QM.EXE"))
        os.chown(elsewhere, NOBODY, NOBODY)
        os.chown(os.path.join(elsewhere, "QM.EXE"), NOBODY, NOBODY)
        work = os.path.join(self.root, "work")
        os.mkdir(work)
        os.symlink(os.path.join(elsewhere, "QM.EXE"), os.path.join(work, "QM.EXE"))
        os.chown(work, NOBODY, NOBODY)
        os.chmod(work, 0o333)
        status, errors = run_driver(work, prefix=AS_NOBODY)
        self.assertEqual((status, errors), (1, NOT_WRITTEN + ".: Permission denied\n"))
        self.assertEqual(read(os.path.join(elsewhere, "QM.EXE")), image)
        self.assertEqual(listing(elsewhere), {"QM.EXE"})
        self.assertEqual(listing(work), {"QM.EXE"})


class SymbolicLink(WriteCase):
    def check_link(self, target_directory):
        image = make_target(os.path.join(target_directory, "program.exe"))
        work = os.path.join(self.root, "work%d" % len(os.listdir(self.root)))
        os.mkdir(work)
        link = os.path.relpath(os.path.join(target_directory, "program.exe"), work)
        os.symlink(link, os.path.join(work, "QM.EXE"))
        self.assertEqual(run_driver(work), (0, ""))
        self.assertEqual(os.readlink(os.path.join(work, "QM.EXE")), link)
        self.assertEqual(read(os.path.join(target_directory, "program.exe")), edited(image))
        self.assertEqual(read(os.path.join(work, "QM.BAK")), image)
        self.assertFalse(os.path.islink(os.path.join(work, "QM.BAK")))
        self.assertEqual(listing(work), {"QM.EXE", "QM.BAK"})
        self.assertEqual(listing(target_directory), {"program.exe"})

    def test_the_file_a_link_names_gets_the_edit(self):
        target_directory = os.path.join(self.root, "elsewhere")
        os.mkdir(target_directory)
        self.check_link(target_directory)

    def test_a_link_to_another_file_system_copies_the_backup(self):
        self.check_link(self.tmpfs("1m"))

    def test_a_link_to_a_name_of_the_write_is_refused(self):
        # Written through, each would lose the previous file: QM.BAK would become the edited
        # image, and a temporary name is removed by the next write.
        # (directory of the file the link names, its name)
        cases = [(".", "QM.BAK"), (".", "QM.BK$"), (".", "QM.$$$"), ("elsewhere", "QM.$$$")]
        for where, name in cases:
            with self.subTest(where=where, name=name):
                work = os.path.join(self.root, "own%d" % len(os.listdir(self.root)))
                os.makedirs(os.path.join(work, where), exist_ok=True)
                target = os.path.normpath(os.path.join(work, where, name))
                image = make_target(target)
                os.symlink(os.path.join(where, name), os.path.join(work, "QM.EXE"))
                def files():
                    return {os.path.join(d, n): read(os.path.join(d, n))
                            for d, _, names in os.walk(work) for n in names}
                before = files()
                status, errors = run_driver(work)
                self.assertEqual(status, 1)
                self.assertEqual(errors, "QM.EXE: can't open the file\n"
                                 "%s: a name the write keeps for its own files\n" % target)
                self.assertEqual(read(target), image)
                self.assertEqual(files(), before)


if __name__ == "__main__":
    unittest.main()
