// Short names for the seven ShiftMask bits, for tables of test cases that combine them.
#pragma once

#include <stdint.h>

#include "console/keyboard.h"

constexpr uint8_t RS = kRightShiftBit;
constexpr uint8_t LS = kLeftShiftBit;
constexpr uint8_t CTRL = kCtrlBit;
constexpr uint8_t ALT = kAltBit;
constexpr uint8_t SCROLL = kScrollLockBit;
constexpr uint8_t NUM = kNumLockBit;
constexpr uint8_t CAPS = kCapsLockBit;
