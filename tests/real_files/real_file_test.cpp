// The run on real files, with conditions that fail even for root: directories in the way
// and a file-size limit. Each run happens in a child process in its own directory.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/flow.h"
#include "runtime/posix/write_sequence.h"
#include "tests/fake_pc.h"
#include "tests/shift_bits.h"
#include "tools/target_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Key values handed to fake_pc::press, the same ones write_driver uses.
constexpr uint16_t kF10 = 68;
constexpr uint16_t kScanX = 45;
// build_target places its marker at kMarkerAt inside a kTargetSize-byte image.
constexpr size_t kMarkerAt = 4000;
constexpr size_t kTargetSize = 9000;

Bytes make_target() {
    return build_target(kTargetSize, {kMarkerAt}, {0x1E, 0x70, 0x4F, 0x10, 0x08});
}

// The image QM.EXE should hold after a successful run: the original, with the one byte at
// kMarkerAt + 14 + 3 set to kScanX, the key pressed with Alt.
Bytes edited_target() {
    Bytes image = make_target();
    image[kMarkerAt + 14 + 3] = kScanX;
    return image;
}

class RealFiles : public ::testing::Test {
protected:
    // The stderr file lives in root_, beside the target directory, so listing() sees only what the
    // utility and the test put there.
    void SetUp() override {
        char pattern[] = "/tmp/qmk-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        directory_ = root_ + "/target";
        ASSERT_EQ(mkdir(directory_.c_str(), 0755), 0);
    }
    // Removes the whole tree, including any directories a test created.
    void TearDown() override { system(("rm -rf '" + root_ + "'").c_str()); }

    std::string path(const std::string& name) const { return directory_ + "/" + name; }

    void put(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // A missing file reads as an empty vector.
    Bytes read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A set, so the comparison ignores the order readdir returns entries in.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        DIR* dir = opendir(directory_.c_str());
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.insert(name);
            }
        }
        closedir(dir);
        return names;
    }

    // Runs the utility in a child: Alt+X captured, then F10. `limit_bytes` > 0 sets a
    // file-size limit, SIGXFSZ left at its default action (ending the process). Returns the exit
    // status; standard error is left in errors_.
    int run_capture_and_write(rlim_t limit_bytes = 0) {
        // The child redirects standard error into a file, then works inside directory_ so the
        // utility finds QM.EXE by its plain name. Exit 99 marks a failed chdir.
        const std::string error_file = root_ + "/stderr";
        const pid_t child = fork();
        if (child == 0) {
            const int error_fd = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(error_fd, STDERR_FILENO);
            if (chdir(directory_.c_str()) != 0) {
                _exit(99);
            }
            // A fixed umask keeps the mode of newly created files independent of the caller's.
            umask(022);
            if (limit_bytes > 0) {
                signal(SIGXFSZ, SIG_DFL);
                // The soft and hard limits are both set, so the child can't raise its own limit
                // back.
                const rlimit limit = {limit_bytes, limit_bytes};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            // The presses are queued before run_qmk starts: Alt+X, then F10.
            fake_pc::reset();
            fake_pc::press(kScanX, ALT);
            fake_pc::press(kF10);
            _exit(run_qmk());
        }
        int status = 0;
        // -1 is returned when the child did not exit normally, for example when a signal ended it.
        waitpid(child, &status, 0);
        std::ifstream in(error_file);
        errors_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string root_;
    std::string directory_;
    std::string errors_;
};

// A good run puts the edited image in QM.EXE and moves the old image into QM.BAK, replacing the
// stale backup. It removes the leftover QM.$$$, and leaves QM.EXE with mode 0644.
TEST_F(RealFiles, WriteReplacesTheTargetAndKeepsTheBackup) {
    put("QM.EXE", make_target());
    put("QM.BAK", {1, 2, 3});
    put("QM.$$$", {5});  // left by an interrupted run
    EXPECT_EQ(run_capture_and_write(), 0);
    EXPECT_EQ(errors_, "");
    EXPECT_EQ(read("QM.EXE"), edited_target());
    EXPECT_EQ(read("QM.BAK"), make_target());
    EXPECT_EQ(listing(), (std::set<std::string>{"QM.EXE", "QM.BAK"}));
    struct stat info;
    ASSERT_EQ(stat(path("QM.EXE").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// The rename to QM.BAK fails on the directory, so QM.EXE is unchanged and the directory's contents
// are untouched.
TEST_F(RealFiles, DirectoryNamedLikeTheBackupStopsTheWriteBeforeAnyChange) {
    put("QM.EXE", make_target());
    ASSERT_EQ(mkdir(path("QM.BAK").c_str(), 0755), 0);
    put("QM.BAK/keep", {7});
    EXPECT_EQ(run_capture_and_write(), 1);
    EXPECT_EQ(errors_, "rename failed\nQM.BAK: Is a directory\n");
    EXPECT_EQ(read("QM.EXE"), make_target());
    EXPECT_EQ(read("QM.BAK/keep"), Bytes{7});
    EXPECT_EQ(listing(), (std::set<std::string>{"QM.EXE", "QM.BAK"}));
}

// The temporary file can't be opened, so the run stops with target, backup and the directory's
// contents all as they were.
TEST_F(RealFiles, DirectoryNamedLikeTheTemporaryFileStopsTheWrite) {
    put("QM.EXE", make_target());
    put("QM.BAK", {1, 2, 3});
    ASSERT_EQ(mkdir(path("QM.$$$").c_str(), 0755), 0);
    put("QM.$$$/keep", {7});
    EXPECT_EQ(run_capture_and_write(), 1);
    EXPECT_EQ(errors_, "QM.EXE: can't open the file\nQM.$$$: Is a directory\n");
    EXPECT_EQ(read("QM.EXE"), make_target());
    EXPECT_EQ(read("QM.BAK"), (Bytes{1, 2, 3}));
    EXPECT_EQ(read("QM.$$$/keep"), Bytes{7});
}

// A limit of half the target size (4500 bytes) makes writing QM.$$$ fail. QM.EXE and QM.BAK keep
// their contents, and no QM.$$$ is left behind.
TEST_F(RealFiles, FullDiskLeavesTargetAndBackupAsTheyWere) {
    put("QM.EXE", make_target());
    put("QM.BAK", {1, 2, 3});
    EXPECT_EQ(run_capture_and_write(kTargetSize / 2), 1);
    EXPECT_EQ(errors_, "write failed\nQM.$$$: File too large\n");
    EXPECT_EQ(read("QM.EXE"), make_target());
    EXPECT_EQ(read("QM.BAK"), (Bytes{1, 2, 3}));
    EXPECT_EQ(listing(), (std::set<std::string>{"QM.EXE", "QM.BAK"}));
}

// A directory and then a FIFO at QM.EXE are both reported as not found. A blocking open of a FIFO
// for reading waits for a writer, which is why the FIFO case could hang.
TEST_F(RealFiles, OnlyARegularFileCountsAsTheTarget) {
    ASSERT_EQ(mkdir(path("QM.EXE").c_str(), 0755), 0);
    EXPECT_EQ(run_capture_and_write(), 1);
    EXPECT_EQ(errors_, "QM.EXE: file not found\n");
    ASSERT_EQ(rmdir(path("QM.EXE").c_str()), 0);
    ASSERT_EQ(mkfifo(path("QM.EXE").c_str(), 0644), 0);  // must not hang on open
    EXPECT_EQ(run_capture_and_write(), 1);
    EXPECT_EQ(errors_, "QM.EXE: file not found\n");
}

// The rows show that the file type, setuid and sticky bits are dropped (04755 gives 0755, 01777
// gives 0777). The remaining permission bits are kept, with owner read and write added (0444 gives
// 0644, 0000 gives 0600).
TEST(ReplacementMode, KeepsThePreviousBitsAndAddsOnlyOwnerReadAndWrite) {
    const struct {
        mode_t previous;
        mode_t replacement;
    } kCases[] = {
        {S_IFREG | 0644, 0644}, {S_IFREG | 0640, 0640},  {S_IFREG | 0755, 0755},
        {S_IFREG | 0600, 0600}, {S_IFREG | 0444, 0644},  {S_IFREG | 0000, 0600},
        {S_IFREG | 0707, 0707}, {S_IFREG | 04755, 0755}, {S_IFREG | 01777, 0777},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(replacement_mode(c.previous), c.replacement) << std::oct << c.previous;
    }
}

}  // namespace
