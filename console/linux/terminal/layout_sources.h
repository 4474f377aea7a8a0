// What the keyboard layout is chosen by, read from the run's environment and files.
#pragma once

#include "console/linux/terminal/layout_choice.h"

// `on_virtual_console`: standard input is a Linux virtual console.
LayoutSources read_layout_sources(bool on_virtual_console);

// The layout chosen for this run, the choice made on the first call (before the console is
// opened, too), whose `on_virtual_console` alone counts.
const LayoutChoice& chosen_layout(bool on_virtual_console);
// The chosen layout's note, kept for the run.
const char* chosen_layout_note(bool on_virtual_console);
