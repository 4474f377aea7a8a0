// SYSCHECK.COM: the DOS system services checked inside DOSBox, in an empty current
// directory. Writes one line per check to D:\SYSCHECK.TXT ("ok NAME" or "FAIL NAME") and
// ends with status 0 when all pass, 1 otherwise. Leaves B.TXT holding "hello" behind, and
// D:\STDERR.TXT with the bytes that sys_write_error("one\ntwo\n") sent to handle 2.
#include "runtime/dos/files.h"
#include "runtime/dos/interrupt.h"
#include "runtime/dos/termination.h"
#include "runtime/system.h"
#include "tests/dos/dos_helpers.h"

namespace {

char report[1024];
int report_length = 0;
bool all_passed = true;

void append(const char* text) {
    while (*text != 0 && report_length < int(sizeof report)) {
        report[report_length++] = *text++;
    }
}

void expect(bool passed, const char* name) {
    append(passed ? "ok " : "FAIL ");
    append(name);
    append("\r\n");
    all_passed = all_passed && passed;
}

bool same_bytes(const uint8_t* a, const char* b, int count) {
    for (int i = 0; i < count; ++i) {
        if (a[i] != uint8_t(b[i])) {
            return false;
        }
    }
    return true;
}

// Interrupt vector `number` as segment << 16 | offset.
uint32_t vector(uint8_t number) {
    CpuRegisters registers = registers_for(uint16_t(0x3500 | number));
    call_interrupt(kDosInterrupt, &registers);
    return (uint32_t(registers.es) << 16) | registers.bx;
}

// int 21h AH=45h (duplicate) and AH=46h (force duplicate): returns the new handle, or -1.
int duplicate_handle(int handle) {
    CpuRegisters registers = registers_for(0x4500);
    registers.bx = uint16_t(handle);
    call_interrupt(kDosInterrupt, &registers);
    return (registers.flags & kCarryFlag) ? -1 : int(registers.ax);
}

bool force_duplicate(int handle, int onto) {
    CpuRegisters registers = registers_for(0x4600);
    registers.bx = uint16_t(handle);
    registers.cx = uint16_t(onto);
    call_interrupt(kDosInterrupt, &registers);
    return (registers.flags & kCarryFlag) == 0;
}

// Sends sys_write_error's output into D:\STDERR.TXT for the test to read: DOSBox's screen
// would hide whether a line ends in CR LF or LF alone.
void capture_error_output() {
    const int kStandardError = 2;
    const int saved = duplicate_handle(kStandardError);
    sys_delete("D:\\STDERR.TXT");
    const int file = sys_create_exclusive("D:\\STDERR.TXT");
    const bool redirected = saved >= 0 && file >= 0 && force_duplicate(file, kStandardError);
    expect(redirected, "standard error redirected to a file");
    if (redirected) {
        sys_write_error("one\ntwo\n");
        force_duplicate(saved, kStandardError);
    }
    sys_close(file);
    sys_close(saved);
}

const uint8_t kHello[] = {'h', 'e', 'l', 'l', 'o'};

void check_files() {
    expect(sys_open_read("NONE.TXT") == -1, "open_read of a missing file fails");

    int handle = sys_create_exclusive("A.TXT");
    expect(handle >= 0, "create_exclusive of a new name");
    expect(sys_write(handle, kHello, 5) == 5, "write 5 bytes");
    expect(sys_commit(handle) == 0, "commit");
    expect(sys_close(handle) == 0, "close after writing");
    expect(sys_create_exclusive("A.TXT") == -1, "create_exclusive of an existing name fails");

    handle = sys_open_read("A.TXT");
    expect(handle >= 0, "open_read");
    expect(sys_file_length(handle) == 5, "file_length is 5");
    uint8_t buffer[16] = {0};
    expect(sys_read(handle, buffer, sizeof buffer) == 5, "read after file_length gives 5");
    expect(same_bytes(buffer, "hello", 5), "read gives the bytes written");
    expect(sys_read(handle, buffer, sizeof buffer) == 0, "read at the end gives 0");
    expect(sys_close(handle) == 0, "close after reading");

    const uint8_t other[] = {'x'};
    handle = sys_create_exclusive("B.TXT");
    sys_write(handle, other, 1);
    sys_close(handle);
    expect(sys_rename("A.TXT", "B.TXT") == -1, "rename onto an existing name fails");
    expect(sys_last_error() == 5, "with DOS error 5 (access denied)");
    handle = sys_open_read("B.TXT");
    expect(sys_file_length(handle) == 1, "the existing target is unchanged");
    sys_close(handle);
    expect(sys_delete("B.TXT") == 0, "delete");
    expect(sys_delete("B.TXT") == -1, "delete of a missing file fails");
    expect(sys_last_error() == 2, "with DOS error 2 (file not found)");
    expect(sys_rename("A.TXT", "B.TXT") == 0, "rename to a free name");
    expect(sys_open_read("A.TXT") == -1, "the old name is gone after rename");

    // C.TXT holds "hello": "l" at offset 3 becomes "p" where it stands, with a stamp kept.
    expect(write_whole_file("C.TXT", kHello, 5), "C.TXT written");
    handle = sys_open_read_write("C.TXT");
    expect(handle >= 0, "open_read_write of an existing file");
    const uint8_t p[] = {'p'};
    const uint32_t kStamp = 0x5D81U << 16 | 0x5C40U;  // 1 Dec 2026 11:34:00
    expect(sys_seek(handle, 3) == 0 && sys_write(handle, p, 1) == 1, "seek and write in place");
    expect(sys_set_file_stamp(handle, kStamp) == 0, "set_file_stamp");
    expect(sys_close(handle) == 0, "close after writing in place");
    handle = sys_open_read("C.TXT");
    uint32_t stamp = 0;
    // DOSBox keeps a host file's own time (the FreeDOS suite checks QM.BAK's stamp).
    expect(sys_get_file_stamp(handle, &stamp) == 0 && stamp != 0, "get_file_stamp");
    expect(sys_file_length(handle) == 5 && sys_read(handle, buffer, sizeof buffer) == 5 &&
               same_bytes(buffer, "helpo", 5),
           "the write in place changed one byte and not the length");
    sys_close(handle);
    expect(sys_get_attributes("C.TXT") >= 0, "get_attributes");
    expect(sys_delete("C.TXT") == 0, "C.TXT deleted");
    expect(sys_get_attributes("NONE.TXT") == -1 && sys_last_error() == 2,
           "get_attributes of a missing file fails with DOS error 2");
}

void check_memory_and_break() {
    expect(sys_allocate(20001) == 0, "allocate 20001 bytes fails");
    uint8_t* block = sys_allocate(20000);
    expect(block != 0, "allocate 20000 bytes");
    if (block != 0) {
        block[0] = 1;
        block[19999] = 2;
    }
    expect(sys_allocate(1) == 0, "a second block is refused");

    const uint32_t break_before = vector(0x23);
    const uint32_t critical_before = vector(0x24);
    sys_hold_termination();
    const uint32_t segment = uint32_t(program_segment()) << 16;
    expect(vector(0x23) == (segment | uint16_t(uintptr_t(&dos_ignore_break))),
           "hold installs the do-nothing int 23h handler");
    expect(vector(0x24) == (segment | uint16_t(uintptr_t(&dos_fail_critical_error))),
           "hold installs the int 24h handler");
    // The handler as DOS calls it for "drive not ready" (DI=2): AL=3 (Fail), code kept.
    CpuRegisters registers = registers_for(0x1A00);
    registers.di = 0x0002;
    call_interrupt(kCriticalErrorInterrupt, &registers);
    expect(registers.ax == 0x1A03, "the int 24h handler answers Fail (AL=3), AH kept");
    expect(dos_critical_error == 2, "the int 24h handler keeps the error code");
    sys_release_termination();
    expect(vector(0x23) == break_before, "release puts the int 23h vector back");
    expect(vector(0x24) == critical_before, "release puts the int 24h vector back");
    expect(sys_free_space() > 20000, "free space of the current drive");
}

}  // namespace

int main() {
    check_files();
    check_memory_and_break();
    capture_error_output();
    write_whole_file("D:\\SYSCHECK.TXT", reinterpret_cast<const uint8_t*>(report),
                     uint16_t(report_length));
    return all_passed ? 0 : 1;
}
