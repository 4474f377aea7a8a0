// The guardian: a small process that gives the virtual console back when qmk is gone without
// doing it itself (SIGKILL, a crash no handler sees). A console left in key-code mode cannot
// be typed on.
#pragma once

#include <sys/types.h>
#include <termios.h>

// What the console is given back: as found, except the Caps and Num Lock flags, which stay
// as the user left them.
struct ConsoleFound {
    int fd;             // the console, open for reading
    int keyboard_mode;  // KDGKBMODE as found
    int led_flags;      // KDGKBLED as found: lock flags (bits 0-2), their defaults (bits 4-6)
    termios modes;      // the terminal modes as found
};

// Gives the console back: keyboard mode, terminal modes, lock flags and, where it was kept,
// the screen. Async-signal-safe.
void give_back_console(const ConsoleFound& found);

struct ConsoleGuardian {
    pid_t pid;         // 0: none running
    int dismiss_pipe;  // write end; only qmk holds it
};

// Forks the guardian, in this process's session (the console stays its controlling terminal,
// which the keyboard-mode ioctl needs) and in a process group of its own, ignoring SIGHUP,
// SIGINT and SIGTTOU. It waits on a pipe whose write end only qmk holds: when qmk is gone the
// read sees the end of the pipe and the guardian gives the console back at once; when qmk
// dismisses it (the console already given back) it ends without touching anything. Returns
// false, with no guardian, where the pipe or the fork fails.
bool start_console_guardian(const ConsoleFound& found, ConsoleGuardian& guardian);

// Tells the guardian the console has been given back and reaps it. Async-signal-safe.
void dismiss_console_guardian(ConsoleGuardian& guardian);
