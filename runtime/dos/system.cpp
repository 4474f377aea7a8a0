// Operating-system services on DOS, through int 21h: the file calls of runtime/system.h and
// runtime/dos/files.h, the one heap block, standard error, the free space, the DOS error
// code of the latest failed call, and the int 23h and int 24h vectors held during the Write.
//
// Tiny model: every pointer is an offset in the one segment that DS and ES hold. Register
// operands are passed as 32-bit values; DOS sees their low 16 bits. A set carry flag on
// return means failure, with the DOS error code in AX.
#include "runtime/system.h"

#include "runtime/dos/dos_codes.h"
#include "runtime/dos/files.h"
#include "target/target_files.h"

namespace {

// The int 21h functions used here, as AX: the function in AH, its subfunction in AL.
constexpr uint32_t kSetVector = 0x2500;      // | the vector number
constexpr uint32_t kGetVector = 0x3500;      // | the vector number
constexpr uint32_t kFreeSpace = 0x3600;      // DL=0: the current drive
constexpr uint32_t kOpenReadOnly = 0x3D00;   // AL=0 read only
constexpr uint32_t kOpenReadWrite = 0x3D02;  // AL=2 read and write
constexpr uint32_t kClose = 0x3E00;
constexpr uint32_t kRead = 0x3F00;   // at most 65535 bytes: callers pass a uint16_t
constexpr uint32_t kWrite = 0x4000;  // likewise
constexpr uint32_t kDelete = 0x4100;
constexpr uint32_t kSeekFromStart = 0x4200;
constexpr uint32_t kSeekFromEnd = 0x4202;
constexpr uint32_t kGetAttributes = 0x4300;
constexpr uint32_t kSetAttributes = 0x4301;
constexpr uint32_t kRename = 0x5600;
constexpr uint32_t kGetFileStamp = 0x5700;
constexpr uint32_t kSetFileStamp = 0x5701;
constexpr uint32_t kCreateNew = 0x5B00;
constexpr uint32_t kCommit = 0x6800;      // DOS 3.3 and later
constexpr uint32_t kNormalAttribute = 0;  // for AH=5Bh: no read-only, hidden or system bit

// The one heap block: the target image, whole.
constexpr uint16_t kArenaSize = kLargestTarget;
alignas(4) uint8_t arena[kArenaSize];
bool arena_taken = false;

// Interrupt vectors replaced while termination is held.
constexpr uint8_t kBreakVector = 0x23;
constexpr uint8_t kCriticalErrorVector = 0x24;

// A far pointer as int 21h AH=35h returns it.
struct FarVector {
    uint16_t offset;
    uint16_t segment;
};

// The int 23h and int 24h vectors as found when termination was held; restored on release.
FarVector saved_break = {0, 0};
FarVector saved_critical_error = {0, 0};
bool break_held = false;

// The DOS error code of the latest failed call.
uint16_t last_error = 0;

// The registers an int 21h call takes and returns (low 16 bits).
struct DosRegisters {
    uint32_t ax;
    uint32_t bx;
    uint32_t cx;
    uint32_t dx;
    uint32_t di;
};

}  // namespace

// The interrupt handlers in start.S: Ctrl+Break does nothing; a critical error is answered
// Fail, its code (the handler's DI) kept in dos_critical_error.
extern "C" void dos_ignore_break();
extern "C" void dos_fail_critical_error();
extern "C" uint16_t dos_critical_error;

namespace {

constexpr uint16_t kNoCriticalError = 0xFFFF;

// Keeps the reason of a call that just failed with DOS error `code`: the critical error's
// own code when the call met one, since after the handler's Fail DOS returns 83 (MS-DOS) or
// whatever the failed step gave (FreeDOS: 5).
void keep_error(uint16_t code) {
    last_error = dos_critical_error == kNoCriticalError
                     ? code
                     : uint16_t(kDosCriticalErrorBase + (dos_critical_error & 0xFF));
}

// int 21h with `registers` in and out; returns true when the carry flag is clear.
bool dos_call(DosRegisters* registers) {
    dos_critical_error = kNoCriticalError;
    bool failed;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(registers->ax), "+b"(registers->bx), "+c"(registers->cx),
                   "+d"(registers->dx), "+D"(registers->di)
                 :
                 : "memory");
    if (failed) {
        keep_error(uint16_t(registers->ax));
    }
    return !failed;
}

uint32_t address_of(const void* pointer) {
    return uint32_t(reinterpret_cast<uintptr_t>(pointer));
}

// A call that returns a handle or a count in AX: that value, or -1 on failure.
int32_t dos_value(uint32_t ax, uint32_t bx, uint32_t cx, uint32_t dx) {
    DosRegisters registers = {ax, bx, cx, dx, 0};
    return dos_call(&registers) ? int32_t(registers.ax & 0xFFFF) : -1;
}

// A call whose only result is success: 0, or -1 on failure.
int dos_status(uint32_t ax, uint32_t bx, uint32_t cx, uint32_t dx) {
    return dos_value(ax, bx, cx, dx) < 0 ? -1 : 0;
}

FarVector get_vector(uint8_t number) {
    // AH=35h returns the vector in ES:BX; ES must be DS again afterwards.
    uint32_t ax = kGetVector | number;
    uint32_t bx = 0;
    uint32_t segment = 0;
    asm volatile("pushw %%es\n\tint $0x21\n\tmov %%es, %%dx\n\tpopw %%es"
                 : "+a"(ax), "+b"(bx), "=d"(segment)
                 :
                 : "memory");
    return FarVector{uint16_t(bx), uint16_t(segment)};
}

void set_vector(uint8_t number, FarVector vector) {
    // AH=25h sets the vector from DS:DX; DS is put back afterwards.
    uint32_t ax = kSetVector | number;
    uint32_t dx = vector.offset;
    uint32_t ds = vector.segment;
    asm volatile("pushw %%ds\n\tmov %%bx, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax), "+d"(dx), "+b"(ds)
                 :
                 : "memory");
}

uint16_t program_segment() {
    uint16_t segment;
    asm volatile("mov %%cs, %0" : "=r"(segment));
    return segment;
}

}  // namespace

int sys_open_read(const char* name) {
    const int handle = dos_value(kOpenReadOnly, 0, 0, address_of(name));
    if (handle >= 0) {
        // The first file opened is the target, whose disk the Write checks again.
        sys_keep_volume();
    }
    return handle;
}

int sys_open_read_write(const char* name) {
    return dos_value(kOpenReadWrite, 0, 0, address_of(name));
}

int64_t sys_file_length(int handle) {
    // AH=42h: AL=2 moves to the end and returns the length in DX:AX; AL=0 moves back to 0.
    DosRegisters registers = {kSeekFromEnd, uint32_t(handle), 0, 0, 0};
    if (!dos_call(&registers) || sys_seek(handle, 0) != 0) {
        return -1;
    }
    const uint32_t length = ((registers.dx & 0xFFFF) << 16) | (registers.ax & 0xFFFF);
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(length);
}

int sys_seek(int handle, uint16_t offset) {
    // AH=42h, AL=0: CX:DX bytes from the start.
    return dos_status(kSeekFromStart, uint32_t(handle), 0, offset);
}

int32_t sys_read(int handle, uint8_t* buffer, uint16_t count) {
    return dos_value(kRead, uint32_t(handle), count, address_of(buffer));
}

int32_t sys_write(int handle, const uint8_t* bytes, uint16_t count) {
    return dos_value(kWrite, uint32_t(handle), count, address_of(bytes));
}

int sys_close(int handle) {
    return dos_status(kClose, uint32_t(handle), 0, 0);
}

const char* sys_load_failure_reason() {
    return 0;
}

int sys_delete(const char* name) {
    return dos_status(kDelete, 0, 0, address_of(name));
}

int sys_rename(const char* from, const char* to) {
    // AH=56h: DS:DX old name, ES:DI new name (ES = DS here); DOS refuses an existing target.
    DosRegisters registers = {kRename, 0, 0, address_of(from), address_of(to)};
    return dos_call(&registers) ? 0 : -1;
}

int sys_create_exclusive(const char* name) {
    // AH=5Bh: create a new file, failing when the name exists; opened for reading and writing.
    return dos_value(kCreateNew, 0, kNormalAttribute, address_of(name));
}

int sys_commit(int handle) {
    // AH=68h (DOS 3.3 and later). A DOS without it answers "invalid function": the data
    // then reaches the disk at close, which is all such a DOS offers.
    if (dos_status(kCommit, uint32_t(handle), 0, 0) == 0) {
        return 0;
    }
    return last_error == kDosInvalidFunction ? 0 : -1;
}

int sys_get_file_stamp(int handle, uint32_t* stamp) {
    // AX=5700h: CX time, DX date.
    DosRegisters registers = {kGetFileStamp, uint32_t(handle), 0, 0, 0};
    if (!dos_call(&registers)) {
        return -1;
    }
    *stamp = ((registers.dx & 0xFFFF) << 16) | (registers.cx & 0xFFFF);
    return 0;
}

int sys_set_file_stamp(int handle, uint32_t stamp) {
    // AX=5701h: CX time, DX date.
    return dos_status(kSetFileStamp, uint32_t(handle), stamp & 0xFFFF, stamp >> 16);
}

int sys_get_attributes(const char* name) {
    // AX=4300h: CX the attributes.
    DosRegisters registers = {kGetAttributes, 0, 0, address_of(name), 0};
    return dos_call(&registers) ? int(registers.cx & 0xFF) : -1;
}

int sys_set_attributes(const char* name, uint8_t attributes) {
    return dos_status(kSetAttributes, 0, attributes, address_of(name));
}

uint8_t* sys_allocate(uint16_t size) {
    if (arena_taken || size > kArenaSize) {
        return 0;
    }
    arena_taken = true;
    return arena;
}

void sys_write_error(const char* text) {
    static const char kLineEnd[] = "\r\n";
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p != '\n' && *p != 0) {
            continue;
        }
        if (p > start) {
            dos_value(kWrite, kStandardError, uint32_t(p - start), address_of(start));
        }
        if (*p == 0) {
            return;
        }
        dos_value(kWrite, kStandardError, 2, address_of(kLineEnd));
        start = p + 1;
    }
}

int64_t sys_free_space() {
    // AH=36h, DL=0 (the current drive): AX sectors per cluster (FFFFh: invalid drive), BX
    // free clusters, CX bytes per sector. It never sets the carry flag; a critical error
    // met on the way (FreeDOS fails each FAT sector it cannot read) makes it a failure.
    DosRegisters registers = {kFreeSpace, 0, 0, 0, 0};
    dos_call(&registers);
    if (dos_critical_error != kNoCriticalError) {
        keep_error(0);
        return -1;
    }
    const int64_t bytes =
        dos_free_bytes(uint16_t(registers.ax), uint16_t(registers.bx), uint16_t(registers.cx));
    if (bytes < 0) {
        last_error = kDosInvalidDrive;
    }
    return bytes;
}

uint16_t sys_last_error() {
    return last_error;
}

void sys_hold_termination() {
    if (break_held) {
        return;
    }
    saved_break = get_vector(kBreakVector);
    saved_critical_error = get_vector(kCriticalErrorVector);
    dos_critical_error = kNoCriticalError;
    const uint16_t segment = program_segment();
    set_vector(
        kBreakVector,
        FarVector{uint16_t(address_of(reinterpret_cast<const void*>(&dos_ignore_break))), segment});
    set_vector(
        kCriticalErrorVector,
        FarVector{uint16_t(address_of(reinterpret_cast<const void*>(&dos_fail_critical_error))),
                  segment});
    break_held = true;
}

void sys_release_termination() {
    if (!break_held) {
        return;
    }
    set_vector(kCriticalErrorVector, saved_critical_error);
    set_vector(kBreakVector, saved_break);
    break_held = false;
}
