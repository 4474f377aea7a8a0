// The DOS Write (runtime/dos/replace.cpp) on the host, over an in-memory DOS directory that
// fails any call on demand: every failure leaves "QM.EXE" and the earlier "QM.BAK" as they
// were and names the file and the reason; a complete Write ends in exactly the previous
// file as "QM.BAK" (with its date and time) and the image as "QM.EXE", written where it
// stands; and after every single change to the directory, QM.EXE is whole and QM.BAK is
// there unless QM.EXE is still the previous file. Also the reason texts and the free-space
// sum.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/dos/dos_codes.h"
#include "runtime/dos/files.h"
#include "runtime/system.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One failure to inject: the `call` ("create", "write", "commit", "close", "open",
// "open_write", "read", "seek", "rename", "delete", "get_attributes", "set_attributes",
// "get_stamp", "set_stamp", "free") on `name` (for rename: the old name, and the new one `to`
// unless that is empty) fails with DOS error `code`.
struct Fault {
    std::string call;
    std::string name;
    uint16_t code;
    std::string to;
    // How many times the call fails; 0: every time.
    int times = 0;
};

struct OpenFile {
    std::string name;
    size_t position;
};

// The current directory of the fake DOS and what the test set it up to do.
struct FakeDos {
    std::map<std::string, Bytes> files;
    // Attributes and date-and-time stamps of the files that have any.
    std::map<std::string, uint8_t> attributes;
    std::map<std::string, uint32_t> stamps;
    std::map<int, OpenFile> handles;
    int next_handle = 5;
    std::vector<Fault> faults;
    int64_t free_space = 1000000;
    // A file grows to at most this many bytes, and writes report no more: a full disk DOS
    // admits to.
    size_t write_reported_limit = SIZE_MAX;
    // A file grows to at most this many bytes, but writes report every byte, as DOSBox does
    // on a full host drive.
    size_t write_stored_limit = SIZE_MAX;
    // The byte at this offset of a file that grows through it is stored changed.
    size_t corrupt_at = SIZE_MAX;
    // Writes into an existing QM.EXE: the offset and the count of each.
    std::vector<std::pair<size_t, size_t>> target_writes;
    // The directory after each change to it (name -> contents).
    std::vector<std::map<std::string, Bytes>> states;
    uint16_t last_error = 0;
    bool held = false;
    int hold_count = 0;
    bool call_outside_hold = false;
    uint16_t largest_read = 0;
    // What the check of the disk in the drive finds, and the error of an unreadable one.
    VolumeCheck volume = kVolumeSame;
    uint16_t volume_error = 0;
    int volume_checks = 0;
    // File calls made, and how many of them came before the disk was checked.
    int calls = 0;
    int calls_before_volume_check = -1;
};

FakeDos dos;

// True (after setting the error) when the test made `call` on `name` fail.
bool injected(const char* call, const std::string& name, const std::string& to = "") {
    if (!dos.held) {
        dos.call_outside_hold = true;
    }
    ++dos.calls;
    for (Fault& fault : dos.faults) {
        if (fault.call == call && fault.name == name && (fault.to.empty() || fault.to == to) &&
            fault.times >= 0) {
            fault.times = fault.times == 1 ? -1 : fault.times - (fault.times > 0);
            dos.last_error = fault.code;
            return true;
        }
    }
    return false;
}

int fail_with(uint16_t code) {
    dos.last_error = code;
    return -1;
}

void changed() {
    dos.states.push_back(dos.files);
}

constexpr uint8_t kReadOnly = 0x01;

bool read_only(const std::string& name) {
    return dos.attributes.count(name) != 0 && (dos.attributes[name] & kReadOnly) != 0;
}

void forget(const std::string& name) {
    dos.files.erase(name);
    dos.attributes.erase(name);
    dos.stamps.erase(name);
}

constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;

int open_file(const char* call, const char* name) {
    if (injected(call, name)) {
        return -1;
    }
    if (dos.files.count(name) == 0) {
        return fail_with(kFileNotFound);
    }
    dos.handles[dos.next_handle] = OpenFile{name, 0};
    return dos.next_handle++;
}

}  // namespace

int sys_open_read(const char* name) {
    return open_file("open", name);
}

int sys_open_read_write(const char* name) {
    if (read_only(name)) {
        return fail_with(kAccessDenied);
    }
    return open_file("open_write", name);
}

int sys_seek(int handle, uint16_t offset) {
    if (dos.handles.count(handle) == 0) {
        return fail_with(kInvalidHandle);
    }
    if (injected("seek", dos.handles[handle].name)) {
        return -1;
    }
    dos.handles[handle].position = offset;
    return 0;
}

int64_t sys_file_length(int handle) {
    if (dos.handles.count(handle) == 0) {
        return fail_with(kInvalidHandle);
    }
    return int32_t(dos.files[dos.handles[handle].name].size());
}

int32_t sys_read(int handle, uint8_t* buffer, uint16_t count) {
    if (dos.handles.count(handle) == 0) {
        return fail_with(kInvalidHandle);
    }
    OpenFile& file = dos.handles[handle];
    if (injected("read", file.name)) {
        return -1;
    }
    dos.largest_read = std::max(dos.largest_read, count);
    const Bytes& data = dos.files[file.name];
    size_t got = 0;
    while (got < count && file.position < data.size()) {
        buffer[got++] = data[file.position++];
    }
    return int32_t(got);
}

int sys_close(int handle) {
    if (dos.handles.count(handle) == 0) {
        return fail_with(kInvalidHandle);
    }
    const std::string name = dos.handles[handle].name;
    dos.handles.erase(handle);
    return injected("close", name) ? -1 : 0;
}

int sys_delete(const char* name) {
    if (injected("delete", name)) {
        return -1;
    }
    if (dos.files.count(name) == 0) {
        return fail_with(kFileNotFound);
    }
    if (read_only(name)) {
        return fail_with(kAccessDenied);
    }
    forget(name);
    changed();
    return 0;
}

int sys_rename(const char* from, const char* to) {
    if (injected("rename", from, to)) {
        return -1;
    }
    if (dos.files.count(from) == 0) {
        return fail_with(kFileNotFound);
    }
    if (dos.files.count(to) != 0) {
        return fail_with(kAccessDenied);
    }
    dos.files[to] = dos.files[from];
    if (dos.attributes.count(from) != 0) {
        dos.attributes[to] = dos.attributes[from];
    }
    if (dos.stamps.count(from) != 0) {
        dos.stamps[to] = dos.stamps[from];
    }
    forget(from);
    changed();
    return 0;
}

int sys_create_exclusive(const char* name) {
    if (injected("create", name)) {
        return -1;
    }
    if (dos.files.count(name) != 0) {
        return fail_with(kAccessDenied);
    }
    dos.files[name] = Bytes();
    changed();
    dos.handles[dos.next_handle] = OpenFile{name, 0};
    return dos.next_handle++;
}

int32_t sys_write(int handle, const uint8_t* bytes, uint16_t count) {
    if (dos.handles.count(handle) == 0) {
        return fail_with(kInvalidHandle);
    }
    OpenFile& file = dos.handles[handle];
    if (injected("write", file.name)) {
        return -1;
    }
    Bytes& data = dos.files[file.name];
    if (file.name == "QM.EXE") {
        dos.target_writes.push_back({file.position, count});
    }
    size_t reported = count;
    size_t stored = count;
    const size_t end = file.position + count;
    if (end > data.size()) {
        // Only a file that grows can fill the disk.
        reported = std::min(end, std::max(dos.write_reported_limit, file.position)) - file.position;
        stored =
            std::min(file.position + reported, std::max(dos.write_stored_limit, file.position)) -
            file.position;
    }
    for (size_t i = 0; i < stored; ++i) {
        const size_t at = file.position + i;
        const uint8_t byte =
            at == dos.corrupt_at && at >= data.size() ? uint8_t(bytes[i] ^ 0xFF) : bytes[i];
        if (at < data.size()) {
            data[at] = byte;
        } else {
            data.push_back(byte);
        }
    }
    file.position += reported;
    if (stored > 0) {
        changed();
    }
    return int32_t(reported);
}

int sys_commit(int handle) {
    if (dos.handles.count(handle) == 0) {
        return fail_with(kInvalidHandle);
    }
    return injected("commit", dos.handles[handle].name) ? -1 : 0;
}

int sys_get_file_stamp(int handle, uint32_t* stamp) {
    if (dos.handles.count(handle) == 0) {
        return fail_with(kInvalidHandle);
    }
    const std::string& name = dos.handles[handle].name;
    if (injected("get_stamp", name)) {
        return -1;
    }
    *stamp = dos.stamps.count(name) != 0 ? dos.stamps[name] : 0;
    return 0;
}

int sys_set_file_stamp(int handle, uint32_t stamp) {
    if (dos.handles.count(handle) == 0) {
        return fail_with(kInvalidHandle);
    }
    const std::string& name = dos.handles[handle].name;
    if (injected("set_stamp", name)) {
        return -1;
    }
    dos.stamps[name] = stamp;
    return 0;
}

int sys_get_attributes(const char* name) {
    if (injected("get_attributes", name)) {
        return -1;
    }
    if (dos.files.count(name) == 0) {
        return fail_with(kFileNotFound);
    }
    return dos.attributes.count(name) != 0 ? dos.attributes[name] : 0;
}

int sys_set_attributes(const char* name, uint8_t attributes) {
    if (injected("set_attributes", name)) {
        return -1;
    }
    if (dos.files.count(name) == 0) {
        return fail_with(kFileNotFound);
    }
    dos.attributes[name] = attributes;
    changed();
    return 0;
}

int64_t sys_free_space() {
    if (injected("free", "")) {
        return -1;
    }
    if (dos.free_space < 0) {
        dos.last_error = 15;  // invalid drive
    }
    return dos.free_space;
}

VolumeCheck sys_check_volume(uint16_t* error) {
    if (!dos.held) {
        dos.call_outside_hold = true;
    }
    ++dos.volume_checks;
    dos.calls_before_volume_check = dos.calls;
    *error = dos.volume_error;
    return dos.volume;
}

uint16_t sys_last_error() {
    return dos.last_error;
}

void sys_hold_termination() {
    dos.held = true;
    ++dos.hold_count;
}

void sys_release_termination() {
    dos.held = false;
}

namespace {

Bytes pattern(size_t length, uint8_t seed) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = uint8_t(seed + i * 7 + i / 251);
    }
    return bytes;
}

// The largest target: the read-back takes 40 chunks, the last one short.
constexpr uint16_t kLength = 20000;
const Bytes kPrevious = pattern(kLength, 1);
const Bytes kEdited = [] {
    Bytes bytes = kPrevious;
    bytes[19995] ^= 0x5A;
    return bytes;
}();
const Bytes kEarlierBackup = pattern(3000, 9);
// QM.EXE's date (high half) and time (low half): 1 Dec 2026, 11:34:00.
constexpr uint32_t kPreviousStamp = 0x5D81U << 16 | 0x5C40U;

class DosWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dos = FakeDos();
        dos.files["QM.EXE"] = kPrevious;
        dos.files["QM.BAK"] = kEarlierBackup;
        dos.stamps["QM.EXE"] = kPreviousStamp;
    }

    WriteReport write() {
        const WriteReport report = sys_replace_target(kEdited.data(), kLength);
        EXPECT_EQ(dos.hold_count, 1);
        EXPECT_FALSE(dos.held) << "termination still held after the Write";
        EXPECT_FALSE(dos.call_outside_hold) << "a file call outside the held span";
        EXPECT_TRUE(dos.handles.empty()) << dos.handles.size() << " handles left open";
        EXPECT_EQ(dos.volume_checks, 1);
        EXPECT_EQ(dos.calls_before_volume_check, 0) << "a file call before the disk check";
        expect_whole_at_every_step();
        return report;
    }

    // What a power cut after any one change to the directory leaves: QM.EXE the previous or
    // the edited image, QM.BAK the earlier backup or the previous file, and no QM.BAK only
    // while QM.EXE is still the previous file.
    static void expect_whole_at_every_step() {
        for (size_t step = 0; step < dos.states.size(); ++step) {
            const std::map<std::string, Bytes>& files = dos.states[step];
            const auto target = files.find("QM.EXE");
            const auto backup = files.find("QM.BAK");
            ASSERT_TRUE(target != files.end()) << "no QM.EXE after change " << step;
            EXPECT_TRUE(target->second == kPrevious || target->second == kEdited)
                << "QM.EXE is neither file after change " << step;
            if (backup == files.end()) {
                EXPECT_EQ(target->second, kPrevious) << "no QM.BAK after change " << step;
            } else {
                EXPECT_TRUE(backup->second == kEarlierBackup || backup->second == kPrevious)
                    << "QM.BAK is neither backup after change " << step;
            }
        }
    }
};

std::string describe(const std::map<std::string, Bytes>& files) {
    std::string text;
    for (const auto& entry : files) {
        text += entry.first + (entry.second == kPrevious        ? "=previous "
                               : entry.second == kEdited        ? "=edited "
                               : entry.second == kEarlierBackup ? "=earlier backup "
                                                                : "=other ");
    }
    return text;
}

TEST_F(DosWrite, CompleteWriteLeavesThePreviousFileAsBackupAndNothingElse) {
    struct Case {
        const char* name;
        bool earlier_backup;
        bool stale_temporaries;
        bool read_only;
    };
    const Case cases[] = {
        {"earlier backup", true, false, false},
        {"no earlier backup", false, false, false},
        {"stale QM.$$$ and QM.BK$ of an interrupted run", true, true, false},
        {"read-only QM.EXE", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (!c.earlier_backup) {
            dos.files.erase("QM.BAK");
        }
        if (c.read_only) {
            dos.attributes["QM.EXE"] = 0x21;  // read-only, archive
        }
        if (c.stale_temporaries) {
            dos.files["QM.$$$"] = pattern(100, 3);
            dos.files["QM.BK$"] = pattern(200, 4);
        }
        const WriteReport report = write();
        EXPECT_EQ(report.failure, kWriteComplete);
        EXPECT_EQ(report.file, nullptr);
        const std::map<std::string, Bytes> expected = {{"QM.BAK", kPrevious}, {"QM.EXE", kEdited}};
        EXPECT_EQ(describe(dos.files), describe(expected));
        EXPECT_GT(dos.largest_read, 0) << "the written copy was not read back";
        EXPECT_LE(dos.largest_read, 512);
        EXPECT_EQ(dos.stamps["QM.BAK"], kPreviousStamp) << "QM.BAK lost QM.EXE's date and time";
        EXPECT_EQ(dos.attributes["QM.EXE"] & 0x01, 0) << "QM.EXE left read-only";
        EXPECT_EQ(dos.attributes["QM.BAK"] & 0x01, 0) << "QM.BAK made read-only";
        // Only the changed byte goes into QM.EXE, where it stands.
        const std::vector<std::pair<size_t, size_t>> writes = {{19995, 1}};
        EXPECT_EQ(dos.target_writes, writes);
    }
}

TEST_F(DosWrite, EachFailureLeavesTheTargetAndTheEarlierBackupAsTheyWere) {
    // Each case: what goes wrong, and the report it must give.
    struct Case {
        const char* name;
        void (*arrange)();
        WriteFailure failure;
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"too little free space", [] { dos.free_space = kLength - 1; }, kWriteWriteFailed, "QM.$$$",
         "disk full"},
        {"invalid drive", [] { dos.free_space = -1; }, kWriteWriteFailed, "QM.$$$",
         "invalid drive"},
        {"create refused",
         [] {
             dos.faults = {{"create", "QM.$$$", 5, ""}};
         },
         kWriteCantOpenFile, "QM.$$$", "access denied"},
        {"no handle left",
         [] {
             dos.faults = {{"create", "QM.$$$", 4, ""}};
         },
         kWriteCantOpenFile, "QM.$$$", "too many open files"},
        {"write-protected disk",
         [] {
             dos.faults = {{"write", "QM.$$$", 19, ""}};
         },
         kWriteWriteFailed, "QM.$$$", "write-protected disk"},
        {"short write", [] { dos.write_reported_limit = 16384; }, kWriteWriteFailed, "QM.$$$",
         "disk full"},
        {"bytes lost after a full count", [] { dos.write_stored_limit = 16384; }, kWriteWriteFailed,
         "QM.$$$", "disk full"},
        {"a byte changed on the way", [] { dos.corrupt_at = 19999; }, kWriteWriteFailed, "QM.$$$",
         "write fault"},
        {"commit: drive not ready",
         [] {
             dos.faults = {{"commit", "QM.$$$", 21, ""}};
         },
         kWriteWriteFailed, "QM.$$$", "drive not ready"},
        {"close fails",
         [] {
             dos.faults = {{"close", "QM.$$$", 29, ""}};
         },
         kWriteCloseFailed, "QM.$$$", "write fault"},
        {"reopen for the read-back fails",
         [] {
             dos.faults = {{"open", "QM.$$$", 4, ""}};
         },
         kWriteWriteFailed, "QM.$$$", "too many open files"},
        {"read-back fails",
         [] {
             dos.faults = {{"read", "QM.$$$", 30, ""}};
         },
         kWriteWriteFailed, "QM.$$$", "read fault"},
        {"earlier backup cannot move",
         [] {
             dos.faults = {{"rename", "QM.BAK", 5, ""}};
         },
         kWriteRenameFailed, "QM.BAK", "access denied"},
        {"QM.EXE cannot be opened for writing",
         [] {
             dos.faults = {{"open_write", "QM.EXE", 5, ""}};
         },
         kWriteCantOpenFile, "QM.EXE", "access denied"},
        {"new copy cannot take the name",
         [] {
             dos.faults = {{"rename", "QM.$$$", 65, ""}};
         },
         kWriteRenameFailed, "QM.$$$", "network access denied"},
        {"disk missing at the drive check",
         [] {
             dos.faults = {{"get_attributes", "QM.EXE", 21, ""}};
         },
         kWriteWriteFailed, "QM.EXE", "drive not ready"},
        {"critical error while counting the free space",
         [] {
             dos.faults = {{"free", "", 21, ""}};
         },
         kWriteWriteFailed, "QM.$$$", "drive not ready"},
        {"a directory named QM.$$$",
         [] {
             dos.faults = {{"delete", "QM.$$$", 5, ""}, {"create", "QM.$$$", 80, ""}};
         },
         kWriteCantOpenFile, "QM.$$$", "file exists"},
        {"QM.EXE unreadable for the copy",
         [] {
             dos.faults = {{"read", "QM.EXE", 23, ""}};
         },
         kWriteWriteFailed, "QM.EXE", "data error"},
        {"date and time not kept",
         [] {
             dos.faults = {{"set_stamp", "QM.$$$", 6, ""}};
         },
         kWriteWriteFailed, "QM.$$$", "invalid handle"},
        {"read-only bit cannot be cleared",
         [] {
             dos.attributes["QM.EXE"] = 0x01;
             dos.faults = {{"set_attributes", "QM.EXE", 5, ""}};
         },
         kWriteCantOpenFile, "QM.EXE", "access denied"},
        {"in-place write fails once, read-only QM.EXE",
         [] {
             dos.attributes["QM.EXE"] = 0x01;
             dos.faults = {{"write", "QM.EXE", 27, "", 1}};
         },
         kWriteWriteFailed, "QM.EXE", "sector not found"},
        {"in-place seek fails once",
         [] {
             dos.faults = {{"seek", "QM.EXE", 25, "", 1}};
         },
         kWriteWriteFailed, "QM.EXE", "seek error"},
        {"in-place commit fails once",
         [] {
             dos.faults = {{"commit", "QM.EXE", 29, "", 1}};
         },
         kWriteWriteFailed, "QM.EXE", "write fault"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        const std::map<std::string, uint8_t> attributes_before = dos.attributes;
        const WriteReport report = write();
        EXPECT_EQ(report.failure, c.failure);
        EXPECT_STREQ(report.file, c.file);
        EXPECT_STREQ(report.reason, c.reason);
        const std::map<std::string, Bytes> expected = {{"QM.BAK", kEarlierBackup},
                                                       {"QM.EXE", kPrevious}};
        EXPECT_EQ(describe(dos.files), describe(expected));
        EXPECT_EQ(dos.attributes, attributes_before) << "attributes not put back";
    }
}

TEST_F(DosWrite, AnotherDiskOrNoneInTheDriveEndsTheWriteBeforeAnyFileCall) {
    // What the direct read of the disk found, and the report: no file call follows (no
    // free-space count, nothing written on whatever disk is in the drive).
    struct Case {
        const char* name;
        VolumeCheck volume;
        uint16_t error;
        WriteFailure failure;
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"another disk", kVolumeChanged, 0, kWriteDiskChanged, nullptr, nullptr},
        {"disk taken out", kVolumeUnreadable, 21, kWriteWriteFailed, "QM.EXE", "drive not ready"},
        {"boot sector unreadable", kVolumeUnreadable, 23, kWriteWriteFailed, "QM.EXE",
         "data error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        dos.volume = c.volume;
        dos.volume_error = c.error;
        const WriteReport report = write();
        EXPECT_EQ(report.failure, c.failure);
        EXPECT_STREQ(report.file, c.file);
        EXPECT_STREQ(report.reason, c.reason);
        EXPECT_EQ(dos.calls, 0) << "file calls after the disk check";
        EXPECT_TRUE(dos.states.empty()) << "the directory changed";
    }
}

TEST_F(DosWrite, TargetThatCannotBePutBackKeepsThePreviousFileInTheBackup) {
    // The changed byte reaches QM.EXE, but no commit succeeds: neither the edit nor the
    // previous bytes written back can be confirmed. The previous file stays in QM.BAK (the
    // earlier backup in QM.BK$), and QM.EXE is whole.
    dos.faults = {{"commit", "QM.EXE", 29, ""}};
    const WriteReport report = write();
    EXPECT_EQ(report.failure, kWriteWriteFailed);
    EXPECT_STREQ(report.file, "QM.EXE");
    EXPECT_STREQ(report.reason, "write fault");
    const std::map<std::string, Bytes> expected = {
        {"QM.BAK", kPrevious}, {"QM.BK$", kEarlierBackup}, {"QM.EXE", kPrevious}};
    EXPECT_EQ(describe(dos.files), describe(expected));
}

TEST(DosCodes, ErrorReasons) {
    const std::pair<uint16_t, const char*> cases[] = {
        {2, "file not found"},
        {3, "path not found"},
        {4, "too many open files"},
        {5, "access denied"},
        {15, "invalid drive"},
        {19, "write-protected disk"},
        {21, "drive not ready"},
        {29, "write fault"},
        {30, "read fault"},
        {0, "DOS error 0"},
        {83, "DOS error 83"},
        {65535, "DOS error 65535"},
        {80, "file exists"},
        {31, "general failure"},
        {34, "invalid disk change"},
        {32, "sharing violation"},
        {82, "cannot make directory entry"},
        {14, "DOS error 14"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(dos_error_reason(c.first), c.second) << c.first;
    }
}

TEST(DosCodes, DirectReadFailuresAsDosErrors) {
    // AX of a failed int 25h or AX=7305h -> the DOS error code.
    const std::pair<uint16_t, uint16_t> cases[] = {
        {0x8002, 21},  // drive not ready
        {0x810C, 21},  // FreeDOS, no disk in the floppy drive: general failure, status 81h
        {0x800C, 21},  // no answer from the drive
        {0x200C, 31},  // a general failure with another status stays one
        {0x0408, 27},  // sector not found
        {0x1004, 23},  // data error
        {0x0207, 26},  // unknown media
        {0x000F, 34},  // invalid disk change
        {0x0015, 21},  // a DOS error code as AX=7305h may give it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos_absolute_read_error(c.first), c.second) << std::hex << c.first;
    }
}

TEST(DosCodes, FreeBytesAreTheProductOfAxBxCx) {
    struct Case {
        uint16_t sectors_per_cluster, free_clusters, bytes_per_sector;
        int64_t bytes;
    };
    const Case cases[] = {
        {4, 9, 512, 18432},                    // a floppy with 9 clusters free
        {1, 0, 512, 0},                        // a full disk
        {64, 0xFFFF, 512, 2147450880},         // above 16 bits in every partial product
        {0x8000, 0xFFFF, 0x8000, 0xFFFFFFFF},  // beyond 32 bits: saturated
        {0x10, 0x8000, 0x2000, 0xFFFFFFFF},    // exactly 2^32: saturated
        {0xFFFF, 1234, 512, -1},               // AX=FFFFh: invalid drive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_free_bytes(c.sectors_per_cluster, c.free_clusters, c.bytes_per_sector),
                  c.bytes)
            << c.sectors_per_cluster << " " << c.free_clusters << " " << c.bytes_per_sector;
    }
}

}  // namespace
