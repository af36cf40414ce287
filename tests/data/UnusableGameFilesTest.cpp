// The checks that decide whether a start can use a game's lib.p and Amiga data file: they
// refuse only what the readers would fail on, never damage the readers take as real values.
#include "data/BitmapLibrary.h"
#include "data/GameDataFile.h"
#include "support/GameDataWriter.h"
#include "support/GameFolderWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Record i of a library: its 28 bytes after the 2-byte count.
std::size_t RecordAt(int i) {
    return 2 + 28 * static_cast<std::size_t>(i);
}
void PutBe16(Bytes& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<unsigned char>(value >> 8);
    bytes[at + 1] = static_cast<unsigned char>(value);
}

} // namespace

TEST(UnusableGameFiles, ALibraryIsRefusedOnlyForWhatItsStartWouldRead) {
    const Bytes intact = testsupport::MakeLibP(300);
    const std::string size = std::to_string(intact.size()) + " bytes";
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::string why; // empty: the start takes it
    };
    const Case cases[] = {
        {"intact", [](Bytes&) {}, ""},
        {"no count", [](Bytes& b) { b.resize(1); }, "it is too short for its picture count (1 byte)"},
        {"index cut", [](Bytes& b) { b.resize(RecordAt(299)); },
         "its index of 300 pictures runs past its end (8374 bytes, 8402 needed)"},
        {"last picture one byte short", [](Bytes& b) { b.pop_back(); },
         "1 of its 300 pictures run past its end (" + std::to_string(intact.size() - 1) +
             " bytes, the first: picture 299)"},
        // A record claiming more than any picture is left out on its own, wherever it points.
        {"impossible size, offset outside",
         [](Bytes& b) {
             PutBe16(b, RecordAt(5), 0xFFFF);
             std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(RecordAt(5) + 22), 4, 0xFF);
         },
         ""},
        {"packed bytes overwritten", [](Bytes& b) { std::fill(b.end() - 4000, b.end(), 0); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = intact;
        c.damage(bytes);
        EXPECT_EQ(LibraryUnusable(bytes), c.why);
    }
}

TEST(UnusableGameFiles, ADataFileIsRefusedOnlyWhenItGivesNoCar) {
    for (const int game : {1, 2}) {
        SCOPED_TRACE(game);
        const GameId id = game == 2 ? kGame2 : kGame1;
        const Bytes intact = testsupport::MakeAmigaGameData(game);
        const std::size_t adsAt = game == 2 ? kGame2AdsOffset : kGame1AdsOffset;
        EXPECT_EQ(AmigaCarDataUnusable(intact, id, 391), "");
        // A library too small for some of its cars still gives the others.
        EXPECT_EQ(AmigaCarDataUnusable(intact, id, 200), "");

        const Bytes records(intact.begin(), intact.begin() + 800);
        EXPECT_EQ(AmigaCarDataUnusable(records, id, 391),
                  "it is too short for the cars' records (800 bytes, " +
                      std::string(game == 2 ? "880" : "844") + " needed)");
        const Bytes ads(intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(adsAt - 1));
        EXPECT_EQ(AmigaCarDataUnusable(ads, id, 391), "it is too short for the cars' ads (" +
                                                          std::to_string(adsAt - 1) + " bytes, " +
                                                          std::to_string(adsAt) + " needed)");
        EXPECT_EQ(AmigaCarDataUnusable(intact, id, 1).rfind("none of its ", 0), 0u);
    }
    // Game 1's ads are read whole or not at all: one without its end fails the file.
    Bytes open = testsupport::MakeAmigaGameData(1);
    std::replace(open.begin() + static_cast<std::ptrdiff_t>(kGame1AdsOffset), open.end(), 0, 0x41);
    EXPECT_EQ(AmigaCarDataUnusable(open, kGame1, 391),
              "a car's ad runs past its end (" + std::to_string(open.size()) + " bytes)");
}

// The data file's other picture numbers: each stored as the number + 1 (0: none), checked against
// lib.p's size at its edge, and a car's parts only where the set keeps the car.
TEST(UnusableGameFiles, ADataFilesPictureNumbersOutsideLibPAreFoundWhereTheGameLooksThemUp) {
    constexpr std::size_t kPictures = 391; // the generated lib.p's
    for (const int game : {1, 2}) {
        const GameId id = game == 2 ? kGame2 : kGame1;
        const std::size_t refs = game == 2 ? 660 : 584;
        struct Case {
            const char* name;
            std::function<void(Bytes&)> damage;
            int drivers, cars, firstPicture;
        };
        const Case cases[] = {
            {"intact", [](Bytes&) {}, 0, 0, -1},
            {"a face at lib.p's last picture", [](Bytes& b) { PutBe16(b, 14, kPictures); }, 0, 0, -1},
            {"a face just past it", [](Bytes& b) { PutBe16(b, 14, kPictures + 1); }, 1, 0, 391},
            {"two faces 0xFFFF",
             [](Bytes& b) {
                 PutBe16(b, 4, 0xFFFF);
                 PutBe16(b, 214, 0xFFFF);
             },
             2, 0, 65534},
            {"a face of none", [](Bytes& b) { PutBe16(b, 4, 0); }, 0, 0, -1},
            {"a bumper just past lib.p", [&](Bytes& b) { PutBe16(b, refs + 10 + 8, kPictures + 1); }, 0, 1,
             391},
            {"two parts of one car",
             [&](Bytes& b) {
                 PutBe16(b, refs + 2, 400);
                 PutBe16(b, refs + 4, 500);
             },
             0, 1, 399},
            // A car the set does not keep shows none of its pictures.
            {"a part of a car without a model",
             [&](Bytes& b) {
                 PutBe16(b, 220, 0);
                 PutBe16(b, refs + 4, 0xFFFF);
             },
             0, 0, -1},
            {"a part of a car whose body is outside",
             [&](Bytes& b) {
                 PutBe16(b, 220 + (game == 2 ? 16 : 12), 0xFFFF);
                 PutBe16(b, refs + 4, 0xFFFF);
             },
             0, 0, -1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(game) + ", " + c.name);
            Bytes bytes = testsupport::MakeAmigaGameData(game);
            c.damage(bytes);
            const DataFilePicturesOutside found = FindDataFilePicturesOutside(bytes, id, kPictures, true);
            EXPECT_EQ(found.drivers, c.drivers);
            EXPECT_EQ(found.cars, c.cars);
            EXPECT_EQ(found.numbers.empty() ? -1 : found.numbers.front(), c.firstPicture);
            EXPECT_EQ(found.Any(), c.drivers + c.cars > 0);
            // The DOS art draws its cars' parts from its own files.
            EXPECT_EQ(FindDataFilePicturesOutside(bytes, id, kPictures, false).cars, 0);
        }
    }
}
