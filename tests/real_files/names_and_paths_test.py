"""The real qmk where its users keep QM.EXE: file names in any case (as DOS finds them), and
the directory or QM.EXE named on the command line.

Each row runs the real binary, on a pseudo-terminal of its own when the editor is to come
up (Alt+X and F10 typed, a legacy terminal), and compares the exit status, standard output,
standard error and every file of the directories afterwards, by name and bytes.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "terminal"))
import qmk_terminal  # noqa: E402
from write_safety_test import sequence_calls  # noqa: E402

QMK = os.environ.get("QMK_BINARY", "")
DRIVER = os.environ.get("QMK_WRITE_DRIVER", "")
MAKE_TARGET = os.environ.get("QMK_MAKE_TARGET", "")
VERSION = os.environ.get("QMK_VERSION", "")

SIZE = 9000
MARKER_AT = 4000
SETTINGS = ["1E", "70", "4F", "10", "08"]
KEY_AT = MARKER_AT + 14 + 3  # the hot key's scan code
NEW_KEY = 45  # Alt+X

ALT_X = b"\x1bx"
F10 = b"\x1b[21~"

USAGE = "Usage: qmk [-h | -V | DIRECTORY | PATH/QM.EXE]\n"


def target_bytes(size=SIZE):
    """A synthetic QM.EXE of `size` bytes."""
    directory = tempfile.mkdtemp(prefix="qmk-fixture-")
    try:
        path = os.path.join(directory, "QM.EXE")
        subprocess.run([MAKE_TARGET, path, str(size), str(MARKER_AT)] + SETTINGS, check=True)
        with open(path, "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(directory)


IMAGE = None  # the target every row starts from, made once
OTHER = None  # a second, different target
EARLIER_BACKUP = b"the backup of an earlier run"
STALE = b"left by a killed write"


def edited(image):
    return image[:KEY_AT] + bytes([NEW_KEY]) + image[KEY_AT + 1:]


def tree(root):
    """Every entry under `root`: relative path -> bytes, ("link", target) or "dir"."""
    result = {}
    for directory, names, files in os.walk(root):
        for name in names + files:
            path = os.path.join(directory, name)
            key = os.path.relpath(path, root)
            if os.path.islink(path):
                result[key] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                result[key] = "dir"
            else:
                with open(path, "rb") as f:
                    result[key] = f.read()
        names[:] = [n for n in names if not os.path.islink(os.path.join(directory, n))]
    return result


def lay_out(root, entries):
    """Makes `entries` (relative path -> bytes, ("link", target) or "dir") under `root`."""
    for path, content in sorted(entries.items(), key=lambda item: item[1] != "dir"):
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if content == "dir":
            os.makedirs(full, exist_ok=True)
        elif isinstance(content, tuple):
            os.symlink(content[1], full)
        else:
            with open(full, "wb") as f:
                f.write(content)


def shown(entries):
    """`entries` (as tree gives them) with the known contents by name, for readable
    failures: "target", "edited target", "earlier backup"..."""
    labels = {IMAGE: "target", edited(IMAGE): "edited target", OTHER: "other target",
              edited(OTHER): "edited other target", EARLIER_BACKUP: "earlier backup",
              STALE: "stale temporary"}
    return {name: labels.get(content, content) if isinstance(content, bytes) else content
            for name, content in entries.items()}


class Run:
    def __init__(self, status, output, errors, drawn):
        self.status, self.output, self.errors, self.drawn = status, output, errors, drawn


def run_in_terminal(cwd, arguments=(), edit=True, during=None):
    """qmk with `arguments` in `cwd` on a pseudo-terminal; with `edit`, Alt+X and F10 once
    the editor is up (`during` is called just before F10). Standard error is kept apart
    from the screen, in a file outside `cwd`."""
    errors_file = tempfile.NamedTemporaryFile(prefix="qmk-errors-", delete=False)
    errors_file.close()
    program = ["/bin/sh", "-c", 'exec "$0" "$@" 2>"$QMK_ERRORS"', QMK] + list(arguments)
    run = qmk_terminal.PtyRun(cwd, program=program, env={"QMK_ERRORS": errors_file.name})
    try:
        if edit and run.wait_output(b"Old Hot Key:"):
            run.pump(0.2)
            run.send(ALT_X)
            if during is not None:
                during()
            run.send(F10)
        status = run.wait_exit(timeout=10)
    finally:
        run.close()
        with open(errors_file.name, "rb") as f:
            errors = f.read().decode()
        os.remove(errors_file.name)
    return Run(status, None, errors, b"Old Hot Key:" in run.output)


def run_plain(cwd, arguments=(), stdout=subprocess.PIPE, env=None):
    """qmk with `arguments` in `cwd`, without a terminal."""
    result = subprocess.run([QMK] + list(arguments), cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=stdout, stderr=subprocess.PIPE, timeout=30, env=env)
    output = result.stdout.decode() if result.stdout is not None else None
    return Run(result.returncode, output, result.stderr.decode(), False)


class Case(unittest.TestCase):
    def setUp(self):
        global IMAGE, OTHER
        if not QMK or not MAKE_TARGET:
            self.fail("QMK_BINARY and QMK_MAKE_TARGET must name the built programs")
        if IMAGE is None:
            IMAGE, OTHER = target_bytes(), target_bytes(SIZE + 100)
        self.root = tempfile.mkdtemp(prefix="qmk-names-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.counter = 0

    def fresh(self, entries):
        """A new directory under the test's own, laid out with `entries`."""
        self.counter += 1
        directory = os.path.join(self.root, "row%d" % self.counter)
        os.mkdir(directory)
        lay_out(directory, entries)
        return directory


def clash(dos_name, names):
    return ("%s: more than one file has this name, nothing touched\n"
            "%s: the same name to DOS\n" % (dos_name, names))


class CaseVariants(Case):
    def test_names_in_any_case(self):
        # (what, files before, whether the editor comes up (Alt+X and F10 are typed),
        #  status, standard error, files after (None: as before)); T is the target, E the
        #  edited target, B an earlier backup, S a stale temporary, O another target.
        T, E, B, S, O = "T", "E", "B", "S", "O"
        cases = [
            ("upper case, as before",
             {"QM.EXE": T, "QM.BAK": B}, True, 0, "", {"QM.EXE": E, "QM.BAK": T}),
            ("lower case: the backup follows",
             {"qm.exe": T}, True, 0, "", {"qm.exe": E, "qm.bak": T}),
            ("mixed case: the backup follows letter by letter",
             {"Qm.Exe": T}, True, 0, "", {"Qm.Exe": E, "Qm.Bak": T}),
            ("a backup of another case is the one replaced",
             {"qm.exe": T, "QM.BAK": B}, True, 0, "", {"qm.exe": E, "QM.BAK": T}),
            ("a lower-case backup beside an upper-case target",
             {"QM.EXE": T, "qm.bak": B}, True, 0, "", {"QM.EXE": E, "qm.bak": T}),
            ("stale temporaries of any case are removed",
             {"qm.exe": T, "qm.$$$": S, "QM.$$$": S, "qm.bk$": S, "Qm.Bk$": S, "qm.bak": B},
             True, 0, "", {"qm.exe": E, "qm.bak": T}),
            ("lower-case stale temporaries beside upper-case names",
             {"QM.EXE": T, "qm.$$$": S, "qm.bk$": S}, True, 0, "",
             {"QM.EXE": E, "QM.BAK": T}),
            ("names that only look alike are left alone",
             {"qm.exe": T, "qm.exe.orig": O, "qm.ba": B, "qm.$$": S}, True, 0, "",
             {"qm.exe": E, "qm.bak": T, "qm.exe.orig": O, "qm.ba": B, "qm.$$": S}),
            ("the reason line names the temporary as it is on the disk",
             {"qm.exe": T, "qm.$$$": "dir", "qm.$$$/inside": S}, True, 1,
             "QM.EXE: can't open the file\nqm.$$$: Is a directory\n", None),
            ("two names for QM.EXE",
             {"QM.EXE": T, "qm.exe": O}, False, 1, clash("QM.EXE", "QM.EXE, qm.exe"), None),
            ("three names for QM.EXE",
             {"QM.EXE": T, "Qm.exe": O, "qm.exe": O, "QM.BAK": B}, False, 1,
             clash("QM.EXE", "QM.EXE, Qm.exe, qm.exe"), None),
            ("a directory under another case of QM.EXE",
             {"QM.EXE": T, "qm.exe": "dir"}, False, 1, clash("QM.EXE", "QM.EXE, qm.exe"),
             None),
            ("two names for QM.BAK",
             {"qm.exe": T, "QM.BAK": B, "qm.bak": B}, False, 1,
             clash("QM.BAK", "QM.BAK, qm.bak"), None),
            ("no QM.EXE in any case",
             {"qm.bak": B, "qm.ex": O}, False, 1, "QM.EXE: file not found\n", None),
        ]
        values = {T: IMAGE, E: edited(IMAGE), B: EARLIER_BACKUP, S: STALE, O: OTHER}

        def resolved(entries):
            return {name: values.get(content, content) for name, content in entries.items()}

        for what, before, editor, status, errors, after in cases:
            with self.subTest(what):
                directory = self.fresh(resolved(before))
                expected = tree(directory) if after is None else resolved(after)
                run = run_in_terminal(directory, edit=editor)
                self.assertEqual((run.status, run.errors), (status, errors))
                self.assertEqual(shown(tree(directory)), shown(expected))
                self.assertEqual(run.drawn, editor)

    def test_in_place_update_and_refused_renames_keep_the_names_found(self):
        """A hard-linked "qm.exe" is edited where it stands, with the backup in the case
        already there; a refused rename of either kind leaves the target and the earlier
        "Qm.Bak" as they were, and no temporary of any case."""
        start = {"qm.exe": IMAGE, "Qm.Bak": EARLIER_BACKUP}
        directory = self.fresh(start)
        other = os.path.join(self.root, "second-name")
        os.link(os.path.join(directory, "qm.exe"), other)
        inode = os.stat(other).st_ino
        self.assertEqual(run_driver(directory), (0, ""))
        self.assertEqual(shown(tree(directory)),
                         shown({"qm.exe": edited(IMAGE), "Qm.Bak": IMAGE}))
        self.assertEqual(os.stat(os.path.join(directory, "qm.exe")).st_ino, inode)
        with open(other, "rb") as f:
            self.assertEqual(f.read(), edited(IMAGE), "the second name sees the edit")
        # (the refused rename, the name the reason line gives)
        for call, named in [("renameat2", "Qm.Bak"), ("renameat", "qm.exe")]:
            with self.subTest(rename=call):
                directory = self.fresh(start)
                status, errors = run_driver(directory, ["%s:error=EACCES:when=1" % call])
                self.assertEqual((status, errors),
                                 (1, "rename failed\n%s: Permission denied\n" % named))
                self.assertEqual(shown(tree(directory)), shown(start))

    def test_a_second_name_made_while_editing_is_refused_at_the_write(self):
        # (names before, the name made while the editor is up, the names listed)
        cases = [
            ({"qm.exe": IMAGE, "QM.BAK": EARLIER_BACKUP}, "qm.bak", "QM.BAK, qm.bak"),
            ({"qm.exe": IMAGE}, "QM.EXE", "QM.EXE, qm.exe"),
        ]
        for before, made, listed in cases:
            with self.subTest(made=made):
                directory = self.fresh(before)

                def make_it():
                    with open(os.path.join(directory, made), "wb") as f:
                        f.write(OTHER)

                run = run_in_terminal(directory, during=make_it)
                self.assertEqual(run.status, 1)
                self.assertEqual(run.errors,
                                 "QM.EXE: changed since it was read, nothing written\n"
                                 "%s: the same name to DOS\n" % listed)
                self.assertEqual(shown(tree(directory)), shown(dict(before, **{made: OTHER})))

    def test_symbolic_links_of_any_case(self):
        # A lower-case link is followed to the file it names, and stays a link; the
        # backup beside it takes its case.
        elsewhere = self.fresh({"program.exe": IMAGE})
        work = self.fresh({"qm.exe": ("link", os.path.join(elsewhere, "program.exe"))})
        run = run_in_terminal(work)
        self.assertEqual((run.status, run.errors), (0, ""))
        self.assertEqual(shown(tree(elsewhere)), shown({"program.exe": edited(IMAGE)}))
        self.assertEqual(tree(work), {"qm.exe": ("link", os.path.join(elsewhere, "program.exe")),
                                      "qm.bak": IMAGE})

        # A link to another case of a name the write keeps for itself is refused.
        work = self.fresh({"Qm.Bak": IMAGE, "qm.exe": ("link", "Qm.Bak")})
        before = tree(work)
        run = run_in_terminal(work)
        self.assertEqual(run.status, 1)
        self.assertEqual(run.errors, "QM.EXE: can't open the file\n"
                         "%s/Qm.Bak: a name the write keeps for its own files\n"
                         % os.path.realpath(work))
        self.assertEqual(shown(tree(work)), shown(before))


def run_driver(directory, faults=()):
    """The write driver (the real flow and POSIX runtime typing Alt+X and F10 by itself) in
    `directory`, under strace with `faults` ("renameat:signal=SIGKILL:when=2"). Returns
    (status, standard error); a negative status is the signal that ended it."""
    command = [DRIVER]
    if faults:
        command = ["strace", "-f", "-qq", "-o", "/dev/null"] + \
            [arg for fault in faults for arg in ("-e", "inject=" + fault)] + ["--"] + command
    result = subprocess.run(command, cwd=directory, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    return result.returncode, result.stderr.decode()



class KillWithNamesInAnyCase(Case):
    def test_kill_before_each_call_of_the_write(self):
        """A lower-case target, a backup of another case and stale temporaries of a third:
        killed before each call of the Write, every name is whole, old or new, no name of
        a fourth case appears (a temporary may be cut short), and one more Write ends
        complete and removes the rest."""
        if not DRIVER:
            self.fail("QMK_WRITE_DRIVER must name the write driver")
        start = {"qm.exe": IMAGE, "Qm.Bak": EARLIER_BACKUP, "QM.$$$": STALE, "QM.BK$": STALE}
        allowed = {"qm.exe", "Qm.Bak", "QM.$$$", "QM.BK$", "qm.$$$", "qm.bk$"}
        calls = sequence_calls(self.fresh(start))
        self.assertIn("getdents64", [name for name, _ in calls],
                      "the names are looked up under the lock")
        self.assertIn(("renameat2", 1), calls, "the trace shows the backup's exchange")
        self.assertIn(("renameat", 1), calls, "and the target's rename")
        for name, occurrence in calls:
            with self.subTest(call=name, occurrence=occurrence):
                directory = self.fresh(start)
                status, _ = run_driver(directory, ["%s:signal=SIGKILL:when=%d"
                                                   % (name, occurrence)])
                self.assertEqual(status, -signal.SIGKILL)
                files = tree(directory)
                self.assertLessEqual(set(files), allowed)
                self.assertIn(shown(files).get("qm.exe"), ("target", "edited target"))
                self.assertIn(shown(files).get("Qm.Bak"), ("earlier backup", "target"))
                if files["qm.exe"] == edited(IMAGE):
                    self.assertEqual(files["Qm.Bak"], IMAGE, "the previous file kept")
                target = files["qm.exe"]
                self.assertEqual(run_driver(directory), (0, ""))
                self.assertEqual(shown(tree(directory)),
                                 shown({"qm.exe": edited(IMAGE), "Qm.Bak": target}))


class Arguments(Case):
    """Options and faulty command lines: no terminal is needed, nothing may be drawn."""

    def test_options_and_faults(self):
        # (arguments, status, standard output, standard error); in a directory holding
        # QM.EXE, QM.BAK, a directory "dos" with its own QM.EXE, an empty directory and a
        # text file.
        refused = lambda subject, reason: "qmk: %s: %s\n%s" % (subject, reason, USAGE)
        cases = [
            (["-V"], 0, "qmk %s\n" % VERSION, ""),
            (["--version"], 0, "qmk %s\n" % VERSION, ""),
            (["dos", "--version"], 0, "qmk %s\n" % VERSION, ""),
            (["-x"], 1, "", refused("-x", "unknown option")),
            (["--helpme"], 1, "", refused("--helpme", "unknown option")),
            (["-v"], 1, "", refused("-v", "unknown option")),
            (["-x", "--help"], 1, "", refused("-x", "unknown option")),
            (["dos", "empty"], 1, "", refused("empty", "one directory or QM.EXE at most")),
            (["dos", "dos/QM.EXE"], 1, "",
             refused("dos/QM.EXE", "one directory or QM.EXE at most")),
            (["notes.txt"], 1, "", refused("notes.txt", "neither a directory nor QM.EXE")),
            (["missing"], 1, "", "qmk: missing: No such file or directory\n"),
            (["missing/QM.EXE"], 1, "", "qmk: missing: No such file or directory\n"),
            (["notes.txt/QM.EXE"], 1, "", "qmk: notes.txt: Not a directory\n"),
            (["/?"], 1, "", "qmk: /?: No such file or directory\n"),
            (["empty"], 1, "", "QM.EXE: file not found\n"),
            (["empty/qm.exe"], 1, "", "QM.EXE: file not found\n"),
            (["--", "-V"], 1, "", "qmk: -V: No such file or directory\n"),
        ]
        for arguments, status, output, errors in cases:
            with self.subTest(arguments=arguments):
                directory = self.fresh({"QM.EXE": IMAGE, "QM.BAK": EARLIER_BACKUP,
                                        "dos/QM.EXE": OTHER, "empty": "dir",
                                        "notes.txt": b"notes"})
                before = tree(directory)
                run = run_plain(directory, arguments)
                self.assertEqual((run.status, run.output, run.errors),
                                 (status, output, errors))
                self.assertEqual(shown(tree(directory)), shown(before))

    def test_help(self):
        directory = self.fresh({"QM.EXE": IMAGE})
        for option in ("-h", "--help", "--help -x", "dos -h"):
            with self.subTest(option=option):
                run = run_plain(directory, option.split())
                self.assertEqual((run.status, run.errors), (0, ""))
                lines = run.output.splitlines(keepends=True)
                self.assertEqual(lines[0], USAGE)
                self.assertIn("  -h, --help     show this help and exit\n", lines)
                self.assertIn("  -V, --version  show the version and exit\n", lines)
                self.assertNotIn("\x1b", run.output, "nothing drawn")
        self.assertEqual(shown(tree(directory)), shown({"QM.EXE": IMAGE}))

    def test_help_ends_with_the_keyboard_layout_and_where_it_came_from(self):
        directory = self.fresh({})
        plain = {k: v for k, v in os.environ.items()
                 if k not in ("QMK_KEYBOARD_LAYOUT", "SSH_CONNECTION")}
        cases = [
            ({"QMK_KEYBOARD_LAYOUT": "de"},
             "Keys are read with the keyboard layout de, from QMK_KEYBOARD_LAYOUT\n"),
            ({"QMK_KEYBOARD_LAYOUT": "fr(bepo)", "SSH_CONNECTION": "10.0.0.1 22 10.0.0.2 22"},
             "Keys are read with the keyboard layout fr(bepo), from QMK_KEYBOARD_LAYOUT\n"),
            ({"SSH_CONNECTION": "10.0.0.1 22 10.0.0.2 22"},
             "Keys are read with the keyboard layout us, the default (over SSH; name yours "
             "with QMK_KEYBOARD_LAYOUT)\n"),
        ]
        for variables, last_line in cases:
            with self.subTest(variables=variables):
                run = run_plain(directory, ["--help"], env=dict(plain, **variables))
                self.assertEqual((run.status, run.errors), (0, ""))
                self.assertEqual(run.output.splitlines(keepends=True)[-1], last_line)

    def test_an_interrupted_read_of_the_keyboard_configuration_is_made_again(self):
        # A signal that cuts the first read of /etc/default/keyboard short (EINTR, injected)
        # leaves the layout it names, as an uninterrupted read gives it.
        configuration = "/etc/default/keyboard"
        directory = self.fresh({})
        plain = {k: v for k, v in os.environ.items()
                 if k not in ("QMK_KEYBOARD_LAYOUT", "SSH_CONNECTION")}
        run = run_plain(directory, ["--help"], env=plain)
        last_line = run.output.splitlines(keepends=True)[-1]
        if not last_line.endswith(", from %s\n" % configuration):
            self.skipTest("%s names no layout here" % configuration)
        result = subprocess.run(
            ["strace", "-f", "-qq", "-o", "/dev/null", "-P", configuration, "-e", "trace=read",
             "-e", "inject=read:error=EINTR:when=1", QMK, "--help"],
            cwd=directory, stdin=subprocess.DEVNULL, capture_output=True, timeout=30, env=plain)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout.decode().splitlines(keepends=True)[-1], last_line)

    def test_an_unwritable_standard_output_is_a_failure(self):
        directory = self.fresh({})
        for option in ("--help", "--version"):
            with self.subTest(option=option), open("/dev/full", "wb") as full:
                run = run_plain(directory, [option], stdout=full)
                self.assertEqual((run.status, run.errors),
                                 (1, "qmk: standard output: write failed\n"))


class PathArgument(Case):
    """A directory or a QM.EXE named on the command line is the one edited, with QM.BAK
    beside it, wherever qmk is started; the QM.EXE of the current directory stays as it is."""

    def test_the_named_target_is_edited(self):
        # (arguments, relative to the start directory "start" beside "games"; the files of
        # "games" after the write)
        games = {"dos/qm.exe": IMAGE, "dos/QM.BAK": EARLIER_BACKUP, "-odd/QM.EXE": IMAGE,
                 "links/QM.EXE": ("link", "../dos/qm.exe"), "start/QM.EXE": OTHER}
        absolute = object()
        cases = [
            (["../dos"], {"dos/qm.exe": edited(IMAGE), "dos/QM.BAK": IMAGE}),
            (["../dos/"], {"dos/qm.exe": edited(IMAGE), "dos/QM.BAK": IMAGE}),
            (["../dos/QM.EXE"], {"dos/qm.exe": edited(IMAGE), "dos/QM.BAK": IMAGE}),
            (["../dos/Qm.Exe"], {"dos/qm.exe": edited(IMAGE), "dos/QM.BAK": IMAGE}),
            ([absolute, "dos/qm.exe"], {"dos/qm.exe": edited(IMAGE), "dos/QM.BAK": IMAGE}),
            (["--", "../-odd"], {"-odd/QM.EXE": edited(IMAGE), "-odd/QM.BAK": IMAGE}),
            (["../links/qm.exe"], {"dos/qm.exe": edited(IMAGE), "links/QM.BAK": IMAGE}),
            (["."], {"start/QM.EXE": edited(OTHER), "start/QM.BAK": OTHER}),
        ]
        for arguments, changed in cases:
            with self.subTest(arguments=arguments):
                root = self.fresh(games)
                if arguments[0] is absolute:
                    arguments = [os.path.join(root, arguments[1])]
                start = os.path.join(root, "start")
                expected = dict(tree(root), **changed)
                run = run_in_terminal(start, arguments)
                self.assertEqual((run.status, run.errors), (0, ""))
                self.assertEqual(shown(tree(root)), shown(expected))


if __name__ == "__main__":
    unittest.main()
