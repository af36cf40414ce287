// Replacing a file only once its new bytes are complete.
#include "data/FileWrite.h"

#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string, the
// same as an empty file, so a test expecting "" also needs a count of the folder's entries.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts direct children without going into subfolders. A leftover temporary file raises the
// count, which is how the tests notice one.
long CountEntries(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// The failure limit outlives a single call, so TearDown clears it even when an ASSERT has ended
// the test early; otherwise writes in the next test could fail too. gtest builds a new fixture for
// each test, and with it a new folder.
class FileWrite : public ::testing::Test {
  protected:
    void TearDown() override { SetFileWriteFailureForTesting(std::nullopt); }
    testsupport::TempDir dir{"quill-write"};
};

TEST_F(FileWrite, ReplacesTheOldFileWhole) {
    const fs::path file = dir / "save.toml";
    ASSERT_EQ(WriteFileReplacing(file, "first"), FileWriteResult::kWritten);
    EXPECT_EQ(ReadFile(file), "first");
    // The length is passed because the constructor would otherwise stop at the NUL and keep just
    // "a". The bytes show that neither a NUL nor 0xFF is altered on the way.
    const std::string bytes("a\0b\xff", 4);
    ASSERT_EQ(WriteFileReplacing(file, bytes), FileWriteResult::kWritten);
    EXPECT_EQ(ReadFile(file), bytes);
    ASSERT_EQ(WriteFileReplacing(file, ""), FileWriteResult::kWritten);
    EXPECT_EQ(ReadFile(file), "");
    // Three writes leave one entry, so no temporary file remains and the empty file from the last
    // write does exist.
    EXPECT_EQ(CountEntries(dir.path()), 1);
}

TEST_F(FileWrite, AWriteFailingMidwayKeepsTheOldFile) {
    const fs::path file = dir / "hall_dat";
    std::ofstream(file, std::ios::binary) << "old contents";
    // The text has 20 bytes, so each limit strikes before it is complete: at once, after 3 bytes
    // and after 9.
    for (std::size_t after : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
        SCOPED_TRACE(after);
        SetFileWriteFailureForTesting(after);
        std::error_code why;
        EXPECT_EQ(WriteFileReplacing(file, "new contents, longer", {}, &why), FileWriteResult::kWriteFailed);
        EXPECT_EQ(why, std::errc::no_space_on_device);
        EXPECT_EQ(ReadFile(file), "old contents");
        EXPECT_EQ(CountEntries(dir.path()), 1) << "the temporary file is removed";
    }
    // A limit beyond the text does not get in the way.
    SetFileWriteFailureForTesting(100);
    // Starts with an error in it, so that the check below shows a successful write clearing the
    // caller's code.
    std::error_code why = std::make_error_code(std::errc::io_error);
    EXPECT_EQ(WriteFileReplacing(file, "short", {}, &why), FileWriteResult::kWritten);
    EXPECT_FALSE(why) << why.message();
    EXPECT_EQ(ReadFile(file), "short");
}

TEST_F(FileWrite, AMissingFolderOrNoNameCannotBeOpened) {
    std::error_code why;
    EXPECT_EQ(WriteFileReplacing(dir / "no-such-folder" / "x", "x", {}, &why), FileWriteResult::kCannotOpen);
    EXPECT_EQ(why, std::errc::no_such_file_or_directory);
    // Neither of these two paths names a file: the first is empty, the second ends in a separator
    // and so has an empty file name.
    EXPECT_EQ(WriteFileReplacing(fs::path(), "x"), FileWriteResult::kCannotOpen);
    EXPECT_EQ(WriteFileReplacing(dir.path() / "", "x"), FileWriteResult::kCannotOpen);
    // A failed open creates neither the absent folder nor a temporary file.
    EXPECT_EQ(CountEntries(dir.path()), 0);
}

TEST_F(FileWrite, AFolderInTheWayFailsAndIsLeftAlone) {
    fs::create_directories(dir / "save.toml" / "inside");
    std::error_code why;
    EXPECT_EQ(WriteFileReplacing(dir / "save.toml", "x", {}, &why), FileWriteResult::kWriteFailed);
    EXPECT_EQ(why, std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory(dir / "save.toml" / "inside"));
    // Counts save.toml itself; its inner folder is a level down. A second entry would be a
    // temporary file left behind by the failed write.
    EXPECT_EQ(CountEntries(dir.path()), 1);
}

TEST_F(FileWrite, AWriteRemovesOnlyItsTargetsTemporaryFilesOfGoneWriters) {
    const pid_t gone = testsupport::GonePid();
    // A usable id has to be above 0: a name with the id 0 stands in the table as one to keep.
    ASSERT_GT(gone, 0);
    const std::string g = std::to_string(gone);
    const std::string self = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    struct Case {
        std::string name;
        bool removed;
    };
    // A name has to match in full: the target, .tmp-, a process id, a dash and a second number,
    // both numbers in plain decimal without leading zeros. 18446744073709551615 is the largest
    // 64-bit value and is accepted; one more does not fit, so that file stays. 99999999999 is
    // likewise beyond a 32-bit process id.
    const std::vector<Case> cases = {
        {"config.txt.tmp-" + g + "-0", true},
        {"config.txt.tmp-" + g + "-18446744073709551615", true},
        // The writer may still be at it, or an unrelated process has its id: left for later.
        {"config.txt.tmp-" + self + "-0", false},
        {"config.txt.tmp-" + parent + "-3", false},
        // Another target's, or names this program never writes.
        {"hall_dat.tmp-" + g + "-0", false},
        {"xconfig.txt.tmp-" + g + "-0", false},
        {"config.txt.TMP-" + g + "-0", false},
        {"config.txt.tmp-" + g, false},
        {"config.txt.tmp-" + g + "-", false},
        {"config.txt.tmp--" + g + "-0", false},
        {"config.txt.tmp-0" + g + "-0", false},
        {"config.txt.tmp-" + g + "-01", false},
        {"config.txt.tmp-" + g + "-0.bak", false},
        {"config.txt.tmp-" + g + "-18446744073709551616", false},
        {"config.txt.tmp-0-0", false},
        {"config.txt.tmp-99999999999-0", false},
        {"config.txt.tmp-+" + g + "-0", false},
    };
    for (const Case& c : cases)
        std::ofstream(dir / c.name) << "left";
    // Only plain files: a folder or a link under such a name is not something a writer left.
    const std::string folder = "config.txt.tmp-" + g + "-1";
    // The link points at a file that exists, so it is not dangling, and its name would match if it
    // were a plain file.
    const std::string link = "config.txt.tmp-" + g + "-2";
    fs::create_directory(dir / folder);
    fs::create_symlink(dir / ("hall_dat.tmp-" + g + "-0"), dir / link);

    ASSERT_EQ(WriteFileReplacing(dir / "config.txt", "a=1\n"), FileWriteResult::kWritten);
    // Listing the folder sees the link itself, whereas fs::exists would follow it to its target.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.insert(entry.path().filename().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(left.count(c.name), c.removed ? 0U : 1U);
    }
    EXPECT_EQ(left.count(folder), 1U);
    EXPECT_EQ(left.count(link), 1U);
    EXPECT_EQ(ReadFile(dir / "config.txt"), "a=1\n");
}

// Saved games are written under names that change: a write clears the leftovers of every save
// in its folder, and still nothing else.
TEST_F(FileWrite, AWriteNamingItsKinRemovesTheLeftoversOfEveryFileOfThatKind) {
    const pid_t gone = testsupport::GonePid();
    ASSERT_GT(gone, 0);
    const std::string g = std::to_string(gone);
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    // The part before .tmp- must end in .toml with something in front of it: first.toml passes
    // although b.toml is being written, while .toml alone and first.toml.bak do not. The process
    // id still counts, so this process's own file stays.
    const std::vector<Case> cases = {
        {"first.toml.tmp-" + g + "-0", true},       {"b.toml.tmp-" + g + "-4", true},
        {"b.toml.tmp-" + self + "-0", false},       {".toml.tmp-" + g + "-0", false},
        {"first.toml.bak.tmp-" + g + "-0", false},  {"hall_dat.tmp-" + g + "-0", false},
        {"first.toml.tmp-" + g + "-0.toml", false}, {"first.toml", false},
    };
    for (const Case& c : cases)
        std::ofstream(dir / c.name) << "left";

    // The third argument is the ending that the related files share. Without it, as in the test
    // above, leftovers of another target's name stay.
    ASSERT_EQ(WriteFileReplacing(dir / "b.toml", "x", ".toml"), FileWriteResult::kWritten);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed);
    }
}

} // namespace
