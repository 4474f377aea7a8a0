// The DOS Write (runtime/dos/replace.cpp) on the host, over an in-memory DOS directory that
// fails any call on demand: every failure leaves "QM.EXE" and the earlier "QM.BAK" as they
// were and names the file and the reason; a complete Write ends in exactly the previous
// file as "QM.BAK" and the image as "QM.EXE". Also the reason texts and the free-space sum.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/dos/dos_codes.h"
#include "runtime/dos/files.h"
#include "runtime/system.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One failure to inject: the `call` ("create", "write", "commit", "close", "open", "read",
// "rename", "delete") on `name` (for rename: the old name, and the new one `to` unless that
// is empty) fails with DOS error `code`.
struct Fault {
    std::string call;
    std::string name;
    uint16_t code;
    std::string to;
};

struct OpenFile {
    std::string name;
    size_t position;
};

// The current directory of the fake DOS and what the test set it up to do.
struct FakeDos {
    std::map<std::string, Bytes> files;
    std::map<int, OpenFile> handles;
    int next_handle = 5;
    std::vector<Fault> faults;
    int64_t free_space = 1000000;
    // A write stores (and reports) at most this many bytes: a full disk DOS admits to.
    size_t write_reported_limit = SIZE_MAX;
    // A write stores at most this many bytes but reports them all, as DOSBox does on a
    // full host drive.
    size_t write_stored_limit = SIZE_MAX;
    // A write stores this byte (of the call's data) changed.
    size_t corrupt_at = SIZE_MAX;
    uint16_t last_error = 0;
    bool held = false;
    int hold_count = 0;
    bool call_outside_hold = false;
    uint16_t largest_read = 0;
};

FakeDos dos;

// True (after setting the error) when the test made `call` on `name` fail.
bool injected(const char* call, const std::string& name, const std::string& to = "") {
    if (!dos.held) {
        dos.call_outside_hold = true;
    }
    for (const Fault& fault : dos.faults) {
        if (fault.call == call && fault.name == name && (fault.to.empty() || fault.to == to)) {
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

constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;

}  // namespace

int sys_open_read(const char* name) {
    if (injected("open", name)) {
        return -1;
    }
    if (dos.files.count(name) == 0) {
        return fail_with(kFileNotFound);
    }
    dos.handles[dos.next_handle] = OpenFile{name, 0};
    return dos.next_handle++;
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
    return dos.files.erase(name) == 1 ? 0 : fail_with(kFileNotFound);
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
    dos.files.erase(from);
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
    dos.handles[dos.next_handle] = OpenFile{name, 0};
    return dos.next_handle++;
}

int32_t sys_write(int handle, const uint8_t* bytes, uint16_t count) {
    if (dos.handles.count(handle) == 0) {
        return fail_with(kInvalidHandle);
    }
    const std::string& name = dos.handles[handle].name;
    if (injected("write", name)) {
        return -1;
    }
    const size_t reported = std::min<size_t>(count, dos.write_reported_limit);
    const size_t stored = std::min(reported, dos.write_stored_limit);
    Bytes& data = dos.files[name];
    for (size_t i = 0; i < stored; ++i) {
        data.push_back(i == dos.corrupt_at ? uint8_t(bytes[i] ^ 0xFF) : bytes[i]);
    }
    return int32_t(reported);
}

int sys_commit(int handle) {
    if (dos.handles.count(handle) == 0) {
        return fail_with(kInvalidHandle);
    }
    return injected("commit", dos.handles[handle].name) ? -1 : 0;
}

int sys_commit_directory() {
    return 0;
}

int64_t sys_free_space() {
    injected("free", "");
    return dos.free_space;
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

class DosWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dos = FakeDos();
        dos.files["QM.EXE"] = kPrevious;
        dos.files["QM.BAK"] = kEarlierBackup;
    }

    WriteReport write() {
        const WriteReport report = sys_replace_target(kEdited.data(), kLength);
        EXPECT_EQ(dos.hold_count, 1);
        EXPECT_FALSE(dos.held) << "termination still held after the Write";
        EXPECT_FALSE(dos.call_outside_hold) << "a file call outside the held span";
        EXPECT_TRUE(dos.handles.empty()) << dos.handles.size() << " handles left open";
        return report;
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
    };
    const Case cases[] = {
        {"earlier backup", true, false},
        {"no earlier backup", false, false},
        {"stale QM.$$$ and QM.BK$ of an interrupted run", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (!c.earlier_backup) {
            dos.files.erase("QM.BAK");
        }
        if (c.stale_temporaries) {
            dos.files["QM.$$$"] = pattern(100, 3);
            dos.files["QM.BK$"] = pattern(200, 4);
        }
        const WriteReport report = write();
        EXPECT_EQ(report.failure, kWriteComplete);
        EXPECT_EQ(report.file, nullptr);
        EXPECT_FALSE(report.edited_copy_kept);
        const std::map<std::string, Bytes> expected = {{"QM.BAK", kPrevious}, {"QM.EXE", kEdited}};
        EXPECT_EQ(describe(dos.files), describe(expected));
        EXPECT_GT(dos.largest_read, 0) << "the written copy was not read back";
        EXPECT_LE(dos.largest_read, 512);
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
        {"target cannot become the backup",
         [] {
             dos.faults = {{"rename", "QM.EXE", 5, ""}};
         },
         kWriteRenameFailed, "QM.EXE", "access denied"},
        {"new copy cannot take the name",
         [] {
             dos.faults = {{"rename", "QM.$$$", 65, ""}};
         },
         kWriteRenameFailed, "QM.$$$", "DOS error 65"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        const WriteReport report = write();
        EXPECT_EQ(report.failure, c.failure);
        EXPECT_STREQ(report.file, c.file);
        EXPECT_STREQ(report.reason, c.reason);
        EXPECT_FALSE(report.edited_copy_kept);
        const std::map<std::string, Bytes> expected = {{"QM.BAK", kEarlierBackup},
                                                       {"QM.EXE", kPrevious}};
        EXPECT_EQ(describe(dos.files), describe(expected));
    }
}

TEST_F(DosWrite, TargetThatCannotBePutBackLeavesEveryCopyAndSaysWhere) {
    // The new copy cannot take the name, and the previous file cannot take it back.
    dos.faults = {{"rename", "QM.$$$", 5, "QM.EXE"}, {"rename", "QM.BAK", 21, "QM.EXE"}};
    const WriteReport report = write();
    EXPECT_EQ(report.failure, kWriteRenameFailed);
    EXPECT_STREQ(report.file, "QM.$$$");
    EXPECT_STREQ(report.reason, "access denied");
    EXPECT_TRUE(report.edited_copy_kept);
    const std::map<std::string, Bytes> expected = {
        {"QM.$$$", kEdited}, {"QM.BAK", kPrevious}, {"QM.BK$", kEarlierBackup}};
    EXPECT_EQ(describe(dos.files), describe(expected));
}

TEST(DosCodes, ErrorReasons) {
    const std::pair<uint16_t, const char*> cases[] = {
        {2, "file not found"},   {3, "path not found"}, {4, "too many open files"},
        {5, "access denied"},    {15, "invalid drive"}, {19, "write-protected disk"},
        {21, "drive not ready"}, {29, "write fault"},   {30, "read fault"},
        {0, "DOS error 0"},      {83, "DOS error 83"},  {65535, "DOS error 65535"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(dos_error_reason(c.first), c.second) << c.first;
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
