"""qmk.exe's --show and --set as Windows scripts run them, under wine: from a batch file run by
cmd (errorlevels, output redirected to files and through a pipe), and from a Linux shell with
output to pipes; the words, checks, messages and statuses of the Linux build, lines in CR LF;
names in any case; and the program's imports (the system's DLLs only)."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_env import (QMK_EXE, SETTINGS, SHOWN, WineCase, patched, run_qmk, snapshot,  # noqa
                      target, wine_environment, windows_path)

OBJDUMP = os.environ.get("QMK_OBJDUMP", "")
# DLLs every Windows has; anything else (libstdc++, libwinpthread) would have to be shipped.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll"}


class Scripted(WineCase):
    def test_batch_file_errorlevels_redirected_and_piped_output(self):
        image = target()
        directory = self.directory_with(image)
        qmk = '"%s"' % windows_path(QMK_EXE)
        batch = "\r\n".join([
            "@echo off",
            qmk + " --show > shown.txt",
            "echo show=%errorlevel% > status.txt",
            qmk + " --set hot-key=Alt+T 2> refused.txt",
            "echo refused=%errorlevel% >> status.txt",
            qmk + " --set status=0,7 HOT-KEY=alt+ctrl+w",
            "if errorlevel 1 echo set failed >> status.txt",
            "echo set=%errorlevel% >> status.txt",
            qmk + " --show | find \"hot-key\" > piped.txt",
            "echo piped=%errorlevel% >> status.txt",
            ""])
        with open(os.path.join(directory, "run.bat"), "w", newline="") as f:
            f.write(batch)
        # Its own output to nowhere: the batch's goes to files, and a program cmd starts may
        # keep pipes open after cmd ends.
        subprocess.run(["wine", "cmd", "/c", "run.bat"], cwd=directory, env=wine_environment(),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        files = snapshot(directory)
        self.assertEqual(files["status.txt"].split(), [b"show=0", b"refused=1", b"set=0",
                                                       b"piped=0"])
        self.assertEqual(files["shown.txt"], SHOWN)
        self.assertEqual(files["refused.txt"], b"ALT T: used to terminate the program\r\n")
        self.assertEqual(files["piped.txt"], b"hot-key=Ctrl+Alt+W\r\n")
        self.assertEqual(files["QM.EXE"], patched(image, [0x1E, 0x70, 0x07, 17, 0x0C]))
        self.assertEqual(files["QM.BAK"], image)

    def test_set_then_show_through_pipes_and_a_second_set_writes_nothing(self):
        image = target()
        directory = self.directory_with(image)
        arguments = ["--set", "text=2,3", windows_path(directory)]
        self.assertEqual(run_qmk(arguments, self.root), (0, b"", ""))
        after = snapshot(directory)
        self.assertEqual(after["QM.EXE"], patched(image, [0x23]))
        self.assertEqual(after["QM.BAK"], image)
        self.assertEqual(sorted(after), ["QM.BAK", "QM.EXE"])
        times = {name: os.stat(os.path.join(directory, name)).st_mtime_ns for name in after}
        self.assertEqual(run_qmk(arguments, self.root), (0, b"", ""))
        self.assertEqual(snapshot(directory), after)
        self.assertEqual({name: os.stat(os.path.join(directory, name)).st_mtime_ns
                          for name in after}, times)
        # The path as a file, with / as well as \.
        status, output, errors = run_qmk(["--show", directory + "/qm.exe"], self.root)
        self.assertEqual((status, errors), (0, ""))
        self.assertEqual(output, SHOWN.replace(b"text=1,14", b"text=2,3"))

    def test_refusals_are_the_linux_builds_and_write_nothing(self):
        usage = ("Usage: qmk [-h | -V | DIRECTORY | PATH/QM.EXE]\r\n"
                 "       qmk --show [DIRECTORY | PATH/QM.EXE]\r\n"
                 "       qmk --set SETTING... [--] [DIRECTORY | PATH/QM.EXE]\r\n")
        cases = [
            (["--set", "hot-key=Alt+T"], "ALT T: used to terminate the program\r\n"),
            (["--set", "hot-key=ctrl+x", "text=2,2"], "CTRL X: used as Down\r\n"),
            (["--set", "hot-key=Q"], "No shift key set\r\n"),
            (["--set", "text=16,0"], "qmk: text=16,0: not BACKGROUND,FOREGROUND (0-15)\r\n"),
            (["--set", "text=1,1", "colour=2,2"], "qmk: colour=2,2: no such setting\r\n"),
            (["--set", "hot-key=Alt+Shift+Q"], "qmk: hot-key=Alt+Shift+Q: no such hot key\r\n"),
            (["--set"], "qmk: --set: no SETTING named (NAME=VALUE)\r\n" + usage),
            (["--frobnicate"], "qmk: --frobnicate: unknown option\r\n" + usage.split("\r\n")[0]
             + "\r\n"),
            (["--show", "a", "b"], "qmk: b: one directory or QM.EXE at most\r\n"
             + usage.split("\r\n")[0] + "\r\n"),
        ]
        image = target()
        for arguments, errors in cases:
            with self.subTest(arguments=arguments):
                directory = self.directory_with(image)
                before = snapshot(directory)
                self.assertEqual(run_qmk(arguments, directory), (1, b"", errors))
                self.assertEqual(snapshot(directory), before)
        empty = self.directory_with(b"")
        for arguments in (["--show"], ["--set", "text=2,2"]):
            self.assertEqual(run_qmk(arguments, empty), (1, b"", "QM.EXE: 0 illegal file size\r\n"))
        nothing = self.directory_with(b"x")
        os.remove(os.path.join(nothing, "QM.EXE"))
        self.assertEqual(run_qmk(["--show"], nothing), (1, b"", "QM.EXE: file not found\r\n"))

    def test_names_in_any_case_and_two_names_refused(self):
        image = target()
        directory = self.directory_with(image, backup=None)
        os.rename(os.path.join(directory, "QM.EXE"), os.path.join(directory, "Qm.Exe"))
        self.assertEqual(run_qmk(["--set", "text=2,3"], directory), (0, b"", ""))
        self.assertEqual(snapshot(directory), {"Qm.Exe": patched(image, [0x23]), "Qm.Bak": image})
        # A case-sensitive folder (as wine's are) with two names DOS cannot tell apart.
        with open(os.path.join(directory, "QM.EXE"), "wb") as f:
            f.write(image)
        before = snapshot(directory)
        self.assertEqual(run_qmk(["--set", "text=4,5"], directory),
                         (1, b"", "QM.EXE: more than one file has this name, nothing touched\r\n"
                                  "QM.EXE, Qm.Exe: the same name to DOS\r\n"))
        self.assertEqual(snapshot(directory), before)

    def test_help_version_and_imports(self):
        status, output, errors = run_qmk(["--help"], self.root)
        self.assertEqual((status, errors), (0, ""))
        text = output.decode()
        self.assertTrue(text.startswith("Usage: qmk [-h | -V | DIRECTORY | PATH/QM.EXE]\r\n"))
        self.assertNotIn("\n", text.replace("\r\n", ""))
        self.assertIn("shifts: R_Shift L_Shift Ctrl Alt Scroll Num Caps\r\n", text)
        self.assertIn("console window", text)
        self.assertEqual(run_qmk(["-V"], self.root)[:2],
                         (0, ("qmk %s\r\n" % os.environ.get("QMK_VERSION", "")).encode()))
        dump = subprocess.run([OBJDUMP, "-p", QMK_EXE], capture_output=True, text=True,
                              check=True).stdout
        dlls = {line.split(":")[1].strip().lower() for line in dump.splitlines()
                if "DLL Name:" in line}
        self.assertTrue(dlls, "no imports found")
        self.assertLessEqual(dlls, SYSTEM_DLLS)


if __name__ == "__main__":
    unittest.main()
