#include "app/flow.h"

#include "console/display.h"
#include "console/screen_buffer.h"
#include "console/session.h"
#include "editor/editor.h"
#include "runtime/format.h"
#include "runtime/system.h"
#include "target/settings_block.h"

namespace {

// Plain names: all files live in the current directory.
constexpr char kTargetName[] = "QM.EXE";
constexpr char kBackupName[] = "QM.BAK";
// The edited image is written here first and renamed into place once it is complete.
constexpr char kTemporaryName[] = "QM.$$$";

// Largest target the utility loads, in bytes.
constexpr int32_t kLargestTarget = 20000;

// Where the cursor is parked after the editor, and where messages 6-9 appear.
constexpr int kClosingRow = 23;

constexpr int kFailureStatus = 1;
constexpr int kSuccessStatus = 0;

constexpr int kMessageBufferSize = 160;

// Prints one formatted message (its format ends in "\n") on standard error and returns
// the failure status. Numbers are passed as int32_t.
int fail(const char* format, ...) {
    char message[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    format_text_list(message, sizeof message, format, args);
    va_end(args);
    sys_write_error(message);
    return kFailureStatus;
}

// Writes the image to the temporary file, complete and on the disk, or reports why not.
// Leaves no temporary file behind on failure.
int write_temporary(const uint8_t* image, uint16_t length) {
    sys_delete(kTemporaryName);
    const int handle = sys_create_exclusive(kTemporaryName);
    if (handle < 0) {
        return fail("%s: can't open the file\n", kTargetName);
    }
    if (sys_write(handle, image, length) != length || sys_commit(handle) != 0) {
        sys_close(handle);
        sys_delete(kTemporaryName);
        return fail("write failed\n");
    }
    if (sys_close(handle) != 0) {
        sys_delete(kTemporaryName);
        return fail("close failed\n");
    }
    return kSuccessStatus;
}

// Replaces the target with the edited image, the previous file becoming the backup.
// At every failure the target holds either the previous or the edited image.
int replace_target(const uint8_t* image, uint16_t length) {
    if (write_temporary(image, length) != kSuccessStatus) {
        return kFailureStatus;
    }
    sys_delete(kBackupName);
    if (sys_rename(kTargetName, kBackupName) != 0) {
        sys_delete(kTemporaryName);
        return fail("rename failed\n");
    }
    if (sys_rename(kTemporaryName, kTargetName) != 0) {
        if (sys_rename(kBackupName, kTargetName) == 0) {
            sys_delete(kTemporaryName);
            return fail("rename failed\n");
        }
        fail("rename failed\n");
        return fail("%s: edited copy kept in QM.$$$, previous file in QM.BAK\n", kTargetName);
    }
    sys_commit_directory();
    return kSuccessStatus;
}

// Loads the target into the one heap block. Returns the block, or 0 after a message.
uint8_t* load_target(uint16_t* length) {
    const int handle = sys_open_read(kTargetName);
    if (handle < 0) {
        fail("%s: file not found\n", kTargetName);
        return 0;
    }
    const int32_t size = sys_file_length(handle);
    if (size <= 0 || size > kLargestTarget) {
        sys_close(handle);
        fail("%s: %ld illegal file size\n", kTargetName, size);
        return 0;
    }
    *length = uint16_t(size);
    uint8_t* image = sys_allocate(*length);
    if (image == 0) {
        sys_close(handle);
        fail("not enough memory\n");
        return 0;
    }
    if (sys_read(handle, image, *length) != size) {
        sys_close(handle);
        fail("read failed\n");
        return 0;
    }
    sys_close(handle);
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
    uint8_t* image = load_target(&length);
    if (image == 0) {
        return kFailureStatus;
    }
    const int32_t offset = find_marker(image, length, kMarker);
    if (offset < 0) {
        return fail("string: %s not in file %s\n", kMarker, kTargetName);
    }
    if (!settings_block_fits(offset, length)) {
        return fail("%s: settings block truncated\n", kTargetName);
    }
    TheEditor.settings_offset = offset;
    load_settings(image, offset, &TheEditor);

    const char* console_problem = open_console();
    if (console_problem != 0) {
        return fail("%s\n", console_problem);
    }
    draw_editor();
    const EditorOutcome outcome = run_editor();
    leave_editor_screen();
    if (outcome == kAbort) {
        return kSuccessStatus;
    }

    store_settings(image, offset, &TheEditor);
    sys_hold_termination();
    const int status = replace_target(image, length);
    sys_release_termination();
    return status;
}
