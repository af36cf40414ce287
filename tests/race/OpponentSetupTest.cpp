// Which pictures show the opponent in game 2: the game-2 body variant of a game-2 car or of
// the King, and game 1's pictures for a game-1 car when game 1's files are there.
#include "race/Racing.h"

#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/Opponent.h"
#include "game/State.h"
#include "gfx/Bitmap.h"
#include "race/RaceSettings.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Runs the real Racing setup on game folders written to temporary directories. The folders are
// made once for the suite; each test picks one through Start, which builds a fresh Racing, and
// then sends cars through Race. The game state and the race settings outlive a test, so TearDown
// clears the current opponent and the settings.
class OpponentSetupTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home = new testsupport::TempDir("quill-home");
        // Both variables are redirected before any Start, so lookups in the user's data folder
        // land in a temporary one.
        setenv("XDG_DATA_HOME", home->path().c_str(), 1);
        setenv("HOME", home->path().c_str(), 1);
        // Game 2 alone, and game 2 with game 1's files beside it.
        game2Only = new testsupport::TempDir("quill-game");
        testsupport::WriteGameFolder(game2Only->path(), {2, false, false, 391});
        bothGames = new testsupport::TempDir("quill-game");
        testsupport::WriteGameFolder(bothGames->path(), {1, false, false, 391});
        testsupport::WriteGameFolder(bothGames->path(), {2, false, false, 391});
        // Game 2's DOS files, and the same with a data file too short for the opponent table.
        game2Dos = new testsupport::TempDir("quill-game");
        testsupport::WriteGameFolder(game2Dos->path(), {2, true, true, 391});
        shortData = new testsupport::TempDir("quill-game");
        testsupport::WriteGameFolder(shortData->path(), {2, true, true, 391});
        std::filesystem::resize_file(shortData->path() / "VL2_DATA", 2329);
    }
    static void TearDownTestSuite() {
        delete game2Only;
        delete bothGames;
        delete game2Dos;
        delete shortData;
        delete home;
    }
    void Start(const testsupport::TempDir& folder, bool dos = false) {
        GetState().Init(false, folder.path().string(), true, 1, dos);
        ResetRaceSettings();
        GetState().SetPendingRace(1, 50, false);
        // Racing comes last, after the state, the settings and the pending race have been set for
        // it. On a second Start in one test the new Racing is built before the old one is
        // destroyed.
        racing = std::make_unique<Racing>(nullptr);
        // The fixed seed makes each run repeat, and the zeroed keys array means that no key is
        // held.
        racing->SetSeedSourceForTesting([] { return 5u; });
        racing->SetKeyboardStateForTesting(keys.data());
    }
    void TearDown() override {
        racing.reset();
        // An opponent made as a local in a test is gone by now, so the pointer to it must not be
        // left for the next test.
        GetState().SetCurrentOpponent(nullptr);
        ResetRaceSettings();
    }

    static CarModel Model(int carSet, int modelIndex, int bodySprite, int bodyStyle, int maker = 2) {
        CarModel m;
        m.name = "TEST";
        m.car_set = carSet;
        m.model_index = modelIndex;
        m.body_sprite = bodySprite;
        m.body_style = bodyStyle;
        m.maker = maker;
        return m;
    }
    // Sets the opponent up in the given car; the opponent's own car is given back after.
    void Race(Opponent& opponent, const CarModel& model) {
        const std::shared_ptr<Car> kept = opponent.car;
        opponent.car = std::make_shared<Car>(model);
        GetState().SetCurrentOpponent(&opponent);
        // The setup is meant to meet this very opponent, so the roster has to hand it back first.
        // A fatal assertion leaves only this helper, hence ASSERT_NO_FATAL_FAILURE around the
        // calls.
        ASSERT_EQ(GetState().GetRoster().NextOpponent(), &opponent);
        racing->SetupOpponent();
        opponent.car = kept;
    }

    static testsupport::TempDir* home;
    static testsupport::TempDir* game2Only;
    static testsupport::TempDir* bothGames;
    static testsupport::TempDir* game2Dos;
    static testsupport::TempDir* shortData;
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    std::unique_ptr<Racing> racing;
};

testsupport::TempDir* OpponentSetupTest::home = nullptr;
testsupport::TempDir* OpponentSetupTest::game2Only = nullptr;
testsupport::TempDir* OpponentSetupTest::bothGames = nullptr;
testsupport::TempDir* OpponentSetupTest::game2Dos = nullptr;
testsupport::TempDir* OpponentSetupTest::shortData = nullptr;

constexpr int kGame1Set = 0;
constexpr int kGame2Set = 2;

TEST_F(OpponentSetupTest, Game2CarsAndTheKingUseTheirBodyVariant) {
    Start(*game2Only);
    struct Case {
        const char* name;
        bool king;
        CarModel model;
        int variant;
        bool looksForGame1; // only a game-1 car needs game 1's pictures
    };
    // An ordinary game-2 car keeps its body style when that is a valid variant, as 3 is; with 0 or
    // 5 the id decides: 2005 % 4 + 1 is 2, 2006 % 4 + 1 is 3. The King is exempt and keeps even 7
    // and 0. For the game-1 car style 3 is passed over, and 217 gives 2.
    const Case cases[] = {
        {"game-2 car with its own variant", false, Model(kGame2Set, 2005, 320, 3), 3, false},
        {"game-2 car without one: from the id", false, Model(kGame2Set, 2005, 320, 0), 2005 % 4 + 1, false},
        {"variant out of range: from the id", false, Model(kGame2Set, 2006, 320, 5), 2006 % 4 + 1, false},
        {"the King keeps his body style", true, Model(kGame2Set, 2007, 320, 7), 7, false},
        {"even in a game-1 car", true, Model(kGame1Set, 216, 216, 0), 0, false},
        {"game-1 car without game 1: game 2's pictures", false, Model(kGame1Set, 217, 216, 3), 217 % 4 + 1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opponent plain;
        Opponent* opponent = &plain;
        if (c.king) {
            opponent = GetState().MakeKingOpponent();
            ASSERT_NE(opponent, nullptr);
        }
        // Capturing starts before Race, since the search for game 1's files happens during the
        // setup.
        testsupport::LogCapture log;
        ASSERT_NO_FATAL_FAILURE(Race(*opponent, c.model));
        EXPECT_EQ(racing->GetOpponentVariant(), c.variant);
        EXPECT_EQ(racing->GetOpponentCarType(), 0);
        EXPECT_FALSE(racing->UsesGame1OpponentPictures());
        EXPECT_NE(racing->GetOpponentSprite(4), nullptr) << "drawn from game 2's library";
        // The archive's name in the log shows that game 1 was searched for, which must happen for
        // the ordinary game-1 car but not for the King in one.
        EXPECT_EQ(log.Contains("vl1amiga.zip"), c.looksForGame1) << "game 1's files looked for";
    }
}

TEST_F(OpponentSetupTest, Game1CarsInGame2UseGame1Pictures) {
    struct Case {
        const char* name;
        CarModel model;
        int carType;
    };
    // Picture 216 has a car type of its own, 3. Picture 201 has none, so the maker decides: 0
    // gives type 1 and 2 gives type 0.
    const Case cases[] = {
        {"listed body picture", Model(kGame1Set, 216, 216, 0), 3},
        {"unlisted body, Chrysler", Model(kGame1Set, 201, 201, 0, 0), 1},
        {"unlisted body, GM", Model(kGame1Set, 201, 201, 0, 2), 0},
    };
    Start(*bothGames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opponent opponent;
        ASSERT_NO_FATAL_FAILURE(Race(opponent, c.model));
        EXPECT_TRUE(racing->UsesGame1OpponentPictures());
        EXPECT_EQ(racing->GetOpponentCarType(), c.carType);
        EXPECT_NE(racing->GetOpponentSprite(4), nullptr) << "drawn from game 1's library";
    }
}

TEST_F(OpponentSetupTest, Game2DosPicturesComeFromTheDataFilesTable) {
    Start(*game2Dos, true);
    Opponent opponent;
    ASSERT_NO_FATAL_FAILURE(Race(opponent, Model(kGame2Set, 2005, 320, 3)));
    for (int v = 0; v < 13; ++v) {
        SCOPED_TRACE(v);
        EXPECT_NE(racing->GetOpponentSprite(v), nullptr);
    }
    // View 3 keeps 5 of every 8 columns and rows (mask 0x57) of view 2's 64 x 32 picture.
    const Bitmap* far = racing->GetOpponentSprite(3);
    // 0x57 is 01010111, five bits: 64 * 5 / 8 is 40 and 32 * 5 / 8 is 20.
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->GetSurface()->w, 40);
    EXPECT_EQ(far->GetSurface()->h, 20);

    // The second Start replaces the state and the Racing, so no sprite of the first can answer
    // here. Race has put the opponent's own car back, so the same object can be used again.
    Start(*shortData, true);
    ASSERT_NO_FATAL_FAILURE(Race(opponent, Model(kGame2Set, 2005, 320, 3)));
    for (int v = 0; v < 13; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(racing->GetOpponentSprite(v), nullptr) << "a data file of 2329 bytes has no table";
    }
}

} // namespace
