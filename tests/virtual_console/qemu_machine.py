"""A small Linux machine in QEMU (TCG) whose first virtual console runs qmk.

The kernel comes from Debian's package (downloaded and unpacked, never installed, and kept
in a cache directory); the initramfs holds busybox, the static qmk, make_target and
vc_probe. The guest's init reads shell commands from the serial line and answers each with
its output and a status line. Keys go in through QMP send-key as PS/2 scan codes; the
screen is read back from /dev/vcsa1 inside the guest.
"""

import glob
import json
import os
import re
import select
import shutil
import socket
import stat
import subprocess
import time

KERNEL_META_PACKAGE = "linux-image-amd64"
BUSYBOX = "/bin/busybox"
DONE = re.compile(rb"@@DONE (\d+)\r?\n")

INIT_SCRIPT = r"""#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
stty -F /dev/ttyS0 -echo -onlcr
echo @@READY >/dev/ttyS0
while read -r line; do eval "$line"; echo "@@DONE $?"; done </dev/ttyS0 >/dev/ttyS0 2>&1
"""

# Typed at the shell on the console after qmk, as "k" or, with Caps Lock on, "K": proves the
# line reached a shell, and how.
TYPED_SCRIPT = "#!/bin/sh\necho \"${0##*/}\" >>/tmp/typed\n"


def fetch_kernel(cache):
    """The path of the kernel image from Debian's package, downloaded into `cache` once."""
    found = glob.glob(os.path.join(cache, "boot", "vmlinuz-*"))
    if found:
        return found[0]
    os.makedirs(cache, exist_ok=True)
    depends = subprocess.run(["apt-cache", "depends", KERNEL_META_PACKAGE],
                             capture_output=True, text=True).stdout
    names = re.findall(r"Depends: (linux-image-\S+)", depends)
    if not names:
        subprocess.run(["apt-get", "update", "-qq"], check=True)
        depends = subprocess.run(["apt-cache", "depends", KERNEL_META_PACKAGE],
                                 capture_output=True, text=True, check=True).stdout
        names = re.findall(r"Depends: (linux-image-\S+)", depends)
    package = names[0]
    # Exactly the one package: a wildcard would fetch every kernel there is.
    subprocess.run(["apt-get", "download", package], cwd=cache, check=True,
                   stdout=subprocess.DEVNULL)
    deb = glob.glob(os.path.join(cache, package + "_*.deb"))[0]
    tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE)
    subprocess.run(["tar", "-x", "-C", cache, "./boot"], stdin=tar.stdout, check=True)
    tar.wait()
    os.remove(deb)
    return glob.glob(os.path.join(cache, "boot", "vmlinuz-*"))[0]


def _cpio_entry(name, mode, data=b"", rdev=(0, 0)):
    """One entry of a newc cpio archive."""
    name_bytes = name.encode() + b"\0"
    fields = [0, mode, 0, 0, 1, 0, len(data), 0, 0, rdev[0], rdev[1], len(name_bytes), 0]
    header = b"070701" + b"".join(b"%08X" % f for f in fields)
    entry = header + name_bytes
    entry += b"\0" * (-len(entry) % 4)
    entry += data + b"\0" * (-len(data) % 4)
    return entry


def make_initramfs(path, programs):
    """Writes an uncompressed initramfs: busybox, init, and `programs` {name: host path}."""
    archive = b""
    for directory in ("bin", "dev", "proc", "sys", "tmp", "work"):
        archive += _cpio_entry(directory, stat.S_IFDIR | 0o755)
    archive += _cpio_entry("dev/console", stat.S_IFCHR | 0o600, rdev=(5, 1))
    archive += _cpio_entry("init", stat.S_IFREG | 0o755, INIT_SCRIPT.encode())
    for typed_name in ("k", "K"):
        archive += _cpio_entry("bin/" + typed_name, stat.S_IFREG | 0o755, TYPED_SCRIPT.encode())
    files = dict(programs, busybox=BUSYBOX)
    for name, host_path in files.items():
        with open(host_path, "rb") as f:
            archive += _cpio_entry("bin/" + name, stat.S_IFREG | 0o755, f.read())
    archive += _cpio_entry("TRAILER!!!", 0)
    with open(path, "wb") as f:
        f.write(archive)


def _connect(path, timeout):
    deadline = time.monotonic() + timeout
    while True:
        try:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.connect(path)
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


class Machine:
    """The running machine: commands over the serial line, keys over QMP."""

    def __init__(self, directory, kernel, initrd):
        self.directory = directory
        serial_path = os.path.join(directory, "serial.sock")
        qmp_path = os.path.join(directory, "qmp.sock")
        self.log = open(os.path.join(directory, "qemu.log"), "wb")
        self.qemu = subprocess.Popen(
            [shutil.which("qemu-system-x86_64"), "-accel", "tcg", "-m", "256", "-nodefaults",
             "-vga", "std", "-display", "none", "-kernel", kernel, "-initrd", initrd,
             "-append", "console=ttyS0,115200 quiet loglevel=1 panic=-1",
             "-chardev", "socket,id=s0,path=%s,server=on,wait=on" % serial_path,
             "-serial", "chardev:s0", "-qmp", "unix:%s,server=on,wait=off" % qmp_path,
             "-no-reboot"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.serial = _connect(serial_path, 30)
        self.qmp = _connect(qmp_path, 30)
        self.qmp_buffer = b""
        self._qmp_reply()  # greeting
        self._qmp({"execute": "qmp_capabilities"})
        self.buffer = b""
        self.vcsa = "/dev/vcsa1"  # where the screen of tty1 is read
        self.boot_seconds = None
        start = time.monotonic()
        self._read_until(lambda: b"@@READY" in self.buffer, 240)
        self.boot_seconds = time.monotonic() - start
        self.buffer = b""

    def close(self):
        try:
            self._qmp({"execute": "quit"})
        except OSError:
            pass
        try:
            self.qemu.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.qemu.kill()
            self.qemu.wait()
        self.serial.close()
        self.qmp.close()
        self.log.close()

    def _read_until(self, condition, timeout):
        deadline = time.monotonic() + timeout
        while not condition():
            left = deadline - time.monotonic()
            if left <= 0 or self.qemu.poll() is not None:
                raise AssertionError("machine did not answer: %r" % self.buffer[-500:])
            ready, _, _ = select.select([self.serial], [], [], min(left, 1.0))
            if ready:
                data = self.serial.recv(65536)
                if not data:
                    raise AssertionError("serial line closed")
                self.buffer += data

    def run(self, line, timeout=60):
        """Runs one shell line in the guest; returns (status, output text)."""
        self.buffer = b""
        self.serial.sendall(line.encode() + b"\n")
        self._read_until(lambda: DONE.search(self.buffer), timeout)
        match = DONE.search(self.buffer)
        output = self.buffer[:match.start()].decode("latin-1").replace("\r", "")
        self.buffer = self.buffer[match.end():]
        return int(match.group(1)), output

    def check(self, line, timeout=60):
        status, output = self.run(line, timeout)
        if status != 0:
            raise AssertionError("%r failed (%d): %s" % (line, status, output))
        return output

    def _qmp_reply(self):
        while b"\n" not in self.qmp_buffer:
            data = self.qmp.recv(65536)
            if not data:
                raise OSError("QMP closed")
            self.qmp_buffer += data
        line, self.qmp_buffer = self.qmp_buffer.split(b"\n", 1)
        return json.loads(line)

    def _qmp(self, command):
        self.qmp.sendall(json.dumps(command).encode() + b"\n")
        while True:
            reply = self._qmp_reply()
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise AssertionError("QMP %s: %s" % (command, reply["error"]))

    def press(self, *qcodes, hold_ms=100):
        """Presses the keys together, in order, and releases them in reverse order."""
        self._qmp({"execute": "send-key", "arguments": {
            "keys": [{"type": "qcode", "data": code} for code in qcodes],
            "hold-time": hold_ms}})

    def screen(self):
        """(cursor row, cursor column, rows): each row 80 (character, attribute) pairs."""
        output = self.check("vc_probe screen " + self.vcsa)
        cursor = re.search(r"cursor (\d+) (\d+)", output)
        rows = []
        for match in re.finditer(r"row \d+ ([0-9a-f]{320})", output):
            data = bytes.fromhex(match.group(1))
            rows.append([(data[i], data[i + 1]) for i in range(0, len(data), 2)])
        return int(cursor.group(1)), int(cursor.group(2)), rows

    def text(self):
        """The console's 25 rows as text, code page 437 bytes as Latin-1 characters."""
        return ["".join(chr(c) for c, _ in row) for row in self.screen()[2]]

    def state(self, tty="/dev/tty1"):
        """(keyboard mode, lock flags, active console, terminal modes) of a console."""
        output = self.check("vc_probe state " + tty)
        match = re.search(r"mode (\d+) locks ([0-9a-f]+) active (\d+) modes (.*)", output)
        return (int(match.group(1)), int(match.group(2), 16), int(match.group(3)),
                match.group(4).strip())
