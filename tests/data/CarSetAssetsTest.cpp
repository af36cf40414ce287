/*
 * Checks which car sets a start offers, which of them can be switched on, and what their sprites,
 * car data, settings and warnings look like when files are present, absent or damaged. Each test
 * lays out a temporary game folder from generated files, starts an AssetManager on it and
 * questions the sets by index. The Amiga zips are built once and copied into each folder, while
 * the settings folder is new for every test. Log capture has to begin before the start, because
 * loading is what writes most of the lines checked.
 */
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/Settings.h"
#include "game/CarSets.h"
#include "gfx/Bitmap.h"
#include "race/RaceSettings.h"
#include "support/DosFolderWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LibraryWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// These are the set indices the AssetManager calls take, so they must follow the order of the sets
// in the program; valid indices run from 0 to 2.
constexpr int kAmigaSet = 0;
constexpr int kSeSet = 1;
constexpr int kVl2Set = 2;

class CarSetAssets : public ::testing::Test {
  protected:
    // The two Amiga folders are built once for the whole suite and only copied from afterwards, so
    // a test must not change them.
    static void SetUpTestSuite() {
        amiga1_ = new TempDir("quill-sets1");
        amiga2_ = new TempDir("quill-sets2");
        WriteGameFolder(amiga1_->path(), {1, false, false, 300});
        WriteGameFolder(amiga2_->path(), {2, false, false, 300});
    }
    static void TearDownTestSuite() {
        delete amiga1_;
        delete amiga2_;
    }
    // Settings are read from and saved to the test's own folder, so a choice saved by one test
    // cannot switch a set on in another.
    void SetUp() override { SetConfigDirectoryOverride(config_.path()); }
    // The config override and both DOS modes outlive the AssetManager that a test starts, so they
    // are put back here. This runs before config_ is destroyed, so the override does not outlast
    // its folder.
    void TearDown() override {
        SetConfigDirectoryOverride(std::nullopt);
        SetDosArtMode(kAmigaArt);
        SetVl2DosMode(false);
    }
    static void AddAmiga(const fs::path& folder, int game) {
        const char* zip = game == 2 ? "vl2amiga.zip" : "vl1amiga.zip";
        fs::copy_file((game == 2 ? amiga2_ : amiga1_)->path() / zip, folder / zip);
    }
    // Init must come before ReadAssets: it is given the folder, game and art that the reading
    // depends on. The files have to be in the folder before this is called.
    static std::unique_ptr<AssetManager> Start(const fs::path& folder, GameId game, bool dos) {
        auto assets = std::make_unique<AssetManager>();
        assets->Init(folder, true, game, dos);
        assets->ReadAssets();
        return assets;
    }
    TempDir config_{"quill-sets-config"};
    static TempDir* amiga1_;
    static TempDir* amiga2_;
};
TempDir* CarSetAssets::amiga1_ = nullptr;
TempDir* CarSetAssets::amiga2_ = nullptr;

TEST_F(CarSetAssets, AvailabilityAndEnabling) {
    struct Case {
        const char* name;
        int game;
        bool dos;
        std::function<void(const fs::path&)> layout;
        bool available[3];
        bool enabledWhenAsked[3]; // after SetCarSetEnabled(i, true) for every set
    };
    // Being available and being allowed on are separate. With game 2's DOS art the Amiga set is
    // available from game 1's Amiga files, yet asking for it has no effect until game 1's DOS cars
    // are there too. The SE set needs its car data as well as its sprite library, from the zip or
    // loose.
    const Case cases[] = {
        {"game 1 alone", 1, false, [](const fs::path&) {}, {true, false, false}, {true, false, false}},
        {"game 1 with the SE set in its zip",
         1,
         false,
         [](const fs::path& d) { WriteSeFiles(d, false); },
         {true, true, false},
         {true, true, false}},
        {"game 1 with the SE set loose",
         1,
         false,
         [](const fs::path& d) { WriteSeFiles(d, true); },
         {true, true, false},
         {true, true, false}},
        {"SE without its car data",
         1,
         false,
         [](const fs::path& d) { WriteSeFiles(d, false, false); },
         {true, false, false},
         {true, false, false}},
        {"game 2 with game 1's Amiga files",
         2,
         false,
         [](const fs::path& d) { AddAmiga(d, 1); },
         {true, false, true},
         {true, false, true}},
        {"game 2 DOS art without game 1's DOS cars",
         2,
         true,
         [](const fs::path& d) {
             AddAmiga(d, 1);
             WriteDosFiles(d, 2, false);
         },
         {true, false, true},
         {false, false, true}},
        {"game 2 DOS art with game 1's DOS cars",
         2,
         true,
         [](const fs::path& d) {
             AddAmiga(d, 1);
             WriteDosFiles(d, 2, false);
             WriteDosFiles(d, 1, false);
         },
         {true, false, true},
         {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-sets");
        AddAmiga(dir.path(), c.game);
        c.layout(dir.path());
        auto assets = Start(dir.path(), c.game == 2 ? kGame2 : kGame1, c.dos);
        // The own set is the one belonging to the game being started: index 2 for game 2, index 0
        // for game 1.
        const int own = c.game == 2 ? kVl2Set : kAmigaSet;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(assets->IsCarSetAvailable(i), c.available[i]);
            // This is read before set i is asked for, while the sets below it have been asked for
            // already, so it also shows that switching one set on leaves the later ones off.
            EXPECT_EQ(assets->IsCarSetEnabled(i), i == own) << "only the own set is on at first";
            assets->SetCarSetEnabled(i, true);
        }
        // The answers are read in a second pass, once all three sets have been asked for, so a set
        // that pushed out an earlier one would show.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(assets->IsCarSetEnabled(i), c.enabledWhenAsked[i]) << i;
        // The own set cannot be switched off.
        assets->SetCarSetEnabled(own, false);
        EXPECT_TRUE(assets->IsCarSetEnabled(own));
        if (!c.available[kSeSet]) {
            EXPECT_EQ(assets->GetCarSetSpriteIndex(kSeSet).count, 0);
        }
    }
}

TEST_F(CarSetAssets, OutOfRangeSetsGiveNothing) {
    TempDir dir("quill-sets-range");
    AddAmiga(dir.path(), 1);
    auto assets = Start(dir.path(), kGame1, false);
    // These are the nearest indices on either side of the valid range 0 to 2. Switching such a set
    // on must do nothing, and the getters must give empty data, a count of 0 or null.
    for (int i : {-1, 3}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(assets->IsCarSetAvailable(i));
        EXPECT_FALSE(assets->IsCarSetEnabled(i));
        assets->SetCarSetEnabled(i, true);
        EXPECT_TRUE(assets->GetCarSetData(i).empty());
        EXPECT_EQ(assets->GetCarSetSpriteIndex(i).count, 0);
        EXPECT_EQ(assets->GetCarSetSprite(i, 0), nullptr);
        EXPECT_EQ(assets->GetCarSetSpritePainted(i, 0, {0x111}), nullptr);
    }
}

TEST_F(CarSetAssets, SpritesPlainAndPainted) {
    TempDir dir("quill-sets-sprites");
    AddAmiga(dir.path(), 1);
    WriteSeFiles(dir.path(), false);
    LogCapture log;
    auto assets = Start(dir.path(), kGame1, false);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Car set 'vlse': 12 sprites, 4096 bytes of car data"), 1);
    EXPECT_EQ(assets->GetCarSetData(kSeSet).size(), 4096u);

    Bitmap* plain = assets->GetCarSetSprite(kSeSet, 3);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetSurface()->w, 32);
    // The same pointer must come back on a second request, so the sprite is cached and belongs to
    // the manager; callers must not delete it. An empty ramp means no paint and gives that same
    // plain sprite.
    EXPECT_EQ(assets->GetCarSetSprite(kSeSet, 3), plain);
    EXPECT_EQ(assets->GetCarSetSpritePainted(kSeSet, 3, {}), plain);
    // Only entries 2 and 6 hold a colour, red and green with four bits a channel. The painted
    // sprite is cached apart from the plain one.
    const Palette12 ramp = {0, 0, 0xF00, 0, 0, 0, 0x0F0, 0, 0};
    Bitmap* painted = assets->GetCarSetSpritePainted(kSeSet, 3, ramp);
    ASSERT_NE(painted, nullptr);
    EXPECT_NE(painted, plain);
    EXPECT_EQ(assets->GetCarSetSpritePainted(kSeSet, 3, ramp), painted);

    // The start's lines are dropped so the count below covers these two requests alone: the plain
    // and the painted one each log sprite 50 once, as the library ends at 11.
    log.clear();
    EXPECT_EQ(assets->GetCarSetSprite(kSeSet, 50), nullptr);
    EXPECT_EQ(assets->GetCarSetSpritePainted(kSeSet, 50, ramp), nullptr);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Car set 'vlse': sprite 50 out of range (12 entries)"), 2);
}

TEST_F(CarSetAssets, SettingsKeepTheChoiceAndADamagedLibraryIsLeftOut) {
    TempDir dir("quill-sets-settings");
    AddAmiga(dir.path(), 1);
    WriteSeFiles(dir.path(), true);
    {
        // The first manager is gone before the second starts, so the choice can only reach the
        // second through the saved settings.
        auto assets = Start(dir.path(), kGame1, false);
        assets->SetCarSetEnabled(kSeSet, true);
        assets->SaveSettings();
    }
    EXPECT_EQ(GetConfigValue("car_set_vlse"), "1");
    EXPECT_EQ(GetConfigValue("car_set_amiga"), "") << "the own set has no key";
    {
        auto assets = Start(dir.path(), kGame1, false);
        EXPECT_TRUE(assets->IsCarSetEnabled(kSeSet));
    }
    // A sprite library that does not read leaves the set out, with a warning.
    std::vector<unsigned char> cut = MakeDosLibrary(1, 1, 12);
    // Forty bytes cannot hold the twelve sprites the library's header announces. The saved "1" for
    // this set is still in the settings, so the last start also shows that a saved choice does not
    // switch on a set that is unavailable.
    cut.resize(40);
    std::ofstream(dir / "VLSE/LIB2", std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    LogCapture log;
    auto assets = Start(dir.path(), kGame1, false);
    EXPECT_FALSE(assets->IsCarSetAvailable(kSeSet));
    EXPECT_FALSE(assets->IsCarSetEnabled(kSeSet));
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "AssetManager: VLSE/LIB2 in the game folder is unusable"), 1);
}

TEST_F(CarSetAssets, ASetFileThatGivesNothingIsToldOnceWithWhatItCosts) {
    // Whether the set is chosen or not: the start tells it, not the first car list that asks.
    const auto write = [](const fs::path& d, const std::string& name,
                          const std::vector<unsigned char>& bytes) {
        // The stream is a temporary, closed at the end of its statement, so the bytes are on disk
        // before a start reads them. The folder may exist already, which create_directories
        // accepts.
        fs::create_directories(d / "VLSE");
        std::ofstream(d / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> layout;
        std::string warning;
    } cases[] = {
        {"a VLSE/HOT_DATA cut to 100 bytes",
         [&](const fs::path& d) {
             // A whole set is written first and one file then replaced, so the warning can only
             // come from that file.
             WriteSeFiles(d, true);
             write(d, "VLSE/HOT_DATA", std::vector<unsigned char>(100, 0));
         },
         "AssetManager: VLSE/HOT_DATA in the game folder is left out: it is too short for the cars' records "
         "(100 "
         "bytes, 1904 needed); no Vorlance SE car set"},
        {"a VLSE/HOT_DATA whose checksum fails",
         [](const fs::path& d) {
             WriteSeFiles(d, false);
             DamageZipMemberData(d / "vlsepc.zip", "VLSE/HOT_DATA");
         },
         "AssetManager: VLSE/HOT_DATA in vlsepc.zip is left out: it is damaged (it does not unpack whole "
         "with "
         "its checksum); no Vorlance SE car set"},
        {"an empty VLSE/LIB2",
         [&](const fs::path& d) {
             WriteSeFiles(d, true);
             write(d, "VLSE/LIB2", {});
         },
         "AssetManager: VLSE/LIB2 in the game folder is left out: it is empty; no SE decals or Vorlance SE "
         "car "
         "set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-sets-short");
        AddAmiga(dir.path(), 1);
        c.layout(dir.path());
        LogCapture log;
        auto assets = Start(dir.path(), kGame1, false);
        assets->ReportLeftOut();
        EXPECT_FALSE(assets->IsCarSetAvailable(kSeSet));
        // The full list of warnings is compared, so a second line about the same file, or one
        // about any other, fails the case.
        EXPECT_EQ(log.Texts(SDL_LOG_PRIORITY_WARN), std::vector<std::string>{c.warning});
    }
}

TEST_F(CarSetAssets, APaddedZipKeepsItsSetWithinItsTotal) {
    // vlsepc.zip's members run on with zeros to the member limit. The car data is kept whole
    // and counts against the zip's total with the decals: beside eight decals of 1024 x 1024
    // it would pass it, so the set is left out, told once.
    struct Case {
        const char* name;
        bool largeDecals;
        bool available;
    };
    const Case cases[] = {{"padded", false, true}, {"padded, large decals", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-sets-padded");
        AddAmiga(dir.path(), 1);
        std::vector<unsigned char> library = MakeDosLibrary(1, 1, 200);
        if (c.largeDecals)
            library = ClaimDosPictureSizes(library, false, 1024, 1024);
        // This is 16777216 - 4096 = 16773120 bytes. Eight decals of 1024 x 1024 at 4 bytes a pixel
        // take 33554432, and together they make 50327552. The zip's total of 12582912 pixels is
        // 50331648 bytes, which leaves just 4096 for what is kept of VLSE/LIB2.
        const std::size_t padded = (std::size_t{16} << 20) - 4096;
        library.resize(padded, 0);
        ZipWriter()
            .Add("VLSE/LIB2", std::move(library))
            .Add("VLSE/HOT_DATA", std::vector<unsigned char>(padded, 0))
            .WriteTo(dir / "vlsepc.zip");
        LogCapture log;
        auto assets = Start(dir.path(), kGame1, false);
        // All eight decals must load in both cases: when the total runs short, the car data gives
        // way and not the decals.
        for (int i = 0; i < 8; ++i)
            EXPECT_NE(assets->GetDosDecal(i), nullptr) << i;
        EXPECT_EQ(assets->IsCarSetAvailable(kSeSet), c.available);
        // When the set is kept, its data has the full padded length, as the zeros at its end are
        // not trimmed.
        EXPECT_EQ(assets->GetCarSetData(kSeSet).size(), c.available ? padded : 0u);
        assets->ReportLeftOut();
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "VLSE/HOT_DATA in vlsepc.zip is left out"),
                  c.available ? 0 : 1);
        if (c.available) {
            EXPECT_NE(assets->GetCarSetSprite(kSeSet, 3), nullptr);
        }
    }
}

} // namespace
