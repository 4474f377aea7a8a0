// The in-memory operating-system services: files in a map, failures injected on request.
#include "tests/fake_system.h"

#include <cstdlib>

#include "runtime/system.h"

namespace fake_system {

// The one fake file system that the helpers and every sys_* function below share.
State sys;

namespace {

struct OpenFile {
    std::string name;
    size_t position;
};
std::map<int, OpenFile> open_files;
// Handles start at 5 and only ever rise; reset leaves this counter alone, so handle numbers keep
// climbing across tests.
int next_handle = 5;
// Blocks handed out by sys_allocate since the last reset; freed at the next reset and when
// the test program ends, so that a leak checker sees every block accounted for.
struct Allocations {
    std::vector<uint8_t*> blocks;
    ~Allocations() {
        for (uint8_t* block : blocks) {
            std::free(block);
        }
    }
};
Allocations allocations;

void note(const std::string& entry) {
    sys.log.push_back(entry);
}

}  // namespace

void reset() {
    sys = State();
    // Forgets open handles as well, so a file left open by one case cannot be read in the next.
    open_files.clear();
    for (uint8_t* block : allocations.blocks) {
        std::free(block);
    }
    allocations.blocks.clear();
}

void put_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Replaces any earlier contents of the same name.
    sys.files[name] = bytes;
}

bool has_file(const std::string& name) {
    return sys.files.count(name) != 0;
}

}  // namespace fake_system

using fake_system::open_files;
using fake_system::sys;

int sys_open_read(const char* name) {
    fake_system::note(std::string("open ") + name);
    if (!fake_system::has_file(name)) {
        return -1;
    }
    const int handle = fake_system::next_handle++;
    open_files[handle] = {name, 0};
    return handle;
}

int64_t sys_file_length(int handle) {
    // The length offset lets a test report sizes the map cannot hold, e.g. 500 bytes with offset
    // 2^40 - 500 reports exactly 2^40; an unknown handle makes at() throw.
    return int64_t(sys.files[open_files.at(handle).name].size()) + sys.length_offset;
}

int32_t sys_read(int handle, uint8_t* buffer, uint16_t count) {
    auto& file = open_files.at(handle);
    const std::vector<uint8_t>& bytes = sys.files[file.name];
    int32_t got = 0;
    while (got < count && file.position < bytes.size()) {
        buffer[got++] = bytes[file.position++];
    }
    // The shortfall is taken off after the position has moved, so the file still reads as
    // consumed; 500 bytes with shortfall 1 gives 499, shortfall 500 gives 0, and only a larger
    // shortfall gives -1.
    got -= sys.read_shortfall;
    return got < 0 ? -1 : got;
}

int sys_close(int handle) {
    const auto file = open_files.at(handle);
    open_files.erase(handle);
    fake_system::note("close " + file.name);
    return 0;
}

WriteReport sys_replace_target(const uint8_t* image, uint16_t length) {
    fake_system::note("replace");
    sys.replaced_image.assign(image, image + length);
    // Files move only on a complete report, and the backup is taken from QM.EXE before QM.EXE is
    // overwritten.
    if (sys.replace_report.failure == kWriteComplete) {
        sys.files["QM.BAK"] = sys.files["QM.EXE"];
        sys.files["QM.EXE"] = sys.replaced_image;
    }
    return sys.replace_report;
}

const char* sys_load_failure_reason() {
    return sys.load_failure_reason;
}

uint8_t* sys_allocate(uint16_t size) {
    if (sys.fail_allocation) {
        return nullptr;
    }
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size));
    // Every block is kept so reset and the Allocations destructor can free it.
    fake_system::allocations.blocks.push_back(block);
    return block;
}

void sys_write_error(const char* text) {
    sys.error_output += text;
    // The hook may be unset; when set, it tells whether standard error was written while the
    // console was still taken over.
    if (sys.console_is_open != nullptr && sys.console_is_open()) {
        sys.wrote_error_on_open_console = true;
    }
}
