// The entry point of qmk, the Linux build: reads the command line, changes into the
// directory it names, refuses a directory where DOS could not tell the files apart, and
// runs the editor there, or prints or sets the settings without it.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "app/command_line.h"
#include "app/flow.h"
#include "app/help_lists.h"
#include "app/name_clash.h"
#include "app/usage.h"
#include "console/session.h"
#include "editor/settings_text.h"
#include "editor/tables.h"
#include "runtime/posix/dos_names.h"
#include "runtime/posix/target_directory.h"
#include "runtime/system.h"
#include "target/target_files.h"

namespace {

constexpr char kUsageLine[] = "Usage: qmk [-h | -V | DIRECTORY | PATH/QM.EXE]\n";

constexpr char kVersionLine[] = "qmk " QMK_VERSION "\n";

// Writes `text` on standard output; false when it could not be written whole.
bool write_output(const char* text) {
    return fputs(text, stdout) >= 0;
}

// Ends a run that printed on standard output: a write error (a full disk, a closed pipe)
// is a failure.
int finish_output(bool written) {
    if (fflush(stdout) != 0 || !written) {
        sys_write_error("qmk: standard output: write failed\n");
        return kFailureStatus;
    }
    return kSuccessStatus;
}

// The usage line, the help text, and last the keyboard layout that keys will be read with
// and where that choice came from, so that a wrong guess shows before the editor starts.
int print_help() {
    bool written = write_output(kUsageLine);
    written = written && write_output(kHelpText);
    written = written && write_output(hot_key_names().c_str());
    written = written && write_output(kHelpColourText);
    const char* layout = keyboard_layout_note();
    if (layout != nullptr) {
        written = written && write_output("\n") && write_output(layout) && write_output("\n");
    }
    return finish_output(written);
}

int print_version() {
    return finish_output(write_output(kVersionLine));
}

// The settings of QM.EXE on standard output, and nothing else there; no terminal is used.
int print_settings() {
    char lines[kSettingsTextSize];
    const int length = run_show(lines, "\n");
    if (length < 0) {
        return kFailureStatus;
    }
    return finish_output(write_output(lines));
}

// "qmk: <subject>: <reason>" and the usage line (then `more_usage`) on standard error.
int refuse(const std::string& subject, const char* reason, const char* more_usage = "") {
    sys_write_error(("qmk: " + subject + ": " + reason + "\n").c_str());
    sys_write_error(kUsageLine);
    sys_write_error(more_usage);
    return kFailureStatus;
}

// Changes into the directory `path` names; false after a message.
bool enter_directory(const char* path) {
    const EnteredDirectory entered = enter_target_directory(path);
    if (entered.result == TargetPath::kNotTarget) {
        refuse(path, "neither a directory nor QM.EXE");
        return false;
    }
    if (entered.result == TargetPath::kNoDirectory) {
        sys_write_error(
            ("qmk: " + entered.directory + ": " + strerror(entered.error) + "\n").c_str());
        return false;
    }
    return true;
}

// False after a message when several files of the current directory answer to QM.EXE, or
// to QM.BAK: DOS could not tell them apart, and nothing is touched.
bool names_are_distinct() {
    const NameClash clash = find_name_clash(AT_FDCWD, {kTargetName, kBackupName});
    if (clash.dos_name == nullptr) {
        return true;
    }
    refuse_name_clash(clash.dos_name, clash.names.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const Command command = parse_command_line(argc - 1, argv + 1);
    switch (command.action) {
        case kCommandHelp:
            return print_help();
        case kCommandVersion:
            return print_version();
        case kCommandUnknownOption:
            return refuse(command.word, "unknown option");
        case kCommandExtraPath:
            return refuse(command.word, "one directory or QM.EXE at most");
        case kCommandNoSetting:
            return refuse("--set", QMK_NO_SETTING_REASON, kScriptUsageLines);
        case kCommandExtraMode:
            return refuse(command.word, "one of --show and --set at most", kScriptUsageLines);
        case kCommandBadSetting:
            sys_write_error((std::string("qmk: ") + command.word + ": " +
                             SettingFaultReasons[command.fault] + "\n")
                                .c_str());
            return kFailureStatus;
        case kCommandEdit:
        case kCommandShow:
        case kCommandSet:
            break;
    }
    if (command.word != nullptr && !enter_directory(command.word)) {
        return kFailureStatus;
    }
    if (!names_are_distinct()) {
        return kFailureStatus;
    }
    if (command.action == kCommandShow) {
        return print_settings();
    }
    if (command.action == kCommandSet) {
        return run_set(command.change);
    }
    return run_qmk();
}
