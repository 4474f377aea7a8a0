// The Write on Windows; see write_sequence.cpp for its steps.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "runtime/system.h"

// Waits at most this long for another qmk's Write in the same folder to end.
constexpr DWORD kLockWaitMs = 5000;

// Replaces the loaded target with `length` bytes of `image`, the previous file becoming
// "QM.BAK"; the current folder is the target's.
WriteReport replace_loaded_target(const uint8_t* image, uint16_t length);
