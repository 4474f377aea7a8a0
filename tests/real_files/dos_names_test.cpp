// DOS names on Linux disks: the case-blind match, the case style of new names, the lookups
// in real temporary directories, and the directory a command-line path names.
#include "runtime/posix/dos_names.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/posix/target_directory.h"
#include "target/target_files.h"

namespace {

// One row of the match table: a name as it stands on the disk, the DOS name it is compared with,
// and whether it should answer to that DOS name. Both tests below walk the same rows, so
// is_dos_name and name_in_case_of are held to one answer per row.
struct MatchCase {
    const char* name;
    const char* dos_name;
    bool answers;
};

// The true rows differ from the DOS name only in the case of A-Z letters. The false rows cover
// names that are one shorter, one longer, have a trailing space, use another separator, are empty,
// or differ by a digit. "QM\x0E" is closed before "EXE" because a hex escape takes every hex digit
// after it, and E is one, so "\x0EEXE" would not be the intended bytes.
const MatchCase kMatchCases[] = {
    // name on the disk   DOS name        answers
    {"QM.EXE", "QM.EXE", true},
    {"qm.exe", "QM.EXE", true},
    {"Qm.eXe", "QM.EXE", true},
    {"qm.$$$", "QM.$$$", true},
    {"Qm.bK$", "QM.BK$", true},
    {"QM.EX", "QM.EXE", false},
    {"QM.EXE ", "QM.EXE", false},
    {"QM.EXEE", "QM.EXE", false},
    {"QM_EXE", "QM.EXE", false},
    {"", "QM.EXE", false},
    {"QM.BAK", "QM.EXE", false},
    {"qm.$$4", "QM.$$$", false},
    // Bytes 20h apart that are no letters stay apart.
    {"QM\x0E"
     "EXE",
     "QM.EXE", false},
    {"qm{exe", "QM[EXE", false},
    {"qm`exe", "QM@EXE", false},
    {"QM.\xE5XE", "QM.\xC5XE", false},
    {"QM.\xC5XE", "QM.\xC5XE", true},
};

// Each row is traced with its name and DOS name, so a failure shows which pair gave the wrong
// answer.
TEST(DosNames, MatchIgnoresOnlyTheCaseOfAsciiLetters) {
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.dos_name);
        EXPECT_EQ(is_dos_name(c.name, c.dos_name), c.answers);
    }
}

// The page asks one rule for both (runtime/web/page_names): a name answers to a DOS name
// exactly when the DOS name in that name's case is the name itself.
TEST(DosNames, ANameAnswersWhenTheDosNameInItsCaseIsTheName) {
    // name_in_case_of spells the DOS name in the case pattern of c.name. For "Qm.eXe" against
    // "QM.EXE" it gives "Qm.eXe" again, so the row answers true. For "QM.EX" the result is six
    // characters, not five, so the strings differ and the row answers false.
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.dos_name);
        // 16 bytes hold every DOS name in the table plus its terminator.
        char out[16] = "";
        name_in_case_of(c.name, c.dos_name, out);
        EXPECT_EQ(std::string(out) == c.name, c.answers);
    }
}

// One style row: the name found on disk, the DOS name about to be written, and the spelling
// name_in_case_of must produce for it.
struct StyleCase {
    const char* found;
    const char* dos_name;
    const char* styled;
};

// The rows show that each character of the DOS name takes the case of the found name's character
// at the same index. Where that character is no letter, or lies past the end of the found name,
// the case of the last letter before it is used, and upper case is used when there is none. For
// example, "qM.eXe" with "QM.BAK" gives "qM.bAk", and "1m.exe" gives "Qm.bak".
TEST(DosNames, NewNamesTakeTheCaseOfTheNameFound) {
    const StyleCase cases[] = {
        // found       DOS name    written as
        {"QM.EXE", "QM.BAK", "QM.BAK"},
        {"qm.exe", "QM.BAK", "qm.bak"},
        {"qm.exe", "QM.$$$", "qm.$$$"},
        {"qm.exe", "QM.BK$", "qm.bk$"},
        {"Qm.Exe", "QM.BAK", "Qm.Bak"},
        {"Qm.Exe", "QM.BK$", "Qm.Bk$"},
        {"qM.eXe", "QM.BAK", "qM.bAk"},
        {"QM.exe", "QM.BK$", "QM.bk$"},
        {"qm.EXE", "QM.$$$", "qm.$$$"},
        {"qm", "QM.BAK", "qm.bak"},  // past the end: the last letter's case
        {"q", "QM.BAK", "qm.bak"},
        {"", "QM.BAK", "QM.BAK"},  // no letter at all: upper case
        {"12.345", "QM.BAK", "QM.BAK"},
        {"1m.exe", "QM.BAK", "Qm.bak"},  // no letter before the first: upper case
        {"qm.exe", "", ""},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(std::string(c.found) + " / " + c.dos_name);
        // The buffer starts as 15 visible bytes plus a terminator, so a row that leaves it
        // unwritten or unterminated fails EXPECT_STREQ. This matters most for the empty-DOS-name
        // row, which must come back as "".
        char out[16] = "garbage-garbage";
        name_in_case_of(c.found, c.dos_name, out);
        EXPECT_STREQ(out, c.styled);
    }
}

// listed_names joins the names with ", " in the order given, and gives an empty string for no
// names.
TEST(DosNames, ListedNamesForMessages) {
    EXPECT_EQ(listed_names({}), "");
    EXPECT_EQ(listed_names({"qm.exe"}), "qm.exe");
    EXPECT_EQ(listed_names({"QM.EXE", "Qm.exe", "qm.exe"}), "QM.EXE, Qm.exe, qm.exe");
}

// A temporary directory with the given entries (empty files), removed afterwards.
class Directory : public ::testing::Test {
protected:
    // mkdtemp rewrites the XXXXXX in pattern in place, which is why path_ is taken from pattern
    // afterwards. The lookups under test take the open directory descriptor handle_, not the path.
    void SetUp() override {
        char pattern[] = "/tmp/qmk-names-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        path_ = pattern;
        handle_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(handle_, 0);
    }
    // For each name entries() reports, rmdir is tried first and unlink only when that fails, so
    // both a directory and a file placed by a test are removed. The mode goes back to 0700 first
    // because holds_without_read_permission leaves the directory at 0300.
    void TearDown() override {
        close(handle_);
        for (const std::string& name : entries()) {
            const std::string full = path_ + "/" + name;
            if (rmdir(full.c_str()) != 0) {
                unlink(full.c_str());
            }
        }
        chmod(path_.c_str(), 0700);
        rmdir(path_.c_str());
    }
    // O_EXCL makes creating an existing name fail the assertion, so a row can't silently reuse a
    // file left by an earlier row. An ASSERT failure here returns only from make, not from the
    // test.
    void make(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const int file = openat(handle_, name, O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(file, 0) << name;
            close(file);
        }
    }
    // Collects, for five fixed DOS names, every disk name that answers to each one, then sorts
    // them. Entries answering to none of these, such as "qm.$$" or "qm.exe.txt", never appear. The
    // listed flag is filled in but not checked here.
    std::vector<std::string> entries() {
        bool listed = false;
        std::vector<std::string> all;
        for (const char* each : {"QM.EXE", "QM.BAK", "QM.$$$", "QM.BK$", "OTHER.TXT"}) {
            const std::vector<std::string> some = names_for_dos_name(handle_, each, &listed);
            all.insert(all.end(), some.begin(), some.end());
        }
        std::sort(all.begin(), all.end());
        return all;
    }

    std::string path_;
    int handle_ = -1;
};

// find_dos_name returns the single name that answers. With an empty directory it returns the DOS
// name itself, and with two or more answering names it returns nullptr.
TEST_F(Directory, LookupFindsTheOneNameOrNoneWhenSeveralAnswer) {
    struct Case {
        std::initializer_list<const char*> names;
        const char* opened;  // 0: none, several answer
    };
    const Case cases[] = {
        // entries                          name opened for QM.EXE
        {{}, "QM.EXE"},
        {{"QM.EXE"}, "QM.EXE"},
        {{"qm.exe"}, "qm.exe"},
        {{"Qm.Exe", "QM.BAK", "qm.exe.txt"}, "Qm.Exe"},
        {{"QM.EXE", "qm.exe"}, nullptr},
        {{"qm.exe", "QM.exe", "Qm.Exe"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::PrintToString(std::vector<std::string>(c.names.begin(), c.names.end())));
        // Each row gets a fresh, empty directory. Without this, make's O_EXCL would fail on names
        // left by the previous row.
        TearDown();
        SetUp();
        make(c.names);
        char found[NAME_MAX + 1];
        const char* opened = find_dos_name(handle_, kTargetName, found);
        if (c.opened == nullptr) {
            EXPECT_EQ(opened, nullptr);
        } else {
            ASSERT_NE(opened, nullptr);
            EXPECT_STREQ(opened, c.opened);
        }
    }
}

// find_name_clash checks the DOS names in the order given and reports one that several entries
// answer to. The clashing names are listed in byte order, so upper case comes before lower.
// "QM.$$$" also clashes but is not asked about. With only kTargetName, just "qm.exe" answers, so
// there is no clash.
TEST_F(Directory, ClashesAreFoundForEachNameInTurn) {
    make({"qm.exe", "QM.BAK", "qm.bak", "Qm.Bak", "QM.$$$", "qm.$$$"});
    NameClash clash = find_name_clash(handle_, {kTargetName, kBackupName});
    ASSERT_NE(clash.dos_name, nullptr);
    EXPECT_STREQ(clash.dos_name, kBackupName);
    EXPECT_EQ(clash.names, "QM.BAK, Qm.Bak, qm.bak");
    clash = find_name_clash(handle_, {kTargetName});
    EXPECT_EQ(clash.dos_name, nullptr);
}

// All three spellings of the temporary name go. "qm.$$" is one character short and "QM.BK$" is a
// different DOS name, so both stay, along with "qm.exe".
TEST_F(Directory, RemovalTakesEveryCaseAndNothingElse) {
    make({"qm.$$$", "QM.$$$", "Qm.$$$", "qm.exe", "qm.$$", "QM.BK$"});
    const StaleName stale = remove_dos_name(handle_, kTemporaryName);
    EXPECT_EQ(stale.error, 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"QM.BK$", "qm.exe"}));
}

// The directory "qm.$$$" can't be removed as a file, so the error is EISDIR and the name is
// reported in its on-disk spelling. The regular file "QM.$$$" beside it is still removed.
TEST_F(Directory, RemovalNamesTheEntryInTheWayAsItIsOnTheDisk) {
    make({"QM.$$$"});
    ASSERT_EQ(mkdirat(handle_, "qm.$$$", 0700), 0);
    const StaleName stale = remove_dos_name(handle_, kTemporaryName);
    EXPECT_EQ(stale.error, EISDIR);
    EXPECT_EQ(stale.name, "qm.$$$");
    EXPECT_EQ(entries(), (std::vector<std::string>{"qm.$$$"}));
}

// Runs `check` (true when it holds) as a user who may search the test's directory but not
// read it: a child process that gives up root, where the tests run as root.
template <typename Check>
bool holds_without_read_permission(const std::string& path, int handle, Check check) {
    constexpr uid_t kNobody = 65534;
    const bool root = geteuid() == 0;
    // As root, the directory is handed to kNobody so that mode 0300 applies to the owner: write
    // and search, but no read. Without root, the test's own user already owns it.
    if (root && chown(path.c_str(), kNobody, kNobody) != 0) {
        return false;
    }
    if (chmod(path.c_str(), 0300) != 0) {
        return false;
    }
    // Not root: 0300 already binds this process, so check runs here.
    if (!root) {
        return check(handle);
    }
    // The ids are dropped in a child so the test process keeps root. setgroups and setgid come
    // before setuid, because after setuid the process may no longer change its groups.
    const pid_t child = fork();
    if (child == 0) {
        const bool dropped =
            setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
        // _exit ends the child without running the test framework's exit handlers, and passes the
        // result only as exit status 0 or 1.
        _exit(dropped && check(handle) ? 0 : 1);
    }
    int status = 0;
    // False when fork or waitpid fails, or when the child was ended by a signal.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Without read permission, names_for_dos_name returns nothing and reports it could not list.
// find_dos_name then falls back to "QM.EXE" itself, even though "qm.exe" exists. remove_dos_name
// takes only the exact "QM.$$$", which leaves "qm.$$$" and "qm.exe".
TEST_F(Directory, AnUnreadableDirectoryFallsBackToTheDosName) {
    make({"qm.exe", "QM.$$$", "qm.$$$"});
    const bool held = holds_without_read_permission(path_, handle_, [](int directory) {
        char found[NAME_MAX + 1];
        bool listed = true;
        const bool unlisted =
            names_for_dos_name(directory, kTargetName, &listed).empty() && !listed;
        const char* opened = find_dos_name(directory, kTargetName, found);
        remove_dos_name(directory, kTemporaryName);  // the DOS name itself, by its exact name
        return unlisted && opened != nullptr && strcmp(opened, kTargetName) == 0;
    });
    // Read permission is restored before entries() so the directory can be listed again, and so
    // that TearDown can clean up.
    ASSERT_EQ(chmod(path_.c_str(), 0700), 0);
    EXPECT_TRUE(held);
    EXPECT_EQ(entries(), (std::vector<std::string>{"qm.$$$", "qm.exe"}));
}

// The directory is everything before the last slash. It is "." when there is no slash and "/" when
// the only slash leads the path. "a//qm.exe" gives "a/" because only the last slash is cut.
TEST(TargetDirectory, DirectoryOfAPath) {
    const std::pair<const char*, const char*> cases[] = {
        // path                 directory
        {"QM.EXE", "."},   {"dos/qm.exe", "dos"},
        {"/QM.EXE", "/"},  {"/games/dos/Qm.Exe", "/games/dos"},
        {"./qm.exe", "."}, {"a//qm.exe", "a/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(directory_of(c.first), c.second) << c.first;
    }
}

}  // namespace
