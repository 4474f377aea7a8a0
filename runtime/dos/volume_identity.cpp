// A FAT boot sector's layout, serial number and label as the identity of the disk.
#include "runtime/dos/volume_identity.h"

#include <string.h>

namespace {

// Offsets in the boot sector; multi-byte fields are little-endian.
const uint16_t kBytesPerSectorOffset = 0x0B;     // 16-bit
const uint16_t kSectorsPerClusterOffset = 0x0D;  // 8-bit
const uint16_t kFatCountOffset = 0x10;           // 8-bit
const uint16_t kSectorsPerFatOffset = 0x16;      // 16-bit; 0 on FAT32
// The layout: bytes per sector through the 32-bit sector count (0x0B-0x23 inclusive).
const uint16_t kLayoutOffset = kBytesPerSectorOffset;
const uint8_t kLayoutBytes = 25;
// Serial number (4 bytes) and label (11) in the extended parameter block of FAT12 and
// FAT16, and of FAT32. The bytes between (drive number, a flag byte DOS may change while the
// disk is in use, the signature) are left out.
const uint16_t kSerialOffset = 0x27;
const uint16_t kFat32SerialOffset = 0x43;
const uint8_t kSerialAndLabelBytes = 15;

// The identity is the layout, then the serial number and the label.
static_assert(kLayoutBytes + kSerialAndLabelBytes == kVolumeIdentityBytes,
              "kVolumeIdentityBytes == layout + serial number + label");

// Sector sizes a FAT volume may have: one of the bits for 512, 1024, 2048 and 4096 bytes.
const uint16_t kSectorSizeBits = 0x1E00;

bool power_of_two(uint16_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

uint16_t word_at(const uint8_t* sector, uint16_t offset) {
    return uint16_t(sector[offset] | sector[offset + 1] << 8);
}

}  // namespace

bool volume_identity(const uint8_t* sector, uint8_t* identity) {
    const uint16_t bytes_per_sector = word_at(sector, kBytesPerSectorOffset);
    if ((bytes_per_sector & ~kSectorSizeBits) != 0 || !power_of_two(bytes_per_sector) ||
        !power_of_two(sector[kSectorsPerClusterOffset]) || sector[kFatCountOffset] == 0) {
        return false;
    }
    const uint16_t serial =
        word_at(sector, kSectorsPerFatOffset) == 0 ? kFat32SerialOffset : kSerialOffset;
    memcpy(identity, sector + kLayoutOffset, kLayoutBytes);
    memcpy(identity + kLayoutBytes, sector + serial, kSerialAndLabelBytes);
    return true;
}
