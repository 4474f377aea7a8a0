// The disk in the drive that holds the target, read directly: its identity (layout, serial
// number, label) is kept when the target is opened and compared again before the Write's
// first change. DOS trusts its buffers of a drive without a change line for about 2 s after
// the last access, so the file calls alone can miss a disk that was taken out and write
// onto one that was put in; the boot sector read here comes from the disk itself.
//
// The read goes past DOS's buffers and its critical-error handler to the drive's driver:
// int 25h in its first form; the packet form where that answers 0207h (a partition of more
// than 65535 sectors); int 21h AX=7305h where the packet form answers 0207h too (FAT32).
// DOS does not call int 24h for these reads; should one do so during the Write, the Write's
// own handler answers Fail. The form that worked when the target was opened is used again. When no
// form works then, or what it gives is no boot sector (DOSBox's drives from host directories answer
// without reading; network and CD drives refuse), the disk is not checked.
#include <i86.h>
#include <string.h>

#include "runtime/dos/dos_codes.h"
#include "runtime/dos/files.h"
#include "runtime/dos/interrupt.h"
#include "runtime/dos/volume_identity.h"

namespace {

// How the boot sector is read, in the order they are tried.
enum ReadForm { kReadSectorCount, kReadPacket, kReadExtended };

// int 25h's answer when the drive needs the next form.
const uint16_t kNeedsNextForm = 0x0207;

// The packet of int 25h's second form and of AX=7305h, in 16-bit words: the first sector
// (two words, low first), the sector count, and the buffer's far address (offset, segment).
const uint8_t kPacketWords = 5;
// CX for the packet forms.
const uint16_t kPacketForm = 0xFFFF;

// The int 21h functions used here, as AX.
const uint16_t kGetCurrentDrive = 0x1900;
const uint16_t kGetListOfLists = 0x5200;        // ES:BX the list
const uint16_t kExtendedAbsoluteRead = 0x7305;  // FAT32 drives, SI=0 a read

// Offset in DOS's list of lists (int 21h AH=52h) of the largest sector of any block device.
const uint16_t kLargestSectorOffset = 0x10;

// Not read yet (no target opened); an identity kept; or a disk that is not checked.
enum VolumeState { kVolumeNotRead, kVolumeKept, kVolumeUnchecked };

// The disk the target was opened on: its drive (0 = A:), the form that read its boot
// sector and the identity that sector gave.
VolumeState state = kVolumeNotRead;
uint8_t kept_drive = 0;
ReadForm kept_form = kReadSectorCount;
uint8_t kept_identity[kVolumeIdentityBytes];

// The current drive (int 21h AH=19h), 0 = A:.
uint8_t current_drive() {
    CpuRegisters registers = registers_for(kGetCurrentDrive);
    call_interrupt(kDosInterrupt, &registers);
    return uint8_t(registers.ax);
}

// True when DOS's largest sector fits the buffer: no driver can then hand back more.
bool sectors_fit() {
    // AH=52h: the list in ES:BX.
    CpuRegisters registers = registers_for(kGetListOfLists);
    call_interrupt(kDosInterrupt, &registers);
    const uint16_t __far* largest = reinterpret_cast<const uint16_t __far*>(
        MK_FP(registers.es, registers.bx + kLargestSectorOffset));
    return *largest <= kBootSectorBytes;
}

// What read_identity found: the identity of a boot sector, a sector that is none, or (this
// bit set, AX of the failed read in the low half) no sector.
const uint32_t kIdentityRead = 0;
const uint32_t kNoBootSector = 1;
const uint32_t kReadFailed = 0x10000;

// Reads sector 0 of the kept drive by the kept form and takes `identity` from it.
uint32_t read_identity(uint8_t* identity) {
    // On the stack only for the read: the check keeps no buffer of its own. Cleared, since
    // a drive may answer without reading (DOSBox).
    uint8_t sector[kBootSectorBytes];
    memset(sector, 0, sizeof sector);
    const uint16_t segment = program_segment();
    const uint16_t packet[kPacketWords] = {0, 0, 1, uint16_t(reinterpret_cast<uintptr_t>(sector)),
                                           segment};
    CpuRegisters registers = registers_for(kept_drive);
    registers.bx = uint16_t(reinterpret_cast<uintptr_t>(packet));
    registers.cx = kPacketForm;
    if (kept_form == kReadExtended) {
        // AX=7305h: DL the drive (1 = A:), SI=0 a read.
        registers.ax = kExtendedAbsoluteRead;
        registers.dx = uint16_t(kept_drive + 1u);
        call_interrupt(kDosInterrupt, &registers);
    } else {
        if (kept_form == kReadSectorCount) {
            // CX sectors from sector DX into DS:BX.
            registers.bx = uint16_t(reinterpret_cast<uintptr_t>(sector));
            registers.cx = 1;
        }
        call_interrupt(kAbsoluteReadInterrupt, &registers);
    }
    if (registers.flags & kCarryFlag) {
        return kReadFailed | registers.ax;
    }
    return volume_identity(sector, identity) ? kIdentityRead : kNoBootSector;
}

}  // namespace

void sys_keep_volume() {
    if (state != kVolumeNotRead) {
        return;
    }
    state = kVolumeUnchecked;
    if (!sectors_fit()) {
        return;
    }
    kept_drive = current_drive();
    uint32_t found = kReadFailed | kNeedsNextForm;
    while (found == (kReadFailed | kNeedsNextForm) && kept_form <= kReadExtended) {
        found = read_identity(kept_identity);
        kept_form = ReadForm(uint8_t(kept_form) + 1);
    }
    kept_form = ReadForm(uint8_t(kept_form) - 1);
    if (found == kIdentityRead) {
        state = kVolumeKept;
    }
}

VolumeCheck sys_check_volume(uint16_t* error) {
    if (state != kVolumeKept) {
        return kVolumeSame;
    }
    uint8_t identity[kVolumeIdentityBytes];
    const uint32_t found = read_identity(identity);
    if (found & kReadFailed) {
        *error = dos_absolute_read_error(uint16_t(found));
        return kVolumeUnreadable;
    }
    return found == kIdentityRead && memcmp(identity, kept_identity, sizeof identity) == 0
               ? kVolumeSame
               : kVolumeChanged;
}
