// Operating-system services on DOS, through int 21h.
//
// Tiny model: every pointer is an offset in the one segment that DS and ES hold. Register
// operands are passed as 32-bit values; DOS sees their low 16 bits. A set carry flag on
// return means failure, with the DOS error code in AX.
#include "runtime/system.h"

#include "runtime/dos/dos_codes.h"
#include "runtime/dos/files.h"
#include "target/target_files.h"

namespace {

// int 21h AH=3Fh and 40h take at most 65535 bytes; callers pass a uint16_t.
constexpr uint32_t kReadOnlyAccess = 0x3D00;  // AH=3Dh open, AL=0 read only
constexpr uint32_t kNormalAttribute = 0;      // for AH=5Bh: no read-only, hidden or system bit
constexpr uint16_t kInvalidFunction = 1;      // DOS error: function not supported
constexpr uint16_t kStandardError = 2;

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

uint32_t address_of(const void* pointer) {
    return uint32_t(reinterpret_cast<uintptr_t>(pointer));
}

// int 21h with AX, BX, CX, DX in and AX out; returns true when the carry flag is clear.
bool dos_call(uint32_t ax, uint32_t bx, uint32_t cx, uint32_t dx, uint32_t* result) {
    bool failed;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "memory");
    *result = ax & 0xFFFF;
    if (failed) {
        last_error = uint16_t(ax);
    }
    return !failed;
}

FarVector get_vector(uint8_t number) {
    // AH=35h returns the vector in ES:BX; ES must be DS again afterwards.
    uint32_t ax = 0x3500 | number;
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
    uint32_t ax = 0x2500 | number;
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

// The interrupt handlers in start.S: Ctrl+Break does nothing; a critical error is answered
// Fail, its code (the handler's DI) kept in dos_critical_error.
extern "C" void dos_ignore_break();
extern "C" void dos_fail_critical_error();
extern "C" uint16_t dos_critical_error;
constexpr uint16_t kNoCriticalError = 0xFFFF;

int sys_open_read(const char* name) {
    uint32_t ax;
    if (!dos_call(kReadOnlyAccess, 0, 0, address_of(name), &ax)) {
        return -1;
    }
    return int(ax);
}

int64_t sys_file_length(int handle) {
    // AH=42h: AL=2 moves to the end and returns the length in DX:AX; AL=0 moves back to 0.
    uint32_t ax = 0x4202;
    uint32_t bx = uint32_t(handle);
    uint32_t cx = 0;
    uint32_t dx = 0;
    bool failed;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "memory");
    if (failed) {
        last_error = uint16_t(ax);
        return -1;
    }
    const uint32_t length = ((dx & 0xFFFF) << 16) | (ax & 0xFFFF);
    uint32_t ignored;
    if (!dos_call(0x4200, uint32_t(handle), 0, 0, &ignored)) {
        return -1;
    }
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(length);
}

int32_t sys_read(int handle, uint8_t* buffer, uint16_t count) {
    uint32_t ax;
    if (!dos_call(0x3F00, uint32_t(handle), count, address_of(buffer), &ax)) {
        return -1;
    }
    return int32_t(ax);
}

int sys_close(int handle) {
    uint32_t ax;
    return dos_call(0x3E00, uint32_t(handle), 0, 0, &ax) ? 0 : -1;
}

const char* sys_load_failure_reason() {
    return 0;
}

int sys_delete(const char* name) {
    uint32_t ax;
    return dos_call(0x4100, 0, 0, address_of(name), &ax) ? 0 : -1;
}

int sys_rename(const char* from, const char* to) {
    // AH=56h: DS:DX old name, ES:DI new name (ES = DS here); DOS refuses an existing target.
    uint32_t ax = 0x5600;
    uint32_t dx = address_of(from);
    uint32_t di = address_of(to);
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+d"(dx), "+D"(di) : : "memory");
    if (failed) {
        last_error = uint16_t(ax);
        return -1;
    }
    return 0;
}

int sys_create_exclusive(const char* name) {
    // AH=5Bh: create a new file, failing when the name exists; opened for reading and writing.
    uint32_t ax;
    if (!dos_call(0x5B00, 0, kNormalAttribute, address_of(name), &ax)) {
        return -1;
    }
    return int(ax);
}

int32_t sys_write(int handle, const uint8_t* bytes, uint16_t count) {
    uint32_t ax;
    if (!dos_call(0x4000, uint32_t(handle), count, address_of(bytes), &ax)) {
        return -1;
    }
    return int32_t(ax);
}

int sys_commit(int handle) {
    // AH=68h (DOS 3.3 and later). A DOS without it answers "invalid function": the data
    // then reaches the disk at close, which is all such a DOS offers.
    uint32_t ax;
    if (dos_call(0x6800, uint32_t(handle), 0, 0, &ax)) {
        return 0;
    }
    return ax == kInvalidFunction ? 0 : -1;
}

int sys_commit_directory() {
    // DOS writes the directory entry when the file is closed or renamed.
    return 0;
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
    uint32_t ax;
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p != '\n' && *p != 0) {
            continue;
        }
        if (p > start) {
            dos_call(0x4000, kStandardError, uint32_t(p - start), address_of(start), &ax);
        }
        if (*p == 0) {
            return;
        }
        dos_call(0x4000, kStandardError, 2, address_of(kLineEnd), &ax);
        start = p + 1;
    }
}

int64_t sys_free_space() {
    // AH=36h, DL=0 (the current drive): AX sectors per cluster (FFFFh: invalid drive), BX
    // free clusters, CX bytes per sector.
    uint32_t ax = 0x3600;
    uint32_t bx = 0;
    uint32_t cx = 0;
    uint32_t dx = 0;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "memory");
    return dos_free_bytes(uint16_t(ax), uint16_t(bx), uint16_t(cx));
}

uint16_t sys_last_error() {
    if (last_error == kDosFailedOnCriticalError && dos_critical_error != kNoCriticalError) {
        return uint16_t(kDosCriticalErrorBase + (dos_critical_error & 0xFF));
    }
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
