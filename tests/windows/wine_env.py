"""What the Windows tests share: the one wine prefix of the test run (made by the windows.prefix
fixture in the build tree), qmk.exe and the probe run under it, synthetic targets, and Windows
paths for Linux ones (wine shows / as drive Z:)."""

import os
import shutil
import subprocess
import tempfile
import unittest

QMK_EXE = os.environ.get("QMK_EXE", "")
PROBE_EXE = os.environ.get("QMK_PROBE_EXE", "")
MAKE_TARGET = os.environ.get("QMK_MAKE_TARGET", "")
PREFIX = os.environ.get("WINEPREFIX", "")

SIZE = 9000
MARKER_AT = 4000
BLOCK_AT = MARKER_AT + 14  # the five settings bytes: text, highlight, status, scan, mask
SETTINGS = ["1E", "70", "4F", "10", "08"]  # text 1,14; highlight 7,0; status 4,15; Alt+Q
SHOWN = b"hot-key=Alt+Q\r\ntext=1,14\r\nhighlight=7,0\r\nstatus=4,15\r\n"
EARLIER_BACKUP = b"the backup of an earlier run"


# The X display of the run's Xvfb, which windows.prefix starts with the wineserver: every wine
# program of the run, and wine's desktop, use that one display.
DISPLAY_FILE = PREFIX + ".display"


def run_display():
    try:
        with open(DISPLAY_FILE) as f:
            return f.read().split()[0]
    except (OSError, IndexError):
        return None


def wine_environment():
    display = run_display()
    env = dict(os.environ)
    env.update({"WINEPREFIX": PREFIX, "WINEDEBUG": "-all", "LANG": "C.UTF-8",
                "LC_ALL": "C.UTF-8", "WINEDLLOVERRIDES": "winemenubuilder.exe,mscoree,mshtml=d"})
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    return env


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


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


def run_qmk(arguments, cwd, timeout=120):
    """qmk.exe with `arguments` under plain wine, standard input closed, output captured
    (a pipe). Returns (status, standard output bytes, standard error text)."""
    result = subprocess.run(["wine", QMK_EXE] + list(arguments), cwd=cwd,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                            env=wine_environment())
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


def snapshot(directory):
    """Each name in `directory` with its bytes (a folder: None)."""
    files = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isdir(path):
            files[name] = None
        else:
            with open(path, "rb") as f:
                files[name] = f.read()
    return files


class WineCase(unittest.TestCase):
    """Each case in directories of its own under a temporary root, removed afterwards with
    anything mounted there."""

    def setUp(self):
        self.assertTrue(QMK_EXE and PREFIX and MAKE_TARGET,
                        "QMK_EXE, WINEPREFIX and QMK_MAKE_TARGET must be set")
        self.root = tempfile.mkdtemp(prefix="qmk-windows-")
        self.mounts = []
        self.counter = 0

    def tearDown(self):
        for point in reversed(self.mounts):
            subprocess.run(["umount", "-l", point], check=False)
        shutil.rmtree(self.root, ignore_errors=True)

    def directory_with(self, image, backup=EARLIER_BACKUP, parent=None, name=None):
        """A new directory (in `parent`, else the root) holding QM.EXE with `image` and,
        unless None, QM.BAK."""
        self.counter += 1
        directory = os.path.join(parent or self.root, name or "run%d" % self.counter)
        os.mkdir(directory)
        files = {"QM.EXE": image}
        if backup is not None:
            files["QM.BAK"] = backup
        for file_name, data in files.items():
            with open(os.path.join(directory, file_name), "wb") as f:
                f.write(data)
        return directory

    def tmpfs(self, size):
        point = os.path.join(self.root, "tmpfs%d" % len(self.mounts))
        os.mkdir(point)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s,mode=0755" % size,
                                 "tmpfs", point], stderr=subprocess.PIPE, text=True)
        self.assertEqual(result.returncode, 0, "mounting a tmpfs: " + result.stderr)
        self.mounts.append(point)
        return point
