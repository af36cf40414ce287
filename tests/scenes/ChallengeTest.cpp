// The challenge at the diner on the real State with a seeded engine: the race-type dialogs of
// each game and art, the fuel checks, the stakes and the bet kinds the opponent weighs, the
// second try after a refusal, the money check of game 2 and the King's openings.
#include "scenes/Challenge.h"

#include "data/AssetManager.h"
#include "game/Bets.h"
#include "game/Car.h"
#include "game/State.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::SceneHarness;

// Bet tables under which the opponent takes exactly the bet kinds in `accepted`.
void AcceptOnly(const std::vector<int>& accepted) {
    // The table is indexed by kind * 3 + match, so kind 2 with match 1 is entry 7. The three
    // matches of a kind get the same value, which makes the answer independent of the match.
    BetTables tables;
    for (int kind = 0; kind < 4; ++kind) {
        const bool yes = std::find(accepted.begin(), accepted.end(), kind) != accepted.end();
        for (int match = 0; match < 3; ++match)
            tables.stake[static_cast<std::size_t>(kind * 3 + match)] = yes ? 1000 : -1000;
    }
    // Replaces the global tables until the next call. Start ends with AcceptAll, so a test that
    // wants a narrower choice must call AcceptOnly after Start.
    SetBetTablesForTesting(tables);
}

void AcceptAll() {
    AcceptOnly({0, 1, 2, 3});
}

// No open dialog gives an empty list, so a comparison fails with a message and does not crash.
std::vector<std::string> Items(const Dialog* dialog) {
    std::vector<std::string> items;
    if (dialog)
        for (const auto& button : dialog->GetButtons())
            items.push_back(button->GetConfig().text);
    return items;
}

SDL_Rect DialogRect(const Dialog* dialog) {
    return dialog ? dialog->GetConfig().rect : SDL_Rect{0, 0, 0, 0};
}

class ChallengeTest : public ::testing::Test {
  protected:
    // Sets up a new game and challenge. The old challenge goes while its harness still stands, and
    // the old harness goes before the next one is built, because both would work on the one global
    // State. Fuel is in tenths.
    void Start(int game, bool dos, int fuel = 100, int bankroll = 1000) {
        challenge = std::make_unique<Challenge>();
        harness.reset();
        harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{game, dos});
        State& state = harness->GetState();
        ASSERT_NE(state.GetCurrentCar(), nullptr);
        state.GetCurrentCar()->SetFuelTenths(fuel);
        state.SetBankroll(bankroll);
        // -1 stands for no race pending, so a later -1 shows that the challenge has set none.
        state.SetPendingRace(-1, -1, false);
        AcceptAll();
    }
    // A click on item `i` of the open dialog.
    void Choose(int i) {
        // Clicks through the challenge's own event handling, as a player would. A failed ASSERT
        // leaves just this helper, not the test that called it.
        Dialog* dialog = challenge->GetVisibleDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_LT(static_cast<std::size_t>(i), dialog->GetButtons().size());
        // Copied before the press, since the press may close the dialog the button belongs to.
        const SDL_Rect r = dialog->GetButtons()[static_cast<std::size_t>(i)]->GetRect();
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = r.x + r.w / 2;
        e.button.y = r.y + r.h / 2;
        EXPECT_TRUE(challenge->HandleEvent(e));
        e.type = SDL_MOUSEBUTTONUP;
        // The result is left unchecked: the press may already have closed the dialog.
        challenge->HandleEvent(e);
    }
    // Runs in steps of 0.05 s like a series of frames. The total may pass the requested time by a
    // step, so tests check a little before and after a limit.
    void Wait(float seconds) {
        for (float t = 0; t < seconds; t += 0.05f)
            challenge->Update(0.05f);
    }
    // Hides the free function of the same name inside the tests; both games are reached through
    // the current harness.
    State& GetState() { return harness->GetState(); }

    std::unique_ptr<SceneHarness> harness;
    // Declared after the harness and so destroyed before it, while the State is still there.
    std::unique_ptr<Challenge> challenge;
};

TEST_F(ChallengeTest, RaceTypeDialogsChooseTheSameRacesByMeaning) {
    // The two arts of game 1 list the races in opposite order: item 0 is the road race, type 1, on
    // the Amiga but the drag race, type 0, on DOS. The choice must follow the label and not the
    // position.
    struct Case {
        const char* name;
        int game;
        bool dos;
        std::vector<std::string> items;
        SDL_Rect rect;
        std::vector<int> types; // per item but the last: the pending race after the first stake
    };
    const Case cases[] = {
        {"game 1 Amiga", 1, false, {"Road Race", "Drag Race", "Forget it"}, {37, 76, 84, 48}, {1, 0}},
        {"game 1 DOS", 1, true, {"Drag race", "Road race", "Forget it"}, {37, 76, 84, 48}, {0, 1}},
        {"game 2",
         2,
         false,
         {"Drag race", "Mulholland drive", "Aqueduct race", "Forget it"},
         {47, 68, 95, 64},
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t item = 0; item < c.types.size(); ++item) {
            SCOPED_TRACE(item);
            Start(c.game, c.dos);
            challenge->Open(nullptr);
            EXPECT_EQ(challenge->GetStage(), Challenge::kRaceTypeDialog);
            EXPECT_EQ(Items(challenge->GetVisibleDialog()), c.items);
            const SDL_Rect r = DialogRect(challenge->GetVisibleDialog());
            EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}),
                      std::vector<int>({c.rect.x, c.rect.y, c.rect.w, c.rect.h}));
            Choose(static_cast<int>(item));
            const int type = c.types[item];
            // Types 1 and 2 share one bet dialog; just the drag race has its own.
            EXPECT_EQ(challenge->GetStage(),
                      type == 0 ? Challenge::kDragBetDialog : Challenge::kRoadBetDialog);
            // The pending race is read after this click because picking the race alone does not
            // settle it; a stake must be accepted first.
            Choose(0);
            EXPECT_EQ(GetState().GetPendingRaceType(), type);
            EXPECT_TRUE(challenge->GetStartTimer() >= 0.0f);
        }
        // The last item backs out: a word, and the challenge is over 2 s later.
        Start(c.game, c.dos);
        challenge->Open(nullptr);
        Choose(static_cast<int>(c.items.size()) - 1);
        EXPECT_EQ(challenge->GetStage(), Challenge::kIdle);
        if (c.game == 2) {
            EXPECT_EQ(challenge->GetLastTextId(), 66);
        }
        // Together with the 0.2 s below this brackets the limit of 2 s.
        Wait(1.9f);
        EXPECT_FALSE(challenge->IsOver());
        Wait(0.2f);
        EXPECT_TRUE(challenge->IsOver());
        EXPECT_EQ(GetState().GetPendingRaceType(), -1);
    }
}

TEST_F(ChallengeTest, FuelNeedsByRaceGameAndRules) {
    struct Case {
        const char* name;
        int game;
        bool dos;
        int item;
        // Tenths of fuel. Each need is tried at its edge: for a drag race 6 is refused and 7 goes
        // on to the stakes.
        int need; // 0: nothing is needed
    };
    const Case cases[] = {
        {"game 1 Amiga drag", 1, false, 1, 7}, {"game 1 Amiga road", 1, false, 0, 0},
        {"game 1 DOS drag", 1, true, 0, 7},    {"game 1 DOS road", 1, true, 1, 17},
        {"game 2 drag", 2, false, 0, 7},       {"game 2 road", 2, false, 1, 17},
        {"game 2 aqueduct", 2, true, 2, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No need: an empty tank races too.
        const std::vector<int> fuels =
            c.need == 0 ? std::vector<int>{0} : std::vector<int>{c.need - 1, c.need};
        for (int fuel : fuels) {
            SCOPED_TRACE(fuel);
            Start(c.game, c.dos, fuel);
            challenge->Open(nullptr);
            Choose(c.item);
            const bool refused = fuel < c.need;
            // The check comes with the choice of race, before a stake is offered: a refusal goes
            // straight back to idle.
            EXPECT_EQ(challenge->GetStage() == Challenge::kIdle, refused);
            if (refused) {
                EXPECT_EQ(challenge->GetLastTextId(), 64);
                EXPECT_EQ(challenge->GetLastStyle(), 2);
                Wait(2.1f);
                EXPECT_TRUE(challenge->IsOver());
            }
        }
    }
}

TEST_F(ChallengeTest, StakesAndTheBetKindsTheOpponentWeighs) {
    // Amounts and kinds run parallel to the items without the last one, "Forget it". Kind 0 is a
    // race for kicks, 1 the lower stake, 2 the higher one and 3 the pink slips.
    struct Case {
        const char* name;
        int game;
        bool dos;
        int raceItem;
        std::vector<std::string> items;
        std::vector<int> amounts;
        std::vector<int> kinds;
        int pinkItem; // -1 none
    };
    const Case cases[] = {
        {"game 1 drag",
         1,
         false,
         1,
         {"Just for kicks", "$25", "$50", "Forget it"},
         {0, 25, 50},
         {0, 1, 2},
         -1},
        {"game 1 DOS drag",
         1,
         true,
         0,
         {"Just for kicks", "$10", "$50", "Forget it"},
         {0, 10, 50},
         {0, 1, 2},
         -1},
        {"game 1 road", 1, false, 0, {"$25", "$100", "Pink slips", "Forget it"}, {25, 100, 0}, {1, 2, 3}, 2},
        {"game 2 drag",
         2,
         false,
         0,
         {"Just for kicks", "$10", "$50", "Forget it"},
         {0, 10, 50},
         {0, 1, 2},
         -1},
        {"game 2 aqueduct",
         2,
         true,
         2,
         {"$25", "$150", "Pink slips", "Forget it"},
         {25, 150, 0},
         {1, 2, 3},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < c.amounts.size(); ++i) {
            SCOPED_TRACE(i);
            // Only this item's kind is taken: any other kind would be refused.
            Start(c.game, c.dos);
            // Has to follow Start, which accepts everything. If the wrong kind were passed on, the
            // bet would be refused and the pending values below would not match.
            AcceptOnly({c.kinds[i]});
            challenge->Open(nullptr);
            Choose(c.raceItem);
            EXPECT_EQ(Items(challenge->GetVisibleDialog()), c.items);
            Choose(static_cast<int>(i));
            EXPECT_EQ(GetState().GetPendingBet(), c.amounts[i]);
            // Pink slips and a race for kicks both have the amount 0, so this flag is what tells
            // them apart.
            EXPECT_EQ(GetState().IsPinkSlipRace(), static_cast<int>(i) == c.pinkItem);
            const int text = challenge->GetLastTextId();
            // The range of the accepting text depends on the race and not on the item. A list that
            // begins with kind 0 is a drag race and answers with 55 to 57; the others answer with
            // 48 to 50.
            EXPECT_TRUE(c.kinds[0] == 0 ? (text >= 55 && text <= 57) : (text >= 48 && text <= 50)) << text;
            // The race starts 1.5 s after the bet is accepted: not yet at 1.45, due at 1.55.
            Wait(1.45f);
            EXPECT_FALSE(challenge->ShouldStartRace());
            Wait(0.1f);
            EXPECT_TRUE(challenge->ShouldStartRace());
        }
    }
}

TEST_F(ChallengeTest, TwoRefusalsEndItAndNeverRepeatAText) {
    for (int game : {1, 2}) {
        // The refusal texts are drawn at random, so several seeds are tried; a repeat could go
        // unnoticed with one.
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " seed " << seed);
            challenge = std::make_unique<Challenge>();
            harness =
                std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{game, false, false, seed});
            harness->GetState().GetCurrentCar()->SetFuelTenths(100);
            harness->GetState().SetBankroll(1000);
            // An empty list makes the opponent refuse each of the four kinds.
            AcceptOnly({});
            testsupport::LogCapture log;
            challenge->Open(nullptr);
            Choose(game == 2 ? 1 : 0); // road
            Choose(0);
            // Kept here because the second refusal overwrites it.
            const int first = challenge->GetLastTextId();
            EXPECT_EQ(challenge->GetFailedAttempts(), 1);
            Wait(2.1f);
            EXPECT_FALSE(challenge->IsOver());
            // After the first refusal the same bet dialog comes back once the text has had its 2
            // s; after the second the challenge ends.
            ASSERT_EQ(challenge->GetStage(), Challenge::kRoadBetDialog);
            Choose(0);
            EXPECT_NE(challenge->GetLastTextId(), first);
            EXPECT_TRUE(log.Contains("Challenge::OpponentRejectsBet - attempt 2/2"));
            Wait(2.1f);
            EXPECT_TRUE(challenge->IsOver());
            EXPECT_EQ(challenge->GetVisibleDialog(), nullptr);
        }
    }
}

TEST_F(ChallengeTest, Game2StakeAboveTheBankrollIsRefusedThenOfferedAgain) {
    Start(2, false, 100, 100);
    challenge->Open(nullptr);
    Choose(1);
    // 150 is more than the bank of 100. This is the player's own lack of money, with text 65, and
    // it leaves no race pending.
    Choose(1); // $150
    EXPECT_EQ(challenge->GetLastTextId(), 65);
    EXPECT_EQ(GetState().GetPendingRaceType(), -1);
    Wait(2.1f);
    // As after a refusal by the opponent, the stakes are offered again and the challenge goes on.
    ASSERT_EQ(challenge->GetStage(), Challenge::kRoadBetDialog);
    Choose(0); // $25 is within the bank
    EXPECT_EQ(GetState().GetPendingBet(), 25);

    // Game 1 takes any stake.
    Start(1, false, 100, 10);
    challenge->Open(nullptr);
    Choose(0);
    // $100 against the bank of 10 given to Start.
    Choose(1);
    EXPECT_EQ(GetState().GetPendingBet(), 100);
}

TEST_F(ChallengeTest, TheKingsOpenings) {
    // One opening: the reputation, qualification and fuel going in, then the text, style and
    // pending race expected.
    struct Case {
        const char* name;
        int game;
        Reputation rep;
        bool qualified;
        int fuel;
        int text; // -1: nothing said
        int style;
        int race; // -1: none pending
        bool pink;
    };
    // In game 1 a 6 in both values gets a race. The defaults get silence, a single 3 gets text 58,
    // and 4 in both gets text 59, the last two without a race.
    Reputation tier0;
    tier0.drag_rep = 6;
    tier0.road_rep = 6;
    Reputation tier1;
    Reputation tier2;
    tier2.drag_rep = 3;
    Reputation tier3;
    tier3.drag_rep = 4;
    tier3.road_rep = 4;
    // Game 2 goes by road and aqueduct values and also needs the grudge won: the same numbers with
    // grudge_won at 0 get text 97 and no race.
    Reputation g2tier0;
    g2tier0.road_rep = 6;
    g2tier0.aqueduct_rep = 6;
    g2tier0.grudge_won = 1;
    // Copies that differ in king_stage alone, which picks the race: stage 0 the drag, 1 the road,
    // 5 the aqueduct for pink slips.
    Reputation g2stage5 = g2tier0;
    g2stage5.king_stage = 5;
    Reputation g2stage1 = g2tier0;
    g2stage1.king_stage = 1;
    Reputation g2tier2;
    g2tier2.road_rep = 3;
    Reputation g2tier4 = g2tier0;
    g2tier4.grudge_won = 0;
    // Fuel is tried around its limits: the King's drag race in game 1 needs 22 tenths, not the 7
    // of an ordinary one, and his aqueduct race needs 12. The qualified race for pink slips starts
    // even on an empty tank.
    const Case cases[] = {
        {"game 1, 21 tenths", 1, tier0, false, 21, 64, 2, -1, false},
        {"game 1, 22 tenths", 1, tier0, false, 22, 62, 0, 0, false},
        {"game 1 qualified, no fuel check", 1, tier0, true, 0, 63, 2, 1, true},
        {"game 1 tier 1 stays silent", 1, tier1, false, 100, -1, 0, -1, false},
        {"game 1 tier 2", 1, tier2, false, 100, 58, 0, -1, false},
        {"game 1 tier 3", 1, tier3, false, 100, 59, 2, -1, false},
        {"game 2 stage 5 is the aqueduct", 2, g2stage5, false, 12, 63, 2, 2, true},
        {"game 2 stage 5, 11 tenths", 2, g2stage5, false, 11, 64, 2, -1, false},
        {"game 2 stage 1", 2, g2stage1, false, 17, 100, 0, 1, false},
        {"game 2 stage 0", 2, g2tier0, false, 7, 62, 0, 0, false},
        {"game 2 tier 1 stays silent", 2, tier1, false, 100, -1, 0, -1, false},
        {"game 2 tier 2", 2, g2tier2, false, 100, 58, 0, -1, false},
        {"game 2 tier 4", 2, g2tier4, false, 100, 97, 2, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.game, false, c.fuel);
        // The expected openings hold for a pool that still has racers in it.
        ASSERT_GT(GetState().GetRacerPool().CountActive(), 0);
        // Set after Start, which builds a new game for the case.
        GetState().GetReputation() = c.rep;
        GetState().SetKingQualified(c.qualified);
        challenge->OpenKing(nullptr);
        EXPECT_EQ(challenge->GetLastTextId(), c.text);
        if (c.text < 0) {
            // Silence means that no challenge began, so there is no style, race or timer to check.
            EXPECT_FALSE(challenge->IsBusy());
            continue;
        }
        EXPECT_EQ(challenge->GetLastStyle(), c.style);
        EXPECT_EQ(GetState().GetPendingRaceType(), c.race);
        if (c.race >= 0) {
            // The King's races come without dialogs and without money, even those that are not for
            // pink slips.
            EXPECT_EQ(GetState().GetPendingBet(), 0);
            EXPECT_EQ(GetState().IsPinkSlipRace(), c.pink);
            Wait(1.55f);
            EXPECT_TRUE(challenge->ShouldStartRace());
            // Starting a race and being over are separate outcomes; the caller has to ask for
            // both.
            EXPECT_FALSE(challenge->IsOver());
        } else {
            Wait(2.1f);
            // A text without a race ends like a refusal, after 2 s.
            EXPECT_TRUE(challenge->IsOver());
        }
    }
}

TEST_F(ChallengeTest, TauntsLeaveTheOpponentStandingAndBusyRequestsAreIgnored) {
    Start(1, false);
    challenge->Taunt(true);
    EXPECT_EQ(challenge->GetLastTextId(), 66);
    challenge->Open(nullptr); // busy: ignored
    EXPECT_EQ(challenge->GetVisibleDialog(), nullptr);
    Wait(2.1f);
    EXPECT_FALSE(challenge->IsBusy());
    // Unlike a refusal, a taunt runs out without ending the challenge, so the opponent can still
    // be challenged.
    EXPECT_FALSE(challenge->IsOver());
    challenge->Taunt(false);
    const int text = challenge->GetLastTextId();
    // The text is drawn at random, so the check takes the whole range and also 66, the one
    // Taunt(true) gave.
    EXPECT_TRUE((text >= 43 && text <= 47) || text == 66) << text;
    // Called while the taunt is still running: it ends the busy state at once, with no wait.
    challenge->Reset();
    EXPECT_FALSE(challenge->IsBusy());
}

} // namespace
