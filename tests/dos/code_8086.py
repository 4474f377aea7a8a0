#!/usr/bin/env python3
"""QMK.COM decoded as 8086 code: no instruction that an 8086 or 8088 lacks.

The code is the CODE segment of wlink's map. Each routine is decoded (objdump -m i8086) from
its public symbol to the next, so that a table or text between routines cannot carry the
decoding out of step; the start-up's own text (Open Watcom's cstart_t keeps its messages
and copyright behind jumps) is left out by following the start-up's jumps and calls from its
symbols, up to the jumps, returns and program ends after which they keep it. What an 8086
lacks: the operand- and address-size prefixes (66h, 67h), FS and GS
(64h, 65h), every 0Fh two-byte opcode, and the 186/286 opcodes 60h-6Fh (PUSHA, POPA,
BOUND, ARPL, PUSH immediate, IMUL immediate, INS, OUTS), C0h/C1h (shifts by an immediate),
C8h/C9h (ENTER, LEAVE).

Controls: the same check on copies of QMK.COM with one such instruction planted at the
start of main (a PUSH immediate, a 66h prefix, a 0Fh opcode) must fail, each at that place.

Usage: code_8086.py --com QMK.COM --map qmk_com.map
       code_8086.py --com OTHER.COM          (no map: the whole file, decoded as one run)
"""

import argparse
import re
import subprocess
import sys
import tempfile

LOAD_OFFSET = 0x100
PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
NOT_8086 = {0x0F, 0x64, 0x65, 0x66, 0x67} | set(range(0x60, 0x70)) | {0xC0, 0xC1, 0xC8, 0xC9}
# Instructions after which the next bytes are reached only by a jump to them.
UNCONDITIONAL = ("jmp", "ret", "retw", "lret", "lretw", "iret", "iretw", "ljmp")
# The end of the program: AH=4Ch before an int 21h.
EXIT = re.compile(r"mov\s+\$0x4c(?:[0-9a-f]{2})?,%a[hx]$")
START_UP_MODULE = "cstart_t.obj"


def read_map(path):
    """The code segment's end and its routines: [(offset, name, module)], by offset."""
    routines = []
    code_end = None
    module = ""
    with open(path) as f:
        for line in f:
            line = line.rstrip()
            segment = re.match(r"_TEXT +CODE +DGROUP +([0-9a-f]+):([0-9a-f]+) +([0-9a-f]+)$", line)
            if segment:
                code_end = (int(segment.group(1), 16) * 16 + int(segment.group(2), 16) +
                            int(segment.group(3), 16))
            if line.startswith("Module: "):
                module = line[len("Module: "):]
            symbol = re.match(r"([0-9a-f]{4}):([0-9a-f]{4})[*+]? +(.+)$", line)
            if symbol:
                offset = int(symbol.group(1), 16) * 16 + int(symbol.group(2), 16)
                routines.append((offset, symbol.group(3), module))
    if code_end is None:
        raise SystemExit("no _TEXT segment in " + path)
    routines = sorted(r for r in routines if LOAD_OFFSET <= r[0] < code_end)
    return code_end, routines


def objdump(com, start, stop):
    """objdump's 8086 decoding of [start, stop): [(offset, bytes, text)]."""
    listing = subprocess.run(
        ["objdump", "-D", "-b", "binary", "-m", "i8086", "--adjust-vma=%d" % LOAD_OFFSET,
         "--start-address=%d" % start, "--stop-address=%d" % stop, com],
        capture_output=True, text=True, check=True).stdout
    instructions = []
    for line in listing.splitlines():
        match = re.match(r"\s*([0-9a-f]+):\t([0-9a-f ]+)\t(.*)$", line)
        if match:
            instructions.append((int(match.group(1), 16),
                                 [int(b, 16) for b in match.group(2).split()],
                                 match.group(3).strip()))
    return instructions


class Decoder:
    """Instructions by offset, decoded from wherever a walk needs one to start; a walk
    follows instruction lengths, so decodings from other starts mix in only where they
    agree."""

    def __init__(self, com, end):
        self.com = com
        self.end = end
        self.known = {}

    def at(self, offset):
        """The instruction at `offset`, or None where none starts before the end."""
        if offset not in self.known and offset < self.end:
            for o, code, text in objdump(self.com, offset, self.end):
                self.known.setdefault(o, (code, text))
        return self.known.get(offset)

    def run(self, start, stop):
        """The instructions from `start`, one after another, up to `stop`."""
        instructions = []
        offset = start
        while offset < stop and self.at(offset):
            code, text = self.at(offset)
            instructions.append((offset, code, text))
            offset += len(code)
        return instructions


def lacks(code, text):
    """Why an 8086 cannot run the instruction, or None."""
    i = 0
    while i < len(code) and code[i] in PREFIXES:
        i += 1
    if "(bad)" in text:
        return "not an instruction"
    if i < len(code) and code[i] in NOT_8086:
        return "opcode %02Xh" % code[i]
    return None


def reachable(decoder, start, stop):
    """The instructions of [start, stop) reached from `start` by falling through, jumping
    and calling, within the range."""
    seen = {}
    pending = [start]
    while pending:
        offset = pending.pop()
        previous = ""
        while start <= offset < stop and offset not in seen and decoder.at(offset):
            code, text = decoder.at(offset)
            seen[offset] = (code, text)
            target = re.match(r"(?:j\w+|call|loop\w*)\s+0x([0-9a-f]+)$", text)
            if target:
                pending.append(int(target.group(1), 16))
            if text.split()[0] in UNCONDITIONAL or (
                    re.match(r"int\s+\$0x21$", text) and EXIT.match(previous)):
                break
            previous = text
            offset += len(code)
    return [(o, c, t) for o, (c, t) in sorted(seen.items())]


def check(com, map_path):
    """The instructions checked and the faults found: [(offset, routine, why, text)]."""
    with open(com, "rb") as f:
        size = len(f.read())
    if map_path is None:
        routines, code_end = [(LOAD_OFFSET, "(whole file)", "")], LOAD_OFFSET + size
    else:
        code_end, routines = read_map(map_path)
    decoder = Decoder(com, code_end)
    checked = 0
    faults = []
    for index, (start, name, module) in enumerate(routines):
        stop = routines[index + 1][0] if index + 1 < len(routines) else code_end
        if stop <= start:
            continue
        if START_UP_MODULE in module:
            instructions = reachable(decoder, start, stop)
        else:
            instructions = decoder.run(start, stop)
        for offset, code, text in instructions:
            why = lacks(code, text)
            if why:
                faults.append((offset, name, why, text))
        checked += len(instructions)
    return checked, faults


def planted_controls(com, map_path):
    """Each control: a copy with one instruction the 8086 lacks at the start of main."""
    _, routines = read_map(map_path)
    main = [offset for offset, name, _ in routines if name == "main_"]
    if not main:
        raise SystemExit("no main_ in " + map_path)
    with open(com, "rb") as f:
        image = bytearray(f.read())
    failures = []
    for name, planted in (("PUSH immediate", b"\x68\x34\x12"), ("66h prefix", b"\x66\x40"),
                          ("0Fh opcode", b"\x0f\xa0")):
        copy = bytearray(image)
        at = main[0] - LOAD_OFFSET
        copy[at:at + len(planted)] = planted
        with tempfile.NamedTemporaryFile(suffix=".COM") as f:
            f.write(copy)
            f.flush()
            _, faults = check(f.name, map_path)
        if not any(offset == main[0] for offset, _, _, _ in faults):
            failures.append("a %s at main (%04X) is not found" % (name, main[0]))
        else:
            print("control: a %s planted at main (%04X) is found" % (name, main[0]))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--com", required=True)
    parser.add_argument("--map")
    options = parser.parse_args()
    checked, faults = check(options.com, options.map)
    for offset, name, why, text in faults[:40]:
        print("%04X in %s: %s: %s" % (offset, name, why, text))
    print("%s: %d instructions decoded, %d that an 8086 lacks" % (
        options.com, checked, len(faults)))
    failures = []
    if checked < 1000:
        failures.append("only %d instructions found" % checked)
    if faults:
        failures.append("%d instructions an 8086 lacks" % len(faults))
    if options.map:
        failures += planted_controls(options.com, options.map)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
