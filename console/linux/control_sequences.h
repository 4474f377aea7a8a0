// The control sequences qmk sends to a terminal or the Linux console for the screen and the
// session's start and end, and the byte that starts every escape sequence; one home for the
// screen, both keyboards and the ends. The key protocols' own modes are in their table
// (terminal/keyboard_protocols.h).
#pragma once

#include <stdint.h>

// The byte that starts escape sequences, and the Esc key's.
constexpr uint8_t kEscape = 0x1B;

// CSI, the start of a sequence with numeric parameters (a cursor move, the colours).
constexpr char kControlSequenceIntroducer[] = "\x1b[";
constexpr char kEnterAlternateScreen[] = "\x1b[?1049h";
constexpr char kLeaveAlternateScreen[] = "\x1b[?1049l";
constexpr char kResetAttributes[] = "\x1b[0m";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kClearScreen[] = "\x1b[2J";
constexpr char kCursorHome[] = "\x1b[H";
