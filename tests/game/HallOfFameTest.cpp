// The hall-of-fame file: its layout, where it is looked for, and writing it safely.
#include "game/HallOfFame.h"

#include "data/AssetManager.h"
#include "data/FileWrite.h"
#include "data/Settings.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TextParts.h"
#include "support/UnwritableFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace fs = std::filesystem;
using Entry = State::HallEntry;

namespace {

// A file that cannot be opened gives an empty vector, not an error, so a missing file shows up as
// a size or content mismatch in the caller.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the caller goes on. An existing file is replaced.
void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One record as stored.
std::vector<std::uint8_t> Record(const std::string& name, const std::string& score) {
    // Starting from zeros pads short fields: "ANN" leaves the other 13 of the 16 name bytes at
    // zero. The score follows at the fixed offset kHallNameBytes.
    std::vector<std::uint8_t> r(kHallRecordBytes, 0);
    for (std::size_t i = 0; i < name.size() && i < kHallNameBytes; ++i)
        r[i] = static_cast<std::uint8_t>(name[i]);
    for (std::size_t i = 0; i < score.size() && i < kHallScoreBytes; ++i)
        r[kHallNameBytes + i] = static_cast<std::uint8_t>(score[i]);
    // The mapping comes last and covers the padding too, so an unused byte is stored as
    // HallByteTransform(0) and not as a plain 0.
    for (auto& b : r)
        b = HallByteTransform(b);
    return r;
}

// The count is stored high byte first: 10 becomes 0, 10 and 65535 becomes 255, 255. It is not
// derived from the records, so a test can make the two disagree.
std::vector<std::uint8_t> File(unsigned count, const std::vector<std::vector<std::uint8_t>>& records) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
    for (const auto& r : records)
        bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}

std::vector<Entry> Parse(const std::vector<std::uint8_t>& bytes) {
    return ParseHallDat(bytes.data(), bytes.size());
}

TEST(HallDat, TheByteMappingIsItsOwnInverse) {
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would never end.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(HallByteTransform(HallByteTransform(static_cast<std::uint8_t>(b))), b);
}

TEST(HallDat, ThreeEntriesAreStoredAsTenRows) {
    // The rows cover a short name, a name of exactly 16 bytes with a seven-digit score, and a
    // minus sign.
    const std::vector<Entry> table = {{"ANN", 41}, {"Sixteen chars ok", 1234567}, {"Neg", -12}};
    const std::vector<std::uint8_t> bytes = FormatHallDat(table);
    // The size is asserted first because the checks below index up to kHallFileSize.
    ASSERT_EQ(bytes.size(), kHallFileSize);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 10) << "the count always says ten";
    // The expected row is built by Record, independently of FormatHallDat; it starts at offset 2,
    // after the count.
    const std::vector<std::uint8_t> first = Record("ANN", "41");
    EXPECT_TRUE(std::equal(first.begin(), first.end(), bytes.begin() + 2));
    // Three rows are filled, so everything from the fourth on must be encoded zeros.
    for (std::size_t i = 2 + 3 * kHallRecordBytes; i < kHallFileSize; ++i)
        EXPECT_EQ(bytes[i], HallByteTransform(0)) << i;
    // The count says ten, but the seven blank rows have empty names and are skipped, so three
    // entries come back.
    EXPECT_EQ(Parse(bytes), table);

    // A longer name is cut to 16 bytes, a score of more than seven digits to its first seven.
    EXPECT_EQ(Parse(FormatHallDat({{"Seventeen chars!!", 123456789}})),
              (std::vector<Entry>{{"Seventeen chars!", 1234567}}));
    // Only the first ten entries are kept.
    EXPECT_EQ(Parse(FormatHallDat(std::vector<Entry>(12, {"X", 1}))).size(), 10u);
}

TEST(HallDat, ParsingCountsWholeRecordsAndSkipsEmptyNames) {
    std::vector<std::vector<std::uint8_t>> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Record(testsupport::Cat("P", std::to_string(i)), std::to_string(i)));
    // The count promises ten records while only five follow.
    const std::vector<std::uint8_t> full = File(10, five);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t entries;
    };
    // Two limits apply: the count, and the whole records that are there. In the 100-byte case 98
    // bytes follow the count, enough for four records, and the cut fifth is dropped. A count of 0
    // or above ten is taken as ten, which the five stored records then limit to 5.
    const Case cases[] = {
        {"nothing", {}, 0},
        {"one byte", {0}, 0},
        {"100 bytes: four whole records", std::vector<std::uint8_t>(full.begin(), full.begin() + 100), 4},
        {"count 2", File(2, five), 2},
        {"count 0 reads as ten", File(0, five), 5},
        {"count 11 reads as ten", File(11, five), 5},
        {"count 65535 reads as ten", File(65535, five), 5},
        {"an empty name is no row", File(3, {five[0], Record("", "99"), five[2]}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.bytes).size(), c.entries);
    }
    struct Score {
        std::string text;
        int value;
    };
    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit, so "  -42x" gives -42. Text without digits gives 0 and does not drop the row.
    for (const Score& s : std::vector<Score>{{"  -42x", -42}, {"+7", 7}, {"abc", 0}, {"", 0}, {"0012", 12}}) {
        SCOPED_TRACE(s.text);
        const std::vector<Entry> table = Parse(File(1, {Record("N", s.text)}));
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0].score, s.value);
    }
}

// The state, the settings folder override and the forced write failure are global to the process.
// Each test therefore sets up its own folders, and TearDown clears the last two so that nothing
// carries over to the next test.
class HallFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both variables are set before Init, so that it runs with the temporary home and not the
        // user's own.
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
        testsupport::WriteGameFolder(game.path(), {1, false, false, 300});
        GetState().Init(false, game.path().string(), true, 0, false);
        SetConfigDirectoryOverride(config.path());
    }
    void TearDown() override {
        // No value removes the override. That differs from an empty path, which a test below uses
        // to stand for having no settings folder.
        SetConfigDirectoryOverride(std::nullopt);
        SetFileWriteFailureForTesting(std::nullopt);
    }

    testsupport::TempDir home{"quill-home"};
    testsupport::TempDir game{"quill-game"};
    testsupport::TempDir config{"quill-config"};
    testsupport::LogCapture log;
};

TEST_F(HallFile, TheSettingsFolderComesFirstThenTheGameFolder) {
    const State& state = GetState();
    const fs::path folder = state.GetAssetManager()->GetGameFolder();
    // The order matters: loading takes the first of these that exists, and the lower-case name
    // comes before the upper-case one.
    EXPECT_EQ(GetHallDatPaths(state),
              (std::vector<fs::path>{config / "hall_dat", folder / "hall_dat", folder / "HALL_DAT"}));

    // Having no file at all is a normal start, giving an empty table and a log line.
    EXPECT_TRUE(LoadHallDat(state).empty());
    EXPECT_TRUE(log.Contains("LoadHallDat: hall_dat not found, starting with empty table"));

    // The player's copy left a table in the game folder; the game's own spelling is read.
    WriteBytes(folder / "HALL_DAT", FormatHallDat({{"OLD", 5}}));
    EXPECT_EQ(LoadHallDat(state), (std::vector<Entry>{{"OLD", 5}}));
    EXPECT_TRUE(log.Contains("LoadHallDat: loaded 1 entries from " + (folder / "HALL_DAT").string()));
    // Each step adds a file earlier in the list while the later ones stay, so the result shows
    // which one wins.
    WriteBytes(folder / "hall_dat", FormatHallDat({{"LOWER", 6}}));
    EXPECT_EQ(LoadHallDat(state), (std::vector<Entry>{{"LOWER", 6}}));

    // Saving writes the settings folder's file, which is read first from then on.
    ASSERT_TRUE(SaveHallDat(state, {{"NEW", 7}, {"OLD", 5}}));
    EXPECT_TRUE(log.Contains("SaveHallDat: saved 2 entries to " + (config / "hall_dat").string()));
    // Two entries still make a file of full size, as the blank rows are written too.
    EXPECT_EQ(ReadBytes(config / "hall_dat").size(), kHallFileSize);
    EXPECT_EQ(LoadHallDat(state), (std::vector<Entry>{{"NEW", 7}, {"OLD", 5}}));
    EXPECT_EQ(ReadBytes(folder / "HALL_DAT"), FormatHallDat({{"OLD", 5}}))
        << "the game's file is not touched";

    // Without a settings folder the game folder's file is the one written.
    SetConfigDirectoryOverride(fs::path());
    ASSERT_TRUE(SaveHallDat(state, {{"HERE", 1}}));
    // The write goes to the lower-case name and replaces the "LOWER" table left there above.
    EXPECT_EQ(Parse(ReadBytes(folder / "hall_dat")), (std::vector<Entry>{{"HERE", 1}}));
}

// The player's new row is on the screen by then, so a table that cannot be written is told as a
// warning with its reason, as the settings file's is.
TEST_F(HallFile, AFailedWriteKeepsTheOldFileAndSaysSo) {
    const State& state = GetState();
    const fs::path file = config / "hall_dat";
    // A good save comes first, so there are old contents to compare with and exactly one file in
    // the folder.
    ASSERT_TRUE(SaveHallDat(state, {{"KEEP", 3}}));
    const std::vector<std::uint8_t> old = ReadBytes(file);
    const std::string told = "Hall of fame could not be saved to " + file.string();
    enum class Failure { kDiskFull, kFolderLocked };
    struct Case {
        const char* name;
        Failure failure;
    };
    // The locked folder last: where none can be made, the rest of the test is skipped.
    const Case cases[] = {
        {"the disk fills up after 100 bytes", Failure::kDiskFull},
        {"a settings folder this user cannot write in", Failure::kFolderLocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so the lock is released at the end of each pass, and also when
        // the skip below leaves the test.
        std::optional<testsupport::UnwritableFolder> locked;
        std::string reason;
        if (c.failure == Failure::kDiskFull) {
            // The limit of 100 bytes is less than a full table, so the write breaks off part way.
            SetFileWriteFailureForTesting(100);
            reason = " (" + std::string(std::strerror(ENOSPC)) + ")";
        } else {
            locked.emplace(config.path());
            if (!locked->Locked())
                GTEST_SKIP() << "no way to make a folder this user cannot write in";
            // " (Permission denied)", or for a user whom permissions do not stop the reason the
            // immutable folder gives.
            const std::string why = testsupport::WhyNotWritable(config.path());
            // Only the part after the folder is kept: "cannot write in /x (Permission denied)"
            // becomes " (Permission denied)". The prefix must match that wording for the cut to
            // fall in the right place.
            reason = why.substr(("cannot write in " + config.path().string()).size());
        }
        // Earlier lines are dropped because the check below compares the complete list of
        // warnings, which must hold just this one.
        log.clear();
        EXPECT_FALSE(SaveHallDat(state, {{"LOST", 9}}));
        // The failure is lifted straight after the save, so it cannot reach the next case.
        SetFileWriteFailureForTesting(std::nullopt);
        EXPECT_EQ(log.Texts(SDL_LOG_PRIORITY_WARN), std::vector<std::string>{told + reason});
        EXPECT_EQ(ReadBytes(file), old);
        // One entry in the folder means the failed save left no partial or temporary file beside
        // the old table.
        EXPECT_EQ(std::distance(fs::directory_iterator(config.path()), fs::directory_iterator()), 1);
    }
}

} // namespace
