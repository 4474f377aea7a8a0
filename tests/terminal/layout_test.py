#!/usr/bin/env python3
"""The hot key is the key's place on the keyboard, whatever the layout: the real qmk in a
real terminal under Xvfb, the X server's layout switched with setxkbmap, Alt with the key at
each place pressed as a raw X key code, then F10; what F10 wrote is checked against what a PC
writes for the key at that place (DOS reports places, whatever its layout driver).

kitty tells the places itself (its base-layout key). xterm and foot (with a layout of one
group, whose base-layout key foot does not send) send the layout's characters, which qmk maps
back through the layout named by QMK_KEYBOARD_LAYOUT.

Usage: layout_test.py --qmk QMK --make-target MAKE_TARGET --terminal NAME
"""

import argparse
import sys
import os

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terminal_table  # noqa: E402
from terminal_table import Failure, TerminalRun, describe, start_round  # noqa: E402

ALT_L = 64
# X key codes of the evdev map (the US place), and what F10 writes on a PC after Alt with
# the key there: (scan code, shift mask); Alt+; has no BIOS key, so F10 writes the old hot
# key (Alt+Q) back.
PLACES = [
    ("Z place", 52, (0x2C, 0x08)),
    ("Y place", 29, (0x15, 0x08)),
    ("Q place", 24, (0x10, 0x08)),
    ("A place", 38, (0x1E, 0x08)),
    ("M place", 58, (0x32, 0x08)),
    ("2 place", 11, terminal_table.UNCHANGED),
    ("; place", 47, terminal_table.UNCHANGED),
]
LAYOUTS = ["us", "de", "fr", "us(dvorak)"]
# Terminals that send characters get the layout named; kitty is given none.
NAMES_LAYOUT = {"kitty": False, "xterm": True, "foot": True}


def measure(terminal, layout, qmk, make_target):
    environment = {"QMK_KEYBOARD_LAYOUT": layout} if NAMES_LAYOUT[terminal] else {}
    run = TerminalRun(terminal, qmk, make_target, layout=layout, environment=environment)
    failures = []
    try:
        for place, keycode, expected in PLACES:
            run = start_round(run, lambda: TerminalRun(terminal, qmk, make_target,
                                                       layout=layout, environment=environment))
            run.x.xdotool("keydown", ALT_L, "key", "--delay", "80", keycode, "keyup", ALT_L)
            run.settle()
            got = run.finish_round()
            line = "  %-9s %-9s %s" % (layout, place, describe(got))
            if got != expected:
                failures.append("%s, %s, %s: F10 wrote %s, a PC %s" % (
                    terminal, layout, place, describe(got), describe(expected)))
                line += "   <- a PC: " + describe(expected)
            print(line, flush=True)
    finally:
        run.close()
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qmk", required=True)
    parser.add_argument("--make-target", required=True)
    parser.add_argument("--terminal", required=True, choices=list(NAMES_LAYOUT))
    parser.add_argument("--layout", action="append", choices=LAYOUTS)
    options = parser.parse_args()
    failures = []
    for layout in options.layout or LAYOUTS:
        try:
            failures += measure(options.terminal, layout, options.qmk, options.make_target)
        except Failure as failure:
            failures.append("%s, %s: %s" % (options.terminal, layout, failure))
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
