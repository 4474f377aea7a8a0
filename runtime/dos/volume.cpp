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
#include "runtime/dos/dos_codes.h"
#include "runtime/dos/files.h"
#include "runtime/dos/volume_identity.h"

namespace {

// How the boot sector is read, in the order they are tried.
enum class ReadForm : uint8_t { kSectorCount, kPacket, kExtended };

// int 25h's answer when the drive needs the next form.
constexpr uint16_t kNeedsNextForm = 0x0207;

// The packet of int 25h's second form and of AX=7305h, in 16-bit words: the first sector
// (two words, low first), the sector count, and the buffer's far address (offset, segment).
constexpr uint8_t kPacketWords = 5;
// CX for the packet forms.
constexpr uint32_t kPacketForm = 0xFFFF;

// The int 21h functions used here, as AX.
constexpr uint32_t kGetCurrentDrive = 0x1900;
constexpr uint32_t kGetListOfLists = 0x5200;        // ES:BX the list
constexpr uint32_t kExtendedAbsoluteRead = 0x7305;  // FAT32 drives, SI=0 a read

// Offset in DOS's list of lists (int 21h AH=52h) of the largest sector of any block device.
constexpr uint16_t kLargestSectorOffset = 0x10;

// Not read yet (no target opened); an identity kept; or a disk that is not checked.
enum class VolumeState : uint8_t { kNotRead, kKept, kUnchecked };

// The disk the target was opened on: its drive (0 = A:), the form that read its boot
// sector and the identity that sector gave.
VolumeState state = VolumeState::kNotRead;
uint8_t kept_drive = 0;
ReadForm kept_form = ReadForm::kSectorCount;
uint8_t kept_identity[kVolumeIdentityBytes];

// The segment of every object, the stack's included (tiny model: DS = SS).
uint16_t data_segment() {
    uint16_t segment;
    asm volatile("mov %%ds, %0" : "=r"(segment));
    return segment;
}

// The current drive (int 21h AH=19h), 0 = A:.
uint8_t current_drive() {
    uint32_t ax = kGetCurrentDrive;
    asm volatile("int $0x21" : "+a"(ax) : : "memory");
    return uint8_t(ax);
}

// True when DOS's largest sector fits the buffer: no driver can then hand back more.
bool sectors_fit() {
    uint32_t ax = kGetListOfLists;
    uint32_t bx = 0;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es:%c2(%%bx), %%ax\n\tpopw %%es"
                 : "+a"(ax), "+b"(bx)
                 : "i"(kLargestSectorOffset)
                 : "memory");
    return uint16_t(ax) <= kBootSectorBytes;
}

// What read_identity found: the identity of a boot sector, a sector that is none, or (this
// bit set, AX of the failed read in the low half) no sector.
constexpr uint32_t kIdentityRead = 0;
constexpr uint32_t kNoBootSector = 1;
constexpr uint32_t kReadFailed = 0x10000;

// Reads sector 0 of the kept drive by the kept form and takes `identity` from it. int 25h
// may change every register but the segment registers, and leaves the flags it was called
// with on the stack.
uint32_t read_identity(uint8_t* identity) {
    // On the stack only for the read: the check keeps no buffer of its own. Cleared, since
    // a drive may answer without reading (DOSBox).
    uint8_t sector[kBootSectorBytes];
    __builtin_memset(sector, 0, sizeof sector);
    const uint16_t packet[kPacketWords] = {0, 0, 1, uint16_t(reinterpret_cast<uintptr_t>(sector)),
                                           data_segment()};
    uint32_t ax = kept_drive;
    uint32_t bx = uint32_t(reinterpret_cast<uintptr_t>(packet));
    uint32_t cx = kPacketForm;
    uint32_t dx = 0;
    bool failed;
    if (kept_form == ReadForm::kExtended) {
        // AX=7305h: DL the drive (1 = A:), SI=0 a read.
        ax = kExtendedAbsoluteRead;
        dx = kept_drive + 1u;
        uint32_t si = 0;
        asm volatile("pushl %%ebp\n\tint $0x21\n\tpopl %%ebp"
                     : "=@ccc"(failed), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si)
                     :
                     : "edi", "memory");
    } else {
        if (kept_form == ReadForm::kSectorCount) {
            // CX sectors from sector DX into DS:BX.
            bx = uint32_t(reinterpret_cast<uintptr_t>(sector));
            cx = 1;
        }
        asm volatile("pushl %%ebp\n\tint $0x25\n\tpopw %%si\n\tpopl %%ebp"
                     : "=@ccc"(failed), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                     :
                     : "esi", "edi", "memory");
    }
    if (failed) {
        return kReadFailed | (ax & 0xFFFF);
    }
    return volume_identity(sector, identity) ? kIdentityRead : kNoBootSector;
}

}  // namespace

void sys_keep_volume() {
    if (state != VolumeState::kNotRead) {
        return;
    }
    state = VolumeState::kUnchecked;
    if (!sectors_fit()) {
        return;
    }
    kept_drive = current_drive();
    uint32_t found = kReadFailed | kNeedsNextForm;
    while (found == (kReadFailed | kNeedsNextForm) && kept_form <= ReadForm::kExtended) {
        found = read_identity(kept_identity);
        kept_form = ReadForm(uint8_t(kept_form) + 1);
    }
    kept_form = ReadForm(uint8_t(kept_form) - 1);
    if (found == kIdentityRead) {
        state = VolumeState::kKept;
    }
}

VolumeCheck sys_check_volume(uint16_t* error) {
    if (state != VolumeState::kKept) {
        return kVolumeSame;
    }
    uint8_t identity[kVolumeIdentityBytes];
    const uint32_t found = read_identity(identity);
    if (found & kReadFailed) {
        *error = dos_absolute_read_error(uint16_t(found));
        return kVolumeUnreadable;
    }
    return found == kIdentityRead && __builtin_memcmp(identity, kept_identity, sizeof identity) == 0
               ? kVolumeSame
               : kVolumeChanged;
}
