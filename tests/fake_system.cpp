#include "tests/fake_system.h"

#include <cstdlib>

#include "runtime/system.h"

namespace fake_system {

State sys;

namespace {

struct OpenFile {
    std::string name;
    bool writing;
    size_t position;
    bool wrote;
};
std::map<int, OpenFile> open_files;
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

void note_change(const std::string& entry) {
    note(entry);
    if (!sys.holding) {
        sys.held_during_writes = false;
    }
}

}  // namespace

void reset() {
    sys = State();
    open_files.clear();
    for (uint8_t* block : allocations.blocks) {
        std::free(block);
    }
    allocations.blocks.clear();
}

void put_file(const std::string& name, const std::vector<uint8_t>& bytes) {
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
    open_files[handle] = {name, false, 0, false};
    return handle;
}

int32_t sys_file_length(int handle) {
    return int32_t(sys.files[open_files.at(handle).name].size());
}

int32_t sys_read(int handle, uint8_t* buffer, uint16_t count) {
    auto& file = open_files.at(handle);
    const std::vector<uint8_t>& bytes = sys.files[file.name];
    int32_t got = 0;
    while (got < count && file.position < bytes.size()) {
        buffer[got++] = bytes[file.position++];
    }
    got -= sys.read_shortfall;
    return got < 0 ? -1 : got;
}

int sys_close(int handle) {
    const auto file = open_files.at(handle);
    open_files.erase(handle);
    fake_system::note("close " + file.name);
    if (file.wrote && sys.fail_close_after_write) {
        return -1;
    }
    return 0;
}

int sys_delete(const char* name) {
    fake_system::note_change(std::string("delete ") + name);
    return sys.files.erase(name) == 1 ? 0 : -1;
}

int sys_rename(const char* from, const char* to) {
    fake_system::note_change(std::string("rename ") + from + " " + to);
    if (sys.failing_renames.count(std::string(from) + ">" + to) != 0 ||
        !fake_system::has_file(from) || fake_system::has_file(to) ||
        sys.directories.count(to) != 0) {
        return -1;
    }
    sys.files[to] = sys.files[from];
    sys.files.erase(from);
    return 0;
}

int sys_create_exclusive(const char* name) {
    fake_system::note_change(std::string("create ") + name);
    if (sys.failing_creates.count(name) != 0 || fake_system::has_file(name) ||
        sys.directories.count(name) != 0) {
        return -1;
    }
    sys.files[name] = {};
    const int handle = fake_system::next_handle++;
    open_files[handle] = {name, true, 0, false};
    return handle;
}

int32_t sys_write(int handle, const uint8_t* bytes, uint16_t count) {
    auto& file = open_files.at(handle);
    fake_system::note_change("write " + file.name);
    file.wrote = true;
    const int32_t put = count - sys.write_shortfall;
    for (int32_t i = 0; i < put; ++i) {
        sys.files[file.name].push_back(bytes[i]);
    }
    return put;
}

int sys_commit(int handle) {
    fake_system::note("commit " + open_files.at(handle).name);
    return sys.fail_commit ? -1 : 0;
}

int sys_commit_directory() {
    fake_system::note("commit directory");
    return 0;
}

uint8_t* sys_allocate(uint16_t size) {
    if (sys.fail_allocation) {
        return nullptr;
    }
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size));
    fake_system::allocations.blocks.push_back(block);
    return block;
}

void sys_write_error(const char* text) {
    sys.error_output += text;
    if (sys.console_is_open != nullptr && sys.console_is_open()) {
        sys.wrote_error_on_open_console = true;
    }
}

void sys_hold_termination() {
    fake_system::note("hold");
    sys.holding = true;
}

void sys_release_termination() {
    fake_system::note("release");
    sys.holding = false;
}
