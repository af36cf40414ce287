#include "data/AssetManager.h"
#include "data/BitmapLibrary.h"
#include "data/DosArtMode.h"
#include "data/Exepack.h"
#include "data/LibPRules.h"
#include "gfx/Bitmap.h"
#include "gfx/SFont/SFont.h"
#include "race/RaceSettings.h"
#include "support/AdfWriter.h"
#include "support/DosFolderWriter.h"
#include "support/DosSceneryWriter.h"
#include "support/ExepackWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LibraryWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using Bytes = std::vector<unsigned char>;

SDL_Color PixelAt(const Bitmap* picture, int x, int y) {
    SDL_Surface* s = picture->GetSurface();
    Uint32 value = 0;
    SDL_LockSurface(s);
    std::memcpy(&value, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
    SDL_UnlockSurface(s);
    SDL_Color c{};
    SDL_GetRGBA(value, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

std::string Rgba(SDL_Color c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

Asset Picture(int id, GameId game) {
    Asset a;
    a.kind = LibPAssetKind(1, id, game);
    a.source = 1;
    a.id = id;
    a.game = game;
    return a;
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A DOS zip of a game with some of its files replaced (an empty replacement leaves it out).
void WriteDosZip(const fs::path& folder, int game, const std::map<std::string, Bytes>& replaced) {
    ZipWriter zip;
    for (auto& [name, bytes] : MakeDosFiles(game)) {
        auto it = replaced.find(name);
        if (it != replaced.end() && it->second.empty())
            continue;
        zip.Add(game == 2 ? name : "VL1/" + name, it != replaced.end() ? it->second : bytes);
    }
    zip.WriteTo(folder / (game == 2 ? "vl2pc.zip" : "vl1pc.zip"));
}

class DosArt : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        amiga1_ = new TempDir("quill-amiga1");
        amiga2_ = new TempDir("quill-amiga2");
        WriteGameFolder(amiga1_->path(), {1, false, false, 300});
        WriteGameFolder(amiga2_->path(), {2, false, false, 300});
    }
    static void TearDownTestSuite() {
        delete amiga1_;
        delete amiga2_;
    }
    void TearDown() override {
        SetDosArtMode(kAmigaArt);
        SetVl2DosMode(false);
    }
    // A folder with the Amiga files of the given games.
    static void AddAmiga(const fs::path& folder, std::initializer_list<int> games) {
        for (int g : games) {
            const char* zip = g == 2 ? "vl2amiga.zip" : "vl1amiga.zip";
            fs::copy_file((g == 2 ? amiga2_ : amiga1_)->path() / zip, folder / zip);
        }
    }
    static std::unique_ptr<AssetManager> Start(const fs::path& folder, GameId game, bool dos) {
        auto assets = std::make_unique<AssetManager>();
        assets->Init(folder, true, game, dos);
        assets->ReadAssets();
        return assets;
    }
    // A start of `game`'s DOS art in `dir`, holding its Amiga files and what `layout` writes:
    // the manager, once it has told what the start's files lost, and the warnings of the start.
    static std::unique_ptr<AssetManager> StartDosArtIn(const TempDir& dir, int game,
                                                       const std::function<void(const fs::path&)>& layout,
                                                       std::vector<std::string>& warnings) {
        AddAmiga(dir.path(), {game});
        layout(dir.path());
        LogCapture log;
        auto assets = Start(dir.path(), game == 2 ? kGame2 : kGame1, true);
        assets->ReportLeftOut();
        EXPECT_EQ(GetDosArtMode(), game == 2 ? kGame2DosArt : kGame1DosArt);
        warnings = log.Texts(SDL_LOG_PRIORITY_WARN);
        return assets;
    }
    static TempDir* amiga1_;
    static TempDir* amiga2_;
};
TempDir* DosArt::amiga1_ = nullptr;
TempDir* DosArt::amiga2_ = nullptr;

// The colour a generated DOS picture's ground shows (it is drawn in DosGroundIndex(id)).
SDL_Color Ground(const Bitmap* picture) {
    return PixelAt(picture, 31, 10);
}

TEST_F(DosArt, Game1RunsInItsDosPictures) {
    TempDir dir("quill-dos1");
    AddAmiga(dir.path(), {1});
    WriteDosFiles(dir.path(), 1, false);
    LogCapture log;
    auto assets = Start(dir.path(), kGame1, true);
    EXPECT_EQ(GetDosArtMode(), kGame1DosArt);
    EXPECT_FALSE(IsVl2DosMode());
    EXPECT_FALSE(log.Contains("DOS graphics need"));
    EXPECT_TRUE(log.Contains("DOS art: LIB1 9, LIB2 268, LIB3 0 pictures"));

    // Amiga picture 0 is DOS picture 1072: LIB2, default colours (ground 7 is dark blue).
    Bitmap* substitute = assets->GetAsset(Picture(0, kGame1));
    ASSERT_NE(substitute, nullptr);
    EXPECT_EQ(substitute->GetSurface()->w, 32);
    EXPECT_EQ(DosGroundIndex(1072), 7);
    EXPECT_EQ(Rgba(Ground(substitute)), "0,0,170,255");
    EXPECT_EQ(assets->GetAsset(Picture(0, kGame1)), substitute) << "cached";
    // A picture without a DOS counterpart stays Amiga (64 wide).
    EXPECT_EQ(assets->GetAsset(Picture(20, kGame1))->GetSurface()->w, 64);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "DOS mode, Amiga picture: game 0 id 20 (plain)"), 1);

    // The DOS font is the main font.
    ASSERT_NE(assets->GetMainFont(), nullptr);
    EXPECT_EQ(assets->GetMainFont()->space_width, kGeneratedDosFontSpace);
    EXPECT_FALSE(assets->GetDosExe().empty());

    // Eight decals, four 24 x 16 cursors from LIB1 picture 1, 4 and 5 copies of 1.
    ASSERT_TRUE(assets->HasDosDecals());
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(assets->GetDosDecal(i), nullptr) << i;
    EXPECT_EQ(assets->GetDosDecal(8), nullptr);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Loaded 8 DOS decals from LIB2"), 1);
    const auto& icons = assets->GetIcons();
    ASSERT_EQ(icons.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(icons.at(i)->GetSurface()->w, 24);
        EXPECT_EQ(icons.at(i)->GetSurface()->h, 16);
    }
    // The strip's colour 0 is transparent, its arrow drawn in colour 4 + cell.
    EXPECT_EQ(PixelAt(icons.at(0).get(), 20, 2).a, 0);
    EXPECT_EQ(Rgba(PixelAt(icons.at(0).get(), 0, 0)), "255,255,255,255");
    EXPECT_EQ(Rgba(PixelAt(icons.at(4).get(), 0, 0)), Rgba(PixelAt(icons.at(1).get(), 0, 0)));
    EXPECT_NE(icons.at(4).get(), icons.at(1).get());
}

TEST_F(DosArt, Game2ColoursAndCursors) {
    TempDir dir("quill-dos2");
    AddAmiga(dir.path(), {2});
    WriteDosFiles(dir.path(), 2, false);
    LogCapture log;
    auto assets = Start(dir.path(), kGame2, true);
    EXPECT_EQ(GetDosArtMode(), kGame2DosArt);
    EXPECT_TRUE(IsVl2DosMode());
    EXPECT_TRUE(log.Contains("DOS art: LIB1 4, LIB2 212, LIB3 78 pictures"));
    EXPECT_EQ(assets->GetMainFont()->space_width, kGeneratedDosFontSpace);
    EXPECT_TRUE(assets->GetVl2Shp().size() > 0);
    EXPECT_FALSE(assets->HasGame1DosCars());

    struct Case {
        const char* name;
        Asset request;
        int id;
        const char* ground;
    };
    const Case cases[] = {
        // LIB2 takes the game-2 colour fix: colour 8 becomes EGA 1.
        {"LIB2 with colour fix", Picture(33, kGame2), 1008, "0,0,170,255"},
        // ... except colours 6 and 7: colour 7 stays dark blue (the fix would make it black).
        {"LIB2 colour 7 outside the fix", Picture(32, kGame2), 1007, "0,0,170,255"},
        // LIB3 keeps the default palette: colour 10 stays red.
        {"LIB3 without colour fix", Picture(70, kGame2), 2011, "170,0,0,255"},
        // Picture 1209 has colours of its own: colour 1 is EGA 1.
        {"picture 1209", Picture(296, kGame1), 1209, "0,0,170,255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap* picture = assets->GetAsset(c.request);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(Rgba(Ground(picture)), c.ground) << "ground index " << DosGroundIndex(c.id);
    }
    // Game 1's pictures with no counterpart in game 2's DOS art give nothing here.
    EXPECT_EQ(assets->GetDosSubstitute(Picture(5, kGame1)), nullptr);

    // Cursors 0-2 are 16 x 16 strips; 3 stays the Amiga one, 4 and 5 copy 1.
    const auto& icons = assets->GetIcons();
    for (int i : {0, 1, 2, 4, 5}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(icons.at(i)->GetSurface()->w, 16);
        EXPECT_EQ(icons.at(i)->GetSurface()->h, 16);
    }
    EXPECT_EQ(icons.at(3)->GetSurface()->h, 14);
}

TEST_F(DosArt, Game2BorrowsGame1sDosCars) {
    TempDir dir("quill-dos21");
    AddAmiga(dir.path(), {1, 2});
    WriteDosFiles(dir.path(), 2, false);
    WriteDosFiles(dir.path(), 1, false);
    auto assets = Start(dir.path(), kGame2, true);
    ASSERT_TRUE(assets->HasGame1DosCars());
    EXPECT_EQ(assets->GetGame1Lib2Index().count, 268);
    // Game 1's picture 5 is game 1's DOS picture 1021, drawn from game 1's LIB2 without the
    // colour fix (colour 8 stays cyan).
    Bitmap* borrowed = assets->GetDosSubstitute(Picture(5, kGame1));
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(DosGroundIndex(1021), 8);
    EXPECT_EQ(Rgba(Ground(borrowed)), "0,170,170,255");
    // One whose game-1 DOS id lies in LIB1 stays Amiga.
    EXPECT_EQ(assets->GetDosSubstitute(Picture(297, kGame1)), nullptr);
    // The game-1 LIB2 pictures have their own cache.
    Bitmap* own = assets->GetDosLib2Picture(21, {}, true);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(assets->GetDosLib2Picture(21, {}, true), own);
    EXPECT_NE(assets->GetDosLib2Picture(21, {}, false), own);
}

TEST_F(DosArt, IncompleteOrDamagedDosFilesKeepTheAmigaArt) {
    Bytes cutLib2 = MakeDosLibrary(1, 1, 268);
    cutLib2.resize(cutLib2.size() / 2);
    struct Case {
        const char* name;
        int game;
        std::function<void(const fs::path&)> layout;
        std::vector<std::string> warnings; // parts of the warnings, in order
    };
    // A game-2 library whose one record points far past its bytes, padded to the member limit:
    // kept as it is, three of them would fill the zip's total and push out the sound data file.
    Bytes farRecord = {1, 0, 8, 0, 8, 0, 4, 0};
    farRecord.resize(8 + 16, 0);
    for (unsigned char b : {0x00, 0xFF, 0xFF, 0x7F, 16, 0})
        farRecord.push_back(b);
    farRecord.resize((std::size_t{16} << 20) - 4096, 0);
    Bytes paddedData;
    for (auto& [name, bytes] : MakeDosFiles(2))
        if (name == "VL2_DATA")
            paddedData = bytes;
    paddedData.resize(farRecord.size(), 0);
    // A game-2 library whose one picture's packed bytes lie at the end of the member limit: it
    // reads, and all of it is kept. Three of them all but fill the zip's total: the padded data
    // file is left out, and with it the DOS art.
    Bytes farPicture = MakeDosLibrary(2, 0, 1);
    const std::size_t header = 2 + kDosRecordGame2;
    const std::size_t packed = farPicture[header - 2] | farPicture[header - 1] << 8;
    const Bytes picture(farPicture.end() - static_cast<std::ptrdiff_t>(packed), farPicture.end());
    farPicture.resize(farRecord.size() - packed, 0);
    farPicture.insert(farPicture.end(), picture.begin(), picture.end());
    const std::size_t offset = farPicture.size() - packed - header;
    for (int i = 0; i < 4; ++i)
        farPicture[header - 6 + i] = static_cast<unsigned char>(offset >> (8 * i));
    const Case cases[] = {
        // The zip's own line names the art among its losses, and nothing else tells of the zip.
        {"an empty vl1pc.zip",
         1,
         [](const fs::path& d) { WriteBytes(d / "vl1pc.zip", {}); },
         {"vl1pc.zip: the zip cannot be opened; no DOS art (using the Amiga art) or DOS decals"}},
        {"a vl2pc.zip whose end record is damaged",
         2,
         [](const fs::path& d) {
             WriteDosZip(d, 2, {});
             DamageZipEndRecord(d / "vl2pc.zip");
         },
         {"vl2pc.zip: the zip cannot be opened; no DOS art (using the Amiga art)"}},
        // Named as the folder names it.
        {"an empty VL1PC.ZIP",
         1,
         [](const fs::path& d) { WriteBytes(d / "VL1PC.ZIP", {}); },
         {"VL1PC.ZIP: the zip cannot be opened; no DOS art (using the Amiga art) or DOS decals"}},
        {"no LIB3",
         2,
         [](const fs::path& d) {
             WriteDosZip(d, 2, {{"LIB3", {}}});
         },
         {"DOS graphics need vl2pc.zip, using the Amiga art"}},
        {"truncated LIB2",
         1,
         [&](const fs::path& d) {
             WriteDosZip(d, 1, {{"LIB2", cutLib2}});
         },
         // One line for the file, though the decals ask for it again.
         {"AssetManager: VL1/LIB2 in vl1pc.zip is unusable: Can't read DOS data because offset is larger "
          "than data size.; using the Amiga art"}},
        {"LIB1 of the other form",
         1,
         [](const fs::path& d) {
             WriteDosZip(d, 1, {{"LIB1", MakeDosLibrary(2, 0, 40)}});
         },
         {"AssetManager: VL1/LIB1 in vl1pc.zip is unusable: "}},
        {"unreadable libraries padded to the member limit",
         2,
         [&](const fs::path& d) {
             WriteDosZip(
                 d, 2,
                 {{"LIB1", farRecord}, {"LIB2", farRecord}, {"LIB3", farRecord}, {"VL2_DATA", paddedData}});
         },
         // Told as itself, not as the members its bytes would have pushed out.
         {"AssetManager: LIB1 in vl2pc.zip is unusable: "}},
        {"libraries that fill the zip's total",
         2,
         [&](const fs::path& d) {
             WriteDosZip(d, 2,
                         {{"LIB1", farPicture},
                          {"LIB2", farPicture},
                          {"LIB3", farPicture},
                          {"VL2_DATA", paddedData}});
         },
         // One line for the zip: what it left out, and the art that costs.
         {"AssetManager: VL2_DATA in vl2pc.zip is left out: its 16773120 bytes would take what is kept of "
          "vl2pc.zip past 50331648 bytes; no DOS art (using the Amiga art)"}},
        // A file that is there but gives nothing is told as itself, not as a zip the folder lacks.
        {"an empty loose LIB1",
         1,
         [](const fs::path& d) {
             WriteDosFiles(d, 1, true);
             WriteBytes(d / "LIB1", {});
         },
         {"AssetManager: LIB1 in the game folder is left out: it is empty; no DOS art (using the Amiga "
          "art)"}},
        {"an empty VL2_DATA in vl2pc.zip",
         2,
         [](const fs::path& d) {
             ZipWriter zip;
             for (auto& [name, bytes] : MakeDosFiles(2))
                 zip.Add(name, name == "VL2_DATA" ? Bytes{} : bytes);
             zip.WriteTo(d / "vl2pc.zip");
         },
         {"AssetManager: VL2_DATA in vl2pc.zip is left out: it is empty; no DOS art (using the Amiga art)"}},
        // Told once, with what it costs, and no line of the zip reader's.
        {"a LIB3 whose checksum fails",
         2,
         [](const fs::path& d) {
             WriteDosFiles(d, 2, false);
             DamageZipMemberData(d / "vl2pc.zip", "LIB3");
         },
         {"AssetManager: LIB3 in vl2pc.zip is left out: it is damaged (it does not unpack whole with its "
          "checksum); no DOS art (using the Amiga art)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-dosbad");
        AddAmiga(dir.path(), {c.game});
        c.layout(dir.path());
        LogCapture log;
        auto assets = Start(dir.path(), c.game == 2 ? kGame2 : kGame1, true);
        assets->ReportLeftOut();
        EXPECT_EQ(GetDosArtMode(), kAmigaArt);
        EXPECT_FALSE(IsVl2DosMode());
        std::vector<std::string> warnings;
        for (const auto& line : log.lines())
            // (the zip reader's own warning about a missing member is not this code's)
            if (line.priority == SDL_LOG_PRIORITY_WARN &&
                (line.text.rfind("ZipExtractToMemory", 0) != 0 ||
                 line.text.find("' not found in ") == std::string::npos))
                warnings.push_back(line.text);
        ASSERT_EQ(warnings.size(), c.warnings.size()) << ::testing::PrintToString(warnings);
        for (std::size_t i = 0; i < warnings.size(); ++i)
            EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
        EXPECT_NE(assets->GetMainFont()->space_width, kGeneratedDosFontSpace) << "the Amiga font stays";
        EXPECT_EQ(assets->GetAsset(Picture(0, c.game == 2 ? kGame2 : kGame1))->GetSurface()->w, 320);
    }
}

TEST_F(DosArt, AFileTheDosArtPlaysWithoutIsToldOnceAtTheStart) {
    // Each is too short for what the race or the cars take from it, or does not read: the DOS art
    // goes on without it, and its one line says so before any race or car asks for it.
    const Bytes shapes = MakeVl2Shapes();
    Bytes cutShapes = shapes;
    cutShapes.resize(100);
    Bytes manyHeaders = shapes;
    manyHeaders[16] = manyHeaders[17] = 0x55; // the first shape's header count; it starts at 16
    Bytes shortShapes = shapes;
    shortShapes.pop_back();
    Bytes cutData = MakeVl2Data();
    cutData.resize(100);
    Bytes shortData = MakeVl2Data();
    shortData.resize(2000);
    Bytes farAd(4096, 0);
    farAd[402 + 10 * 3] = 0xB8; // car 3's ad at 1904 + 3000
    farAd[403 + 10 * 3] = 0x0B;
    const struct {
        const char* name;
        int game;
        std::function<void(const fs::path&)> layout;
        std::string warning;
        // What the art keeps of the file: a shapes file or a data file the race or the cars can
        // still read in part stays, as it always has.
        bool shapesKept;
        bool dataKept;
    } cases[] = {
        {"a VL2_SHP cut to 100 bytes", 2,
         [&](const fs::path& d) {
             WriteDosFiles(d, 2, true);
             WriteBytes(d / "VL2_SHP", cutShapes);
         },
         "AssetManager: VL2_SHP in the game folder is left out: it is too short for the roadside shapes (100 "
         "bytes, " +
             std::to_string(shapes.size()) + " needed); no DOS roadside shapes",
         true, true},
        {"a VL2_SHP one byte short", 2,
         [&](const fs::path& d) {
             WriteDosFiles(d, 2, true);
             WriteBytes(d / "VL2_SHP", shortShapes);
         },
         "AssetManager: VL2_SHP in the game folder is left out: it is too short for the roadside shapes (" +
             std::to_string(shortShapes.size()) + " bytes, " + std::to_string(shapes.size()) +
             " needed); no 1 of its ",
         true, true},
        {"a VL2_SHP whose first shape claims more headers than it holds", 2,
         [&](const fs::path& d) {
             WriteDosFiles(d, 2, true);
             WriteBytes(d / "VL2_SHP", manyHeaders);
         },
         "AssetManager: VL2_SHP in the game folder is left out: its roadside shape 0 claims 349526 bytes of "
         "headers in its ",
         true, true},
        {"a VL2_SHP whose checksum fails", 2,
         [](const fs::path& d) {
             WriteDosFiles(d, 2, false);
             DamageZipMemberData(d / "vl2pc.zip", "VL2_SHP");
         },
         "AssetManager: VL2_SHP in vl2pc.zip is left out: it is damaged (it does not unpack whole with its "
         "checksum); no DOS roadside shapes",
         false, true},
        {"a VL2_DATA cut to 100 bytes", 2,
         [&](const fs::path& d) {
             WriteDosZip(d, 2, {{"VL2_DATA", cutData}});
         },
         "AssetManager: VL2_DATA in vl2pc.zip is left out: it is too short for the cars' records and race "
         "pictures (100 bytes, 2330 needed); no DOS car pictures",
         true, false},
        {"a VL2_DATA that holds the cars' records but not the race pictures", 2,
         [&](const fs::path& d) {
             WriteDosZip(d, 2, {{"VL2_DATA", shortData}});
         },
         "AssetManager: VL2_DATA in vl2pc.zip is left out: it is too short for the race pictures (2000 "
         "bytes, "
         "2330 needed); no DOS opponent pictures in races",
         true, true},
        {"a HOT_DATA whose car ad starts past its end", 1,
         [&](const fs::path& d) {
             WriteDosFiles(d, 1, true);
             WriteBytes(d / "HOT_DATA", farAd);
         },
         "AssetManager: HOT_DATA in the game folder is left out: it is too short for the cars' ads (4096 "
         "bytes, "
         "an ad starts at byte 4904); no DOS car pictures",
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-dosshort");
        std::vector<std::string> warnings;
        const auto assets = StartDosArtIn(dir, c.game, c.layout, warnings);
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
        EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
        EXPECT_EQ(!assets->GetVl2Shp().empty(), c.shapesKept);
        EXPECT_EQ(!assets->GetDosDataFile().empty(), c.dataKept);
    }
}

TEST_F(DosArt, TheOtherGamesLooseFilesAreNotTaken) {
    // Game 2's loose DOS files (same names) beside game 1's Amiga files and vl1pc.zip.
    TempDir dir("quill-dosmix");
    AddAmiga(dir.path(), {1});
    WriteDosFiles(dir.path(), 1, false);
    WriteDosFiles(dir.path(), 2, true);
    for (bool dos : {true, false}) {
        SCOPED_TRACE(dos ? "DOS art" : "Amiga art");
        LogCapture log;
        auto assets = Start(dir.path(), kGame1, dos);
        EXPECT_EQ(GetDosArtMode(), dos ? kGame1DosArt : kAmigaArt);
        if (dos) {
            EXPECT_TRUE(log.Contains("DOS art: LIB1 9, LIB2 268, LIB3 0 pictures"));
            EXPECT_EQ(assets->GetMainFont()->space_width, kGeneratedDosFontSpace);
        }
        // The decals come from game 1's zip as well.
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "LIB2: parsed 268 entries"), 1);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 0);
    }
    // With game 1's own data file loose beside them, the loose files are game 1's.
    WriteBytes(dir / "HOT_DATA", Bytes(64, 0));
    LogCapture log;
    auto assets = Start(dir.path(), kGame1, true);
    EXPECT_EQ(GetDosArtMode(), kAmigaArt) << "a game-2 LIB1 read as game 1's fails to read";
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "LIB1 in the game folder is unusable: "), 1);
    EXPECT_FALSE(log.Contains("DOS graphics need")) << "the files are there";
}

TEST_F(DosArt, Game2NeverTakesItsFontFromGame1sExecutable) {
    // The sound set-up keeps game 1's DOS executable (from vl1pc.zip); game 2's own VL.EXE
    // does not unpack. Here game 1's executable happens to be long enough to hold bytes at
    // game 2's font place: they must not become the main font.
    TempDir dir("quill-dosfont");
    AddAmiga(dir.path(), {2});
    WriteDosZip(dir.path(), 2, {{"VL.EXE", Bytes(100, 0x4D)}});
    ZipWriter().Add("VL1/VL.EXE", MakeDosExecutable(2)).WriteTo(dir / "vl1pc.zip");
    auto assets = std::make_unique<AssetManager>();
    assets->Init(dir.path(), false, kGame2, true);
    ASSERT_FALSE(assets->GetDosExe().empty()) << "game 1's executable is kept at first";
    assets->ReadAssets();
    EXPECT_EQ(GetDosArtMode(), kGame2DosArt);
    ASSERT_NE(assets->GetMainFont(), nullptr);
    EXPECT_NE(assets->GetMainFont()->space_width, kGeneratedDosFontSpace) << "the Amiga font stays";
    EXPECT_TRUE(assets->GetDosExe().empty());
}

// The art stays the DOS art; what the executable does not give is told once at the start, by the
// file, with what the art goes without (the Amiga font in place of the DOS one, the race's and
// the scenes' blocks).
TEST_F(DosArt, ADamagedExecutableIsToldWithWhatTheDosArtGoesWithout) {
    // A game's executable packed again with its image cut at `end`: it unpacks, short.
    const auto cutImage = [](int game, std::size_t end) {
        std::optional<exepack::MzExe> exe = exepack::ParseMz(exepack::Unpack(MakeDosExecutable(game)).bytes);
        exe->body.resize(end);
        return PackExe(*exe);
    };
    const auto unpackedSize = [](const Bytes& exe) {
        return std::to_string(exepack::Unpack(exe).bytes.size());
    };
    Bytes cut1 = MakeDosExecutable(1);
    cut1.resize(1000);
    Bytes cut2 = MakeDosExecutable(2);
    cut2.resize(1000);
    // Both keep their font.
    const Bytes noGauges = cutImage(1, 11847 * 16);
    const Bytes noDataSegment = cutImage(2, 15880 * 16);
    // The DOS files of a game with its executable as given, in its zip.
    const auto dosZip = [](const fs::path& d, int game, const Bytes& exe) {
        ZipWriter zip;
        for (auto& [name, bytes] : MakeDosFiles(game))
            zip.Add(game == 2 ? name : "VL1/" + name, name == "VL.EXE" ? exe : bytes);
        zip.WriteTo(d / (game == 2 ? "vl2pc.zip" : "vl1pc.zip"));
    };
    const std::string game1Blocks =
        "DOS race gauges, DOS steering marker and shifter, DOS roadside shapes, DOS "
        "intro colours or DOS hall of fame background (using the Amiga one)";
    const std::string game2Blocks =
        "DOS race gauges, DOS steering marker and shifter, DOS cockpit pictures or DOS roadside shapes";
    const std::string amigaFont = "DOS font (using the Amiga font), ";
    struct Case {
        const char* name;
        int game;
        std::function<void(const fs::path&)> layout;
        std::string warning;
        bool dosFont;
    };
    const Case cases[] = {
        {"game 1's loose VL.EXE cut short", 1,
         [&](const fs::path& d) {
             WriteDosFiles(d, 1, true);
             WriteBytes(d / "VL.EXE", cut1);
         },
         "AssetManager: VL.EXE in the game folder is left out: it does not unpack (unexpected EOF reading "
         "EXE "
         "body); no " +
             amigaFont + game1Blocks,
         false},
        {"an empty VL1/VL.EXE in vl1pc.zip", 1, [&](const fs::path& d) { dosZip(d, 1, {}); },
         "AssetManager: VL1/VL.EXE in vl1pc.zip is left out: it is empty; no " + amigaFont + game1Blocks,
         false},
        {"a VL1/VL.EXE that fails its checksum", 1,
         [](const fs::path& d) {
             WriteDosFiles(d, 1, false);
             DamageZipMemberData(d / "vl1pc.zip", "VL1/VL.EXE");
         },
         "AssetManager: VL1/VL.EXE in vl1pc.zip is left out: it is damaged (it does not unpack whole with "
         "its "
         "checksum); no " +
             amigaFont + game1Blocks,
         false},
        {"game 1's executable that unpacks short of its race blocks", 1,
         [&](const fs::path& d) { dosZip(d, 1, noGauges); },
         "AssetManager: VL1/VL.EXE in vl1pc.zip is left out: it holds " + unpackedSize(noGauges) +
             " bytes unpacked, fewer than the game reads from it; no " + game1Blocks,
         true},
        {"game 2's loose VL.EXE cut short", 2,
         [&](const fs::path& d) {
             WriteDosFiles(d, 2, true);
             WriteBytes(d / "VL.EXE", cut2);
         },
         "AssetManager: VL.EXE in the game folder is left out: it does not unpack (unexpected EOF reading "
         "EXE "
         "body); no " +
             amigaFont + game2Blocks,
         false},
        {"game 2's executable that unpacks short of its data segment", 2,
         [&](const fs::path& d) { dosZip(d, 2, noDataSegment); },
         "AssetManager: VL.EXE in vl2pc.zip is left out: it holds " + unpackedSize(noDataSegment) +
             " bytes unpacked, fewer than the game reads from it; no " + game2Blocks,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-dosexe");
        std::vector<std::string> warnings;
        const auto assets = StartDosArtIn(dir, c.game, c.layout, warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
        EXPECT_EQ(assets->GetMainFont()->space_width == kGeneratedDosFontSpace, c.dosFont);
    }
}

TEST_F(DosArt, ADamagedLibraryOfLargePicturesIsKeptWithinItsTotal) {
    // Forty records claiming 1024 x 1024 pictures, a few kilobytes packed: kept whole they would
    // take 40 million pixels.
    DosLibraryPicture large;
    large.width = 1024;
    large.height = 1024;
    large.planar.assign(1024 / 8 * 1024 * 4, 0);
    TempDir dir("quill-doslarge");
    AddAmiga(dir.path(), {1});
    WriteDosZip(dir.path(), 1,
                {{"LIB2", BuildDosBitmapLibrary(std::vector<DosLibraryPicture>(40, large), false)}});
    LogCapture log;
    auto assets = Start(dir.path(), kGame1, true);
    ASSERT_EQ(GetDosArtMode(), kGame1DosArt);
    uint64_t kept = 0;
    int pictures = 0;
    for (int picture = 0; picture < 40; ++picture)
        if (Bitmap* found = assets->GetDosLib2Picture(picture, {}, false)) {
            kept += uint64_t(found->GetSurface()->w) * found->GetSurface()->h;
            ++pictures;
        }
    EXPECT_LE(kept, kMaxFileHeldPixels);
    EXPECT_GT(pictures, 0) << "pictures within the total are still shown";
    // Asked again, a refused picture is neither decoded nor reported again.
    const std::size_t lines = log.lines().size();
    EXPECT_EQ(assets->GetDosLib2Picture(39, {}, false), nullptr);
    EXPECT_EQ(log.lines().size(), lines);
}

TEST_F(DosArt, EveryUseOfADamagedLibraryCountsAgainstOneTotal) {
    // Game 1's LIB2 with every record claiming 1024 x 1024: the decals (pictures 186-193) and
    // the pictures kept for the DOS art, or for game 2's borrowed cars, come from the same file
    // and together stay within its total.
    const Bytes damaged = ClaimDosPictureSizes(MakeDosLibrary(1, 1, 268), false, 1024, 1024);
    for (const bool game2 : {false, true}) {
        SCOPED_TRACE(game2 ? "game 2's borrowed cars" : "game 1's DOS art");
        TempDir dir("quill-doswide");
        AddAmiga(dir.path(), {1, 2});
        WriteDosZip(dir.path(), 1, {{"LIB2", damaged}});
        if (game2)
            WriteDosFiles(dir.path(), 2, false);
        LogCapture log;
        auto assets = Start(dir.path(), game2 ? kGame2 : kGame1, true);
        ASSERT_EQ(GetDosArtMode(), game2 ? kGame2DosArt : kGame1DosArt);
        uint64_t kept = 0;
        int decals = 0;
        for (int i = 0; i < 8; ++i)
            if (Bitmap* decal = assets->GetDosDecal(i)) {
                kept += uint64_t(decal->GetSurface()->w) * decal->GetSurface()->h;
                ++decals;
            }
        EXPECT_EQ(decals, 8) << "the decals come first and fit";
        int pictures = 0;
        for (int picture = 0; picture < 40; ++picture)
            if (Bitmap* found = assets->GetDosLib2Picture(picture, {}, game2)) {
                kept += uint64_t(found->GetSurface()->w) * found->GetSurface()->h;
                ++pictures;
            }
        EXPECT_LE(kept, kMaxFileHeldPixels);
        EXPECT_EQ(pictures, 3) << "what the decals and the zip's own bytes left of the total";
        EXPECT_FALSE(log.Contains("decal index")) << "no decal was left out";
    }
}

TEST_F(DosArt, WhatAZipKeepsCountsAgainstItsTotal) {
    // LIB1's records claim 1024 x 1024: how many of them a race may hold shows what is left of
    // vl1pc.zip's total besides what the zip keeps. A library padded to the member limit keeps
    // only what its pictures use; the data file is kept whole, and counted.
    struct Case {
        const char* padded;
        std::size_t held;
    };
    const Case cases[] = {{"", 11}, {"LIB2", 11}, {"HOT_DATA", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.padded);
        TempDir dir("quill-doskept");
        AddAmiga(dir.path(), {1});
        std::map<std::string, Bytes> replaced = {
            {"LIB1", ClaimDosPictureSizes(MakeDosLibrary(1, 0, 40), false, 1024, 1024)}};
        for (auto& [name, bytes] : MakeDosFiles(1))
            if (name == c.padded) {
                bytes.resize((std::size_t{16} << 20) - 4096, 0);
                replaced[name] = std::move(bytes);
            }
        WriteDosZip(dir.path(), 1, replaced);
        auto assets = Start(dir.path(), kGame1, true);
        ASSERT_EQ(GetDosArtMode(), kGame1DosArt);
        std::vector<std::unique_ptr<Bitmap>> held;
        for (int id = 0; id < 40; ++id)
            if (auto picture = assets->MakeDosPictureById(id, {}, 12, 3, false))
                held.push_back(std::move(picture));
        EXPECT_EQ(held.size(), c.held);
    }
}

TEST_F(DosArt, PicturesCallersOwnCountWhileTheyLive) {
    // A race holds the cars and roadside it makes from a library for as long as it runs: from
    // a damaged one they stop at the total, and give their pixels back when they go.
    TempDir dir("quill-dosowned");
    AddAmiga(dir.path(), {1});
    WriteDosZip(dir.path(), 1,
                {{"LIB2", ClaimDosPictureSizes(MakeDosLibrary(1, 1, 100), false, 1024, 1024)},
                 {"LIB1", ClaimDosPictureSizes(MakeDosLibrary(1, 0, 100), false, 1024, 1024)}});
    LogCapture log;
    auto assets = Start(dir.path(), kGame1, true);
    ASSERT_EQ(GetDosArtMode(), kGame1DosArt);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<Bitmap>> held;
        for (int id = 1000; id < 1040; ++id)
            if (auto picture = assets->MakeDosPictureById(id, {}, 12, 3, false))
                held.push_back(std::move(picture));
        EXPECT_EQ(held.size(), (kMaxFileHeldPixels >> 20) - 1) << "the zip's own bytes take a little";
        EXPECT_EQ(assets->GetDosLib2Picture(50 + round, {}, false), nullptr) << "nor is one kept past it";
        // LIB1 lies in the same zip: its pictures share the zip's total.
        std::vector<std::unique_ptr<Bitmap>> screens;
        for (int picture = 2; picture < 40; ++picture)
            if (auto screen = assets->MakeLib1Picture(picture, MakeDefaultDosPalette(0)))
                screens.push_back(std::move(screen));
        EXPECT_EQ(screens.size(), 0u);
    }
    EXPECT_NE(assets->GetDosLib2Picture(52, {}, false), nullptr) << "once the owned ones are gone";
}

TEST_F(DosArt, DecalsFromASmallLibrary) {
    TempDir dir("quill-decals");
    AddAmiga(dir.path(), {1});
    WriteDosZip(dir.path(), 1, {{"LIB2", MakeDosLibrary(1, 1, 190)}});
    LogCapture log;
    auto assets = Start(dir.path(), kGame1, false);
    EXPECT_EQ(GetDosArtMode(), kAmigaArt);
    ASSERT_TRUE(assets->HasDosDecals());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(assets->GetDosDecal(i) != nullptr, i < 4) << i;
    for (int picture = 190; picture < 194; ++picture)
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "LIB2: decal index " + std::to_string(picture) +
                                                       " out of range (190 entries), skipping"),
                  1);
    EXPECT_TRUE(log.Contains("LIB2: loaded DOS decal 3 (32x16)"));
    EXPECT_TRUE(log.Contains("Loaded 8 DOS decals from LIB2"));

    // The Amiga cursors: six icons from the executable, black transparent.
    const auto& icons = assets->GetIcons();
    ASSERT_EQ(icons.size(), 6u);
    EXPECT_EQ(icons.at(2)->GetSurface()->w, 11);
    EXPECT_EQ(icons.at(4)->GetSurface()->h, 17);
}

TEST_F(DosArt, PictureGettersOutsideTheirLibraries) {
    TempDir dir("quill-dosget");
    AddAmiga(dir.path(), {1});
    WriteDosFiles(dir.path(), 1, false);
    auto assets = Start(dir.path(), kGame1, true);
    int w = -1, h = -1;
    const std::vector<uint8_t> indices = assets->GetDosPictureIndices(1072, w, h);
    ASSERT_EQ(indices.size(), 32u * 16u);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(indices[10 * 32 + 31], DosGroundIndex(1072));
    EXPECT_TRUE(assets->GetDosPictureIndices(1999, w, h).empty());
    EXPECT_EQ(assets->MakeDosPictureById(1999, {}, 7, 6, false), nullptr);
    EXPECT_EQ(assets->MakeLib1Picture(9, {}), nullptr);
    EXPECT_EQ(assets->GetMaskedLib2Picture(10, 5000), nullptr);
    const std::vector<bool> mask = assets->GetLib2Mask(10);
    // LIB2 picture 10 is one of the opponent car's pictures, generated at a car's size.
    const auto [maskW, maskH] = GeneratedDosPictureSize(1, 1010);
    ASSERT_EQ(mask.size(), static_cast<std::size_t>(maskW * maskH));
    Bitmap* masked = assets->GetMaskedLib2Picture(10, 10);
    ASSERT_NE(masked, nullptr);
    // Pixels where the mask picture's first plane is set lose their alpha.
    EXPECT_EQ(PixelAt(masked, 31, 10).a, mask[static_cast<std::size_t>(10 * maskW + 31)] ? 255 : 0);
    EXPECT_EQ(assets->GetMaskedLib2Picture(10, 10), masked);
    // A painted LIB2 picture: shades 2 and 6 of the ramp replace colours 7 and 6.
    const Palette12 ramp = {0, 0, 0xF00, 0, 0, 0, 0x0F0, 0, 0};
    std::unique_ptr<Bitmap> painted = assets->MakeDosPictureById(1072, ramp, 7, 6, false);
    ASSERT_NE(painted, nullptr);
    EXPECT_EQ(Rgba(Ground(painted.get())), "240,0,0,255");
    EXPECT_EQ(assets->GetDosExeData(3743, 0, 1), Bytes{static_cast<unsigned char>(kGeneratedDosFontSpace)});
}

} // namespace

namespace {

TEST_F(DosArt, ShortGame2ExecutableGivesOnlyTheCursorsItHolds) {
    // Cut inside the second icon: the first icon is whole, none of the others is.
    const GameDisks disks = MakeGameDisks({2, false, false, 300});
    for (std::size_t size : {std::size_t{5000}, std::size_t{11012 + 31480}}) {
        SCOPED_TRACE(size);
        TempDir dir("quill-shortexe");
        Bytes exe = MakeAmigaExecutable(2);
        exe.resize(size);
        AdfWriter disk1(AdfFormat::kFfs);
        disk1.AddFile("Vorlance", exe);
        disk1.AddFile("libstart.p", MakeLibP(0));
        ZipWriter()
            .Add("VL2AMIGA_DISK1.adf", disk1.Build())
            .Add("VL2AMIGA_DISK2.adf", disks.disk2)
            .WriteTo(dir / "vl2amiga.zip");
        auto assets = Start(dir.path(), kGame2, false);
        const auto& icons = assets->GetIcons();
        EXPECT_EQ(icons.size(), size == 5000 ? 0u : 1u);
        for (const auto& [type, picture] : icons) {
            EXPECT_EQ(type, 0);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->GetSurface()->w, 16);
        }
    }
}

} // namespace
