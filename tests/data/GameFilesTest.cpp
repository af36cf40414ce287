#include "data/GameFiles.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

TEST(FindFileNoCase, FindsNamesInAnyCase) {
    testsupport::TempDir dir;
    WriteFile(dir / "VL1AMIGA_DISK1.adf", "a");
    fs::create_directory(dir / "Vl1");
    WriteFile(dir.path() / "Vl1" / "hot_data", "b");
    fs::create_directory(dir / "drivers");

    struct Case {
        const char* asked;
        fs::path expected; // relative; empty = not found
    };
    const std::vector<Case> cases = {
        {"VL1AMIGA_DISK1.adf", "VL1AMIGA_DISK1.adf"},
        {"vl1amiga_disk1.ADF", "VL1AMIGA_DISK1.adf"},
        {"VL1/HOT_DATA", fs::path("Vl1") / "hot_data"},
        {"DRIVERS", "drivers"},
        {"VL1AMIGA_DISK2.adf", ""},
        {"VL1/LIB1", ""},
        {"", ""},
        {"VL1AMIGA_DISK1.adf/x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const fs::path got = FindFileNoCase(dir.path(), c.asked);
        if (c.expected.empty())
            EXPECT_TRUE(got.empty()) << got;
        else
            EXPECT_EQ(got, dir.path() / c.expected);
    }
    EXPECT_TRUE(FindFileNoCase(dir.path() / "missing", "a").empty());
}

TEST(FindFileNoCase, PrefersExactThenLowestName) {
    testsupport::TempDir dir;
    WriteFile(dir / "lib.p", "1");
    WriteFile(dir / "LIB.P", "2");
    WriteFile(dir / "Lib.P", "3");
    EXPECT_EQ(FindFileNoCase(dir.path(), "Lib.P"), dir / "Lib.P");
    EXPECT_EQ(FindFileNoCase(dir.path(), "lIb.p"), dir / "LIB.P");
}

TEST(ResolveNoCase, MatchesEveryComponentInAnyCase) {
    testsupport::TempDir dir;
    fs::create_directory(dir / "VLSE");
    WriteFile(dir.path() / "VLSE" / "LIB2", "se");
    // A file named like a folder in another case must not stop the walk.
    WriteFile(dir / "Game", "not a folder");
    fs::create_directory(dir / "GAME");
    WriteFile(dir.path() / "GAME" / "Lib1", "1");

    struct Case {
        const char* asked;
        fs::path expected; // relative to the folder; empty = returned unchanged
    };
    const std::vector<Case> cases = {
        {"VLSE/LIB2", fs::path("VLSE") / "LIB2"},
        {"vlse/lib2", fs::path("VLSE") / "LIB2"},
        {"Vlse/Lib2", fs::path("VLSE") / "LIB2"},
        {"vlse", "VLSE"},
        {"game/LIB1", fs::path("GAME") / "Lib1"},
        {"Game", "Game"},
        {"vlse/lib3", ""},
        {"vl/lib2", ""},
        {"game/lib1/x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const fs::path asked = dir.path() / c.asked;
        EXPECT_EQ(ResolveNoCase(asked), c.expected.empty() ? asked : dir.path() / c.expected);
    }
    // A relative path stays relative.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_EQ(ResolveNoCase("vlse/lib2"), fs::path("VLSE") / "LIB2");
    fs::current_path(cwd);
}

TEST(ReadWholeFile, ReadsBytesAndGivesEmptyForWhatIsNotAFile) {
    testsupport::TempDir dir;
    const std::string text("\x00\x01\xFFhello", 8);
    WriteFile(dir / "data", text);
    WriteFile(dir / "empty", "");
    EXPECT_EQ(ReadWholeFile(dir / "data"), std::vector<unsigned char>(text.begin(), text.end()));
    EXPECT_TRUE(ReadWholeFile(dir / "empty").empty());
    EXPECT_TRUE(ReadWholeFile(dir / "missing").empty());
    EXPECT_TRUE(ReadWholeFile(dir.path()).empty());
}

// A player's folder may hold a file of any size under a game's name; one larger than any file
// of the games is refused before it is read, one at the bound is read.
TEST(ReadWholeFile, AFileLargerThanAnyGameFileIsRefusedUnread) {
    testsupport::TempDir dir;
    WriteFile(dir / "at", "");
    WriteFile(dir / "past", "");
    fs::resize_file(dir / "at", kMaxGameFileBytes); // sparse files: no disk space taken
    fs::resize_file(dir / "past", kMaxGameFileBytes + 1);
    testsupport::LogCapture log;
    EXPECT_EQ(ReadWholeFile(dir / "at").size(), kMaxGameFileBytes);
    EXPECT_TRUE(ReadWholeFile(dir / "past").empty());
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"ReadWholeFile: " + (dir / "past").string() +
                                                    " is too large (16777217 bytes)"});
}

// A file that ends before the size it claims must not pass for a whole one.
TEST(ReadWholeFile, AShortReadGivesNothingAndAWarning) {
    // Kernel attribute files claim a page but hold a few bytes: a real short read.
    const fs::path attribute = "/sys/devices/system/cpu/online";
    std::error_code ec;
    if (!fs::is_regular_file(attribute, ec) || fs::file_size(attribute, ec) != 4096)
        GTEST_SKIP() << "no kernel attribute file to read short from";
    testsupport::LogCapture log;
    EXPECT_TRUE(ReadWholeFile(attribute).empty());
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "ReadWholeFile: short read of " + attribute.string()), 1);
}

} // namespace
