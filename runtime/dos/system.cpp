// Operating-system services on DOS, through int 21h: the file calls of runtime/system.h and
// runtime/dos/files.h, the one heap block, standard error, the free space, the DOS error
// code of the latest failed call, and the int 23h and int 24h vectors held during the Write.
//
// Tiny model: every pointer is an offset in the one segment that DS and ES hold. A set
// carry flag on return means failure, with the DOS error code in AX.
#include "runtime/system.h"

#include "runtime/dos/dos_codes.h"
#include "runtime/dos/files.h"
#include "runtime/dos/interrupt.h"
#include "runtime/dos/termination.h"
#include "target/target_files.h"

namespace {

// The int 21h functions used here, as AX: the function in AH, its subfunction in AL.
const uint16_t kSetVector = 0x2500;      // | the vector number
const uint16_t kGetVector = 0x3500;      // | the vector number
const uint16_t kFreeSpace = 0x3600;      // DL=0: the current drive
const uint16_t kOpenReadOnly = 0x3D00;   // AL=0 read only
const uint16_t kOpenReadWrite = 0x3D02;  // AL=2 read and write
const uint16_t kClose = 0x3E00;
const uint16_t kRead = 0x3F00;   // at most 65535 bytes: callers pass a uint16_t
const uint16_t kWrite = 0x4000;  // likewise
const uint16_t kDelete = 0x4100;
const uint16_t kSeekFromStart = 0x4200;
const uint16_t kSeekFromEnd = 0x4202;
const uint16_t kGetAttributes = 0x4300;
const uint16_t kSetAttributes = 0x4301;
const uint16_t kRename = 0x5600;
const uint16_t kGetFileStamp = 0x5700;
const uint16_t kSetFileStamp = 0x5701;
const uint16_t kCreateNew = 0x5B00;
const uint16_t kCommit = 0x6800;      // DOS 3.3 and later
const uint16_t kNormalAttribute = 0;  // for AH=5Bh: no read-only, hidden or system bit

// The one heap block: the target image, whole.
const uint16_t kArenaSize = kLargestTarget;
uint8_t arena[kArenaSize];
bool arena_taken = false;

// Interrupt vectors replaced while termination is held.
const uint8_t kBreakVector = 0x23;
const uint8_t kCriticalErrorVector = 0x24;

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

const uint16_t kNoCriticalError = 0xFFFF;

}  // namespace

// The critical error met by the latest call: the low byte of the handler's DI, or
// kNoCriticalError. Written by the handler through CS, since DS is DOS's there.
uint16_t dos_critical_error = kNoCriticalError;

// The Ctrl+Break (int 23h) handler installed while the target is being replaced: returning
// with IRET tells DOS to carry on with the interrupted call instead of ending the program.
// Naked and near: a .COM holds no segment fixup, and the vector gets the segment by hand.
void __declspec(naked) dos_ignore_break() {
    _asm {
        iret
    }
}

// The critical-error (int 24h) handler installed while the target is being replaced: AL=3
// tells DOS to fail the call that met the error (it returns DOS error 83), so a
// write-protected or missing disk never asks Abort, Retry, Fail?, whose Abort would end the
// program half-way. DI's low byte holds the error (0 write-protected, 2 drive not ready...);
// it is kept in dos_critical_error for the reason text. DS is DOS's here, CS ours.
void __declspec(naked) dos_fail_critical_error() {
    _asm {
        mov     word ptr cs:dos_critical_error, di
        mov     al, 3
        iret
    }
}

namespace {

// Keeps the reason of a call that just failed with DOS error `code`: the critical error's
// own code when the call met one, since after the handler's Fail DOS returns 83 (MS-DOS) or
// whatever the failed step gave (FreeDOS: 5).
void keep_error(uint16_t code) {
    last_error = dos_critical_error == kNoCriticalError
                     ? code
                     : uint16_t(kDosCriticalErrorBase + (dos_critical_error & 0xFF));
}

// int 21h with `registers` in and out; returns true when the carry flag is clear.
bool dos_call(CpuRegisters* registers) {
    dos_critical_error = kNoCriticalError;
    call_interrupt(kDosInterrupt, registers);
    const bool failed = (registers->flags & kCarryFlag) != 0;
    if (failed) {
        keep_error(registers->ax);
    }
    return !failed;
}

uint16_t address_of(const void* pointer) {
    return uint16_t(reinterpret_cast<uintptr_t>(pointer));
}

// A call that returns a handle or a count in AX: that value, or -1 on failure.
int32_t dos_value(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    CpuRegisters registers = registers_for(ax);
    registers.bx = bx;
    registers.cx = cx;
    registers.dx = dx;
    return dos_call(&registers) ? int32_t(registers.ax) : -1;
}

// A call whose only result is success: 0, or -1 on failure.
int dos_status(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    return dos_value(ax, bx, cx, dx) < 0 ? -1 : 0;
}

FarVector get_vector(uint8_t number) {
    // AH=35h returns the vector in ES:BX.
    CpuRegisters registers = registers_for(uint16_t(kGetVector | number));
    call_interrupt(kDosInterrupt, &registers);
    const FarVector vector = {registers.bx, registers.es};
    return vector;
}

void set_vector(uint8_t number, FarVector vector) {
    // AH=25h sets the vector from DS:DX.
    CpuRegisters registers = registers_for(uint16_t(kSetVector | number));
    registers.dx = vector.offset;
    registers.ds = vector.segment;
    call_interrupt(kDosInterrupt, &registers);
}

// The offset of a handler in the program's segment.
uint16_t handler_offset(void (*handler)()) {
    return uint16_t(reinterpret_cast<uintptr_t>(handler));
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
    CpuRegisters registers = registers_for(kSeekFromEnd);
    registers.bx = uint16_t(handle);
    if (!dos_call(&registers) || sys_seek(handle, 0) != 0) {
        return -1;
    }
    const uint32_t length = (uint32_t(registers.dx) << 16) | registers.ax;
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(length);
}

int sys_seek(int handle, uint16_t offset) {
    // AH=42h, AL=0: CX:DX bytes from the start.
    return dos_status(kSeekFromStart, uint16_t(handle), 0, offset);
}

int32_t sys_read(int handle, uint8_t* buffer, uint16_t count) {
    return dos_value(kRead, uint16_t(handle), count, address_of(buffer));
}

int32_t sys_write(int handle, const uint8_t* bytes, uint16_t count) {
    return dos_value(kWrite, uint16_t(handle), count, address_of(bytes));
}

int sys_close(int handle) {
    return dos_status(kClose, uint16_t(handle), 0, 0);
}

const char* sys_load_failure_reason() {
    return 0;
}

int sys_delete(const char* name) {
    return dos_status(kDelete, 0, 0, address_of(name));
}

int sys_rename(const char* from, const char* to) {
    // AH=56h: DS:DX old name, ES:DI new name (ES = DS here); DOS refuses an existing target.
    CpuRegisters registers = registers_for(kRename);
    registers.dx = address_of(from);
    registers.di = address_of(to);
    return dos_call(&registers) ? 0 : -1;
}

int sys_create_exclusive(const char* name) {
    // AH=5Bh: create a new file, failing when the name exists; opened for reading and writing.
    return dos_value(kCreateNew, 0, kNormalAttribute, address_of(name));
}

int sys_commit(int handle) {
    // AH=68h (DOS 3.3 and later). A DOS without it answers "invalid function": the data
    // then reaches the disk at close, which is all such a DOS offers.
    if (dos_status(kCommit, uint16_t(handle), 0, 0) == 0) {
        return 0;
    }
    return last_error == kDosInvalidFunction ? 0 : -1;
}

int sys_get_file_stamp(int handle, uint32_t* stamp) {
    // AX=5700h: CX time, DX date.
    CpuRegisters registers = registers_for(kGetFileStamp);
    registers.bx = uint16_t(handle);
    if (!dos_call(&registers)) {
        return -1;
    }
    *stamp = (uint32_t(registers.dx) << 16) | registers.cx;
    return 0;
}

int sys_set_file_stamp(int handle, uint32_t stamp) {
    // AX=5701h: CX time, DX date.
    return dos_status(kSetFileStamp, uint16_t(handle), uint16_t(stamp), uint16_t(stamp >> 16));
}

int sys_get_attributes(const char* name) {
    // AX=4300h: CX the attributes.
    CpuRegisters registers = registers_for(kGetAttributes);
    registers.dx = address_of(name);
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
            dos_value(kWrite, kStandardError, uint16_t(p - start), address_of(start));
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
    CpuRegisters registers = registers_for(kFreeSpace);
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
    const FarVector ignore_break = {handler_offset(dos_ignore_break), segment};
    const FarVector fail_critical_error = {handler_offset(dos_fail_critical_error), segment};
    set_vector(kBreakVector, ignore_break);
    set_vector(kCriticalErrorVector, fail_critical_error);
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
