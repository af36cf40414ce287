// Damaged saves of every kind, made by seeded mutation of good ones: reading them never
// crashes, only the save errors come out of the readers, and a failed load changes nothing.
#include "game/HallOfFame.h"
#include "game/SaveSelfTest.h"
#include "game/State.h"
#include "game/TomlSave.h"
#include "game/save_loader.h"
#include "support/GameFolderWriter.h"
#include "support/OwnSaveWriter.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Rounds in each of the two tests; raising it makes both slower and also raises the number of
// failed loads the TOML test asks for.
constexpr int kRounds = 120;

// Binary mode keeps the bytes as they are on disk. An empty file gives an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so the whole text is on disk before
// a caller loads the file.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One damaged copy: cut short, bytes flipped, junk put in, deeply nested, huge numbers.
std::string Mutate(std::string text, std::mt19937& rng) {
    // Draws a number from 0 to n - 1. Zero needs its own answer, because n - 1 would wrap round to
    // the largest size_t.
    auto below = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    // One to three kinds of damage are stacked, so a later step has to cope with whatever an
    // earlier one left, even an empty text.
    const int steps = 1 + static_cast<int>(below(3));
    for (int s = 0; s < steps; ++s) {
        switch (below(6)) {
        case 0:
            // The + 1 makes both ends possible: length 0 and the full, uncut text.
            text.resize(below(text.size() + 1));
            break;
        case 1:
            // Up to four single-bit flips. Two of them can hit the same bit and cancel out, so a
            // round may leave the text whole.
            for (int k = 0; k < 4 && !text.empty(); ++k)
                text[below(text.size())] ^= static_cast<char>(1 << below(8));
            break;
        case 2: {
            std::string junk;
            // Between 0 and 11 bytes of any value, zero bytes included.
            for (std::size_t k = below(12); k > 0; --k)
                junk += static_cast<char>(below(256));
            text.insert(below(text.size() + 1), junk);
            break;
        }
        case 3: {
            // Up to 400 nested arrays, to strain a parser that recurses. The leading newline ends
            // the line it lands in, so in a TOML text the key starts a line of its own.
            const std::size_t depth = 1 + below(400);
            text.insert(below(text.size() + 1),
                        "\nx = " + std::string(depth, '[') + "1" + std::string(depth, ']') + "\n");
            break;
        }
        case 4: {
            // The limits of signed 64-bit and 32-bit integers and of unsigned 32-bit ones, a
            // number too big for 64 bits, and forms that are floats or a negative zero.
            static const char* const kHuge[] = {"9223372036854775807",
                                                "-9223372036854775808",
                                                "2147483647",
                                                "-2147483648",
                                                "4294967295",
                                                "99999999999999999999",
                                                "1e308",
                                                "-0",
                                                "nan"};
            // Replace a number in the text.
            const std::size_t at = text.find_first_of("0123456789", below(text.size() + 1));
            // The search starts anywhere, also inside a number: from the third digit of 123456 on,
            // the 12 stays in front of the new value. With no digit after the start the step does
            // nothing.
            if (at != std::string::npos) {
                const std::size_t end = text.find_first_not_of("0123456789", at);
                text.replace(at, end == std::string::npos ? std::string::npos : end - at, kHuge[below(9)]);
            }
            break;
        }
        default:
            if (!text.empty()) {
                const std::size_t at = below(text.size());
                // Repeats up to 63 bytes of the text at another place, which can give a TOML save
                // the same key or table twice. substr stops at the end of the text by itself.
                text.insert(at, text.substr(below(text.size()), below(64)));
            }
            break;
        }
    }
    return text;
}

// Runs the mutations against a game 1 folder written for the test. The home variables are set
// before Init, so that user data is looked for in the temporary folder.
class SaveFuzz : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
        testsupport::WriteGameFolder(game.path(), {1, false, false, 300});
        GetState().Init(false, game.path().string(), true, 0, false);
        // The priority belongs to the whole process, so the old one is kept for TearDown. Without
        // the higher one, the many loads meant to fail could flood the test output.
        previousPriority = SDL_LogGetPriority(SDL_LOG_CATEGORY_APPLICATION);
        SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    }
    void TearDown() override { SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, previousPriority); }

    testsupport::TempDir home{"quill-home"};
    testsupport::TempDir game{"quill-game"};
    testsupport::TempDir saves{"quill-saves"};
    SDL_LogPriority previousPriority = SDL_LOG_PRIORITY_INFO;
};

TEST_F(SaveFuzz, DamagedTomlSaves) {
    State& state = GetState();
    BuildSelfTestState();
    const fs::path basePath = saves / "base.toml";
    ASSERT_TRUE(SaveGameToml(state, basePath));
    const std::string base = ReadText(basePath);
    // The good dump is taken after a load, not straight from the built state, because later rounds
    // also get back to the good game by loading this file.
    ASSERT_TRUE(state.LoadGameToml(basePath));
    const std::string good = DumpStateText();

    // A fixed seed lets a failing round be repeated with the same build; SCOPED_TRACE names the
    // round.
    std::mt19937 rng(1234);
    int failed = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string text = Mutate(base, rng);
        SCOPED_TRACE(round);
        // Reading is fine and so is a SaveLoadError. Another exception type is not caught here and
        // fails the test.
        try {
            ReadSaveSummaryText(text);
        } catch (const SaveLoadError&) {
        }
        const fs::path path = saves / "damaged.toml";
        WriteText(path, text);
        if (state.LoadGameToml(path)) {
            // It read as a save after all; back to the good game for the next round.
            ASSERT_TRUE(state.LoadGameToml(basePath));
        } else {
            ++failed;
            ASSERT_EQ(DumpStateText(), good) << "a failed load changed the state\n" << text;
        }
    }
    // 120 / 4 is 30, so at least 31 rounds must fail. With fewer, the damage would be too mild to
    // exercise the unchanged-state check.
    EXPECT_GT(failed, kRounds / 4);
}

TEST_F(SaveFuzz, DamagedOwnSavesAndHallFiles) {
    State& state = GetState();
    testsupport::OwnSave save;
    save.name = "FUZZ";
    save.bankroll = 5000;
    save.cars.resize(3);
    // The spec indices become 0, 7 and 14, so the three cars differ.
    for (std::size_t i = 0; i < save.cars.size(); ++i) {
        save.cars[i].specIndex = static_cast<int>(i * 7);
        save.cars[i].flags = 0x47;
        // Each filled slot holds a code of its own part kind, and the second one a list of two
        // records, so the damage starts from lists that read well.
        save.cars[i].parts = {std::vector<testsupport::OwnSavePart>{{100, 200, 12}},
                              {{500, 9, 3}, {1, 1, 1}},
                              {{30, 0, 28}},
                              {{25, 0, 22}},
                              {},
                              {},
                              {{80, 10, 41}}};
    }
    // Codes 3 and 30 are known parts; 77 lies past the last part code, 42.
    save.spares = {{1, 2, 3}, {4, 5, 30}, {6, 7, 77}};
    save.known[2] = true;
    const std::vector<std::uint8_t> ownBase = testsupport::MakeOwnSave(save);
    // Mutate works on strings, which hold any byte, zeros included; the bytes are copied back into
    // vectors before parsing.
    const std::string ownText(ownBase.begin(), ownBase.end());
    const std::vector<std::uint8_t> hallBase = FormatHallDat({{"ONE", 1}, {"TWO", 22}, {"THREE", 333}});
    const std::string hallText(hallBase.begin(), hallBase.end());

    BuildSelfTestState();
    const fs::path basePath = saves / "base.toml";
    ASSERT_TRUE(SaveGameToml(state, basePath));
    ASSERT_TRUE(state.LoadGameToml(basePath));
    const std::string good = DumpStateText();
    std::mt19937 rng(99);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string own = Mutate(ownText, rng);
        const std::vector<std::uint8_t> bytes(own.begin(), own.end());
        try {
            ParseSaveFile(bytes);
        } catch (const SaveLoadError&) {
        }
        const fs::path path = saves / "SAVE";
        WriteText(path, own);
        if (LoadSaveGame(state, path)) {
            // Whatever such a file held, the game it gives can be saved and loaded again.
            ASSERT_TRUE(SaveGameToml(state, saves / "after.toml"));
            ASSERT_TRUE(state.LoadGameToml(saves / "after.toml"));
            ASSERT_TRUE(state.LoadGameToml(basePath));
        } else {
            ASSERT_EQ(DumpStateText(), good);
        }

        // Both formats draw from the same generator, so adding a draw for one changes the damage
        // done to the other in later rounds.
        const std::string hall = Mutate(hallText, rng);
        const std::vector<std::uint8_t> hallBytes(hall.begin(), hall.end());
        // The hall parser has no error to catch: it must return entries for any damaged input, and
        // an exception here fails the test.
        for (const State::HallEntry& entry : ParseHallDat(hallBytes.data(), hallBytes.size())) {
            EXPECT_FALSE(entry.name.empty());
            EXPECT_LE(entry.name.size(), kHallNameBytes);
        }
    }
}

} // namespace
