/*
 * Checks the rules that turn the way a race ended into a message, a wreck class, a settled race
 * type and the next scene, along with the routine that puts numbers into the game's format
 * strings. Small helpers build a typical ending, tests change single fields of it, and tables of
 * cases compare the results. The texts are global state loaded once for the suite, so a test that
 * unloads them has to load them again before it ends.
 */
#include "race/RaceResult.h"

#include "data/GameTexts.h"
#include "game/SceneIds.h"
#include "race/CarState.h"
#include "support/GameFolderWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace F = vlrace::RaceEndFlags;
using vlrace::RaceEndContext;

// The generated executable's texts: "MESSAGE <row>" and printf-style format strings.
class RaceResultTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadGameTexts(testsupport::MakeAmigaExecutable(1), false); }
    // Loading an empty executable clears the global texts, so none are left over for other suites.
    static void TearDownTestSuite() { LoadGameTexts({}, false); }
};

RaceEndContext Won(int bet) {
    RaceEndContext c;
    c.won = true;
    c.bet = bet;
    c.bankroll = 1000;
    return c;
}

RaceEndContext Lost() {
    RaceEndContext c;
    c.lost = true;
    c.bankroll = 1000;
    return c;
}

// Blown tires are recorded twice, as an end flag and as a field of their own, and the helper keeps
// the two in step. The body value of 500 feeds the scrap sum of a totalled car.
RaceEndContext Crash(int speed, bool pinkSlip = false, bool tires = false) {
    RaceEndContext c = Lost();
    c.endFlags = F::Crashed | (tires ? F::TiresBlown : 0);
    c.speed = speed;
    c.pinkSlip = pinkSlip;
    c.tiresBlown = tires;
    c.bodyValue = 500;
    return c;
}

// The fine is fixed at 50, so the bankroll decides whether it can be paid: 40 falls short and 60
// is enough.
RaceEndContext Busted(int bankroll) {
    RaceEndContext c = Lost();
    c.endFlags = F::Busted;
    c.fine = 50;
    c.bankroll = bankroll;
    return c;
}

TEST_F(RaceResultTest, MessageFollowsTheFirstRowThatApplies) {
    struct Case {
        const char* name;
        RaceEndContext context;
        // 0 stands for no text at all, and -1 for a text that is not a numbered message, as with
        // the fine.
        int textId;
        int mood;
    };
    RaceEndContext king = Won(0);
    king.vsKing = true;
    RaceEndContext kingDrag = king;
    kingDrag.dragRace = true;
    RaceEndContext kingGame2Road = king;
    kingGame2Road.game2 = true;
    // The aqueduct brings back the text and mood that game 1 uses for the road, although game2
    // stays set.
    RaceEndContext kingGame2Aqueduct = kingGame2Road;
    kingGame2Aqueduct.aqueduct = true;
    RaceEndContext lostKingDrag = Lost();
    lostKingDrag.vsKing = true;
    lostKingDrag.dragRace = true;
    RaceEndContext lostKingRoad = Lost();
    lostKingRoad.vsKing = true;
    RaceEndContext wonPink = Won(0);
    wonPink.pinkSlip = true;
    RaceEndContext lostPink = Lost();
    lostPink.pinkSlip = true;
    RaceEndContext jumped = Lost();
    jumped.endFlags = F::JumpedStart;
    RaceEndContext engine = Lost();
    engine.endFlags = F::EngineBlown;
    RaceEndContext enginePink = engine;
    enginePink.pinkSlip = true;
    RaceEndContext gearbox = Lost();
    gearbox.endFlags = F::TransmissionDropped;
    RaceEndContext gearboxPink = gearbox;
    gearboxPink.pinkSlip = true;
    RaceEndContext grudge = Won(0);
    grudge.grudgeNight = true;
    // Two reasons at once show which is tested first: the blown engine hides the jump start.
    RaceEndContext engineAndJump = engine;
    engineAndJump.endFlags |= F::JumpedStart;
    // At 100 the crash alone would total the car, but the arrest takes precedence.
    RaceEndContext bustedCrash = Busted(40);
    bustedCrash.endFlags |= F::Crashed;
    bustedCrash.speed = 100;

    // Bets of 10, 25, 50 and 100 have their own texts, while 30 falls back to text 72. Crashes
    // change at two speeds: up to 30 is light, 31 gives no text here, and 91 is totalled. Pink
    // slips override the speed, so a crash at 100 gives text 90 and not 92.
    const std::vector<Case> cases = {
        {"bet 10", Won(10), 73, 1},
        {"bet 25", Won(25), 74, 1},
        {"bet 30", Won(30), 72, 1},
        {"bet 50", Won(50), 75, 1},
        {"bet 100", Won(100), 76, 1},
        {"bet 150", Won(150), 102, 1},
        {"busted with $40", Busted(40), 81, 1},
        {"busted and crashed with $40", bustedCrash, 81, 1},
        {"busted with $60", Busted(60), -1, 1},
        {"pink-slip crash", Crash(100, true), 90, 1},
        {"pink-slip crash, tires blown", Crash(10, true, true), 91, 2},
        {"light crash at 30", Crash(30), 93, 2},
        {"light crash, tires blown", Crash(30, false, true), 94, 2},
        {"wreck at 31", Crash(31), 0, 1},
        {"totalled at 91", Crash(91), 92, 2},
        {"engine blown", engine, 87, 1},
        {"engine blown for pink slips", enginePink, 89, 2},
        {"engine blown beats a jump start", engineAndJump, 87, 1},
        {"gearbox dropped", gearbox, 86, 1},
        {"gearbox dropped for pink slips", gearboxPink, 88, 2},
        {"jump start", jumped, 80, 1},
        {"grudge night", grudge, 0, 1},
        {"King beaten on the road, game 1", king, 79, 2},
        {"King beaten in the drag, game 1", kingDrag, 78, 1},
        {"King beaten on the road, game 2", kingGame2Road, 78, 1},
        {"King beaten on the aqueduct", kingGame2Aqueduct, 79, 2},
        {"lost to the King in the drag", lostKingDrag, 84, 1},
        {"lost to the King on the road", lostKingRoad, 85, 2},
        {"won pink slips", wonPink, 77, 1},
        {"lost pink slips", lostPink, 82, 0},
        {"lost", Lost(), 83, 0},
        {"neither won nor lost", RaceEndContext{}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RaceResultMessage m = MakeRaceResultMessage(c.context);
        EXPECT_EQ(m.textId, c.textId);
        EXPECT_EQ(m.mood, c.mood);
        // Text 92 has a sum filled in, so it differs from the stored row and is compared in the
        // next test. An id of -1 enters neither branch; its text is checked there as well.
        if (c.textId > 0 && c.textId != 92) {
            EXPECT_EQ(m.text, GetGameText(c.textId));
        } else if (c.textId == 0) {
            EXPECT_EQ(m.text, "");
        }
    }
}

TEST_F(RaceResultTest, FineAndScrapTextsCarryTheirSums) {
    EXPECT_EQ(MakeRaceResultMessage(Busted(60)).text, "FINE $50");
    // The totalled car's text names the scrap money: body value / 10 + 19.
    const std::string scrap = MakeRaceResultMessage(Crash(91)).text;
    // 500 / 10 + 19 = 69.
    EXPECT_EQ(scrap, GetGameTextWithNumber(92, 69));
}

TEST_F(RaceResultTest, WreckClassAndCounting) {
    struct Case {
        const char* name;
        RaceEndContext context;
        int wreck;
        bool counts;
    };
    // Hitting the opponent is graded by speed like a crash, so 45 falls in the middle class.
    RaceEndContext hit = Lost();
    hit.endFlags = F::HitOpponent;
    hit.speed = 45;
    // The win flag is set on purpose: a jump start keeps the race from counting even then.
    RaceEndContext jumped = Won(50);
    jumped.endFlags = F::JumpedStart;
    // A speed of 95 would mean a totalled car, yet being busted leaves no wreck and the race does
    // not count.
    RaceEndContext bustedCrash = Busted(100);
    bustedCrash.endFlags |= F::Crashed;
    bustedCrash.speed = 95;
    // Both sides of each limit are tried: 30 and 31, then 90 and 91. A pink-slip crash has a class
    // of its own, even at 120.
    const std::vector<Case> cases = {
        {"clean win", Won(10), kWreckNone, true},
        {"crash at 30", Crash(30), kWreckLight, true},
        {"crash at 31", Crash(31), kWreckDialog, true},
        {"crash at 90", Crash(90), kWreckDialog, true},
        {"crash at 91", Crash(91), kWreckTotalled, true},
        {"pink-slip crash at 120", Crash(120, true), kWreckPinkSlip, true},
        {"hit the opponent at 45", hit, kWreckDialog, true},
        {"busted after a crash", bustedCrash, kWreckNone, false},
        {"busted", Busted(10), kWreckNone, false},
        {"jump start", jumped, kWreckNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WreckClass(c.context), c.wreck);
        EXPECT_EQ(RaceCounts(c.context), c.counts);
    }
}

TEST_F(RaceResultTest, NumbersAreSubstitutedByHand) {
    struct Case {
        const char* format;
        std::vector<int> numbers;
        const char* expected;
    };
    // %d, %i, %u and %ld take the next number, with flags and width as in printf; the width
    // includes the sign, so -7 in %03d gives -07. Unsupported conversions are copied as they stand
    // and use up no number, which is why %n%d with 5 gives %n5. A conversion with no number left
    // also stays as text. The smallest int is written as a subtraction because 2147483648 does not
    // fit an int.
    const std::vector<Case> cases = {
        {"FINE $%d", {50}, "FINE $50"},
        {"[%3d]", {7}, "[  7]"},
        {"[%-3d]", {7}, "[7  ]"},
        {"[%03d]", {-7}, "[-07]"},
        {"[%+d]", {7}, "[+7]"},
        {"%ld and %i", {12, 34}, "12 and 34"},
        {"%u", {-1}, "4294967295"},
        {"100%%", {1}, "100%"},
        {"%d%% done", {40}, "40% done"},
        {"%s wins", {1}, "%s wins"},
        {"%n%d", {5}, "%n5"},
        {"%x", {255}, "%x"},
        {"%d %d %d", {1, 2}, "1 2 %d"},
        {"%d", {}, "%d"},
        {"ends in %", {1}, "ends in %"},
        {"%-", {1}, "%-"},
        {"%d.%d sec  %d mph", {123, 4, 56}, "123.4 sec  56 mph"},
        {"%d", {-2147483647 - 1}, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatNumbers(c.format, c.numbers), c.expected);
    }
}

TEST_F(RaceResultTest, FormattedTextStaysWithinItsBuffer) {
    const int one[] = {1};
    // Results stop at 159 characters, whether the length comes from plain text, padding or digits.
    EXPECT_EQ(FormatNumbers(std::string(200, 'x'), one).size(), 159u);
    EXPECT_EQ(FormatNumbers("%999999999999d", one).size(), 159u) << "a huge width is cut, not allocated";
    // After 158 characters there is room for one digit of 12345.
    EXPECT_EQ(FormatNumbers(std::string(158, 'x') + "%d", std::vector<int>{12345}).size(), 159u);
}

TEST_F(RaceResultTest, GameFormatStringsAreFilledFromTheExecutable) {
    EXPECT_EQ(FormatGameText(4, 75), "FINE $75");
    // The three numbers go in from left to right: 12 and 3 form 12.3, and 88 is the speed.
    EXPECT_EQ(FormatGameText3(0, 12, 3, 88), "TIME 12.3 SECS  88 MPH");
    EXPECT_EQ(FormatGameText3(2, 9, 9, 40), "TIME 9.9  40% DONE");
    EXPECT_EQ(FormatGameText(9, 1), "") << "no such format string";
    // Unloads the texts to show that a missing format gives an empty string.
    LoadGameTexts({}, false);
    EXPECT_EQ(FormatGameText(4, 75), "") << "no texts loaded";
    // The suite's setup does not run again, so the texts are put back for tests that follow.
    LoadGameTexts(testsupport::MakeAmigaExecutable(1), false);
}

TEST_F(RaceResultTest, SettlementRules) {
    // The second argument decides between road and drag in both directions: 1 makes a road race a
    // drag, and 0 makes a drag a road race. Aqueduct and grudge races keep their type.
    EXPECT_EQ(SettledRaceType(RACE_ROAD, 1), RACE_DRAG) << "a road race rebuilt as a drag counts as one";
    EXPECT_EQ(SettledRaceType(RACE_DRAG, 0), RACE_ROAD);
    EXPECT_EQ(SettledRaceType(RACE_AQUEDUCT, 1), RACE_AQUEDUCT);
    EXPECT_EQ(SettledRaceType(RACE_GRUDGE, 1), RACE_GRUDGE);
    // Fuel is counted in tenths, so a drag uses 0.5 and a road race 1.5.
    EXPECT_EQ(RaceFuelTenths(RACE_DRAG), 5);
    EXPECT_EQ(RaceFuelTenths(RACE_ROAD), 15);
    EXPECT_EQ(RaceFuelTenths(RACE_AQUEDUCT), 10);
    EXPECT_EQ(RaceFuelTenths(RACE_GRUDGE), 15);

    // Starts from a car that needs nothing, then sets one reason at a time; each is enough by
    // itself.
    EXPECT_FALSE(CarNeedsGarage(kWreckNone, 0, 0, false, true));
    EXPECT_TRUE(CarNeedsGarage(kWreckLight, 0, 0, false, true));
    EXPECT_TRUE(CarNeedsGarage(kWreckNone, F::EngineBlown, 0, false, true));
    EXPECT_TRUE(CarNeedsGarage(kWreckNone, 0, 10, false, true));
    EXPECT_TRUE(CarNeedsGarage(kWreckNone, 0, 0, true, true));
    // With the last argument false, the fourth no longer sends the car to the garage, and a jump
    // start is no reason either.
    EXPECT_FALSE(CarNeedsGarage(kWreckNone, F::JumpedStart, 0, true, false));

    struct Next {
        const char* name;
        bool endGame;
        int type;
        bool jailed, hasCar, garage;
        int scene;
    };
    // The rows run from the strongest rule to the weakest, and the upper ones also set conditions
    // of later rows to prove the order. Jail, for example, leads to the diner although the car is
    // gone and the garage flag is set. Having no car leads to the garage even without that flag.
    const std::vector<Next> next = {
        {"King beaten", true, RACE_GRUDGE, true, false, true, SCENE_ENDING},
        {"grudge race", false, RACE_GRUDGE, true, false, true, SCENE_GRUDGE_NIGHT},
        {"jailed", false, RACE_ROAD, true, false, true, SCENE_DINER},
        {"no car", false, RACE_ROAD, false, false, false, SCENE_GARAGE},
        {"damaged", false, RACE_DRAG, false, true, true, SCENE_GARAGE},
        {"fine", false, RACE_DRAG, false, true, false, SCENE_DINER},
    };
    for (const Next& n : next) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(SceneAfterRace(n.endGame, n.type, n.jailed, n.hasCar, n.garage), n.scene);
    }
    // Moods 0 and 1 swap their numbers as bubble styles, 2 keeps its own, and an unknown mood such
    // as 7 gets style 0.
    EXPECT_EQ(BubbleStyleForMood(0), 1);
    EXPECT_EQ(BubbleStyleForMood(1), 0);
    EXPECT_EQ(BubbleStyleForMood(2), 2);
    EXPECT_EQ(BubbleStyleForMood(7), 0);
}

} // namespace
