"""The release as a user gets it: `cmake --install` into a temporary prefix, the Debian
package unpacked (never installed on this machine), the manual page and QMK.TXT, and the
static qmk's memory. The installed programs are run for real in tmux.

Environment (set by CTest): QMK_BINARY, QMK_MAKE_TARGET, QMK_BUILD_DIR, QMK_SOURCE_DIR,
QMK_VERSION, QMK_PACKAGE_DIR (where the packages were made for the package tests).
"""

import gzip
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "terminal"))
import messages  # noqa: E402
import qmk_terminal  # noqa: E402
from qmk_terminal import PtyRun, TargetDirectory, read_file  # noqa: E402

BUILD = os.environ.get("QMK_BUILD_DIR", "")
SOURCE = os.environ.get("QMK_SOURCE_DIR", "")
VERSION = os.environ.get("QMK_VERSION", "")
PACKAGES = os.environ.get("QMK_PACKAGE_DIR", "")

# Peak resident memory (VmHWM) the static qmk may reach in a run, in KiB: 1.0 MB.
MEMORY_LIMIT_KIB = 1024

# Messages of the shared flow that only the Linux build prints: DOS has no lock between
# programs, and QMK.COM does not look at QM.EXE again before it writes.
LINUX_ONLY_FLOW_MESSAGES = ("in use by another qmk", "changed since it was read")

# What `cmake --install` puts under the prefix, and nothing else.
INSTALLED_FILES = {
    "bin/qmk",
    "share/man/man1/qmk.1",
    "share/doc/qmk/README.md",
    "share/doc/qmk/terminal.md",
    "share/doc/qmk/dos.md",
    "share/qmk/dos/QMK.COM",
    "share/qmk/dos/QMK.TXT",
}

# The Debian package's files: path -> mode; every directory on the way is 0755.
PACKAGE_FILES = {
    "usr/bin/qmk": 0o755,
    "usr/share/man/man1/qmk.1.gz": 0o644,
    "usr/share/doc/qmk/README.md": 0o644,
    "usr/share/doc/qmk/terminal.md": 0o644,
    "usr/share/doc/qmk/dos.md": 0o644,
    "usr/share/doc/qmk/copyright": 0o644,
    "usr/share/doc/qmk/changelog.gz": 0o644,
    "usr/share/lintian/overrides/qmk": 0o644,
    "usr/share/qmk/dos/QMK.COM": 0o644,
    "usr/share/qmk/dos/QMK.TXT": 0o644,
}

# The browser page and its document, installed and packaged where the build made the page.
if os.path.exists(os.path.join(BUILD, "qmk.html")):
    INSTALLED_FILES |= {"share/qmk/web/qmk.html", "share/doc/qmk/web.md"}
    PACKAGE_FILES.update({"usr/share/qmk/web/qmk.html": 0o644,
                          "usr/share/doc/qmk/web.md": 0o644})


def run(*command, **kwargs):
    return subprocess.run(list(command), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, **kwargs)


def build_file(name):
    with open(os.path.join(BUILD, name), "rb") as f:
        return f.read()


def file_list(root):
    result = set()
    for directory, _, names in os.walk(root):
        for name in names:
            result.add(os.path.relpath(os.path.join(directory, name), root))
    return result


class InstalledProgram(TargetDirectory):
    """Checks on a qmk that a user installed: static, stripped, and working in a terminal."""

    def assert_self_contained(self, path):
        ldd = run("ldd", path)
        self.assertIn("not a dynamic executable", ldd.stdout)
        sections = run("readelf", "--section-headers", "--wide", path).stdout
        for section in (".symtab", ".debug_info", ".comment"):
            self.assertNotIn(" %s " % section, sections, "stripped of %s" % section)
        self.assertTrue(os.access(path, os.X_OK))

    def assert_runs_and_leaves_with_esc(self, path):
        qmk_terminal.QMK = path
        run_ = self.tmux_run()
        self.assertTrue(run_.wait_started(), run_.text())
        self.assertIn("Version %s by the QMK developers" % VERSION, run_.row_text(19))
        run_.keys("Escape")
        self.assertEqual(run_.status(), 0)
        self.assertTrue(run_.modes_restored())
        self.assert_files_unchanged()


class Install(InstalledProgram):
    def test_cmake_install_into_a_prefix(self):
        with tempfile.TemporaryDirectory(prefix="qmk-prefix-") as prefix:
            result = run("cmake", "--install", BUILD, "--prefix", prefix)
            self.assertEqual(result.returncode, 0, result.stdout)
            self.assertEqual(file_list(prefix), INSTALLED_FILES)
            with open(os.path.join(prefix, "share/qmk/dos/QMK.COM"), "rb") as f:
                com = f.read()
            self.assertEqual(com, build_file("QMK.COM"))
            # The DOS build's maker's notice carries the same version as the Linux one.
            self.assertIn(b"Version %s by the QMK developers" % VERSION.encode(), com)
            with open(os.path.join(prefix, "share/man/man1/qmk.1"), "rb") as f:
                self.assertEqual(f.read(), build_file("qmk.1"))
            qmk = os.path.join(prefix, "bin", "qmk")
            self.assert_self_contained(qmk)
            self.assert_runs_and_leaves_with_esc(qmk)


class DebianPackage(InstalledProgram):
    """qmk_VERSION_amd64.deb as cpack made it, listed and unpacked with dpkg-deb."""

    def setUp(self):
        super().setUp()
        self.deb = os.path.join(PACKAGES, "qmk_%s_amd64.deb" % VERSION)
        self.assertTrue(os.path.exists(self.deb), "cpack made %s" % self.deb)

    def test_browser_page_beside_the_dos_zip(self):
        page = os.path.join(BUILD, "qmk.html")
        if not os.path.exists(page):
            self.skipTest("the browser page was not built")
        self.assertTrue(os.path.exists(os.path.join(PACKAGES, "qmk-%s-dos.zip" % VERSION)))
        with open(os.path.join(PACKAGES, "qmk.html"), "rb") as released, open(page, "rb") as built:
            self.assertEqual(released.read(), built.read())

    def test_windows_zip_beside_the_dos_zip(self):
        exe = os.path.join(BUILD, "qmk.exe")
        if not os.path.exists(exe):
            self.skipTest("qmk.exe was not built")
        import zipfile
        with zipfile.ZipFile(os.path.join(PACKAGES, "qmk-%s-windows.zip" % VERSION)) as z:
            names = sorted(z.namelist())
            self.assertEqual(names, ["QMK.COM", "QMK.TXT", "README.md", "WINDOWS.md", "qmk.exe"]
                             if "QMK.COM" in names else ["README.md", "WINDOWS.md", "qmk.exe"])
            with open(exe, "rb") as built:
                self.assertEqual(z.read("qmk.exe"), built.read())

    def test_contents_and_control(self):
        listing = run("dpkg-deb", "-c", self.deb)
        self.assertEqual(listing.returncode, 0, listing.stdout)
        files, directories = {}, set()
        for line in listing.stdout.splitlines():
            permissions, owner, _size, _date, _time, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", line)
            path = path[2:] if path.startswith("./") else path
            mode = sum(1 << (8 - i) for i, c in enumerate(permissions[1:]) if c != "-")
            if permissions.startswith("d"):
                directories.add(path.rstrip("/"))
                self.assertEqual(mode, 0o755, line)
            else:
                files[path] = mode
        self.assertEqual(files, PACKAGE_FILES)
        wanted_directories = {os.path.dirname(p) for p in PACKAGE_FILES}
        for path in list(wanted_directories):
            while path:
                wanted_directories.add(path)
                path = os.path.dirname(path)
        self.assertEqual(directories, wanted_directories)

        fields = {}
        for name in ("Package", "Version", "Architecture", "Depends", "Section"):
            fields[name] = run("dpkg-deb", "-f", self.deb, name).stdout.strip()
        self.assertEqual(fields, {"Package": "qmk", "Version": VERSION, "Architecture": "amd64",
                                  "Depends": "", "Section": "utils"})

    def test_unpacked_files_and_program(self):
        with tempfile.TemporaryDirectory(prefix="qmk-deb-") as root:
            result = run("dpkg-deb", "-x", self.deb, root)
            self.assertEqual(result.returncode, 0, result.stdout)
            with open(os.path.join(root, "usr/share/doc/qmk/copyright")) as f:
                self.assertIn("the QMK developers", f.read())
            with gzip.open(os.path.join(root, "usr/share/man/man1/qmk.1.gz")) as f:
                self.assertEqual(f.read(), build_file("qmk.1"))
            with gzip.open(os.path.join(root, "usr/share/doc/qmk/changelog.gz"), "rt") as f:
                self.assertTrue(f.readline().startswith("qmk (%s) " % VERSION))
            for name in ("QMK.COM", "QMK.TXT"):
                with open(os.path.join(root, "usr/share/qmk/dos", name), "rb") as f:
                    self.assertEqual(f.read(), build_file(name), name)
            qmk = os.path.join(root, "usr/bin/qmk")
            self.assert_self_contained(qmk)
            self.assert_runs_and_leaves_with_esc(qmk)

    def test_lintian_finds_no_error(self):
        result = run("lintian", "--fail-on", "error", self.deb)
        print(result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertNotRegex(result.stdout, r"(?m)^E: ")


class Memory(TargetDirectory):
    def test_peak_resident_memory_within_limit(self):
        # True colour sends the longest output; a few keys run the editor's paths.
        run_ = self.pty_run(env={"COLORTERM": "truecolor"})
        self.assertTrue(run_.wait_output(b"\x1b[8;16H"), "first frame")
        for keys in (b"\x1b[B", b"=", b" ", b"\x1b[A", b"\x1bx"):
            run_.send(keys, settle=0.2)
        with open("/proc/%d/status" % run_.pid) as f:
            peak = int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1))
        print("qmk peak resident memory: %d KiB" % peak)
        run_.send(b"\x1b")
        self.assertEqual(run_.wait_exit(), 0)
        self.assertLessEqual(peak, MEMORY_LIMIT_KIB)


class ManualPage(unittest.TestCase):
    def setUp(self):
        self.page = os.path.join(BUILD, "qmk.1")

    def rendered(self):
        result = run("mandoc", "-T", "ascii", self.page)
        self.assertEqual(result.returncode, 0, result.stdout)
        return result.stdout

    def test_mandoc_lint_is_silent(self):
        result = run("mandoc", "-T", "lint", "-W", "warning", self.page)
        self.assertEqual((result.returncode, result.stdout), (0, ""))

    def test_sections_and_version(self):
        text = self.rendered()
        headers = re.findall(r"^([A-Z][A-Z ]+)$", re.sub(r".\x08", "", text), re.M)
        self.assertEqual(headers, ["NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "ENVIRONMENT",
                                   "FILES", "EXIT STATUS", "DIAGNOSTICS", "NOTES", "SEE ALSO"])
        self.assertIn("QMK %s" % VERSION, text.splitlines()[-1])
        environment = messages.man_section(text, "ENVIRONMENT")
        for name in ("COLORTERM", "TERM", "truecolor", "24bit", "256color"):
            self.assertIn(name, environment)

    def test_every_message_of_the_program_in_diagnostics(self):
        found = messages.program_messages(SOURCE)
        texts = {text for _, text in found}
        # The search itself still reaches each kind of source.
        for anchor in ("%s: file not found", "qmk: not a terminal", "QMK.COM: not enough memory",
                       "No shift key set"):
            self.assertIn(anchor, texts)
        diagnostics = messages.man_section(self.rendered(), "DIAGNOSTICS")
        self.assertEqual(messages.missing_from(found, diagnostics), [])


class DosManual(unittest.TestCase):
    def test_code_page_437_crlf_and_78_columns(self):
        data = build_file("QMK.TXT")
        self.assertTrue(data.endswith(b"\r\n"))
        lines = data[:-2].split(b"\r\n")
        for number, line in enumerate(lines, 1):
            self.assertNotIn(b"\n", line, "line %d ends in LF alone" % number)
            self.assertNotIn(b"\r", line, "line %d has a lone CR" % number)
            self.assertLessEqual(len(line), 78, "line %d" % number)
            self.assertFalse(any(b < 0x20 or b == 0x7F for b in line),
                             "control character in line %d" % number)
        if any(b >= 0x80 for b in data):
            # Code page 437 text is never valid UTF-8 beyond ASCII: that would be a UTF-8
            # file, showing as garbage on DOS.
            with self.assertRaises(UnicodeDecodeError):
                data.decode("utf-8")
        self.assertIn("Version %s," % VERSION, data.decode("cp437"))

    def test_the_memory_the_manuals_ask_for_is_what_the_start_up_checks(self):
        with open(os.path.join(BUILD, "qmk_com.need")) as f:
            paragraphs = int(re.search(r"memory_paragraphs (\d+)", f.read()).group(1))
        kilobytes = round(paragraphs * 16 / 1024)
        manuals = {"QMK.TXT": build_file("QMK.TXT").decode("cp437"),
                   "qmk.1": build_file("qmk.1").decode()}
        for name, text in manuals.items():
            with self.subTest(manual=name):
                stated = {int(n) for n in re.findall(r"(?i)about\s+(\d+)\s+KB", text)}
                self.assertEqual(stated, {kilobytes})

    def test_every_message_of_the_dos_build(self):
        # Sources QMK.COM does not have: Linux's and Windows's, and the refusal of names in
        # two cases.
        not_in_dos = ("console/linux/", "runtime/posix/", "app/main.cpp", "app/name_clash.cpp",
                      "console/windows/", "runtime/windows/", "app/windows_main.cpp",
                      "app/help_lists.cpp")
        found = [(path, text) for path, text in messages.program_messages(SOURCE)
                 if not path.startswith(not_in_dos) and
                 not any(phrase in text for phrase in LINUX_ONLY_FLOW_MESSAGES)]
        text = build_file("QMK.TXT").decode("cp437")
        self.assertEqual(messages.missing_from(found, text), [])
        for errorlevel in ("0", "1"):
            self.assertRegex(text, r"(?m)^ +%s +\S" % errorlevel)


class MessageSearch(unittest.TestCase):
    """The search finds messages in the shapes the sources write them, and nothing else."""

    def test_sources(self):
        # (path, source, messages found)
        cases = [
            ("app/flow.cpp", 'return fail("%s: in use by another qmk, nothing written\\n", n);',
             ["%s: in use by another qmk, nothing written"]),
            ("app/flow.cpp", 'fail(\n    "%s: changed since it was read, "\n'
             '    "nothing written\\n", kTargetName);',
             ["%s: changed since it was read, nothing written"]),
            ("app/flow.cpp", 'fail_write("write failed\\n");\n// fail("old text\\n");',
             ["write failed"]),
            ("app/flow.cpp", 'constexpr char kName[] = "QM.EXE";\n'
             'constexpr char kBusy[] = "%s: busy\\n";\nfail(kBusy, kName);', ["%s: busy"]),
            ("app/flow.cpp", 'fail("%s: %s\\n", report.file, report.reason);', ["%s: %s"]),
            ("console/dos/pc.cpp", 'return "QMK.COM needs a text mode";\nreturn "\\x1b[?u";'
             '\nreturn "";', ["QMK.COM needs a text mode"]),
            ("runtime/dos/start.S", 'm:\n        .ascii  "QMK.COM: no room\\r\\n"\n',
             ["QMK.COM: no room"]),
            ("runtime/dos/reasons.cpp",
             '{19, "write-protected disk"}, {0, "DOS error %u"};\n'
             'asm volatile("int $0x21" : : : "memory"); static const char e[] = "\\r\\n";',
             ["write-protected disk", "DOS error %u"]),
            ("editor/tables.cpp", 'const char* const RefusalMessages[kRefusalCount] = {\n'
             '    "No shift key set",\n    "ALT T: used to terminate the program",\n};\n'
             'const char* other = "Not a refusal";',
             ["No shift key set", "ALT T: used to terminate the program"]),
        ]
        for path, source, expected in cases:
            with self.subTest(path=path, source=source):
                self.assertEqual([t for _, t in messages.messages_in(path, source)], expected)

    def test_matching_a_manual(self):
        manual = """QM.EXE: N illegal file size
                    QM.EXE: in use by another
                       qmk, nothing written       DOS error N   100% done"""
        # (format, found in the manual)
        cases = [
            ("%s: %ld illegal file size", True),
            ("%s: in use by another qmk, nothing written", True),
            ("DOS error %u", True),
            ("%d%% done", True),
            ("%s: changed since it was read, nothing written", False),
            ("read failed", False),
            ("%s: %s", True),  # no words of its own: passes on texts found elsewhere
        ]
        for text, shown in cases:
            with self.subTest(text=text):
                missing = messages.missing_from([("app/flow.cpp", text)], manual)
                self.assertEqual(missing == [], shown)


if __name__ == "__main__":
    unittest.main()
