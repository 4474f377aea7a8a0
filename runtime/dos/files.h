// The DOS file and termination services the Write is built from, beside the seam in
// runtime/system.h. Names are plain names in the current directory; -1 means failure.
#pragma once

#include <stdint.h>

// The handles DOS opens for every program: standard output and standard error.
const int kStandardOutput = 1;
const int kStandardError = 2;

// The read-only bit of a directory entry's attributes (int 21h AX=4300h).
const uint8_t kReadOnlyAttribute = 0x01;

// Returns 0, or -1 on failure (a missing file is a failure).
int sys_delete(const char* name);
// Renames within the current directory; fails when `to` exists. Returns 0 or -1.
int sys_rename(const char* from, const char* to);
// Creates a new file for writing, in binary mode, with no read-only attribute; fails when
// the name exists.
int sys_create_exclusive(const char* name);
// Opens an existing file for reading and writing, in binary mode, at its first byte.
int sys_open_read_write(const char* name);
// Writes `count` bytes at the file's position; returns the count written, or -1 on failure.
int32_t sys_write(int handle, const uint8_t* bytes, uint16_t count);
// Moves an open file's position to `offset` bytes from its start. Returns 0 or -1.
int sys_seek(int handle, uint16_t offset);
// Flushes an open file's data and directory entry to the disk. Returns 0 or -1.
int sys_commit(int handle);

// An open file's date and time as DOS keeps them: the date word in the high half, the time
// word in the low half. Returns 0 or -1.
int sys_get_file_stamp(int handle, uint32_t* stamp);
// Gives an open file the date and time `stamp` (as sys_get_file_stamp returns it); DOS
// keeps it when the file is closed. Returns 0 or -1.
int sys_set_file_stamp(int handle, uint32_t stamp);

// The attribute byte of a file (kReadOnlyAttribute...), or -1 on failure. Reads only the
// directory: on a missing disk it meets one critical error, not one per cluster.
int sys_get_attributes(const char* name);
// Returns 0 or -1.
int sys_set_attributes(const char* name, uint8_t attributes);

// Bytes free on the current drive (int 21h AH=36h), at most 0xFFFFFFFF; -1 for an invalid
// drive or a critical error.
int64_t sys_free_space();

// Keeps the identity of the disk in the current drive, read from its boot sector, the first
// time it is called: when the target is opened. Where the boot sector cannot be read
// directly (a network or CD drive, a host directory in DOSBox), the disk is not checked.
void sys_keep_volume();

// Whether the current drive still holds the disk kept by sys_keep_volume, read from the
// disk itself, not from DOS's buffers: the same disk (or one that is not checked), none
// that can be read (`error` gets the DOS error code: 21 drive not ready...), or another.
enum VolumeCheck {
    kVolumeSame,
    kVolumeUnreadable,
    kVolumeChanged,
};
VolumeCheck sys_check_volume(uint16_t* error);

// The DOS error code of the latest call above (or of system.h's file calls) that failed.
// A call that met a critical error gives the critical error's own code (19 write-protected
// disk, 21 drive not ready...), whatever code DOS returned after the handler's Fail.
uint16_t sys_last_error();

// Between hold and release Ctrl+Break is ignored, and a critical error (a write-protected
// or missing disk) fails the call that met it instead of asking Abort, Retry, Fail?. Both
// vectors (int 23h and int 24h) are put back at release.
void sys_hold_termination();
void sys_release_termination();
