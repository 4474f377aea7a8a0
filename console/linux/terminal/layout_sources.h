// What the keyboard layout is chosen by, read from the run's environment and files.
#pragma once

#include "console/linux/terminal/layout_choice.h"

LayoutSources read_layout_sources();

// The choice for this run, made once (before the console is opened, too).
const LayoutChoice& run_layout_choice();
// Its note, kept for the run.
const char* run_layout_note();
