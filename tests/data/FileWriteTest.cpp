// Replacing a file only once its new bytes are complete.
#include "data/FileWrite.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

long CountEntries(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

class FileWrite : public ::testing::Test {
  protected:
    void TearDown() override { SetFileWriteFailureForTesting(std::nullopt); }
    testsupport::TempDir dir{"quill-write"};
};

TEST_F(FileWrite, ReplacesTheOldFileWhole) {
    const fs::path file = dir / "save.toml";
    ASSERT_EQ(WriteFileReplacing(file, "first"), FileWriteResult::kWritten);
    EXPECT_EQ(ReadFile(file), "first");
    const std::string bytes("a\0b\xff", 4);
    ASSERT_EQ(WriteFileReplacing(file, bytes), FileWriteResult::kWritten);
    EXPECT_EQ(ReadFile(file), bytes);
    ASSERT_EQ(WriteFileReplacing(file, ""), FileWriteResult::kWritten);
    EXPECT_EQ(ReadFile(file), "");
    EXPECT_EQ(CountEntries(dir.path()), 1);
}

TEST_F(FileWrite, AWriteFailingMidwayKeepsTheOldFile) {
    const fs::path file = dir / "hall_dat";
    std::ofstream(file, std::ios::binary) << "old contents";
    for (std::size_t after : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
        SCOPED_TRACE(after);
        SetFileWriteFailureForTesting(after);
        EXPECT_EQ(WriteFileReplacing(file, "new contents, longer"), FileWriteResult::kWriteFailed);
        EXPECT_EQ(ReadFile(file), "old contents");
        EXPECT_EQ(CountEntries(dir.path()), 1) << "the temporary file is removed";
    }
    // A limit beyond the text does not get in the way.
    SetFileWriteFailureForTesting(100);
    EXPECT_EQ(WriteFileReplacing(file, "short"), FileWriteResult::kWritten);
    EXPECT_EQ(ReadFile(file), "short");
}

TEST_F(FileWrite, AMissingFolderOrNoNameCannotBeOpened) {
    EXPECT_EQ(WriteFileReplacing(dir / "no-such-folder" / "x", "x"), FileWriteResult::kCannotOpen);
    EXPECT_EQ(WriteFileReplacing(fs::path(), "x"), FileWriteResult::kCannotOpen);
    EXPECT_EQ(WriteFileReplacing(dir.path() / "", "x"), FileWriteResult::kCannotOpen);
    EXPECT_EQ(CountEntries(dir.path()), 0);
}

TEST_F(FileWrite, AFolderInTheWayFailsAndIsLeftAlone) {
    fs::create_directories(dir / "save.toml" / "inside");
    EXPECT_EQ(WriteFileReplacing(dir / "save.toml", "x"), FileWriteResult::kWriteFailed);
    EXPECT_TRUE(fs::is_directory(dir / "save.toml" / "inside"));
    EXPECT_EQ(CountEntries(dir.path()), 1);
}

} // namespace
