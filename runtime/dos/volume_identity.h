// What identifies the disk in a drive, read from its boot sector: the layout of the file
// system (the BIOS parameter block), the serial number and the label. Plain computations on
// bytes, no DOS calls: the host's unit tests link them too.
#pragma once

#include <stdint.h>

// The boot sector as the check reads it: one sector of at most this many bytes.
const uint16_t kBootSectorBytes = 512;
// The identity: the BIOS parameter block's layout fields (25 bytes), then the serial number
// (4) and the label (11).
const uint8_t kVolumeIdentityBytes = 40;

// True when `sector` (kBootSectorBytes bytes) holds a FAT boot sector: bytes per sector a
// power of two from 512 to 4096, sectors per cluster a power of two, at least one FAT. Then
// `identity` (kVolumeIdentityBytes) receives its layout, serial number and label; on a disk
// formatted before DOS 4 the bytes where those two would stand, which are as much the
// disk's own.
bool volume_identity(const uint8_t* sector, uint8_t* identity);
