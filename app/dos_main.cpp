// The entry point of QMK.COM, the DOS build: "/?" prints the usage on standard output and
// ends with errorlevel 0, any other argument prints it on standard error and ends with
// errorlevel 1 (DOS utilities' convention); without arguments the editor runs in the
// current directory.
#include "app/command_line.h"
#include "app/flow.h"
#include "app/usage.h"
#include "runtime/dos/command_tail.h"
#include "runtime/dos/files.h"

int main() {
    const CommandTail* tail = dos_command_tail();
    const uint8_t length = tail->length > kLongestCommandTail ? kLongestCommandTail : tail->length;
    const CommandAction action = parse_dos_command_tail(tail->text, length);
    if (action == kCommandEdit) {
        return run_qmk();
    }
    const bool asked = action == kCommandHelp;
    sys_write(asked ? kStandardOutput : kStandardError, reinterpret_cast<const uint8_t*>(kDosUsage),
              sizeof kDosUsage - 1);
    return asked ? kSuccessStatus : kFailureStatus;
}
