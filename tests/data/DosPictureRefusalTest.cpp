// DOS library pictures whose packed data the unpacker refuses: counted at the start in their
// library's one line, and left out as the library's other left-out pictures are, never drawn as
// a box of colour 0.
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/DosLibrary.h"
#include "data/LibPRules.h"
#include "gfx/Bitmap.h"
#include "race/RaceSettings.h"
#include "support/DosFolderWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <utility>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kSeSet = 1;
constexpr unsigned char kNotPacked = 0x55;

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.flush()) << path;
}

// The library's layout read here on its own: a 16-bit count, then records of 30 bytes (28 in
// game 2's form) that end with a 32-bit offset and a 16-bit packed size; a picture's packed
// data starts at 2 + record size x count + offset.
unsigned RecordSize(bool game2Form) {
    return game2Form ? 28 : 30;
}
int Count(const Bytes& library) {
    return library[0] | library[1] << 8;
}
std::size_t PackedStart(const Bytes& library, bool game2Form, int picture) {
    const std::size_t record = 2 + std::size_t{RecordSize(game2Form)} * static_cast<std::size_t>(picture);
    const std::size_t offsetAt = record + RecordSize(game2Form) - 6;
    const uint32_t offset = library[offsetAt] | library[offsetAt + 1] << 8 | library[offsetAt + 2] << 16 |
                            static_cast<uint32_t>(library[offsetAt + 3]) << 24;
    return 2 + std::size_t{RecordSize(game2Form)} * static_cast<std::size_t>(Count(library)) + offset;
}
// The pictures whose packed data does not start with the packed-start mark.
std::set<int> NotPacked(const Bytes& library, bool game2Form) {
    std::set<int> pictures;
    for (int p = 0; p < Count(library); ++p)
        if (library[PackedStart(library, game2Form, p)] != kDosPackedStart)
            pictures.insert(p);
    return pictures;
}

Asset AmigaPicture(int id, GameId game) {
    Asset a;
    a.kind = LibPAssetKind(1, id, game);
    a.source = 1;
    a.id = id;
    a.game = game;
    return a;
}

class DosPictureRefusal : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        amiga1_ = new TempDir("quill-refusal-amiga1");
        amiga2_ = new TempDir("quill-refusal-amiga2");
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
    static void AddAmiga(const fs::path& folder, int game) {
        const char* zip = game == 2 ? "vl2amiga.zip" : "vl1amiga.zip";
        fs::copy_file((game == 2 ? amiga2_ : amiga1_)->path() / zip, folder / zip);
    }
    static TempDir* amiga1_;
    static TempDir* amiga2_;
};
TempDir* DosPictureRefusal::amiga1_ = nullptr;
TempDir* DosPictureRefusal::amiga2_ = nullptr;

// A game's DOS files, loose or in its zip, with `file` (a loose name) as `damage` leaves it.
void WriteDosFilesWith(const fs::path& folder, int game, bool loose, const std::string& file,
                       const std::function<void(Bytes&)>& damage) {
    ZipWriter zip;
    for (auto& [name, bytes] : MakeDosFiles(game)) {
        if (name == file)
            damage(bytes);
        if (loose)
            WriteBytes(folder / name, bytes);
        else
            zip.Add(game == 2 ? name : "VL1/" + name, bytes);
    }
    if (!loose)
        zip.WriteTo(folder / (game == 2 ? "vl2pc.zip" : "vl1pc.zip"));
}

// The SE set's files with its LIB2 as `damage` leaves it.
void WriteSeFilesWith(const fs::path& folder, bool loose, const std::function<void(Bytes&)>& damage) {
    Bytes library = MakeDosLibrary(1, 1, 12);
    damage(library);
    const Bytes data(4096, 0);
    if (loose) {
        WriteBytes(folder / "VLSE" / "LIB2", library);
        WriteBytes(folder / "VLSE" / "HOT_DATA", data);
        return;
    }
    ZipWriter().Add("VLSE/LIB2", library).Add("VLSE/HOT_DATA", data).WriteTo(folder / "vlsepc.zip");
}

// The first Amiga picture of `game` whose DOS picture lies in `library`, as the DOS art of
// `started` finds it, with that DOS picture's number in the library ({-1, -1}: none).
std::pair<int, int> AmigaPictureIn(int library, GameId game, GameId started) {
    for (int id = 0; id < 1000; ++id) {
        int dos = -1;
        if (started == kGame1)
            dos = DosIdForGame1Picture(id);
        else if (game == kGame2)
            dos = DosIdForGame2Picture(id);
        else if (DosIdForGame1PictureInVl2Dos(id) < 0)
            dos = DosIdForGame1Picture(id); // game 1's DOS cars, borrowed
        if (dos >= 0 && dos / 1000 == library)
            return {id, dos % 1000};
    }
    return {-1, -1};
}

TEST_F(DosPictureRefusal, RefusedPicturesAreCountedInTheirLibrarysLineAndLeftOut) {
    enum class Where { kGameArt, kBorrowed, kSeSet };
    struct Case {
        const char* name;
        GameId started;
        int game; // whose library, in its record form
        int library;
        bool loose;
        Where where;
        // How the library is damaged: its own pictures (by number) made to start with another
        // byte, or (empty) its middle 4 KiB overwritten.
        std::vector<int> pictures;
        std::string member; // as the line names it
    };
    const Case cases[] = {
        {"game 1's loose LIB1", kGame1, 1, 0, true, Where::kGameArt, {3, 7}, "LIB1 in the game folder"},
        {"game 1's loose LIB2", kGame1, 1, 1, true, Where::kGameArt, {3, 40, 200}, "LIB2 in the game folder"},
        {"game 1's zipped LIB1", kGame1, 1, 0, false, Where::kGameArt, {2}, "VL1/LIB1 in vl1pc.zip"},
        {"game 1's zipped LIB2", kGame1, 1, 1, false, Where::kGameArt, {3, 40}, "VL1/LIB2 in vl1pc.zip"},
        {"game 1's loose LIB2, its middle overwritten",
         kGame1,
         1,
         1,
         true,
         Where::kGameArt,
         {},
         "LIB2 in the game folder"},
        {"game 2's loose LIB1", kGame2, 2, 0, true, Where::kGameArt, {3}, "LIB1 in the game folder"},
        {"game 2's loose LIB2", kGame2, 2, 1, true, Where::kGameArt, {3, 100}, "LIB2 in the game folder"},
        {"game 2's loose LIB3", kGame2, 2, 2, true, Where::kGameArt, {3, 77}, "LIB3 in the game folder"},
        {"game 2's zipped LIB1", kGame2, 2, 0, false, Where::kGameArt, {2}, "LIB1 in vl2pc.zip"},
        {"game 2's zipped LIB2", kGame2, 2, 1, false, Where::kGameArt, {3, 100}, "LIB2 in vl2pc.zip"},
        {"game 2's zipped LIB3", kGame2, 2, 2, false, Where::kGameArt, {3}, "LIB3 in vl2pc.zip"},
        {"game 2's zipped LIB2, its middle overwritten",
         kGame2,
         2,
         1,
         false,
         Where::kGameArt,
         {},
         "LIB2 in vl2pc.zip"},
        {"game 1's LIB2 as game 2 borrows it",
         kGame2,
         1,
         1,
         false,
         Where::kBorrowed,
         {3, 40},
         "VL1/LIB2 in vl1pc.zip"},
        {"the SE set's loose LIB2",
         kGame1,
         1,
         1,
         true,
         Where::kSeSet,
         {2, 5},
         "VLSE/LIB2 in the game folder"},
        {"the SE set's zipped LIB2", kGame1, 1, 1, false, Where::kSeSet, {2}, "VLSE/LIB2 in vlsepc.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool game2Form = c.game == 2;
        // The picture an Amiga picture asks for is among those refused, where there is one.
        const GameId owner = c.game == 2 ? kGame2 : kGame1;
        const auto [asked, askedPicture] =
            c.where == Where::kSeSet ? std::pair{-1, -1} : AmigaPictureIn(c.library, owner, c.started);
        std::set<int> refused;
        int pictures = 0;
        const auto damage = [&](Bytes& library) {
            pictures = Count(library);
            if (c.pictures.empty()) {
                const std::size_t middle = library.size() / 2 - 2048;
                std::fill_n(library.begin() + static_cast<std::ptrdiff_t>(middle), 4096, 0xA5);
            } else {
                std::vector<int> chosen = c.pictures;
                if (askedPicture >= 0)
                    chosen.push_back(askedPicture);
                for (int p : chosen)
                    library[PackedStart(library, game2Form, p)] = kNotPacked;
            }
            refused = NotPacked(library, game2Form);
        };
        const std::string libraryName = "LIB" + std::to_string(c.library + 1);
        TempDir dir("quill-refusal");
        AddAmiga(dir.path(), c.started == kGame2 ? 2 : 1);
        if (c.where == Where::kSeSet) {
            WriteSeFilesWith(dir.path(), c.loose, damage);
        } else if (c.where == Where::kBorrowed) {
            AddAmiga(dir.path(), 1);
            WriteDosFiles(dir.path(), 2, false);
            WriteDosFilesWith(dir.path(), 1, false, libraryName, damage);
        } else {
            WriteDosFilesWith(dir.path(), c.game, c.loose, libraryName, damage);
        }
        ASSERT_FALSE(refused.empty());
        if (c.pictures.empty()) {
            EXPECT_GE(refused.size(), 40u) << "the middle holds the packed data of many";
        }

        LogCapture log;
        AssetManager assets;
        assets.Init(dir.path(), true, c.started, c.where != Where::kSeSet);
        assets.ReadAssets();
        assets.ReportLeftOut();
        if (c.where != Where::kSeSet) {
            ASSERT_EQ(GetDosArtMode(), c.started == kGame2 ? kGame2DosArt : kGame1DosArt);
        }
        const std::string count = std::to_string(refused.size());
        EXPECT_EQ(log.Texts(SDL_LOG_PRIORITY_WARN),
                  std::vector<std::string>{"AssetManager: " + c.member + ": " + count + " of " +
                                           std::to_string(pictures) + " pictures left out: " + count +
                                           " do not start as packed pictures"});

        // Each refused picture gives nothing, as a left-out one does; the others are drawn.
        const int kept = [&] {
            for (int p = 0; p < pictures; ++p)
                if (!refused.count(p))
                    return p;
            return -1;
        }();
        ASSERT_GE(kept, 0);
        if (c.where == Where::kSeSet) {
            for (int p : refused)
                EXPECT_EQ(assets.GetCarSetSprite(kSeSet, p), nullptr) << p;
            EXPECT_NE(assets.GetCarSetSprite(kSeSet, kept), nullptr);
        } else {
            const bool fromGame1 = c.where == Where::kBorrowed;
            for (int p : refused)
                EXPECT_EQ(assets.MakeDosPictureById(c.library * 1000 + p, {}, 7, 6, fromGame1), nullptr) << p;
            EXPECT_NE(assets.MakeDosPictureById(c.library * 1000 + kept, {}, 7, 6, fromGame1), nullptr);
        }
        if (c.where == Where::kGameArt && c.library == 1) {
            const int p = *refused.begin();
            EXPECT_EQ(assets.GetDosLib2Picture(p, {}, false), nullptr);
            EXPECT_TRUE(assets.GetLib2Mask(p).empty());
            EXPECT_EQ(assets.GetMaskedLib2Picture(kept, p), nullptr) << "unmasked, it would be a box";
            EXPECT_NE(assets.GetMaskedLib2Picture(kept, kept), nullptr);
        }
        // The Amiga picture whose DOS picture is refused is the Amiga one, as for any DOS
        // picture left out, with nothing more said.
        if (asked >= 0 && !c.pictures.empty()) {
            const Asset request = AmigaPicture(asked, owner);
            bool leftOut = false;
            EXPECT_EQ(assets.GetDosSubstitute(request, &leftOut), nullptr);
            EXPECT_TRUE(leftOut);
            log.clear();
            EXPECT_NE(assets.GetAsset(request), nullptr);
            EXPECT_TRUE(log.Texts(SDL_LOG_PRIORITY_ERROR).empty());
        }
        log.clear();
        assets.ReportLeftOut();
        EXPECT_TRUE(log.Texts(SDL_LOG_PRIORITY_WARN).empty()) << "told once";
    }
}

} // namespace
