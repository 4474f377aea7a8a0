// The entry point of qmk.exe, the Windows build: reads the command line (UTF-16, as wmain
// gets it), changes into the folder it names, refuses a folder where DOS could not tell the
// files apart, and runs the editor there, or prints or sets the settings without it. Its
// words, checks, messages and exit status are the Linux build's; lines end in CR LF.
#include <windows.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/flow.h"
#include "app/help_lists.h"
#include "app/name_clash.h"
#include "app/usage.h"
#include "app/windows_help.h"
#include "console/session.h"
#include "editor/settings_text.h"
#include "runtime/system.h"
#include "runtime/windows/folder_names.h"
#include "runtime/windows/standard_streams.h"
#include "runtime/windows/target_folder.h"
#include "runtime/windows/wide_text.h"
#include "target/target_files.h"

namespace {

constexpr char kUsageLine[] = "Usage: qmk [-h | -V | DIRECTORY | PATH/QM.EXE]\n";

constexpr char kVersionLine[] = "qmk " QMK_VERSION "\n";

bool write_output(const char* text) {
    return write_standard(STD_OUTPUT_HANDLE, text);
}

// Ends a run that printed on standard output: a write error (a full disk, a closed pipe)
// is a failure.
int finish_output(bool written) {
    if (!written) {
        sys_write_error("qmk: standard output: write failed\n");
        return kFailureStatus;
    }
    return kSuccessStatus;
}

int print_help() {
    bool written = write_output(kUsageLine);
    written = written && write_output(kHelpText);
    written = written && write_output(hot_key_names().c_str());
    written = written && write_output(kHelpColourText);
    written = written && write_output(kWindowsHelpText);
    return finish_output(written);
}

// The settings of QM.EXE on standard output, and nothing else there; no console is used.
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

bool enter_folder(const char* path) {
    const EnteredFolder entered = enter_target_folder(path);
    if (entered.result == TargetPath::kNotTarget) {
        refuse(path, "neither a directory nor QM.EXE");
        return false;
    }
    if (entered.result == TargetPath::kNoDirectory) {
        sys_write_error(
            ("qmk: " + entered.folder + ": " + system_reason(entered.error) + "\n").c_str());
        return false;
    }
    return true;
}

// False after a message when several files of the current folder answer to QM.EXE, or to
// QM.BAK (a case-sensitive folder): DOS could not tell them apart, and nothing is touched.
bool names_are_distinct() {
    const NameClash clash = find_name_clash({kTargetName, kBackupName});
    if (clash.dos_name == nullptr) {
        return true;
    }
    refuse_name_clash(clash.dos_name, clash.names.c_str());
    return false;
}

int run(int argc, const char* const* argv) {
    const Command command = parse_command_line(argc - 1, argv + 1);
    switch (command.action) {
        case kCommandHelp:
            return print_help();
        case kCommandVersion:
            return finish_output(write_output(kVersionLine));
        case kCommandUnknownOption:
            return refuse(command.word, "unknown option");
        case kCommandExtraPath:
            return refuse(command.word, "one directory or QM.EXE at most");
        case kCommandNoSetting:
            return refuse("--set", "no SETTING named (NAME=VALUE)", kScriptUsageLines);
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
    if (command.word != nullptr && !enter_folder(command.word)) {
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        words.push_back(utf8_of(argv[i]));
    }
    std::vector<const char*> pointers;
    for (const std::string& word : words) {
        pointers.push_back(word.c_str());
    }
    pointers.push_back(nullptr);
    return run(argc, pointers.data());
}
