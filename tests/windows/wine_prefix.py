"""The wine prefix that every Windows test of a run shares, in the build tree: `setup` makes it
once (wineboot, about 10 s) unless it is there already, and starts the run's Xvfb and its one
wineserver, `stop` ends both."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_env import DISPLAY_FILE, PREFIX, run_display, wine_environment  # noqa: E402


def stop_xvfb():
    if run_display() is None:
        return
    with open(DISPLAY_FILE) as f:
        pid = int(f.read().split()[1])
    try:
        os.kill(pid, 15)
    except OSError:
        pass
    os.remove(DISPLAY_FILE)


def start_xvfb():
    """Starts an Xvfb of the run, apart from ctest's session and pipes; notes its display and
    process id in DISPLAY_FILE."""
    reader, writer = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=[writer], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    os.close(writer)
    with os.fdopen(reader) as f:
        display = f.readline().strip()
    if not display:
        sys.exit("Xvfb gave no display")
    with open(DISPLAY_FILE, "w") as f:
        f.write(":%s %d\n" % (display, xvfb.pid))


def main():
    if sys.argv[1] == "setup":
        subprocess.run(["wineserver", "-k"], env=wine_environment(), check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stop_xvfb()
        start_xvfb()
    env = wine_environment()
    if sys.argv[1] == "setup":
        if not os.path.exists(os.path.join(PREFIX, "system.reg")):
            subprocess.run(["wine", "wineboot", "-i"], env=env, check=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300)
        # One wineserver for the whole run: a wine program then starts in a tenth of a second
        # instead of one and a half.
        # (A wineserver already running for the prefix stays, and this one does not start.)
        # Its output is not ctest's: a server holding ctest's pipes would hold the test open.
        subprocess.run(["wineserver", "-p"], env=env, check=False, timeout=60,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # The first program starts wine's services and desktop: done here, not in a test.
        subprocess.run(["wine", "cmd", "/c", "exit"], env=env, check=False, timeout=180,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # No debugger started for a program that crashes: it ends, as on a Windows without
        # one, instead of staying with winedbg, which waits where no one answers it.
        subprocess.run(["wine", "reg", "add",
                        "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug",
                        "/v", "Debugger", "/d", "", "/f"], env=env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        print("wine prefix ready:", PREFIX)
    else:
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        stop_xvfb()


if __name__ == "__main__":
    main()
