// An in-memory fake of the operating-system services, with failures to inject. Records
// every file operation and standard error output.
#pragma once

#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/system.h"

namespace fake_system {

struct State {
    std::map<std::string, std::vector<uint8_t>> files;  // the current directory
    std::string error_output;                           // standard error, as written
    std::vector<std::string> log;                       // "open QM.EXE", "close QM.EXE", "replace"

    // Injected failures.
    bool fail_allocation = false;
    int32_t read_shortfall = 0;  // reads return this many bytes fewer
    int64_t length_offset = 0;   // added to every file length reported
    // What sys_load_failure_reason says after a failed open, length or read.
    const char* load_failure_reason = nullptr;

    // The Write: what sys_replace_target reports. When complete, "QM.BAK" becomes the
    // previous "QM.EXE" and "QM.EXE" the image, as the real sequence leaves them.
    WriteReport replace_report = {kWriteComplete, nullptr, nullptr};
    std::vector<uint8_t> replaced_image;  // the image the Write got
    // Asked at each standard error output: is the console still taken over?
    bool (*console_is_open)() = nullptr;
    bool wrote_error_on_open_console = false;
};

extern State sys;

void reset();
void put_file(const std::string& name, const std::vector<uint8_t>& bytes);
bool has_file(const std::string& name);

}  // namespace fake_system
