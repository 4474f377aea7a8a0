// The entry point of QMK.COM, the DOS build: "/?" prints the usage on standard output and
// ends with errorlevel 0; "/SHOW" prints the settings and "/SET" sets those named, without
// the editor; a refused setting is named with its reason, a /SET without settings says so
// before the usage, and any other argument prints the usage on standard error, each with
// errorlevel 1 (DOS utilities' convention); without
// arguments the editor runs in the current directory.
#include "app/command_line.h"
#include "app/flow.h"
#include "app/usage.h"
#include "runtime/dos/command_tail.h"
#include "runtime/dos/files.h"
#include "runtime/system.h"

namespace {

// True when all `count` bytes of `text` were written to `handle`.
bool write_whole(int handle, const char* text, int count) {
    return sys_write(handle, reinterpret_cast<const uint8_t*>(text), uint16_t(count)) == count;
}

// The settings of QM.EXE on standard output; errorlevel 1 when they cannot be written whole.
int print_settings() {
    char lines[kSettingsTextSize];
    const int length = run_show(lines, "\r\n");
    if (length < 0) {
        return kFailureStatus;
    }
    if (!write_whole(kStandardOutput, lines, length)) {
        sys_write_error("standard output: write failed\n");
        return kFailureStatus;
    }
    return kSuccessStatus;
}

}  // namespace

int main() {
    const CommandTail* tail = dos_command_tail();
    const uint8_t length = tail->length > kLongestCommandTail ? kLongestCommandTail : tail->length;
    const Command command = read_dos_command_tail(tail->text, length);
    switch (command.action) {
        case kCommandEdit:
            return run_qmk();
        case kCommandShow:
            return print_settings();
        case kCommandSet:
            return run_set(command.change);
        case kCommandBadSetting:
            write_whole(kStandardError, command.word, command.word_length);
            sys_write_error(": ");
            sys_write_error(SettingFaultReasons[command.fault]);
            sys_write_error("\n");
            return kFailureStatus;
        case kCommandNoSetting:
            sys_write_error("/SET: " QMK_NO_SETTING_REASON "\n");
            break;
        default:
            break;
    }
    const bool asked = command.action == kCommandHelp;
    write_whole(asked ? kStandardOutput : kStandardError, kDosUsage, sizeof kDosUsage - 1);
    return asked ? kSuccessStatus : kFailureStatus;
}
