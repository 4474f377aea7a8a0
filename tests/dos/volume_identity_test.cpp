// The identity of a disk taken from its boot sector (runtime/dos/volume_identity.cpp): what
// makes two boot sectors the same disk to the Write's check, and what is no boot sector.
#include "runtime/dos/volume_identity.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Sector = std::vector<uint8_t>;

void put(Sector& sector, size_t offset, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        sector[offset + i] = bytes[i];
    }
}

// A 1.44 MB floppy as mkfs.fat formats it: 512-byte sectors, 1 sector a cluster, 2 FATs of
// 9 sectors, serial 1234-ABCD, label "DATA".
Sector floppy() {
    Sector sector(kBootSectorBytes);
    put(sector, 0x0B,
        {0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40, 0x0B, 0xF0, 0x09, 0x00, 0x12, 0x00,
         0x02, 0x00});
    put(sector, 0x26, {0x29, 0xCD, 0xAB, 0x34, 0x12});
    put(sector, 0x2B, {'D', 'A', 'T', 'A', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

// A FAT32 volume: no 16-bit FAT size, its serial and label behind the FAT32 fields.
Sector fat32() {
    Sector sector(kBootSectorBytes);
    put(sector, 0x0B, {0x00, 0x02, 0x08, 0x20, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x00,
                       0x00, 0x3F, 0x00, 0xFF, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40});
    put(sector, 0x24, {0xF8, 0x03, 0x00, 0x00});
    put(sector, 0x42, {0x29, 0x78, 0x56, 0x34, 0x12});
    put(sector, 0x47, {'B', 'I', 'G', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    return sector;
}

std::vector<uint8_t> identity_of(const Sector& sector) {
    std::vector<uint8_t> identity(kVolumeIdentityBytes);
    EXPECT_TRUE(volume_identity(sector.data(), identity.data()));
    return identity;
}

TEST(VolumeIdentity, WhatMakesAnotherDisk) {
    // Each case: a change to the boot sector, and whether the disk is then another one.
    struct Case {
        const char* name;
        Sector (*base)();
        size_t offset;
        uint8_t value;
        bool another;
    };
    const Case cases[] = {
        {"floppy: serial number", floppy, 0x27, 0xCE, true},
        {"floppy: label", floppy, 0x2B, 'X', true},
        {"floppy: sectors per FAT", floppy, 0x16, 0x0A, true},
        {"floppy: 32-bit sector count", floppy, 0x20, 0x01, true},
        {"floppy: the flag byte DOS may set while the disk is in use", floppy, 0x25, 0x01, false},
        {"floppy: boot code", floppy, 0x100, 0x90, false},
        {"FAT32: serial number", fat32, 0x43, 0x79, true},
        {"FAT32: label", fat32, 0x47, 'C', true},
        {"FAT32: where FAT12's serial would be", fat32, 0x27, 0x01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sector changed = c.base();
        changed[c.offset] = c.value;
        EXPECT_EQ(identity_of(changed) != identity_of(c.base()), c.another);
    }
}

TEST(VolumeIdentity, NoBootSector) {
    // A sector a drive left as it was (DOSBox answers without reading), or whose parameter
    // block is not one.
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
    };
    const Case cases[] = {
        {"bytes per sector 256", 0x0C, 0x01},  {"bytes per sector 8192", 0x0C, 0x20},
        {"bytes per sector 768", 0x0C, 0x03},  {"sectors per cluster 0", 0x0D, 0x00},
        {"sectors per cluster 3", 0x0D, 0x03}, {"no FAT", 0x10, 0x00},
    };
    uint8_t identity[kVolumeIdentityBytes];
    EXPECT_FALSE(volume_identity(Sector(kBootSectorBytes).data(), identity)) << "all zero";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sector sector = floppy();
        sector[c.offset] = c.value;
        EXPECT_FALSE(volume_identity(sector.data(), identity));
    }
}

}  // namespace
