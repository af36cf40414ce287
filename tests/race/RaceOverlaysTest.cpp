// What the racing object draws over the road view: the gear text with the staging message on
// the text line, and the two needles in each game's form.
#include "race/Racing.h"

#include "data/AssetManager.h"
#include "game/State.h"
#include "gfx/HUD.h"
#include "race/RaceGauges.h"
#include "race/RaceSettings.h"
#include "support/DrawFixtures.h"
#include "support/GameFolderWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace {

// Runs a real Racing object without a renderer on generated game folders. The folders are shared
// by the whole suite, while the race is rebuilt by Start.
class RaceOverlaysTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home = new testsupport::TempDir("quill-home");
        // Both variables must point at the temporary folder before Start initialises the state, so
        // that paths built from them stay out of the user's own home.
        setenv("XDG_DATA_HOME", home->path().c_str(), 1);
        setenv("HOME", home->path().c_str(), 1);
        for (int game : {1, 2}) {
            // Game numbers start at 1 and the slots at 0; Start uses the same game - 1.
            folders[game - 1] = new testsupport::TempDir("quill-game");
            testsupport::WriteGameFolder(folders[game - 1]->path(), {game, false, false, 391});
        }
    }
    // The folders are held by raw static pointers, so they are released here by hand.
    static void TearDownTestSuite() {
        for (auto*& f : folders)
            delete f;
        delete home;
    }
    // The order matters: the state and the pending race are set before Racing is built, and the
    // seed and keyboard are replaced before the reset that prepares the race. A second call within
    // one test replaces the earlier race.
    void Start(int game) {
        GetState().Init(false, folders[game - 1]->path().string(), true, game - 1, false);
        ResetRaceSettings();
        GetState().SetPendingRace(1, 50, false);
        racing = std::make_unique<Racing>(nullptr);
        racing->SetSeedSourceForTesting([] { return 77u; });
        // The zeroed array stands for a keyboard with no key down. Racing gets a pointer into it,
        // so the array has to outlive the race; TearDown drops the race first.
        racing->SetKeyboardStateForTesting(keys.data());
        racing->SetRaceKindAndReset(0);
    }
    void TearDown() override {
        racing.reset();
        ResetRaceSettings();
    }

    // Columns of the text line that hold text (the line is clear elsewhere), split at x 100.
    std::pair<int, int> TextColumns() {
        HUD* hud = racing->GetHud();
        SDL_Surface* line = hud ? hud->GetTextLine().GetSurface() : nullptr;
        if (!line)
            return {-1, -1};
        int left = 0, right = 0;
        for (int x = 0; x < line->w; ++x) {
            // A column counts once, however many of its pixels are opaque.
            bool any = false;
            for (int y = 0; y < line->h && !any; ++y)
                any = testsupport::AlphaAt(line, x, y) > 0;
            (x < 100 ? left : right) += any;
        }
        return {left, right};
    }

    static testsupport::TempDir* home;
    static std::array<testsupport::TempDir*, 2> folders;
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    std::unique_ptr<Racing> racing;
};

testsupport::TempDir* RaceOverlaysTest::home = nullptr;
std::array<testsupport::TempDir*, 2> RaceOverlaysTest::folders{};

TEST_F(RaceOverlaysTest, TextLineShowsTheStagingMessageOnlyWhileStaging) {
    Start(1);
    // A tick of zero length refreshes the text line without letting time move the race on.
    racing->Tick(0.0f);
    const auto [gearStaging, messageStaging] = TextColumns();
    EXPECT_GT(gearStaging, 0) << "the gear text";
    EXPECT_GT(messageStaging, 0) << "the staging message";

    // Cruising ends the staging phase. The gear text must keep its exact width, which shows that
    // just the message was removed.
    racing->GetMutableSim().StartCruiseAt(300);
    racing->Tick(0.0f);
    const auto [gearRacing, messageRacing] = TextColumns();
    EXPECT_EQ(gearRacing, gearStaging);
    EXPECT_EQ(messageRacing, 0) << "gone once the race runs";
}

TEST_F(RaceOverlaysTest, NeedlesInEachGamesForm) {
    const Uint32 needle = 0xFF604000u; // (96, 64, 0)
    testsupport::SoftwareCanvas canvas;

    // Game 1: the needle table, from the gauge centres at y 129.
    Start(1);
    // The table is indexed below, so an empty one has to end the test here.
    ASSERT_FALSE(racing->GetNeedleTable().empty());
    racing->GetMutableSim().MutablePlayer().rpm = 4300; // 100 on the dial
    racing->GetMutableSim().MutablePlayer().speed = 60;
    canvas.Clear(0, 0, 0);
    racing->DrawTachometer(canvas.Renderer());
    racing->DrawSpeedometer(canvas.Renderer());
    const NeedleLine& tach = racing->GetNeedleTable()[static_cast<std::size_t>(NeedleEntryForValue(100))];
    const NeedleLine& speed = racing->GetNeedleTable()[static_cast<std::size_t>(NeedleEntryForValue(60))];
    // Table entries are offsets from the dial centres, which lie at x 145 for the tachometer and x
    // 196 for the speedometer.
    EXPECT_EQ(canvas.Pixel(145 + tach.x1, 129 + tach.y1), needle);
    EXPECT_EQ(canvas.Pixel(145 + tach.x2, 129 + tach.y2), needle);
    EXPECT_EQ(canvas.Pixel(196 + speed.x1, 129 + speed.y1), needle);
    EXPECT_EQ(canvas.Pixel(196 + speed.x2, 129 + speed.y2), needle);

    // Game 2: the dials of the car's dashboard, lines given from the top of the cockpit.
    Start(2);
    ASSERT_TRUE(racing->GetVl2Gauges().IsLoaded());
    racing->GetMutableSim().MutablePlayer().rpm = 4300;
    racing->GetMutableSim().MutablePlayer().speed = 60;
    // Wipes the needles of game 1, which could otherwise satisfy the checks for game 2.
    canvas.Clear(0, 0, 0);
    racing->DrawTachometer(canvas.Renderer());
    racing->DrawSpeedometer(canvas.Renderer());
    const int variant = racing->GetGaugeVariant();
    // Dial 0 is the speedometer and dial 1 the tachometer. Each variant owns two neighbouring
    // needles, hence dial + 2 * variant.
    for (int dial : {0, 1}) {
        SCOPED_TRACE(dial);
        const int value = dial == 1 ? 4300 / 43 : 60;
        const auto l = racing->GetVl2Gauges().NeedleAt(dial + 2 * variant, value);
        // The cockpit starts at y 100 on the screen, so that is added to the line's own y.
        EXPECT_EQ(canvas.Pixel(l.x1, l.y1 + 100), needle);
        EXPECT_EQ(canvas.Pixel(l.x2, l.y2 + 100), needle);
    }
}

} // namespace
