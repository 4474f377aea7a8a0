// The run from start to exit: loading and checking the target, the editor or the settings a
// command line names, and the Write with its report.
#include "app/flow.h"

#include <string.h>

#include "console/display.h"
#include "console/screen_buffer.h"
#include "console/session.h"
#include "editor/editor.h"
#include "editor/settings_text.h"
#include "editor/tables.h"
#include "runtime/format.h"
#include "runtime/system.h"
#include "target/settings_block.h"
#include "target/target_files.h"

namespace {

// Where the cursor is parked after the editor, and where the Write's report appears.
const int kClosingRow = 23;

const int kMessageBufferSize = 160;

// Prints one formatted message (its format ends in "\n") on standard error and returns
// the failure status. Numbers are passed as int32_t (%d, %ld) or int64_t (%lld).
int fail(const char* format, ...) {
    char message[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    format_text_list(message, sizeof message, format, args);
    va_end(args);
    sys_write_error(message);
    return kFailureStatus;
}

// Replaces the target with the edited image, the previous file becoming the backup, and
// reports a failure in its lines: what failed and, where the report names them, which file
// and why.
int replace_target(const uint8_t* image, uint16_t length) {
    const WriteReport report = sys_replace_target(image, length);
    if (report.failure == kWriteComplete) {
        return kSuccessStatus;
    }
    const uint8_t line =
        report.failure < kWriteFailureCount ? report.failure : uint8_t(kWriteWriteFailed);
    fail(kWriteFailureLines[line].line);
    if (report.file != 0 && report.reason != 0) {
        // Written piece by piece: a path may be longer than any message buffer.
        sys_write_error(report.file);
        sys_write_error(": ");
        sys_write_error(report.reason);
        sys_write_error("\n");
    }
    return kFailureStatus;
}

// Prints a load failure's message (`format` takes the target's name and the size, or
// ignores them) and, when the system gave a reason the message does not say, a second
// line "QM.EXE: <reason>". Returns 0, the failed load's result.
uint8_t* fail_loading(const char* format, int64_t size) {
    fail(format, kTargetName, size);
    const char* reason = sys_load_failure_reason();
    if (reason != 0) {
        fail("%s: %s\n", kTargetName, reason);
    }
    return 0;
}

// Loads the target into the one heap block. Returns the block, or 0 after a message.
uint8_t* load_target(uint16_t* length) {
    const int handle = sys_open_read(kTargetName);
    if (handle < 0) {
        return fail_loading("%s: file not found\n", 0);
    }
    const int64_t size = sys_file_length(handle);
    const char* failure = 0;
    uint8_t* image = 0;
    if (size <= 0 || size > kLargestTarget) {
        failure = "%s: %lld illegal file size\n";
    } else {
        *length = uint16_t(size);
        image = sys_allocate(*length);
        if (image == 0) {
            failure = "not enough memory\n";
        } else if (sys_read(handle, image, *length) != size) {
            failure = "read failed\n";
        }
    }
    sys_close(handle);
    return failure != 0 ? fail_loading(failure, size) : image;
}

// Loads the target and finds its settings block, with every check of the load. Returns the
// image, or 0 after a message.
uint8_t* load_checked_target(uint16_t* length, int32_t* offset) {
    uint8_t* image = load_target(length);
    if (image == 0) {
        return 0;
    }
    *offset = find_marker(image, *length, kMarker);
    if (*offset < 0) {
        fail("string: %s not in file %s\n", kMarker, kTargetName);
        return 0;
    }
    if (!settings_block_fits(*offset, *length)) {
        fail("%s: settings block truncated\n", kTargetName);
        return 0;
    }
    return image;
}

// Blanks the screen, parks the cursor on row 23 and gives the console back.
void leave_editor_screen() {
    fill_cells(kBlankCell, 0, kScreenCells);
    show_screen();
    set_cursor(kClosingRow, 0);
    close_console();
}

}  // namespace

int run_qmk() {
    uint16_t length = 0;
    int32_t offset = 0;
    uint8_t* image = load_checked_target(&length, &offset);
    if (image == 0) {
        return kFailureStatus;
    }
    fill_editor_state(&editor_state, load_settings(image, offset));

    const char* console_problem = open_console();
    if (console_problem != 0) {
        return fail("%s\n", console_problem);
    }
    draw_editor();
    const EditorOutcome outcome = run_editor();
    leave_editor_screen();
    if (outcome == kEditorAbort) {
        return kSuccessStatus;
    }

    store_settings(image, offset, edited_settings(editor_state));
    return replace_target(image, length);
}

int run_show(char* lines, const char* line_end) {
    uint16_t length = 0;
    int32_t offset = 0;
    const uint8_t* image = load_checked_target(&length, &offset);
    if (image == 0) {
        return -1;
    }
    return format_settings(lines, load_settings(image, offset), line_end);
}

int run_set(const SettingsChange& change) {
    uint16_t length = 0;
    int32_t offset = 0;
    uint8_t* image = load_checked_target(&length, &offset);
    if (image == 0) {
        return kFailureStatus;
    }
    SettingsBlock settings = load_settings(image, offset);
    const HotKey held = settings.hot_key;
    apply_settings_change(&settings, change);
    char key_form[kHotKeyTextSize];
    format_hot_key(key_form, settings.hot_key);
    const int refusal = hot_key_refusal(settings.hot_key);
    if (refusal != kHotKeyAccepted) {
        // A hot key the command line did not name is the file's own: say so.
        if ((change.named & (1 << kHotKeySetting)) == 0) {
            fail("%s holds hot key %s: ", kTargetName, key_form);
        }
        return fail("%s\n", RefusalMessages[refusal]);
    }
    if (!hot_key_settable(settings.hot_key, held)) {
        return fail("%s: " QMK_NOT_CAPTURABLE_REASON "\n", key_form);
    }
    uint8_t before[kSettingsBlockSize];
    memcpy(before, image + offset, sizeof before);
    store_settings(image, offset, settings);
    // A file that already holds every setting keeps its backup: writing it again would make
    // QM.BAK a copy of the same settings and lose the earlier ones.
    if (memcmp(before, image + offset, sizeof before) == 0) {
        return kSuccessStatus;
    }
    return replace_target(image, length);
}
