// A damaged picture library costs one warning naming the file, how many of its pictures were
// left out and why, however many of its records are damaged and however often they are asked for.
#include "data/AssetManager.h"
#include "data/BitmapLibrary.h"
#include "data/DosArtMode.h"
#include "data/LibPRules.h"
#include "race/RaceSettings.h"
#include "support/DosFolderWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LibraryWriter.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

constexpr int kPictures = 330;
constexpr int kSeSet = 1;

Asset Picture(int id) {
    return Asset{LibPAssetKind(1, id, kGame1), 1, id, kGame1};
}

// lib.p whose records from `first` on claim the largest real size, the first of them sized so
// that the pictures before them and the ones that fit fill the library's total exactly: every
// painted copy asked for afterwards is past it.
void FillTheTotalFrom(int first, std::vector<unsigned char>& libP) {
    const BitmapLibrary library = ReadBitmapLibrary(libP);
    uint64_t used = 0;
    for (int i = 0; i < first; ++i)
        used += uint64_t{library.entries[i].width} * library.entries[i].height;
    uint64_t left = kMaxLibraryPixels - used;
    std::map<int, std::array<int, 3>> claims;
    for (int i = first; i < library.count; ++i) {
        const uint64_t rows = std::min<uint64_t>(left / 1024, 1024);
        claims[i] = {1024, rows > 0 ? static_cast<int>(rows) : 1024, 5};
        left -= rows * 1024;
    }
    libP = ClaimPictureSizes(libP, claims);
}

// A DOS library of `count` records claiming 1024 x 1024 pictures, each a few bytes packed, in
// game 1's record form or game 2's.
std::vector<unsigned char> LargeDosLibrary(int count, bool game2Form = false) {
    DosLibraryPicture large;
    large.width = 1024;
    large.height = 1024;
    large.planar.assign(1024 / 8 * 1024 * 4, 0);
    return BuildDosBitmapLibrary(std::vector<DosLibraryPicture>(count, large), game2Form);
}

struct Shape {
    const char* name;
    std::function<void(const fs::path&)> write;
    bool dos;
    // Asks for every picture of the damaged file, as the scenes and cars would, some twice.
    std::function<void(AssetManager&)> ask;
    const char* file;
    int leftOut;
    int pictures;
    const char* reasons;
};

void WriteGame1(const fs::path& folder, std::function<void(std::vector<unsigned char>&)> damageLibP) {
    GameFolderOptions options{1, false, false, kPictures};
    if (damageLibP)
        options.patch = [&damageLibP](const std::string& name, std::vector<unsigned char>& bytes) {
            if (name == "lib.p")
                damageLibP(bytes);
        };
    WriteGameFolder(folder, options);
}

void AskLibP(AssetManager& assets) {
    for (const Palette12& ramp : {Palette12(9, 0xF00), Palette12(9, 0x00F)})
        for (int i = 0; i < kPictures; ++i) {
            assets.GetAsset(Picture(i));
            assets.GetPaintedAsset(assets.GetLibP(kGame1), Picture(i), ramp);
        }
}

TEST(DamagedFileWarnings, OneWarningPerFileWithTheCountAndTheReason) {
    const std::string total = "would take the library's pictures past 16777216 pixels";
    const Shape shapes[] = {
        {"lib.p with its last records enlarged within its limits",
         [](const fs::path& d) { WriteGame1(d, [](auto& b) { FillTheTotalFrom(290, b); }); }, false, AskLibP,
         "lib.p on VL1AMIGA_DISK2.adf in vl1amiga.zip", 0, kPictures, nullptr},
        {"lib.p with every record but the decal sheet past any real size",
         [](const fs::path& d) {
             WriteGame1(d, [](auto& b) {
                 std::map<int, std::array<int, 3>> claims;
                 for (int i = 0; i < kPictures; ++i)
                     if (i != 280)
                         claims[i] = {4096, 4096, 8};
                 b = ClaimPictureSizes(b, claims);
             });
         },
         false, AskLibP, "lib.p on VL1AMIGA_DISK2.adf in vl1amiga.zip", kPictures - 1, kPictures,
         "329 claim more than 1024 x 1024 x 8"},
        {"a DOS picture library of 40 records of 1024 x 1024",
         [](const fs::path& d) {
             WriteGame1(d, nullptr);
             ZipWriter zip;
             for (auto& [name, bytes] : MakeDosFiles(1))
                 zip.Add("VL1/" + name, name == "LIB2" ? LargeDosLibrary(40) : bytes);
             zip.WriteTo(d / "vl1pc.zip");
         },
         true,
         [](AssetManager& assets) {
             for (int round = 0; round < 2; ++round)
                 for (int i = 0; i < 40; ++i)
                     assets.GetDosLib2Picture(i, {}, false);
         },
         // The zip's own bytes take a little of its total too.
         "VL1/LIB2 in vl1pc.zip", 29, 40, "29 would take the pictures of vl1pc.zip past 12582912 pixels"},
        {"a car set's sprite library of 40 records of 1024 x 1024",
         [](const fs::path& d) {
             WriteGame1(d, nullptr);
             ZipWriter()
                 .Add("VLSE/LIB2", LargeDosLibrary(40))
                 .Add("VLSE/HOT_DATA", std::vector<unsigned char>(4096, 0))
                 .WriteTo(d / "vlsepc.zip");
         },
         false,
         [](AssetManager& assets) {
             for (int i = 0; i < 40; ++i) {
                 assets.GetCarSetSprite(kSeSet, i);
                 assets.GetCarSetSpritePainted(kSeSet, i, Palette12(9, 0x0F0));
             }
         },
         // Plain and painted sprites share the total with the zip's own bytes: six plain and five
         // painted fit.
         "VLSE/LIB2 in vlsepc.zip", 35, 40, "35 would take the pictures of vlsepc.zip past 12582912 pixels"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TempDir dir("quill-damaged");
        shape.write(dir.path());
        LogCapture log;
        {
            AssetManager assets;
            assets.Init(dir.path(), true, kGame1, shape.dos);
            assets.ReadAssets();
            shape.ask(assets);
            assets.ReportLeftOut();
            const int leftOut = assets.GetLeftOutReport().LeftOut(shape.file);
            if (shape.leftOut > 0)
                EXPECT_EQ(leftOut, shape.leftOut);
            else
                EXPECT_GT(leftOut, 40) << "the 40 enlarged records and painted copies past the total";
            const std::string line = std::string("AssetManager: ") + shape.file + ": " +
                                     std::to_string(leftOut) + " of " + std::to_string(shape.pictures) +
                                     " pictures left out: ";
            EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, line), 1);
            if (shape.reasons)
                EXPECT_TRUE(log.Contains(line + shape.reasons));
            else
                EXPECT_TRUE(log.Contains(total + ", ") && log.Contains(total + " once painted"));
            // Nothing else about its pictures, and no other reason given for them.
            EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 1);
            EXPECT_FALSE(log.Contains("Asset not found"));
            EXPECT_FALSE(log.Contains("Can't read data"));
            // What the file loses later is counted, not logged again.
            shape.ask(assets);
            assets.ReportLeftOut();
            EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 1);
        }
        SetDosArtMode(kAmigaArt);
        SetVl2DosMode(false);
    }
}

// Game 2's DOS art shows game 1's gearbox pictures (281, 284, 285) as LIB2 pictures of its own.
// When LIB2 has left those out past its file's total, the file's warning has told them: asking
// for them later adds no line, while a picture the files do not have at all is still reported.
TEST(DamagedFileWarnings, APictureAFileLeftOutIsAskedForQuietly) {
    TempDir dir("quill-damaged");
    WriteGameFolder(dir.path(), GameFolderOptions{2, false});
    ZipWriter zip;
    for (auto& [name, bytes] : MakeDosFiles(2))
        zip.Add(name, name == "LIB2" ? LargeDosLibrary(100, true) : bytes);
    zip.WriteTo(dir.path() / "vl2pc.zip");
    LogCapture log;
    {
        AssetManager assets;
        assets.Init(dir.path(), true, kGame2, true);
        assets.ReadAssets();
        ASSERT_TRUE(IsGame2DosArt()) << ::testing::PrintToString(log.Texts());
        for (int i = 0; i < 40; ++i) // the file's total taken by other pictures
            assets.GetDosLib2Picture(i, {}, false);
        const int before = assets.GetLeftOutReport().LeftOut("LIB2 in vl2pc.zip");
        // Each kind of request is looked up on its own.
        for (int kind : {0, 2})
            for (int id : {281, 284, 285})
                EXPECT_EQ(assets.GetAsset(Asset{kind, 1, id, kGame1}), nullptr) << id;
        EXPECT_EQ(assets.GetLeftOutReport().LeftOut("LIB2 in vl2pc.zip"), before + 3);
        assets.ReportLeftOut();
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "AssetManager: LIB2 in vl2pc.zip: "), 1);
        EXPECT_FALSE(log.Contains("Asset not found"));

        // Game 1's picture 318 has no DOS picture, and game 1's files are not there.
        EXPECT_EQ(assets.GetAsset(Asset{0, 1, 318, kGame1}), nullptr);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, "Warning: Asset not found (wrong type of asset?): 318"),
                  1);
    }
    SetDosArtMode(kAmigaArt);
    SetVl2DosMode(false);
}

// The start reports what its cars and scenes could not have, once its files are read and its
// opponents' bodies painted; a file that first loses pictures later is reported by the frame
// after, and neither again.
TEST(DamagedFileWarnings, TheStartAndThenThePlayReportEachFileOnce) {
    TempDir dir("quill-damaged");
    WriteGame1(dir.path(), [](auto& b) { FillTheTotalFrom(290, b); });
    ZipWriter()
        .Add("VLSE/LIB2", LargeDosLibrary(40))
        .Add("VLSE/HOT_DATA", std::vector<unsigned char>(4096, 0))
        .WriteTo(dir.path() / "vlsepc.zip");
    LogCapture log;
    SceneHarnessOptions options;
    options.folder = dir.path().string();
    options.mute = true;
    SceneHarness harness(options);
    // lib.p, and the data file whose drivers' faces lie past these 330 pictures: one line, as
    // both are members of the one zip.
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "AssetManager: lib.p on VL1AMIGA_DISK2.adf in vl1amiga.zip: "),
              1)
        << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "VL_Data on VL1AMIGA_DISK2.adf"), 1)
        << ::testing::PrintToString(log.Texts());
    EXPECT_TRUE(log.Contains("pixels once painted")) << "the opponents' bodies are painted at start";

    for (int i = 0; i < 40; ++i)
        harness.Assets().GetCarSetSprite(kSeSet, i);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "AssetManager: "), 1) << "told by the next frame";
    harness.Step();
    EXPECT_EQ(
        log.Count(SDL_LOG_PRIORITY_WARN,
                  "AssetManager: VLSE/LIB2 in vlsepc.zip: 29 of 40 pictures left out: 29 would take the "
                  "pictures of vlsepc.zip past 12582912 pixels"),
        1);
    for (int i = 0; i < 40; ++i)
        harness.Assets().GetCarSetSpritePainted(kSeSet, i, Palette12(9, 0x0F0));
    harness.Step(3);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "AssetManager: "), 2);
}

} // namespace
