"""The wine prefix that every Windows test of a run shares, in the build tree: `setup` makes it
once (wineboot, about 10 s) unless it is there already, and starts the one wineserver of the
run, `stop` ends it."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_env import PREFIX, wine_environment  # noqa: E402


def main():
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
        print("wine prefix ready:", PREFIX)
    else:
        subprocess.run(["wineserver", "-k"], env=env, check=False)


if __name__ == "__main__":
    main()
