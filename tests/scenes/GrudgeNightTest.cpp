// The Rodada Raraz screen on the scene harness: the fee and the field, the panel per art, the
// slides of the bracket view, the way on to the race and back to the garage, and the prize.
#include "scenes/GrudgeNight.h"

#include "data/AssetManager.h"
#include "game/Reputation.h"
#include "game/Roster.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "race/Driving.h"
#include "race/Racing.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::SceneHarness;

// Plays the night one result at a time, mostly without driving: a result is handed to
// RecordRaceResult, the scene is entered again, and the labels, the run and the money are
// compared. Start gives the player $100, fixes the seed and sets up the field before the scene is
// entered, so the tests begin with the fee already taken. Tests that need another roster or a
// painted race surface build the harness themselves. The harness owns everything; state and night
// are borrowed from it.
class GrudgeNightTest : public ::testing::Test {
  protected:
    void Start(int game = 2, bool dos = false) {
        // A test may start several times in a row, and the old harness has to be gone before the
        // next one is built.
        harness.reset();
        harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{game, dos});
        state = &harness->GetState();
        state->SetBankroll(100);
        night = state->GetGrudgeNight();
        ASSERT_NE(night, nullptr);
        // Has to come before SetupField, so that the field is set up with the fixed seed.
        GrudgeNight::SetSeedTicksForTesting([] { return 4242u; });
        night->SetupField();
        harness->Enter(SCENE_GRUDGE_NIGHT);
    }
    // The seed source is static and outlives the fixture, so it is put back to an empty function
    // for the tests that follow.
    void TearDown() override { GrudgeNight::SetSeedTicksForTesting({}); }
    void ClickThrough() {
        // The night needs both halves: the press arms it and the release goes on to the race or
        // home.
        harness->Press(160, 100);
        harness->Route(Release());
    }
    static SDL_Event Release() {
        // Zeroed first, so the fields not set here hold no leftovers.
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 160;
        e.button.y = 100;
        return e;
    }
    // Back from a race of the night, as the race end would come back.
    void Record(bool won, bool abnormal, int time) {
        // The same time is passed twice, and the last flag stays false in all these tests.
        night->RecordRaceResult(won, abnormal, time, time, false);
        harness->Enter(SCENE_GRUDGE_NIGHT);
    }

    std::unique_ptr<SceneHarness> harness;
    State* state = nullptr;
    GrudgeNight* night = nullptr;
};

TEST_F(GrudgeNightTest, SetupTakesTheFeeAndListsTheField) {
    Start();
    EXPECT_EQ(state->GetBankroll(), 70);
    const auto& names = night->GetNames();
    // At most nine opponents, as the tenth place is the player's; a smaller roster leaves the
    // labels at the end hidden.
    const int opponents = std::min(9, state->GetRoster().GetOpponentCount());
    ASSERT_GT(opponents, 0);
    ASSERT_EQ(static_cast<int>(names.size()), opponents + 1);
    EXPECT_EQ(names.back(), state->GetPlayerName());
    for (int i = 0; i < kGrudgeFieldSize; ++i) {
        SCOPED_TRACE(i);
        const Label& label = night->GetFieldLabel(i);
        if (i < static_cast<int>(names.size())) {
            ASSERT_EQ(label.GetLines().size(), 1u);
            EXPECT_EQ(label.GetLines()[0], NumberedName(i + 1, names[static_cast<std::size_t>(i)]));
            EXPECT_TRUE(label.IsVisible());
        } else {
            EXPECT_FALSE(label.IsVisible());
        }
        const vlrace::GrudgeFieldEntry& entry = night->GetField()[static_cast<std::size_t>(i)];
        // The opponents have their times from the start. The player is listed by name right behind
        // them, but his entry stays empty and without a time until the qualifying run is recorded.
        EXPECT_EQ(entry.id, i < opponents ? i : kGrudgeEmptyId);
        EXPECT_EQ(entry.time > 0, i < opponents);
    }
    EXPECT_FALSE(night->GetHeading().IsVisible());
    ASSERT_EQ(night->GetTextLabel().GetLines().size(), 1u);
    EXPECT_EQ(night->GetTextLabel().GetLines()[0], testsupport::kGeneratedGrudgeCaptions[1]);
    // Round -1 stands for the qualifying run still ahead; the rounds proper count from 0.
    EXPECT_EQ(night->GetRun().round, -1);
    EXPECT_EQ(RunStatus(night->GetRun()), 0);
}

TEST_F(GrudgeNightTest, PanelColoursPerArt) {
    struct Case {
        int game;
        bool dos;
        Uint32 fill;
    };
    // Game 1 is expected to show the same panel colour as game 2's Amiga art.
    for (const Case c :
         {Case{2, false, 0xFF18181Cu}, Case{2, true, 0xFF00AA00u}, Case{1, false, 0xFF18181Cu}}) {
        SCOPED_TRACE(std::to_string(c.game) + (c.dos ? " dos" : " amiga"));
        Start(c.game, c.dos);
        harness->Step(2);
        EXPECT_EQ(harness->Pixel(250, 180), c.fill);
    }
}

TEST_F(GrudgeNightTest, WithoutGameTwoTheNightWarnsAndItsTextsAreEmpty) {
    testsupport::LogCapture log;
    Start(1, false);
    EXPECT_TRUE(log.Contains("Rodada Raraz needs Vorlance 2's lib.p"));
    // The fee is taken even so: $100 less $30.
    EXPECT_EQ(state->GetBankroll(), 70);
    EXPECT_FALSE(night->GetTextLabel().IsVisible());
    night->RecordRaceResult(true, false, 150, 150, false);
    EXPECT_EQ(night->StatusText(), "");
    EXPECT_EQ(night->GetStatusBubble(), nullptr);
    // Only the texts are missing; the run itself still moves on to the rounds.
    EXPECT_EQ(RunStatus(night->GetRun()), 1);
}

TEST_F(GrudgeNightTest, AnEmptyRosterLeavesThePlayerAlone) {
    harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{2, false});
    state = &harness->GetState();
    Roster& roster = state->GetRoster();
    // With no drivers of its own the roster falls back on the stock names. The first Reset uses
    // them up, so the second finds none and leaves no opponents.
    roster.SetDrivers({}, {}, {});
    const auto find = [this](int id) { return state->FindModel(id); };
    roster.Reset(find); // uses up the stock names
    roster.Reset(find);
    ASSERT_EQ(roster.GetOpponentCount(), 0);
    testsupport::LogCapture log;
    night = state->GetGrudgeNight();
    night->SetupField();
    EXPECT_TRUE(log.Contains("Rodada Raraz: the roster has no opponents, so there is no field"));
    EXPECT_EQ(night->GetNames().size(), 1u);
    night->RecordRaceResult(true, false, 150, 150, false);
    // The player takes the last of the ten places even when the other nine are empty, and so has
    // no partner to race or to show.
    EXPECT_EQ(FindPlayerEntry(night->GetField()), 9);
    EXPECT_EQ(FindPlayerOpponent(night->GetField()), -1);
    EXPECT_FALSE(night->GetOpponentLabel().IsVisible());
    EXPECT_EQ(night->GetShownCar(), nullptr);
}

TEST_F(GrudgeNightTest, TheBracketViewSlidesInAndAPressEndsTheSlide) {
    Start();
    night->RecordRaceResult(true, false, 150, 150, false);
    // How far the four parts of the view still are from their places. They fall by 2 a step, so
    // the longest way, 296, takes 148 steps.
    EXPECT_EQ(night->GetSlides(), (std::array<int, 4>{188, 296, 196, 102}));
    ASSERT_NE(night->GetStatusBubble(), nullptr);
    // Times are in tenths of a second, so 150 reads as 15.0.
    EXPECT_EQ(night->StatusText(), "YOUR DIAL-IN IS 15.0.");
    ASSERT_TRUE(night->GetOpponentLabel().IsVisible());
    const int partner = FindPlayerOpponent(night->GetField());
    ASSERT_GE(partner, 0);
    const vlrace::GrudgeFieldEntry& entry = night->GetField()[static_cast<std::size_t>(partner)];
    // The number behind the name is the partner's time less the player's dial-in of 150, with its
    // sign.
    EXPECT_EQ(night->GetOpponentLabel().GetLines()[0], state->GetRoster().GetOpponent(entry.id)->name + " (" +
                                                           FormatSignedTenths(entry.time - 150) + ")");
    EXPECT_EQ(night->GetHeading().GetLines()[0], "ROUND 1");

    harness->Enter(SCENE_GRUDGE_NIGHT);
    // Read again after entering, so the comparison does not depend on whether the offsets have
    // moved since the result was recorded.
    const std::array<int, 4> before = night->GetSlides();
    ASSERT_GT(before[0], 20);
    harness->Step();
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(night->GetSlides()[i], std::max(0, before[i] - 2)) << i;
    // The panel still stands above its place: its lower part is not yet where it ends up.
    const Uint32 panelFill = 0xFF18181Cu;
    EXPECT_NE(harness->Pixel(250, 180), panelFill);
    // The press only ends the slide; its release does not start the race.
    harness->Key(SDLK_SPACE);
    // One press takes all four offsets to zero at once, but does not arm the night.
    EXPECT_EQ(night->GetSlides(), (std::array<int, 4>{}));
    harness->Step();
    EXPECT_EQ(harness->Pixel(250, 180), panelFill);
    EXPECT_FALSE(night->IsArmed());
    EXPECT_EQ(state->GetSceneId(), SCENE_GRUDGE_NIGHT);

    // A press arms, its release races the partner.
    ClickThrough();
    EXPECT_EQ(state->GetSceneId(), SCENE_DRIVING);
    EXPECT_EQ(state->GetPendingRaceType(), RACE_GRUDGE);
    EXPECT_EQ(state->GetPendingBet(), 0);
    EXPECT_TRUE(state->GetRoster().HasPendingOpponent());
    // The status bubble belongs to the view and is gone once the race has been started.
    EXPECT_EQ(night->GetStatusBubble(), nullptr);
}

TEST_F(GrudgeNightTest, TheQualifyingRaceStartsFromTheField) {
    Start();
    // No slide is in the way before qualifying, so a single click is enough.
    ClickThrough();
    EXPECT_EQ(state->GetSceneId(), SCENE_DRIVING);
    EXPECT_EQ(state->GetPendingRaceType(), RACE_GRUDGE);
}

// Escape and the function keys belong to the program (the quit dialog, screenshots,
// recording): they neither end a slide nor start the next race.
TEST_F(GrudgeNightTest, EscapeAndFunctionKeysStartNoRace) {
    Start();
    night->RecordRaceResult(true, false, 150, 150, false);
    harness->Enter(SCENE_GRUDGE_NIGHT);
    ASSERT_GT(night->GetSlides()[0], 0);
    // Escape is left out of this first round, since it would open the quit dialog.
    for (const SDL_Keycode key : {SDLK_F5, SDLK_F1, SDLK_F12}) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        harness->Key(key);
        harness->KeyUp(key);
        EXPECT_GT(night->GetSlides()[0], 0);
    }
    // With the slide over, a press would now arm the night, which makes the second round the
    // stricter one.
    harness->Key(SDLK_SPACE); // ends the slide
    harness->KeyUp(SDLK_SPACE);
    for (const SDL_Keycode key : {SDLK_F5, SDLK_F12, SDLK_ESCAPE}) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        harness->Key(key);
        EXPECT_FALSE(night->IsArmed());
        harness->KeyUp(key);
        EXPECT_EQ(state->GetSceneId(), SCENE_GRUDGE_NIGHT);
    }
    // The dialog comes from the last key of the loop, which is why Escape stands at its end.
    EXPECT_TRUE(harness->QuitDialogOpen());
}

TEST_F(GrudgeNightTest, AnOutPlayerGoesBackToTheGarage) {
    Start();
    // 801 tenths are 80.1 s, too slow to qualify, so the night ends before its first round.
    Record(false, false, 801);
    EXPECT_EQ(night->GetRun().state, vlrace::kGrudgeTooSlow);
    EXPECT_EQ(night->StatusText(), "TOO SLOW TO QUALIFY");
    EXPECT_EQ(night->GetHeading().GetLines(), (std::vector<std::string>{"BETTER LUCK", "for NEXT TIME"}));
    ClickThrough();
    harness->Step(3);
    EXPECT_NE(state->GetSceneId(), SCENE_DRIVING);
    // The test only asks that the click leads away from the night and not into another race.
    EXPECT_NE(state->GetSceneId(), SCENE_GRUDGE_NIGHT);
}

TEST_F(GrudgeNightTest, WinningEveryRoundPaysFirstPrize) {
    Start();
    const int wins = state->GetReputation().grudge_won;
    // The qualifying run; the four rounds follow in the loop, five results in all.
    Record(true, false, 150);
    for (int round = 0; round < 4; ++round)
        Record(true, false, 150);
    EXPECT_EQ(night->GetRun().state, vlrace::kGrudgeFinished);
    EXPECT_EQ(night->GetRun().place, 0);
    // $100 less the $30 fee plus the first prize of $150 makes $220.
    EXPECT_EQ(state->GetBankroll(), 70 + 150);
    EXPECT_EQ(state->GetReputation().grudge_won, wins + 1);
    EXPECT_EQ(night->GetHeading().GetLines()[0], testsupport::kGeneratedGrudgeCaptions[2]);
    EXPECT_EQ(night->GetTextLabel().GetLines(),
              (std::vector<std::string>{"PLACE 1 PAYS $150", "you CAN SPEND IT"}));
    // Places count from 0 in the run and from 1 on the screen, and the star marks the player.
    EXPECT_EQ(night->GetStandingLabel(0).GetLines()[0], NumberedName(1, state->GetPlayerName() + " *"));
    for (int place = 1; place < 4; ++place)
        EXPECT_TRUE(night->GetStandingLabel(place).IsVisible()) << place;
    // The list ends after four places, indices 0 to 3.
    EXPECT_FALSE(night->GetStandingLabel(4).IsVisible());
}

TEST_F(GrudgeNightTest, TheBackdropIsTheRaceSurface) {
    harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{2, false});
    state = &harness->GetState();
    state->SetBankroll(100);
    Racing* racing = state->GetDriving()->GetRacing();
    ASSERT_NE(racing, nullptr);
    SDL_Surface* surface = racing->GetSurface();
    ASSERT_NE(surface, nullptr);
    // Painted in one plain colour before the scene is entered, so the backdrop can be told from
    // whatever the night draws over it.
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 10, 200, 30, 255));
    night = state->GetGrudgeNight();
    night->SetupField();
    harness->Enter(SCENE_GRUDGE_NIGHT);
    harness->Step();
    EXPECT_EQ(night->GetBackdropSurface(), surface);
    // Red 10, green 200 and blue 30 are 0A, C8 and 1E behind the full alpha. The colour shows at
    // the top and is covered further down the left edge.
    EXPECT_EQ(harness->Pixel(5, 5), 0xFF0AC81Eu);
    EXPECT_NE(harness->Pixel(5, 150), 0xFF0AC81Eu);
}

TEST(GrudgeNightRules, CarPictureScale) {
    EXPECT_DOUBLE_EQ(GrudgeNight::CarPictureScale(100, 40), 1.0);
    // One side being too large is enough to halve the picture: here the width of 400, below the
    // height of 132. An empty picture keeps its scale of 1.
    EXPECT_DOUBLE_EQ(GrudgeNight::CarPictureScale(400, 40), 0.5);
    EXPECT_DOUBLE_EQ(GrudgeNight::CarPictureScale(100, 132), 0.5);
    EXPECT_DOUBLE_EQ(GrudgeNight::CarPictureScale(0, 0), 1.0);
}

} // namespace
