// What the keyboard layout is chosen by, read from the run's environment and files.
#pragma once

#include "console/linux/terminal/layout_choice.h"

// `on_virtual_console`: standard input is a Linux virtual console.
LayoutSources read_layout_sources(bool on_virtual_console);

// The choice for this run, made once (before the console is opened, too): the first call's
// `on_virtual_console` counts.
const LayoutChoice& run_layout_choice(bool on_virtual_console);
// Its note, kept for the run.
const char* run_layout_note(bool on_virtual_console);
