// The two handlers that sys_hold_termination (runtime/dos/files.h) puts in the int 23h and
// int 24h vectors, and the critical error the second one keeps; declared for the test
// program that checks them in place.
#pragma once

#include <stdint.h>

// Ctrl+Break: IRET, DOS carries on.
void dos_ignore_break();
// A critical error: AL=3 (Fail), the low byte of DI kept in dos_critical_error.
void dos_fail_critical_error();
// 0xFFFF before each call; the error code of a critical error the call met.
extern uint16_t dos_critical_error;
