"""The messages the program can print or show, found in its sources, and a check that a
manual describes each one.

Where messages come from:
- app/: every format string, that is every text (adjacent literals joined) that ends in a
  line end, as fail() wants them, whether passed to it directly or through a constant;
- console/<platform>/ and its rooms (console/<platform>/<room>/): the texts a PC service
  returns as its problem (`return "...";`);
- runtime/<platform>/*.S: the start-up code's texts (.ascii, .asciz, .string);
- runtime/<platform>/*.cpp and *.h: phrases in literals (words and blanks, perhaps a number
  conversion), such as the reasons a DOS error code is given;
- editor/tables.cpp: the refusals of a hot key, shown on the screen.

A format is matched against a manual's text with each printf conversion standing for any
words and each blank for any white space. A format with no words of its own ("%s\\n",
"%s: %s\\n") only passes on texts from elsewhere and is not looked for.
"""

import glob
import os
import re

LITERAL = r'"(?:\\.|[^"\\])*"'
CONVERSION = re.compile(r"%[-+ #0]*[0-9]*(?:\.[0-9]+)?(?:hh|h|ll|l|z)?[sdiuxXc]")
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def unescape(literal):
    """The text of one C string literal, quotes included in `literal`."""
    body = literal[1:-1]
    out = []
    i = 0
    while i < len(body):
        if body[i] == "\\":
            if body[i + 1] == "x":
                digits = re.match(r"[0-9a-fA-F]+", body[i + 2:]).group(0)
                out.append(chr(int(digits, 16)))
                i += 2 + len(digits)
            else:
                out.append(ESCAPES.get(body[i + 1], body[i + 1]))
                i += 2
        else:
            out.append(body[i])
            i += 1
    return "".join(out)


def joined_literals(text):
    """The text of adjacent string literals, as the compiler joins them."""
    return "".join(unescape(m) for m in re.findall(LITERAL, text))


def without_comments(source):
    source = re.sub(r"/\*.*?\*/", " ", source, flags=re.S)
    return re.sub(r"//[^\n]*", " ", source)


def is_phrase(text):
    """Words and blanks, perhaps punctuation and a number conversion: a text for people."""
    plain = CONVERSION.sub("N", text)
    return (re.fullmatch(r"[A-Za-z][A-Za-z0-9 ,.':/-]*", plain) is not None and
            re.search(r"[A-Za-z] +[A-Za-z]", plain) is not None)


def messages_in(path, source):
    """(path, message) for each message text in one source file; `path` is relative to the
    source tree, with '/' separators."""
    code = without_comments(source)
    found = []
    parts = path.split("/")
    if parts[0] == "app" and path.endswith(".cpp"):
        for m in re.finditer(r"(?:%s\s*)+" % LITERAL, code):
            text = joined_literals(m.group(0))
            if text.endswith("\n"):
                found.append(text)
    elif parts[0] == "console" and len(parts) in (3, 4) and path.endswith(".cpp"):
        for m in re.finditer(r"\breturn\s+(%s)\s*;" % LITERAL, code):
            text = unescape(m.group(1))
            if "\\" not in m.group(1) and re.search(r"[A-Za-z]", text):
                found.append(text)
    elif parts[0] == "runtime" and path.endswith(".S"):
        for m in re.finditer(r"\.(?:ascii|asciz|string)\s+(%s)" % LITERAL, source):
            found.append(unescape(m.group(1)))
    elif parts[0] == "runtime" and len(parts) == 3 and path.endswith((".cpp", ".h")):
        for m in re.finditer(LITERAL, code):
            text = unescape(m.group(0))
            if is_phrase(text):
                found.append(text)
    elif path == "editor/tables.cpp":
        table = re.search(r"RefusalMessages\s*\[[^\]]*\]\s*=\s*\{(.*?)\};", code, re.S)
        if table:
            found += [unescape(m) for m in re.findall(LITERAL, table.group(1))]
    return [(path, text.strip("\r\n")) for text in found]


def program_messages(source_dir):
    """Every message of both builds, as (path, text), in the order of the files."""
    patterns = ["app/*.cpp", "console/*/*.cpp", "console/*/*/*.cpp", "runtime/*/*.S",
                "runtime/*/*.cpp",
                "runtime/*/*.h", "editor/tables.cpp"]
    messages = []
    for pattern in patterns:
        for full in sorted(glob.glob(os.path.join(source_dir, pattern))):
            path = os.path.relpath(full, source_dir).replace(os.sep, "/")
            with open(full, encoding="utf-8") as f:
                messages += messages_in(path, f.read())
    return messages


def has_words(text):
    return re.search(r"[A-Za-z]", CONVERSION.sub("", text)) is not None


def pattern_of(text):
    """A regular expression for a message format: conversions stand for any text, blanks
    for any white space (a manual may break a line anywhere)."""
    pieces = []
    for i, literal in enumerate(CONVERSION.split(text.replace("%%", "\0"))):
        if i > 0:
            pieces.append(r".+?")
        for j, word in enumerate(re.split(r"\s+", literal.replace("\0", "%"))):
            if j > 0:
                pieces.append(r"\s+")
            pieces.append(re.escape(word))
    return "".join(pieces)


def missing_from(messages, manual_text):
    """The messages (with words of their own) that `manual_text` does not show."""
    flat = " ".join(manual_text.split())
    return [(path, text) for path, text in messages
            if has_words(text) and not re.search(pattern_of(text), flat)]


def man_section(rendered, name):
    """One section of a page rendered by mandoc -T ascii, overstrike removed."""
    plain = re.sub(r".\x08", "", rendered)
    match = re.search(r"^%s\n(.*?)(?=^[A-Z][A-Z ]+\n|\Z)" % re.escape(name), plain,
                      re.S | re.M)
    return match.group(1) if match else ""
