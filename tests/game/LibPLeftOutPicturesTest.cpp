// lib.p records the start leaves out (sizes no real picture has): told once, in lib.p's line, by
// its disk and zip, with the car bodies they cost; such a picture is never drawn, and costs nothing
// else: a car whose body it is keeps its model, for the King, the saves, the opponents and the
// classifieds. A picture whose packed bytes end before it is full is no such record: it is drawn,
// filled up with colour 0, and nothing is told.
#include "game/State.h"

#include "data/AssetManager.h"
#include "data/BitmapLibrary.h"
#include "data/LibPRules.h"
#include "game/Car.h"
#include "game/CarCatalog.h"
#include "game/TomlSave.h"
#include "gfx/Bitmap.h"
#include "race/OpponentImages.h"
#include "support/GameDataWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LibraryWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kFirstCarBody = 179; // car 0's body in both generated games
constexpr int kSecondCarBody = 183;
constexpr int kNoBody = 300;        // a picture no car names
constexpr int kGame1KingBody = 197; // game 1's King's model, also car 5's body
// More than any picture the games could show: the start leaves the record out.
const std::array<int, 3> kImpossibleSize{4096, 4096, 8};

uint16_t PackedSizeOf(const Bytes& libP, int picture) {
    const BitmapLibrary library = ReadBitmapLibrary(libP);
    return library.entries.at(static_cast<std::size_t>(picture)).sizePacked;
}

// The library with the records of `pictures` claiming kImpossibleSize.
Bytes ClaimImpossibleSizes(const Bytes& libP, const std::vector<int>& pictures) {
    std::map<int, std::array<int, 3>> claims;
    for (const int picture : pictures)
        claims[picture] = kImpossibleSize;
    return testsupport::ClaimPictureSizes(libP, claims);
}

class LibPLeftOutPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
    }
    void Write(int game, bool loose, const std::function<void(Bytes&)>& damage) {
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        testsupport::GameFolderOptions options;
        options.game = game;
        options.looseImages = loose;
        options.patch = [&](const std::string& name, Bytes& bytes) {
            if (name == "lib.p")
                damage(bytes);
        };
        testsupport::WriteGameFolder(folder.path(), options);
    }
    void StartGame(int game) {
        GetState().Init(false, folder.path().string(), true, game == 2 ? 1 : 0, false);
    }
    static std::vector<std::int32_t> NamedModels() {
        std::vector<std::int32_t> ids = GetState().GetCarSpecModelIds();
        ids.erase(std::remove(ids.begin(), ids.end(), -1), ids.end());
        return ids;
    }
    // What the intact generated folder of the game tells (pictures drawn as plain test
    // patterns); taken before the damaged start, which it would replace.
    const std::vector<std::string>& IntactLines(int game) {
        static std::map<int, std::vector<std::string>> intact;
        if (!intact.count(game)) {
            testsupport::TempDir other("quill-game");
            testsupport::WriteGameFolder(other.path(), {.game = game});
            testsupport::LogCapture log;
            GetState().Init(false, other.path().string(), true, game == 2 ? 1 : 0, false);
            intact[game] = WarningsAndErrors(log, {});
        }
        return intact[game];
    }
    // What the player reads of a start (its warnings and errors), less `known`.
    static std::vector<std::string> WarningsAndErrors(const testsupport::LogCapture& log,
                                                      const std::vector<std::string>& known) {
        std::vector<std::string> told;
        for (const testsupport::LogCapture::Line& line : log.lines())
            if (line.priority >= SDL_LOG_PRIORITY_WARN &&
                std::find(known.begin(), known.end(), line.text) == known.end())
                told.push_back(line.text);
        return told;
    }

    testsupport::TempDir home{"quill-home"};
    testsupport::TempDir folder{"quill-game"};
};

TEST_F(LibPLeftOutPictures, AreToldInLibPsLineByItsDiskWithTheCarsTheyCost) {
    const std::string tooLarge = "claim more than 1024 x 1024 x 8";
    struct Case {
        const char* name;
        int game;
        bool loose;
        std::function<void(Bytes&)> damage;
        std::vector<int> leftOut; // pictures
        std::vector<int> bodies;  // of those, cars' bodies
        std::string line;
    };
    const Case cases[] = {
        {"game 1's first car body claiming an impossible size",
         1,
         false,
         [](Bytes& b) { b = ClaimImpossibleSizes(b, {kFirstCarBody}); },
         {kFirstCarBody},
         {kFirstCarBody},
         "AssetManager: lib.p on VL1AMIGA_DISK2.adf in vl1amiga.zip: 1 of 391 pictures left out: 1 " +
             tooLarge + "; no body pictures of 1 of the 25 Vorlance cars"},
        {"the same, loose",
         1,
         true,
         [](Bytes& b) { b = ClaimImpossibleSizes(b, {kFirstCarBody}); },
         {kFirstCarBody},
         {kFirstCarBody},
         "AssetManager: lib.p on VL1AMIGA_DISK2.adf: 1 of 391 pictures left out: 1 " + tooLarge +
             "; no body pictures of 1 of the 25 Vorlance cars"},
        {"two car bodies and a picture no car names",
         2,
         false,
         [](Bytes& b) {
             b = ClaimImpossibleSizes(b, {kFirstCarBody, kSecondCarBody, kNoBody});
         },
         {kFirstCarBody, kSecondCarBody, kNoBody},
         {kFirstCarBody, kSecondCarBody},
         "AssetManager: lib.p on VL2AMIGA_DISK2.adf in vl2amiga.zip: 3 of 391 pictures left out: 3 " +
             tooLarge + "; no body pictures of 2 of the 22 Vorlance 2 cars"},
        {"a picture no car names",
         2,
         true,
         [](Bytes& b) { b = ClaimImpossibleSizes(b, {kNoBody}); },
         {kNoBody},
         {},
         "AssetManager: lib.p on VL2AMIGA_DISK2.adf: 1 of 391 pictures left out: 1 " + tooLarge},
        // The body whose packed bytes end early is drawn, filled up, and not told.
        {"a body claiming an impossible size and another whose packed bytes end early",
         1,
         false,
         [](Bytes& b) {
             b = testsupport::ClaimPackedSizes(ClaimImpossibleSizes(b, {kFirstCarBody}),
                                               {{kSecondCarBody, 1}});
         },
         {kFirstCarBody},
         {kFirstCarBody},
         "AssetManager: lib.p on VL1AMIGA_DISK2.adf in vl1amiga.zip: 1 of 391 pictures left out: 1 " +
             tooLarge + "; no body pictures of 1 of the 25 Vorlance cars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> intact = IntactLines(c.game);
        Write(c.game, c.loose, c.damage);
        testsupport::LogCapture log;
        ASSERT_NO_THROW(StartGame(c.game));
        EXPECT_EQ(WarningsAndErrors(log, intact), std::vector<std::string>{c.line});

        const GameId game = c.game == 2 ? kGame2 : kGame1;
        AssetManager& assets = *GetState().GetAssetManager();
        const BitmapLibrary& library = assets.GetLibrary(game);
        for (const int picture : c.leftOut) {
            SCOPED_TRACE(picture);
            const Asset asset{LibPAssetKind(1, picture, game), 1, picture, game};
            EXPECT_EQ(assets.GetAsset(asset), nullptr);
            EXPECT_EQ(assets.GetPaintedAsset(assets.GetLibP(game), asset, Palette12(9, 0xF00)), nullptr);
            EXPECT_TRUE(DecodeTintedPicture(assets.GetLibP(game), library, picture, Palette12(32, 0x888), {},
                                            0, c.game - 1)
                            .Empty());
        }
        // A lost body costs no car: each is still named, with its model in the catalogue.
        const std::vector<std::int32_t> named = NamedModels();
        EXPECT_EQ(named.size(), c.game == 2 ? 22u : 25u);
        for (const int body : c.bodies) {
            const int model = (c.game == 2 ? 2000 : 0) + body;
            EXPECT_EQ(std::count(named.begin(), named.end(), model), 1) << model;
            const auto found = GetState().GetCarCatalog().GetModels().find(model);
            ASSERT_NE(found, GetState().GetCarCatalog().GetModels().end()) << model;
            EXPECT_FALSE(found->second.name.empty()) << model;
        }
        EXPECT_EQ(GetState().GetOwnedCars().size(), named.size());
        assets.ReportLeftOut();
        EXPECT_EQ(WarningsAndErrors(log, intact), std::vector<std::string>{c.line})
            << "nothing is told again, or by a picture asked";
    }
}

// Packed bytes that end before the picture is full, as a packer that leaves out a picture's
// trailing zero bytes writes them: the picture is drawn, its planes those of the whole picture
// up to where the bytes end and zeros (colour 0) after, and the start tells nothing.
TEST_F(LibPLeftOutPictures, PackedBytesEndingEarlyAreFilledUpWithColourZero) {
    for (const int game : {1, 2}) {
        SCOPED_TRACE(game);
        const std::vector<std::string> intact = IntactLines(game);
        const Bytes whole = testsupport::MakeLibP(391, game);
        const std::map<int, uint16_t> sizes = {
            {kFirstCarBody, 0},
            {kSecondCarBody, static_cast<uint16_t>(PackedSizeOf(whole, kSecondCarBody) / 2)},
            {kNoBody, static_cast<uint16_t>(PackedSizeOf(whole, kNoBody) - 1)}};
        Write(game, game == 2, [&sizes](Bytes& b) { b = testsupport::ClaimPackedSizes(b, sizes); });
        testsupport::LogCapture log;
        ASSERT_NO_THROW(StartGame(game));
        EXPECT_EQ(WarningsAndErrors(log, intact), std::vector<std::string>{});

        const GameId id = game == 2 ? kGame2 : kGame1;
        AssetManager& assets = *GetState().GetAssetManager();
        const BitmapLibrary& library = assets.GetLibrary(id);
        const BitmapLibrary wholeIndex = ReadBitmapLibrary(whole);
        for (const auto& [picture, size] : sizes) {
            SCOPED_TRACE(picture);
            const BitmapEntry_t& entry = library.entries.at(static_cast<std::size_t>(picture));
            ASSERT_EQ(entry.sizePacked, size);
            const Asset asset{LibPAssetKind(1, picture, id), 1, picture, id};
            Bitmap* drawn = assets.GetAsset(asset);
            ASSERT_NE(drawn, nullptr);
            EXPECT_EQ(drawn->GetSurfaceRect().w, entry.width);
            EXPECT_EQ(drawn->GetSurfaceRect().h, entry.height);
            EXPECT_NE(assets.GetPaintedAsset(assets.GetLibP(id), asset, Palette12(9, 0xF00)), nullptr);
            EXPECT_FALSE(DecodeTintedPicture(assets.GetLibP(id), library, picture, Palette12(32, 0x888), {},
                                             0, game - 1)
                             .Empty());

            const std::vector<unsigned char> planes =
                DecodeLibPEntry(assets.GetLibP(id), entry, library.count);
            const std::vector<unsigned char> wholePlanes = DecodeLibPEntry(
                whole, wholeIndex.entries.at(static_cast<std::size_t>(picture)), wholeIndex.count);
            ASSERT_EQ(planes.size(), PlanarSize(entry));
            ASSERT_EQ(planes.size(), wholePlanes.size());
            const auto cut = std::mismatch(planes.begin(), planes.end(), wholePlanes.begin()).first;
            EXPECT_NE(cut, planes.end()) << "the bytes lost were not all zeros: the case proves nothing";
            EXPECT_TRUE(std::all_of(cut, planes.end(), [](unsigned char b) { return b == 0; }));
        }
        EXPECT_EQ(NamedModels().size(), game == 2 ? 22u : 25u);
        assets.ReportLeftOut();
        EXPECT_EQ(WarningsAndErrors(log, intact), std::vector<std::string>{}) << "nor told in play";
    }
}

// A lib.p that leaves out every car's body leaves every car: the start goes on, telling the
// bodies lost.
TEST_F(LibPLeftOutPictures, EveryCarBodyLeftOutStillStartsWithEveryCar) {
    const std::vector<std::string> intact = IntactLines(1);
    Write(1, false, [](Bytes& b) {
        std::vector<int> bodies;
        for (int car = 0; car < 25; ++car)
            bodies.push_back(testsupport::GeneratedCarBody(1, car));
        b = ClaimImpossibleSizes(b, bodies);
    });
    testsupport::LogCapture log;
    ASSERT_NO_THROW(StartGame(1));
    EXPECT_EQ(WarningsAndErrors(log, intact),
              std::vector<std::string>{"AssetManager: lib.p on VL1AMIGA_DISK2.adf in vl1amiga.zip: 25 "
                                       "of 391 pictures left out: 25 claim more than 1024 x 1024 x 8; "
                                       "no body pictures of all 25 Vorlance cars"});
    EXPECT_EQ(NamedModels().size(), 25u);
}

// Game 1's King drives the model of car 5's body: refusing that picture leaves him his car.
TEST_F(LibPLeftOutPictures, TheKingKeepsHisModelWhenItsBodyIsLeftOut) {
    const std::vector<std::string> intact = IntactLines(1);
    Write(1, false, [](Bytes& b) { b = ClaimImpossibleSizes(b, {kGame1KingBody}); });
    testsupport::LogCapture log;
    ASSERT_NO_THROW(StartGame(1));
    const std::vector<std::string> start = WarningsAndErrors(log, intact);
    ASSERT_EQ(start.size(), 1u);
    const Opponent* king = GetState().MakeKingOpponent();
    ASSERT_NE(king, nullptr);
    ASSERT_NE(king->car, nullptr);
    EXPECT_EQ(king->model_id, kGame1KingBody);
    EXPECT_EQ(king->car->GetModelRef().model_index, kGame1KingBody);
    EXPECT_FALSE(king->car->GetModelRef().name.empty());
    EXPECT_EQ(WarningsAndErrors(log, intact), start) << "nothing told in play";
}

// A saved car whose body the loading folder refuses comes back with its model, and a second save
// writes the same model again.
TEST_F(LibPLeftOutPictures, ASavedCarKeepsItsModelWhenItsBodyIsLeftOut) {
    const auto ownedModels = [] {
        std::vector<int> models;
        for (const std::shared_ptr<Car>& car : GetState().GetOwnedCars())
            models.push_back(car->GetModelRef().model_index);
        return models;
    };
    testsupport::TempDir saves("quill-saves");
    Write(1, false, [](Bytes&) {});
    StartGame(1);
    const std::vector<int> saved = ownedModels();
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(SaveGameToml(GetState(), saves.path() / "first.toml"));

    const int body = saved.front();
    Write(1, false, [body](Bytes& b) { b = ClaimImpossibleSizes(b, {body}); });
    StartGame(1);
    testsupport::LogCapture log;
    ASSERT_TRUE(GetState().LoadGameToml(saves.path() / "first.toml"));
    EXPECT_EQ(ownedModels(), saved);
    EXPECT_FALSE(GetState().GetOwnedCars().front()->GetModelRef().name.empty());
    ASSERT_TRUE(SaveGameToml(GetState(), saves.path() / "second.toml"));
    ASSERT_TRUE(GetState().LoadGameToml(saves.path() / "second.toml"));
    EXPECT_EQ(ownedModels(), saved) << "the second save kept each model_index";
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "No model found for id " + std::to_string(body)), 0);
}

} // namespace
