/*
 * Loads generated games through AssetManager and checks what comes out: picture libraries, texts,
 * fonts, palettes, and the exact wording when a disk image, zip or executable is damaged. Disks
 * builds both games' images once, and the cases lay out copies of them, whole, cut or overwritten.
 * Loaded is the plain way in; tests of the start's warnings go on to ReadAssets and then
 * ReportLeftOut, which tells the losses gathered until then. Tests with oversized claims run in a
 * child process under an address limit and give their result as its exit status. The art mode and
 * SDL's log priorities belong to the whole process, so tests that change them put them back.
 */
#include "data/AdfReader.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameTable.h"
#include "data/GameTexts.h"
#include "data/LibPRules.h"
#include "gfx/Bitmap.h"
#include "gfx/SFont/SFont.h"
#include "support/AdfWriter.h"
#include "support/CpuTime.h"
#include "support/GameDataWriter.h"
#include "support/GameFolderWriter.h"
#include "support/IntroWriter.h"
#include "support/LibraryWriter.h"
#include "support/LogCapture.h"
#include "support/MemoryLimit.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// An empty vector still creates the file, with a length of 0, which the cases use for a disk image
// that is present but empty.
void WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes come by value, so the shared images from Disks stay whole and only the copy is cut.
std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// 4096 bytes of 0x55 over the middle of an image, where its root block is.
std::vector<unsigned char> MiddleOverwritten(std::vector<unsigned char> bytes) {
    // For an image of 901120 bytes the middle is 450560, so bytes 448512 to 452607 are
    // overwritten. The image must hold at least 4096 bytes, or the fill would run outside it.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2 - 2048), 4096, 0x55);
    return bytes;
}

// The disks are made once: building a lib.p of 300 pictures is the slow part.
const GameDisks& Disks(int game) {
    // Both games are built on the first call, whichever is asked for, and any number other than 2
    // gives game 1. The reference is const: a case that wants damage must make a copy. The 300
    // pictures are the number the tests count on later.
    static const GameDisks game1 = MakeGameDisks({1, false, false, 300});
    static const GameDisks game2 = MakeGameDisks({2, false, false, 300});
    return game == 2 ? game2 : game1;
}

// Hands back the object it was given so that a test can load and go on in one expression. A load
// that fails leaves by AssetLoadError, which the callers expect or rule out.
AssetManager& Loaded(AssetManager& assets, const fs::path& folder, GameId game) {
    assets.Init(folder, true, game, false);
    return assets;
}

// Works for surfaces of four bytes a pixel and for points inside the picture; neither is checked.
// Locking is needed because SDL may keep a surface's pixels out of reach until then.
SDL_Color PixelAt(const Bitmap* picture, int x, int y) {
    SDL_Surface* s = picture->GetSurface();
    Uint32 value = 0;
    SDL_LockSurface(s);
    // Rows are pitch bytes apart, which can be more than 4 times the width: pixel (1, 1) starts at
    // pitch + 4. Copying with memcpy avoids reading through a pointer of the wrong type or
    // alignment.
    std::memcpy(&value, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
    SDL_UnlockSurface(s);
    SDL_Color c{};
    SDL_GetRGBA(value, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// With kind left at -1 the kind that belongs to the picture is looked up, so the request matches
// it. A test passes a kind of its own to ask for a mismatch.
Asset Picture(int id, GameId game, int kind = -1) {
    Asset a;
    a.kind = kind >= 0 ? kind : LibPAssetKind(1, id, game);
    a.source = 1;
    a.id = id;
    a.game = game;
    return a;
}

// What game 2's Amiga art loses without game 1's disks, besides its cars.
constexpr const char* kBorrowedPictures =
    "Vorlance's pictures of the new-game screen, speech bubbles, cruise "
    "signs, garage calendar, transmission view, save screen and hall of fame";

struct LoadCase {
    const char* name;
    // Lays out the folder; the disks of game 1 are given.
    std::function<void(const fs::path&, const GameDisks&)> layout;
    bool loads;
    // Compared with the start of the message only, so a text may stop where the temporary folder's
    // path begins.
    const char* error; // part of the error text when it does not load
};

TEST(GameLoading, FromLooseImagesOrTheZip) {
    const LoadCase cases[] = {
        {"zip only",
         [](const fs::path& dir, const GameDisks& d) {
             ZipWriter()
                 .Add("VL1AMIGA_DISK1.adf", d.disk1)
                 .Add("VL1AMIGA_DISK2.adf", d.disk2)
                 .WriteTo(dir / "vl1amiga.zip");
         },
         true, ""},
        {"loose images in another case",
         [](const fs::path& dir, const GameDisks& d) {
             WriteBytes(dir / "vl1amiga_disk1.ADF", d.disk1);
             WriteBytes(dir / "VL1AMIGA_DISK2.adf", d.disk2);
         },
         true, ""},
        {"disk 2 damaged beside a good zip",
         [](const fs::path& dir, const GameDisks& d) {
             // The empty disk 2 still counts as present, so the loose pair is chosen. The load
             // then fails on it and does not turn to the good zip beside it.
             WriteBytes(dir / "VL1AMIGA_DISK1.adf", d.disk1);
             WriteBytes(dir / "VL1AMIGA_DISK2.adf", {});
             ZipWriter()
                 .Add("VL1AMIGA_DISK1.adf", d.disk1)
                 .Add("VL1AMIGA_DISK2.adf", d.disk2)
                 .WriteTo(dir / "vl1amiga.zip");
         },
         false, "Vorlance: lib.p cannot be read from VL1AMIGA_DISK2.adf: it is empty"},
        {"disk 1 loose, disk 2 only in the zip",
         [](const fs::path& dir, const GameDisks& d) {
             // These 100 bytes are no disk image, yet the load succeeds: with loose disk 2 absent
             // both disks come from the zip, and the loose file is not used.
             WriteBytes(dir / "VL1AMIGA_DISK1.adf", std::vector<unsigned char>(100, 0xEE));
             ZipWriter()
                 .Add("VL1AMIGA_DISK1.adf", d.disk1)
                 .Add("VL1AMIGA_DISK2.adf", d.disk2)
                 .WriteTo(dir / "vl1amiga.zip");
         },
         true, ""},
        {"zip without disk 2",
         [](const fs::path& dir, const GameDisks& d) {
             ZipWriter().Add("VL1AMIGA_DISK1.adf", d.disk1).WriteTo(dir / "vl1amiga.zip");
         },
         false, "Vorlance: vl1amiga.zip holds no VL1AMIGA_DISK2.adf"},
        {"nothing there", [](const fs::path&, const GameDisks&) {}, false,
         "Vorlance: no VL1AMIGA_DISK1.adf / VL1AMIGA_DISK2.adf and no vl1amiga.zip in "},
        {"disks swapped",
         [](const fs::path& dir, const GameDisks& d) {
             // Both images are sound in themselves. The error names disk 1 because the executable
             // is looked for there first, and that image holds lib.p and VL_Data instead.
             WriteBytes(dir / "VL1AMIGA_DISK1.adf", d.disk2);
             WriteBytes(dir / "VL1AMIGA_DISK2.adf", d.disk1);
         },
         false, "Vorlance: Vorlance cannot be read from VL1AMIGA_DISK1.adf: it holds no such file"},
        // A damaged image is named as the folder gives it, with the file the game reads from it
        // first and why.
        {"loose disk 1 cut to half",
         [](const fs::path& dir, const GameDisks& d) {
             // Half of 901120 is the 450560 that the message gives. Disk 2 is whole, so the size
             // of disk 1 is the one thing to complain of.
             WriteBytes(dir / "VL1AMIGA_DISK1.adf", Cut(d.disk1, d.disk1.size() / 2));
             WriteBytes(dir / "VL1AMIGA_DISK2.adf", d.disk2);
         },
         false,
         "Vorlance: Vorlance cannot be read from VL1AMIGA_DISK1.adf: it is 450560 bytes, not the size of a "
         "disk image (901120 or 1802240)"},
        {"loose disk 2 with its middle overwritten",
         [](const fs::path& dir, const GameDisks& d) {
             WriteBytes(dir / "VL1AMIGA_DISK1.adf", d.disk1);
             WriteBytes(dir / "vl1amiga_disk2.ADF", MiddleOverwritten(d.disk2));
         },
         false, "Vorlance: lib.p cannot be read from vl1amiga_disk2.ADF: its root block is damaged"},
        {"disk 2 of the zip failing its checksum",
         [](const fs::path& dir, const GameDisks& d) {
             ZipWriter()
                 .Add("VL1AMIGA_DISK1.adf", d.disk1)
                 .Add("VL1AMIGA_DISK2.adf", d.disk2)
                 .WriteTo(dir / "VL1Amiga.zip");
             // The damage is done to the finished zip, so the recorded checksum is still that of
             // the good data. Disk 1 is untouched, which makes lib.p the first file that cannot be
             // read.
             DamageZipMemberData(dir / "VL1Amiga.zip", "VL1AMIGA_DISK2.adf");
         },
         false,
         "Vorlance: lib.p cannot be read from VL1AMIGA_DISK2.adf in VL1Amiga.zip: it is damaged (it does not "
         "unpack whole with its checksum)"},
        {"disk 2 of the zip empty",
         [](const fs::path& dir, const GameDisks& d) {
             ZipWriter()
                 .Add("VL1AMIGA_DISK1.adf", d.disk1)
                 .Add("VL1AMIGA_DISK2.adf", std::vector<unsigned char>{})
                 .WriteTo(dir / "vl1amiga.zip");
         },
         false, "Vorlance: lib.p cannot be read from VL1AMIGA_DISK2.adf in vl1amiga.zip: it is empty"},
        {"disk 1 of the zip a byte short",
         [](const fs::path& dir, const GameDisks& d) {
             // One byte less than 901120 is already refused: the size has to match a disk image
             // exactly.
             ZipWriter()
                 .Add("VL1AMIGA_DISK1.adf", Cut(d.disk1, d.disk1.size() - 1))
                 .Add("VL1AMIGA_DISK2.adf", d.disk2)
                 .WriteTo(dir / "vl1amiga.zip");
         },
         false,
         "Vorlance: Vorlance cannot be read from VL1AMIGA_DISK1.adf in vl1amiga.zip: it is 901119 bytes, not "
         "the size of a disk image (901120 or 1802240)"},
        // An OFS disk's data blocks carry a checksum, which shows the damage.
        {"a data block of VL_Data on an OFS disk 2 damaged",
         [](const fs::path& dir, const GameDisks& d) {
             std::string why;
             // The shared disk 2 is rebuilt in the OFS format from its own files, so that a block
             // checksum exists to catch the damage. Calling value() throws if a file could not be
             // read, which stops the case before it tests the wrong thing.
             AdfWriter disk2(AdfFormat::kOfs);
             disk2.AddFile("lib.p", ReadAdfFile(d.disk2, "lib.p", why).value());
             disk2.AddFile("VL_Data", ReadAdfFile(d.disk2, "VL_Data", why).value());
             std::vector<unsigned char> image = disk2.Build();
             // The second data block of VL_Data is found by its number times the 512 bytes of a
             // block; block 900, say, would start at 460800 and the change would fall on 460900.
             // Offset 100 lies past the 24-byte OFS header, in the file's data. Flipping one bit
             // there upsets the block's checksum while the block's header stays intact.
             image[std::size_t{disk2.Placements().at("VL_Data").data.at(1)} * 512 + 100] ^= 0x10;
             WriteBytes(dir / "VL1AMIGA_DISK1.adf", d.disk1);
             WriteBytes(dir / "VL1AMIGA_DISK2.adf", image);
         },
         false,
         "Vorlance: VL_Data cannot be read from VL1AMIGA_DISK2.adf: the file is damaged (damaged data "
         "block)"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-load");
        c.layout(dir.path(), Disks(1));
        AssetManager assets;
        if (c.loads) {
            ASSERT_NO_THROW(Loaded(assets, dir.path(), kGame1));
            EXPECT_TRUE(assets.IsGameLoaded(kGame1));
            EXPECT_EQ(assets.GetLibrary(kGame1).entries.size(), 300u);
            EXPECT_FALSE(assets.GetLibStart().empty());
            EXPECT_EQ(assets.GetCurrentDataFile(), testsupport::MakeAmigaGameData(1));
        } else {
            try {
                Loaded(assets, dir.path(), kGame1);
                // ADD_FAILURE does not leave the test, so the check below still shows whether the
                // game was entered as loaded.
                ADD_FAILURE() << "loaded";
            } catch (const AssetLoadError& e) {
                // rfind with position 0 finds the text only at the very start, so this is a
                // "begins with" test.
                EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
            }
            EXPECT_FALSE(assets.IsGameLoaded(kGame1)) << "a failed load leaves no entry";
        }
    }
}

// The other game's disk image that gives nothing does not stop the start: one warning names it,
// with what the game plays without, however many uses of that game's files the start makes.
TEST(GameLoading, TheOtherGamesDamagedDiskIsToldOnceWithWhatItCosts) {
    struct Case {
        const char* name;
        GameId started;
        // Lays out the other game's files; its disks are given.
        std::function<void(const fs::path&, const GameDisks&)> layout;
        // Used to pick out every captured line that mentions the image, at any priority, so a
        // second mention in other words would be noticed too.
        std::string image; // as the line names it
        std::string told;
    };
    const Case cases[] = {
        {"game 2 beside game 1's loose disk 2 that is empty", kGame2,
         [](const fs::path& dir, const GameDisks& d) {
             WriteBytes(dir / "VL1AMIGA_DISK1.adf", d.disk1);
             WriteBytes(dir / "VL1AMIGA_DISK2.adf", {});
         },
         "VL1AMIGA_DISK2.adf",
         "AssetManager: VL1AMIGA_DISK2.adf is left out: lib.p cannot be read from it: it is empty; no "
         "Vorlance car set, Vorlance to play or " +
             std::string(kBorrowedPictures)},
        {"game 2 beside game 1's zip whose disk 1 fails its checksum", kGame2,
         [](const fs::path& dir, const GameDisks& d) {
             ZipWriter()
                 .Add("VL1AMIGA_DISK1.adf", d.disk1)
                 .Add("VL1AMIGA_DISK2.adf", d.disk2)
                 .WriteTo(dir / "vl1amiga.zip");
             DamageZipMemberData(dir / "vl1amiga.zip", "VL1AMIGA_DISK1.adf");
         },
         "VL1AMIGA_DISK1.adf",
         "AssetManager: VL1AMIGA_DISK1.adf in vl1amiga.zip is left out: Vorlance cannot be read from it: it "
         "is "
         "damaged (it does not unpack whole with its checksum); no Vorlance car set, Vorlance to play or " +
             std::string(kBorrowedPictures)},
        {"game 1 beside game 2's loose disk 1 with its middle overwritten", kGame1,
         [](const fs::path& dir, const GameDisks& d) {
             WriteBytes(dir / "VL2AMIGA_DISK1.adf", MiddleOverwritten(d.disk1));
             WriteBytes(dir / "VL2AMIGA_DISK2.adf", d.disk2);
         },
         "VL2AMIGA_DISK1.adf",
         "AssetManager: VL2AMIGA_DISK1.adf is left out: Vorlance cannot be read from it: its root block is "
         "damaged; no Vorlance 2 to play"},
        {"game 1 beside game 2's zip whose disk 2 is cut to half", kGame1,
         [](const fs::path& dir, const GameDisks& d) {
             ZipWriter()
                 .Add("VL2AMIGA_DISK1.adf", d.disk1)
                 .Add("VL2AMIGA_DISK2.adf", Cut(d.disk2, d.disk2.size() / 2))
                 .WriteTo(dir / "vl2amiga.zip");
         },
         "VL2AMIGA_DISK2.adf",
         "AssetManager: VL2AMIGA_DISK2.adf in vl2amiga.zip is left out: lib.p cannot be read from it: it is "
         "450560 bytes, not the size of a disk image (901120 or 1802240); no Vorlance 2 to play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-other");
        const GameId other = c.started == kGame1 ? kGame2 : kGame1;
        // The started game gets an intact zip of its own, so a complaint can come only from the
        // other game's files.
        const GameDisks& started = Disks(c.started == kGame2 ? 2 : 1);
        ZipWriter()
            .Add(c.started == kGame2 ? "VL2AMIGA_DISK1.adf" : "VL1AMIGA_DISK1.adf", started.disk1)
            .Add(c.started == kGame2 ? "VL2AMIGA_DISK2.adf" : "VL1AMIGA_DISK2.adf", started.disk2)
            .WriteTo(dir / (c.started == kGame2 ? "vl2amiga.zip" : "vl1amiga.zip"));
        c.layout(dir.path(), Disks(other == kGame2 ? 2 : 1));
        LogCapture log;
        AssetManager assets;
        // The order is that of a start: load, read the assets, then report. The steps are repeated
        // below to show that the same loss is not told twice.
        assets.Load(dir.path(), true, c.started, false);
        assets.ReadAssets();
        assets.ReportLeftOut();
        // A race, the garage and a second reading ask for the other game's files again.
        EXPECT_FALSE(assets.LoadGameData(other, nullptr));
        assets.ReadAssets();
        assets.ReportLeftOut();
        // The lines are gathered without regard to priority and must be exactly the one expected;
        // the count after that shows it was logged as a warning.
        std::vector<std::string> naming;
        for (const LogCapture::Line& line : log.lines())
            if (line.text.find(c.image) != std::string::npos)
                naming.push_back(line.text);
        EXPECT_EQ(naming, std::vector<std::string>{c.told});
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, c.told), 1);
    }
}

TEST(GameLoading, SecondLoadTouchesNoFile) {
    TempDir dir("quill-load");
    WriteGameFolder(dir.path(), {1, false, false, 300});
    AssetManager assets;
    Loaded(assets, dir.path(), kGame1);
    // With the zip gone, a load that went back to the disk would fail. Success therefore shows
    // that the game already in memory is used.
    fs::remove(dir / "vl1amiga.zip");
    std::string error;
    EXPECT_TRUE(assets.LoadGameData(kGame1, &error));
    EXPECT_TRUE(error.empty());
    // Game 2 was never in this folder. LoadGameData answers false, where Init in Loaded would
    // throw.
    EXPECT_FALSE(assets.LoadGameData(kGame2, &error));
}

TEST(GameLoading, Game2WithoutEndingStillLoads) {
    TempDir dir("quill-load");
    // Game 2's disk 1 with everything but the ending.
    AdfWriter disk1(AdfFormat::kOfs);
    // The executable and libstart.p are there, so VL2_end is the only file of disk 1 that this
    // start misses. Its absence costs a warning and an empty ending, not the load.
    disk1.AddFile("Vorlance", MakeAmigaExecutable(2));
    disk1.AddFile("libstart.p", MakeLibP(0));
    ZipWriter()
        .Add("VL2AMIGA_DISK1.adf", disk1.Build())
        .Add("VL2AMIGA_DISK2.adf", Disks(2).disk2)
        .WriteTo(dir / "vl2amiga.zip");
    LogCapture log;
    AssetManager assets;
    ASSERT_NO_THROW(Loaded(assets, dir.path(), kGame2));
    EXPECT_TRUE(assets.GetVl2End().empty());
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "Vorlance 2: VL2_end cannot be read from VL2AMIGA_DISK1.adf "
                                               "in vl2amiga.zip: it holds no such file, no ending"),
              1);
    EXPECT_EQ(assets.GetPaletteTable().size(), 9u) << "game 2's palette table comes from its executable";
    EXPECT_TRUE(log.Contains("Loaded Vorlance 2: 300 lib.p assets"));
}

TEST(GameLoading, TextsAndFontComeFromTheExecutable) {
    TempDir dir("quill-load");
    WriteGameFolder(dir.path(), {2, false, false, 300});
    AssetManager assets;
    Loaded(assets, dir.path(), kGame2);
    EXPECT_EQ(GetGameText(1), GeneratedGameText());
    ASSERT_NE(assets.GetMainFont(), nullptr);
    ASSERT_NE(assets.GetDebugFont(), nullptr);
    ASSERT_NE(assets.GetNewspaperFont(), nullptr);
    // The debug font takes the main font's place when the Amiga font cannot be read. Two different
    // pointers therefore show that the main font really came from the executable.
    EXPECT_NE(assets.GetMainFont(), assets.GetDebugFont());
    EXPECT_EQ(SFont_TextHeight(assets.GetMainFont()), 8);
}

// What an executable cut short costs at the start is one warning naming it by its disk, each
// reader that finds it short adding its loss.
TEST(GameLoading, ShortExecutableIsToldOnceWithWhatTheStartReadsFromIt) {
    struct Case {
        int game;
        std::size_t size;
        const char* told;
    };
    // The losses depend on where the executable ends. Cut at 170341 bytes, game 1 loses its texts
    // and Amiga font; cut at 30000, the parts ads, part names and mouse pointers go as well. Game
    // 2 cut at 200000 also loses its palette table and borrows the other game's.
    const Case cases[] = {
        {1, 170341,
         "AssetManager: Vorlance on VL1AMIGA_DISK1.adf in vl1amiga.zip is left out: it is cut short or "
         "damaged "
         "(170341 bytes); no game texts, race result texts, police fine text, blown tires text, wreck texts "
         "or "
         "Amiga font (using the debug font)"},
        {1, 30000,
         "AssetManager: Vorlance on VL1AMIGA_DISK1.adf in vl1amiga.zip is left out: it is cut short or "
         "damaged "
         "(30000 bytes); no game texts, race result texts, police fine text, blown tires text, wreck texts, "
         "auto parts ads and part names, Amiga font (using the debug font) or mouse pointers"},
        {2, 200000,
         "AssetManager: Vorlance on VL2AMIGA_DISK1.adf in vl2amiga.zip is left out: it is cut short or "
         "damaged "
         "(200000 bytes); no palette table (using Vorlance's), game texts, race result texts, police fine "
         "text, blown tires text, wreck texts or Amiga font (using the debug font)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir("quill-load");
        // Only the executable is cut. It is then put on a sound disk, so the disk reads well and
        // the warning has to name the file and not the image.
        std::vector<unsigned char> exe = MakeAmigaExecutable(c.game);
        exe.resize(c.size);
        AdfWriter disk1(AdfFormat::kFfs);
        disk1.AddFile("Vorlance", exe);
        disk1.AddFile("libstart.p", MakeLibStart(c.game));
        // Without the ending on game 2's disk 1 the start would log a second warning, and the
        // check for exactly one would fail.
        if (c.game == 2)
            disk1.AddFile("VL2_end", MakeVl2EndScript());
        const std::string game = c.game == 2 ? "VL2" : "VL1";
        ZipWriter()
            .Add(game + "AMIGA_DISK1.adf", disk1.Build())
            .Add(game + "AMIGA_DISK2.adf", Disks(c.game).disk2)
            .WriteTo(dir / (c.game == 2 ? "vl2amiga.zip" : "vl1amiga.zip"));
        LogCapture log;
        AssetManager assets;
        // As the program's start does: its report comes once the cars and scenes are made.
        assets.Load(dir.path(), true, c.game == 2 ? kGame2 : kGame1, false);
        assets.ReadAssets();
        assets.ReportLeftOut();
        ASSERT_NE(assets.GetMainFont(), nullptr) << "texts must still draw";
        // The whole list of warnings is compared, so each reader that finds the executable short
        // must add to this one line and not log a line of its own.
        EXPECT_EQ(log.Texts(SDL_LOG_PRIORITY_WARN), std::vector<std::string>{c.told});
    }
}

TEST(GameLoading, PicturesClaimingHugeSizesAreRefusedOneByOneWithOneWarning) {
    // Records 20-99 claim what no Amiga could show; records 290-329 claim the largest real
    // size, more of them than the library's total allows. The decal sheet (280) is intact.
    std::map<int, std::array<int, 3>> claims;
    // These are 80 records of 4096 x 4096 x 8, above the 1024 x 1024 x 8 allowed for one picture,
    // so each is refused by its own size whatever the total.
    for (int i = 20; i < 100; ++i)
        claims[i] = {4096, 4096, 8};
    // These 40 pass the limit for one picture at 1048576 pixels each. The library's total of
    // 16777216 has room for 16 of that size at most, and the other pictures take a share of it.
    for (int i = 290; i < 330; ++i)
        claims[i] = {1024, 1024, 8};
    TempDir dir("quill-huge");
    GameFolderOptions options{1, false, false, 330};
    // The patch goes by file name and touches lib.p alone. It refers to the map above, which must
    // therefore outlive the writing of the folder.
    options.patch = [&claims](const std::string& name, std::vector<unsigned char>& bytes) {
        if (name == "lib.p")
            bytes = ClaimPictureSizes(bytes, claims);
    };
    WriteGameFolder(dir.path(), options);

    // The limit is 400 MiB. At four bytes a pixel one 4096 x 4096 picture takes 64 MiB, so
    // decoding the 80 would run out of it. The lambda's result is 0 for success, 1 for an
    // oversized picture handed out, 2 for a wrong total and 3 for a wrong warning.
    const int status = RunWithAddressLimit(uint64_t{400} << 20, [&dir] {
        LogCapture log;
        AssetManager assets;
        Loaded(assets, dir.path(), kGame1);
        assets.ReadAssets();
        uint64_t pixels = 0;
        int big = 0;
        for (int i = 0; i < 330; ++i) {
            Bitmap* picture = assets.GetAsset(Picture(i, kGame1));
            if (i >= 20 && i < 100 && picture)
                return 1;
            // Picture 280 is not summed: the decal sheet is cut out of it in place, so its surface
            // no longer shows the size it was decoded at.
            if (picture && i != 280)
                pixels += uint64_t(picture->GetSurface()->w) * picture->GetSurface()->h;
            big += picture && i >= 290;
        }
        // Some of the 40 large pictures must get in and some must not: 0 would mean that good
        // pictures are refused, and 40 that the total is not kept.
        if (pixels > kMaxLibraryPixels || big == 0 || big == 40 || !assets.GetCarDecals())
            return 2;
        // One warning for the file, however many pictures it lost and however often they are
        // asked for, with each reason's count.
        assets.ReportLeftOut();
        // How many large pictures fit depends on what the others use, so the text is built from
        // the count. With 15 of them in, for example, it would say 105 of 330 left out, 80 for
        // their size and 25 for the total.
        const std::string line =
            "AssetManager: lib.p on VL1AMIGA_DISK2.adf in vl1amiga.zip: " + std::to_string(120 - big) +
            " of 330 pictures left out: 80 claim more than 1024 x 1024 x 8, " + std::to_string(40 - big) +
            " would take the library's pictures past 16777216 pixels";
        if (log.Count(SDL_LOG_PRIORITY_WARN) != 1 || !log.Contains(line))
            return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(GameLoading, PaintedPicturesCountTowardsTheLibraryTotal) {
    // Records 290-329 claim the largest real size, more than the library's total holds. The
    // plain pictures take what the total allows; painting the large ones in two colours would
    // decode 80 more past it.
    std::map<int, std::array<int, 3>> claims;
    for (int i = 290; i < 330; ++i)
        claims[i] = {1024, 1024, 8};
    TempDir dir("quill-huge");
    GameFolderOptions options{1, false, false, 330};
    options.patch = [&claims](const std::string& name, std::vector<unsigned char>& bytes) {
        if (name == "lib.p")
            bytes = ClaimPictureSizes(bytes, claims);
    };
    WriteGameFolder(dir.path(), options);

    // Reading the assets first lets the plain pictures fill the total, so the painted copies asked
    // for afterwards meet a library that is nearly full.
    const int status = RunWithAddressLimit(uint64_t{400} << 20, [&dir] {
        LogCapture log;
        AssetManager assets;
        Loaded(assets, dir.path(), kGame1);
        assets.ReadAssets();
        uint64_t pixels = 0;
        // Two ramps over 40 pictures make 80 requests. Null is an accepted answer to each: what
        // counts is that the copies handed out stay within the limit together with the plain
        // pictures.
        for (const Palette12& ramp : {Palette12(9, 0xF00), Palette12(9, 0x00F)})
            for (int i = 290; i < 330; ++i)
                if (Bitmap* p = assets.GetPaintedAsset(assets.GetLibP(kGame1), Picture(i, kGame1), ramp))
                    pixels += uint64_t(p->GetSurface()->w) * p->GetSurface()->h;
        // The plain pictures are added to the same sum, since the limit covers both kinds
        // together. A separate allowance for painted copies would show up here.
        for (int i = 0; i < 330; ++i)
            if (Bitmap* p = assets.GetAsset(Picture(i, kGame1)); p && i != 280)
                pixels += uint64_t(p->GetSurface()->w) * p->GetSurface()->h;
        if (pixels > kMaxLibraryPixels)
            return 1;
        assets.ReportLeftOut();
        if (log.Count(SDL_LOG_PRIORITY_WARN, "AssetManager: lib.p on VL1AMIGA_DISK2.adf in vl1amiga.zip: ") !=
            1)
            return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

// A zip whose two members say they hold 3 GiB each: the bytes are random (so deflate cannot
// shrink them, which keeps the claim plausible for their packed size), the sizes rewritten.
void WriteLyingZip(const fs::path& path) {
    // The fixed seed makes the same bytes on each run, so the zip does not vary between runs.
    std::mt19937 random(7);
    // The 3276800 bytes hardly shrink, so the claim of 3221225472 is about 983 times the packed
    // size. Deflate can reach roughly 1032 to 1, so the ratio alone does not give the claim away.
    std::vector<unsigned char> noise(3200 * 1024);
    for (auto& b : noise)
        b = static_cast<unsigned char>(random());
    std::vector<unsigned char> zip =
        ZipWriter().Add("VL1AMIGA_DISK1.adf", noise).Add("VL1AMIGA_DISK2.adf", noise).Build();
    // Zip headers store numbers with the lowest byte first: 0xC0000000 is written as 00 00 00 C0.
    auto put32 = [&zip](std::size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            zip[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    // Each member's unpacked size stands in two places: 22 bytes into its local header and 24
    // bytes into its central directory entry. Both are rewritten so that they agree. The 46 is the
    // fixed length of a central entry and keeps the writes inside the buffer.
    for (std::size_t i = 0; i + 46 < zip.size(); ++i) {
        const bool local = zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 3 && zip[i + 3] == 4;
        const bool central = zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2;
        if (local)
            put32(i + 22, 0xC0000000u);
        if (central)
            put32(i + 24, 0xC0000000u);
    }
    WriteBytes(path, zip);
}

TEST(GameLoading, DiskImagesOfTheWrongSizeAreRefusedBeforeReading) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> layout;
        const char* error;
    } cases[] = {
        {"zip members claiming 3 GiB", [](const fs::path& dir) { WriteLyingZip(dir / "vl1amiga.zip"); },
         "Vorlance: Vorlance cannot be read from VL1AMIGA_DISK1.adf in vl1amiga.zip: it claims an impossible "
         "size (3221225472 bytes)"},
        {"loose image of 3 GiB",
         [](const fs::path& dir) {
             WriteBytes(dir / "VL1AMIGA_DISK1.adf", Disks(1).disk1);
             WriteBytes(dir / "VL1AMIGA_DISK2.adf", {});
             // resize_file works on an existing file, so an empty one is written first. The shift
             // is done in 64 bits because 3 << 30, which is 3221225472, does not fit an int.
             fs::resize_file(dir / "VL1AMIGA_DISK2.adf", uint64_t{3} << 30); // sparse: no disk space
         },
         "Vorlance: lib.p cannot be read from VL1AMIGA_DISK2.adf: it is 3221225472 bytes, not the size of a "
         "disk image (901120 or 1802240)"},
        {"loose image one byte long",
         [](const fs::path& dir) {
             WriteBytes(dir / "VL1AMIGA_DISK1.adf", {0});
             WriteBytes(dir / "VL1AMIGA_DISK2.adf", Disks(1).disk2);
         },
         "Vorlance: Vorlance cannot be read from VL1AMIGA_DISK1.adf: it is 1 byte, not the size of a disk "
         "image (901120 or 1802240)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-big");
        c.layout(dir.path());
        // Under 200 MiB of address space an attempt to hold a 3 GiB image in memory must fail, so
        // the expected message can appear only if the size is judged first. The outcome comes back
        // as the child's status.
        const int loaded = RunWithAddressLimit(uint64_t{200} << 20, [&] {
            AssetManager assets;
            try {
                Loaded(assets, dir.path(), kGame1);
            } catch (const AssetLoadError& e) {
                if (std::string(e.what()).rfind(c.error, 0) != 0)
                    return 1;
                // The child's processor time (from the fork), which a busy machine hardly
                // stretches: reading what the images claim would take seconds of it.
                return testsupport::ProcessCpuSeconds() < 2.0 ? 0 : 3;
            }
            return 2;
        });
        EXPECT_EQ(loaded, 0) << "1: another error, 2: loaded, 3: refused only after seconds of work";
    }
}

// The two folders are written once for the whole suite, since making them is slow. Each test makes
// its own AssetManager, so decoded pictures and remembered misses are not carried from one test to
// the next.
class PictureRequests : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir1_ = new TempDir("quill-pics1");
        dir2_ = new TempDir("quill-pics2");
        WriteGameFolder(dir1_->path(), {1, false, false, 300});
        WriteGameFolder(dir2_->path(), {2, false, false, 300});
    }
    static void TearDownTestSuite() {
        delete dir1_;
        delete dir2_;
    }
    static TempDir* dir1_;
    static TempDir* dir2_;
};
// Static members need a definition outside the class. They are null until SetUpTestSuite runs, so
// the folders exist only between it and TearDownTestSuite.
TempDir* PictureRequests::dir1_ = nullptr;
TempDir* PictureRequests::dir2_ = nullptr;

TEST_F(PictureRequests, CacheHitAndKindMismatchKeepMemoryFlat) {
    AssetManager assets;
    Loaded(assets, dir1_->path(), kGame1);
    assets.ReadAssets();
    // ReadAssets has decoded all 300 pictures by now. This number is the mark against which the
    // wrong requests below are held.
    const std::size_t decoded = assets.AssetCacheSize();
    EXPECT_EQ(decoded, 300u);

    Bitmap* first = assets.GetAsset(Picture(42, kGame1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(assets.GetAsset(Picture(42, kGame1)), first);
    EXPECT_EQ(first->GetSurface()->w, 64);

    LogCapture log;
    // The opposite of the picture's real kind is worked out from LibPAssetKind, so the request is
    // a mismatch whichever kind picture 280 has.
    const int wrongKind = LibPAssetKind(1, 280, kGame1) == kAssetAnimated ? kAssetPlain : kAssetAnimated;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(assets.GetAsset(Picture(280, kGame1, wrongKind)), nullptr);
    EXPECT_EQ(assets.AssetCacheSize(), decoded) << "a wrong-kind request must not decode again";
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, "Warning: Asset not found (wrong type of asset?): 280"), 1)
        << "a miss is reported once";

    // The decal sheet is cut out of picture 280 in place.
    ASSERT_NE(assets.GetCarDecals(), nullptr);
    EXPECT_EQ(assets.GetCarDecals()->GetSurface()->w, 222);
    EXPECT_EQ(assets.GetCarDecals()->GetSurface()->h, 51);
}

TEST_F(PictureRequests, AMissingPictureIsReportedOnceUntilTheFilesAreReadAgain) {
    AssetManager assets;
    Loaded(assets, dir1_->path(), kGame1);
    assets.ReadAssets();
    struct Case {
        const char* name;
        Asset request;
    };
    // Numbers run from 0 to 299, so 300 is the first one past the end. Picture 12 would be a valid
    // number, but its game has not been loaded.
    const Case cases[] = {
        {"past the library's 300 pictures", Picture(300, kGame1)},
        {"of a game whose files are not loaded", Picture(12, kGame2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = "Asset not found (wrong type of asset?): " + std::to_string(c.request.id);
        LogCapture log;
        // Three requests stand for a picture drawn in three frames: each gives null, and the error
        // must not be repeated each time.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(assets.GetAsset(c.request), nullptr);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, line), 1);
        // The files read again may hold it: the next request looks again.
        assets.ReadAssets();
        EXPECT_EQ(assets.GetAsset(c.request), nullptr);
        // The capture covers both rounds, so 2 means one report before the files were read again
        // and one after.
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, line), 2);
    }
    // Another art may answer what one art misses: each art looks, and reports, once.
    LogCapture log;
    // Each art is asked twice, in turns. Two reports and not four show that a miss is remembered
    // for each art and survives a change to the other and back.
    for (const int art : {kGame1DosArt, kAmigaArt, kGame1DosArt, kAmigaArt}) {
        SetDosArtMode(art);
        EXPECT_EQ(assets.GetAsset(Picture(300, kGame1)), nullptr);
    }
    // The art mode is not part of the AssetManager, so it has to be put back by hand or later
    // tests would run in DOS art.
    SetDosArtMode(kAmigaArt);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, "Asset not found (wrong type of asset?): 300"), 2);
}

TEST_F(PictureRequests, OtherGamesPicturesOnDemand) {
    // The second folder is shared with the other tests, so the zip is a guest here and is removed
    // at the end. Overwriting allows for a copy that is already there.
    fs::copy(dir1_->path() / "vl1amiga.zip", dir2_->path() / "vl1amiga.zip",
             fs::copy_options::overwrite_existing);
    AssetManager assets;
    Loaded(assets, dir2_->path(), kGame2);
    EXPECT_EQ(assets.GetCarDecals(), nullptr) << "game 2 has no decal sheet";
    // Asking for a picture does not load the other game's files. After LoadGameData the same
    // request succeeds, so the miss noted here must not stand in its way.
    EXPECT_EQ(assets.GetAsset(Picture(12, kGame1)), nullptr) << "game 1 not loaded yet";
    ASSERT_TRUE(assets.LoadGameData(kGame1, nullptr));
    Bitmap* picture = assets.GetAsset(Picture(12, kGame1));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(assets.GetAsset(Picture(12, kGame1)), picture);
    fs::remove(dir2_->path() / "vl1amiga.zip");
}

TEST_F(PictureRequests, PaintedCopiesLiveInTheirOwnCache) {
    AssetManager assets;
    Loaded(assets, dir1_->path(), kGame1);
    // Nine entries of one 12-bit colour, four bits each for red, green and blue: 0xF00 is full red
    // and 0x00F full blue.
    const Palette12 red(9, 0xF00);
    const Palette12 blue(9, 0x00F);
    Bitmap* plainBefore = assets.GetAsset(Picture(20, kGame1));
    Bitmap* a = assets.GetPaintedAsset(assets.GetLibP(kGame1), Picture(20, kGame1), red);
    Bitmap* b = assets.GetPaintedAsset(assets.GetLibP(kGame1), Picture(20, kGame1), blue);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The same picture and colours give back the same copy, while the other colours gave a
    // different one: the palette is part of what a copy is found by.
    EXPECT_EQ(assets.GetPaintedAsset(assets.GetLibP(kGame1), Picture(20, kGame1), red), a);
    EXPECT_EQ(assets.GetAsset(Picture(20, kGame1)), plainBefore) << "the plain picture stays what it was";
    EXPECT_EQ(HashPalette({}), 0u);
    EXPECT_NE(HashPalette(red), HashPalette(blue));

    LogCapture log;
    // Asked for twice and logged once: a refused painted picture is remembered too, so a caller
    // that draws it each frame does not fill the log.
    EXPECT_EQ(assets.GetPaintedAsset(assets.GetLibP(kGame1), Picture(999, kGame1), red), nullptr);
    EXPECT_EQ(assets.GetPaintedAsset(assets.GetLibP(kGame1), Picture(999, kGame1), red), nullptr);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR,
                        "CreateAndCachePaletteVariant: index 999 outside lib.p (300 entries)"),
              1);
}

TEST_F(PictureRequests, PaintedPictureTakesThePaletteOfTheRequestedSource) {
    // Picture 11's ground is colour 12: 0x730 in its own library palette, 0xCCC in palette 0,
    // which is what a picture from any other source is shown in.
    struct Case {
        int source;
        SDL_Color ground;
    };
    // Each 12-bit digit becomes that digit times 16: 0x730 gives 112, 48, 0 and 0xCCC gives 192
    // three times. Source 1 must show the first colour and source 0 the second.
    for (const Case& c : {Case{1, {112, 48, 0, 255}}, Case{0, {192, 192, 192, 255}}}) {
        SCOPED_TRACE(c.source);
        AssetManager assets;
        Loaded(assets, dir1_->path(), kGame1);
        Asset request = Picture(11, kGame1);
        request.source = c.source;
        // The empty palette paints nothing over the picture, so the ground shows the colours
        // chosen by the request's source alone.
        const Bitmap* painted = assets.GetPaintedAsset(assets.GetLibP(kGame1), request, {});
        ASSERT_NE(painted, nullptr);
        const SDL_Color ground = PixelAt(painted, 1, 1);
        // The channels are single bytes, which a failed check would print as characters; as int
        // they print as numbers.
        EXPECT_EQ(int{ground.r}, int{c.ground.r});
        EXPECT_EQ(int{ground.g}, int{c.ground.g});
        EXPECT_EQ(int{ground.b}, int{c.ground.b});
    }
}

TEST_F(PictureRequests, DosArtNotesEachAmigaPictureOnce) {
    AssetManager assets;
    Loaded(assets, dir1_->path(), kGame1);
    LogCapture log;
    assets.GetAsset(Picture(14, kGame1));
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "DOS mode"), 0) << "the Amiga art notes nothing";
    SetDosArtMode(kGame1DosArt);
    assets.GetAsset(Picture(15, kGame1));
    assets.GetAsset(Picture(15, kGame1));
    // Picture 15 was noted above as plain, and asking for it painted adds no second note. Picture
    // 16 is new, so its note says car paint.
    assets.GetPaintedAsset(assets.GetLibP(kGame1), Picture(15, kGame1), {});
    assets.GetPaintedAsset(assets.GetLibP(kGame1), Picture(16, kGame1), {});
    SetDosArtMode(kAmigaArt);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "DOS mode, Amiga picture: game 0 id 15 (plain)"), 1);
    // The shorter text also matches a note ending in another way, so this rules out an extra "(car
    // paint)" line for picture 15, which the check above would not see.
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "DOS mode, Amiga picture: game 0 id 15"), 1);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "DOS mode, Amiga picture: game 0 id 16 (car paint)"), 1);
}

TEST_F(PictureRequests, StockPalettes) {
    AssetManager assets;
    Loaded(assets, dir1_->path(), kGame1);
    LogCapture log;
    const auto zero = assets.GetStockPalette(0);
    EXPECT_EQ(zero.size(), 64u) << "32 colours and their half-bright shades";
    EXPECT_EQ(assets.GetStockPalette(4).size(), 64u);
    EXPECT_EQ(log.lines().size(), 0u);
    // This one line goes to SDL's error category, which shows only critical lines unless asked.
    const SDL_LogPriority before = SDL_LogGetPriority(SDL_LOG_CATEGORY_ERROR);
    // Log priorities hold for the whole process. The old one was saved just before and is put back
    // right after the call, so the other tests keep their quiet error category.
    SDL_LogSetPriority(SDL_LOG_CATEGORY_ERROR, SDL_LOG_PRIORITY_VERBOSE);
    // A palette that is not found is answered with palette 0, so the caller still gets 64 usable
    // colours along with the message.
    EXPECT_EQ(assets.GetStockPalette(2), zero);
    SDL_LogSetPriority(SDL_LOG_CATEGORY_ERROR, before);
    EXPECT_TRUE(log.Contains("GetStockPalette: palette 2 not found"));
}

TEST(GameFolderTool, WritesAFolderEachGameLoadsFrom) {
    const fs::path tool = fs::path(QUILL_BUILD_DIR) / "make_game_folder";
    if (!fs::exists(tool))
        GTEST_SKIP() << "make_game_folder is not built";
    TempDir dir("quill-tool");
    for (GameId game : {kGame1, kGame2}) {
        SCOPED_TRACE(game);
        const fs::path folder = dir / (game == kGame2 ? "g2" : "g1");
        ProcessOptions options;
        options.args = {folder.string(), "--game", game == kGame2 ? "2" : "1", "--loose"};
        const ProcessResult r = RunProcess(tool.string(), options);
        // The exit status means something only if the program ended by itself, so this is settled
        // before the status is looked at.
        ASSERT_TRUE(r.exited) << r.output;
        ASSERT_EQ(r.exitStatus, 0) << r.output;
        AssetManager assets;
        ASSERT_NO_THROW(Loaded(assets, folder, game));
        // No number of pictures is passed to the tool, so it has to write as many as the default
        // of GameFolderOptions.
        EXPECT_EQ(assets.GetLibrary(game).entries.size(),
                  static_cast<std::size_t>(testsupport::GameFolderOptions{}.pictures));
        EXPECT_EQ(assets.GetCurrentDataFile(), testsupport::MakeAmigaGameData(game == kGame2 ? 2 : 1));
    }
    // A word, a number that is no game and an empty text all end with status 2. The folder must
    // not exist afterwards, so the arguments have to be judged before anything is written.
    for (const char* wrong : {"x", "3", ""}) {
        SCOPED_TRACE(wrong);
        ProcessOptions options;
        options.args = {(dir / "bad").string(), "--game", wrong};
        const ProcessResult r = RunProcess(tool.string(), options);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 2) << r.output;
        EXPECT_FALSE(fs::exists(dir / "bad"));
    }
}

TEST(DiskImageHash, ComparisonPath) {
    TempDir dir("quill-hash");
    WriteBytes(dir / "a.adf", {1, 2, 3});
    const uint32_t h = HashFile(dir / "a.adf");
    EXPECT_NE(h, 0u);
    // The three answers are 0 for a matching hash, 1 for a different one and 2 for a file that is
    // not there; h + 1 is certain to differ from h.
    EXPECT_EQ(CheckFileSignature(dir / "a.adf", h), 0);
    EXPECT_EQ(CheckFileSignature(dir / "a.adf", h + 1), 1);
    EXPECT_EQ(CheckFileSignature(dir / "missing.adf", h), 2);
    WriteBytes(dir / "b.adf", {1, 2, 4});
    EXPECT_NE(HashFile(dir / "b.adf"), h);
    // Putting the expected text in a std::string makes this compare characters, where two plain C
    // strings would be compared by address.
    EXPECT_EQ(GetGameTableEntry(kGame2).title, std::string("Vorlance 2"));
    EXPECT_EQ(GetDiskImageName(GetGameTableEntry(kGame2).disk2Image), std::string("VL2AMIGA_DISK2.adf"));
}

} // namespace

namespace {

TEST(GameFolderSwitch, RefusesAFolderWithoutAGameAndLoadsAnother) {
    TempDir first("quill-switch1");
    TempDir second("quill-switch2");
    TempDir empty("quill-switch3");
    WriteGameFolder(first.path(), {1, false, false, 300});
    WriteGameFolder(second.path(), {1, false, true, 300});
    AssetManager assets;
    Loaded(assets, first.path(), kGame1);
    try {
        // The folder is checked before the switch takes effect: the call throws, and the first
        // folder must still be the current one afterwards.
        assets.SetGameDirectory(empty.path().string());
        ADD_FAILURE() << "switched to an empty folder";
    } catch (const AssetLoadError& e) {
        EXPECT_STREQ(e.what(), "Selected folder does not contain required game files");
    }
    EXPECT_EQ(assets.GetGameFolder(), first.path()) << "a refused folder changes nothing";

    LogCapture log;
    assets.SetGameDirectory(second.path().string());
    EXPECT_EQ(assets.GetGameFolder(), second.path());
    EXPECT_TRUE(log.Contains("Using game directory: " + second.path().string()));
    // Game files are found whatever their case.
    EXPECT_EQ(assets.RequireGameFile("vl1amiga_disk1.ADF"), second.path() / "VL1AMIGA_DISK1.adf");
    // Only game 1 was laid out, so this file is missing. RequireGameFile throws in that case,
    // where a caller of FindFileNoCase would get an empty path.
    EXPECT_THROW(assets.RequireGameFile("VL2_DATA"), AssetLoadError);
}

} // namespace
