// An in-memory fake of the operating-system services, with failures to inject. Records
// every file operation and standard error output.
#pragma once

#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake_system {

struct State {
    std::map<std::string, std::vector<uint8_t>> files;  // the current directory
    std::set<std::string> directories;                  // names taken by directories
    std::string error_output;                           // standard error, as written
    std::vector<std::string> log;  // "open QM.EXE", "create QM.$$$", "rename A B", "hold"...

    // Injected failures.
    bool fail_allocation = false;
    int32_t read_shortfall = 0;   // reads return this many bytes fewer
    int32_t write_shortfall = 0;  // writes put this many bytes fewer
    bool fail_commit = false;
    bool fail_close_after_write = false;
    std::set<std::string> failing_renames;  // "FROM>TO" pairs that fail
    std::set<std::string> failing_creates;  // names whose creation fails
    bool holding = false;                   // between hold and release
    // Asked at each standard error output: is the console still taken over?
    bool (*console_is_open)() = nullptr;
    bool wrote_error_on_open_console = false;
    bool held_during_writes = true;  // every create, write and rename came while held
};

extern State sys;

void reset();
void put_file(const std::string& name, const std::vector<uint8_t>& bytes);
bool has_file(const std::string& name);

}  // namespace fake_system
