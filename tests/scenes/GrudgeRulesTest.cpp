// The rules of a Rodada Raraz night as tables: field times, seeding, the player's races,
// the others' races on a seeded generator, prizes and the texts.
#include "scenes/GrudgeRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using vlrace::GrudgeFieldEntry;
using vlrace::GrudgeRun;

namespace {

using Field = std::array<GrudgeFieldEntry, kGrudgeFieldSize>;

// Reduces a field to its ids in seat order, so one comparison shows both who is in it and where
// each entry stands.
std::vector<int> Ids(std::span<const GrudgeFieldEntry> field) {
    std::vector<int> ids;
    for (const GrudgeFieldEntry& e : field)
        ids.push_back(e.id);
    return ids;
}

// Nine opponents with dial-ins 100 + 10 * id, entry 9 empty, as the night sets them up.
Field NineOpponents() {
    Field field;
    for (int i = 0; i < 9; ++i)
        field[static_cast<std::size_t>(i)] = {i, 0, 100 + 10 * i};
    return field;
}

TEST(GrudgeRules, BaseTimeByCarSpecAndLevel) {
    struct Row {
        int spec;
        std::array<int, 4> byLevel; // levels 0, 4, 5, 10
    };
    // Levels 4 and 5 are both here because some specs change their step there: spec 2 drops 7 a
    // level to 171 - 5 * 7 = 136 and then 3 a level to 121. Specs with four equal numbers ignore
    // the level, and the negative specs share spec 21's 71.
    const std::vector<Row> rows = {
        {0, {158, 158, 158, 158}},  {1, {158, 158, 158, 158}},  {7, {158, 158, 158, 158}},
        {9, {158, 158, 158, 158}},  {18, {158, 158, 158, 158}}, {2, {171, 143, 136, 121}},
        {3, {143, 127, 123, 103}},  {4, {150, 138, 135, 120}},  {5, {99, 95, 94, 89}},
        {6, {87, 83, 82, 77}},      {8, {126, 118, 116, 106}},  {11, {126, 118, 116, 106}},
        {10, {122, 122, 122, 122}}, {12, {84, 80, 79, 74}},     {13, {94, 94, 88, 88}},
        {14, {121, 113, 111, 101}}, {15, {155, 139, 135, 115}}, {16, {96, 92, 91, 86}},
        {17, {108, 100, 98, 88}},   {19, {161, 141, 136, 111}}, {20, {90, 90, 90, 90}},
        {21, {71, 71, 71, 71}},     {-1, {71, 71, 71, 71}},     {-300, {71, 71, 71, 71}},
    };
    const std::array<int, 4> levels = {0, 4, 5, 10};
    for (const Row& row : rows) {
        for (std::size_t l = 0; l < levels.size(); ++l) {
            SCOPED_TRACE("spec " + std::to_string(row.spec) + " level " + std::to_string(levels[l]));
            EXPECT_EQ(GrudgeBaseTime(row.spec, levels[l]), row.byLevel[l]);
        }
    }
    // Tenths of a second, the division truncating.
    EXPECT_EQ(GrudgeFieldTime(0, 0), 263);
    // The expected times fit base time * 5 / 3: 158 gives 263.3 and so 263, 71 gives 118, and spec
    // 5 at level 4 has 95, which gives 158.
    EXPECT_EQ(GrudgeFieldTime(-1, 0), 118);
    EXPECT_EQ(GrudgeFieldTime(5, 4), 158);
}

// The sort orders the field by time and then interleaves its halves. Seats 0 and 1, 2 and 3 and so
// on are then the pairs of the first round.
TEST(GrudgeRules, SortingSeedsTheFastestAgainstTheSixth) {
    struct Case {
        const char* name;
        std::vector<int> times; // entry i gets id i
        std::vector<int> ids;   // the ids after sorting
    };
    // The ties row tells an exchange from a stable sort: swapping the first 50 with the 40 gives
    // ids 2, 1, 0, where a stable sort would give 2, 0, 1.
    const std::vector<Case> cases = {
        {"ten in order pair 1st-6th, 2nd-7th",
         {100, 101, 102, 103, 104, 105, 106, 107, 108, 109},
         {0, 5, 1, 6, 2, 7, 3, 8, 4, 9}},
        {"ten reversed", {109, 108, 107, 106, 105, 104, 103, 102, 101, 100}, {9, 4, 8, 3, 7, 2, 6, 1, 5, 0}},
        // A tie keeps the earlier of the later entries, and the first only moves for a smaller time.
        {"ties", {50, 50, 40}, {2, 1, 0}},
        {"a tie with the first stays", {40, 40, 40}, {0, 1, 2}},
        // 32000 and above are never brought forward.
        {"times of 32000 and more", {40000, 35000, 32000}, {0, 1, 2}},
        {"empty entries have time 0 and come first", {120, 0, 110}, {1, 2, 0}},
        {"six: one interleave", {1, 2, 3, 4, 5, 6}, {0, 5, 1, 2, 3, 4}},
        {"one", {5}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GrudgeFieldEntry> field;
        for (std::size_t i = 0; i < c.times.size(); ++i)
            field.push_back({static_cast<int>(i), 0, c.times[i]});
        SortGrudgeField(field);
        EXPECT_EQ(Ids(field), c.ids);
    }
}

TEST(GrudgeRules, QualifyingSetsTheDialInOrEndsTheNight) {
    struct Case {
        bool abnormal;
        int time;
        std::uint8_t state;
        int round;
        int dialIn;
    };
    // 800 is the slowest time that still qualifies. An abnormal race loses the night even with
    // 120, and both ways of failing leave round at -1 and the dial-in at 0.
    const std::vector<Case> cases = {
        {false, 800, vlrace::kGrudgeRunning, 0, 800},
        {false, 801, vlrace::kGrudgeTooSlow, -1, 0},
        {true, 120, vlrace::kGrudgeLost, -1, 0},
        {false, 95, vlrace::kGrudgeRunning, 0, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        GrudgeRun run;
        Field field = NineOpponents();
        // On success this puts the player in the free entry, sorts the field, sets the dial-in and
        // moves round from -1 to 0.
        RecordQualifying(run, field, c.abnormal, c.time);
        EXPECT_EQ(run.state, c.state);
        EXPECT_EQ(run.round, c.round);
        EXPECT_EQ(run.dialIn, c.dialIn);
        const int player = FindPlayerEntry(field);
        if (c.state == vlrace::kGrudgeRunning) {
            // An ASSERT, because -1 cast to std::size_t would index far outside the array on the
            // next line.
            ASSERT_GE(player, 0);
            EXPECT_EQ(field[static_cast<std::size_t>(player)].time, c.time);
        } else {
            EXPECT_EQ(player, -1);
            EXPECT_EQ(Ids(field), Ids(NineOpponents()));
        }
    }
    // With dial-in 95 the player is the fastest and meets the 6th fastest.
    GrudgeRun run;
    Field field = NineOpponents();
    RecordQualifying(run, field, false, 95);
    EXPECT_EQ(Ids(field), (std::vector<int>{-1, 4, 0, 5, 1, 6, 2, 7, 3, 8}));
    EXPECT_EQ(FindPlayerOpponent(field), 1);
}

// Pairs are counted among the entries that share the player's group, passing over other groups and
// empty entries. The result is an index into the field, not an id, and -1 means there is no
// partner.
TEST(GrudgeRules, PartnerIsTheOtherOfThePlayersPairInItsGroup) {
    Field field;
    field[0] = {3, 0, 100};
    field[1] = {4, -1, 100}; // eliminated: not in group 0
    field[2] = {-1, 0, 100};
    field[3] = {kGrudgeEmptyId, 0, 0};
    field[4] = {5, 2, 100};
    field[5] = {6, 0, 100};
    // Group 0 without the empty entry is seats 0, 2 and 5, so the player in seat 2 pairs with seat
    // 0.
    EXPECT_EQ(FindPlayerOpponent(field), 0);
    field[0].group = 2; // now the player comes first and pairs with entry 5
    EXPECT_EQ(FindPlayerOpponent(field), 5);
    field[5].group = 2; // alone in group 0
    EXPECT_EQ(FindPlayerOpponent(field), -1);
    field[2].group = -1;
    EXPECT_EQ(FindPlayerOpponent(field), -1);
    // Place 3, the last one, also stands for a player who is out or, as below, not in the field at
    // all.
    EXPECT_EQ(PlayerPlace(field), 3);
    field[2].id = 7;
    EXPECT_EQ(FindPlayerEntry(field), -1);
    EXPECT_EQ(PlayerPlace(field), 3);
}

// RecordRound returns whether the race counts as a win, which can differ from won: a run-off or a
// break-out turns a won race into false, and a time under the partner's dial-in turns a lost one
// into true.
TEST(GrudgeRules, RoundsBreakOutRunOffAndLosses) {
    struct Case {
        const char* name;
        int round;
        bool won;
        int partnerTime;
        int time;
        bool runOff;
        std::uint8_t state;
        int roundAfter;
        bool counted;
    };
    // Dial-in 120 throughout.
    const std::vector<Case> cases = {
        {"won", 0, true, 150, 130, false, vlrace::kGrudgeRunning, 1, true},
        {"run-off", 0, true, 150, 130, true, vlrace::kGrudgeRunOff, 0, false},
        {"equal to the dial-in is no break-out", 1, true, 150, 120, false, vlrace::kGrudgeRunning, 2, true},
        {"one tenth less breaks out", 1, true, 150, 119, false, vlrace::kGrudgeBrokeOut, 1, false},
        {"lost but faster than the partner's dial-in", 0, false, 150, 149, false, vlrace::kGrudgeRunning, 1,
         true},
        {"lost at the partner's dial-in", 0, false, 150, 150, false, vlrace::kGrudgeLost, 0, false},
        {"no partner time", 1, false, 0, 130, false, vlrace::kGrudgeLost, 1, false},
        {"lost round 0", 0, false, 100, 130, false, vlrace::kGrudgeLost, 0, false},
        {"lost round 1", 1, false, 100, 130, false, vlrace::kGrudgeLost, 1, false},
        {"lost semi-final races for third", 2, false, 100, 130, false, vlrace::kGrudgeRunning, 3, false},
        {"final won", 3, true, 100, 130, false, vlrace::kGrudgeFinished, 4, true},
        {"final lost", 3, false, 100, 130, false, vlrace::kGrudgeFinished, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrudgeRun run{c.round, 120, 0, vlrace::kGrudgeRunning};
        EXPECT_EQ(RecordRound(run, c.won, c.partnerTime, c.time, c.runOff), c.counted);
        EXPECT_EQ(run.state, c.state);
        EXPECT_EQ(run.round, c.roundAfter);
    }
    // A run that has broken out ignores further races: even a won one returns false and leaves
    // round and state alone.
    GrudgeRun out{1, 120, 0, vlrace::kGrudgeBrokeOut};
    EXPECT_FALSE(RecordRound(out, true, 150, 130, false));
    EXPECT_EQ(out.round, 1);
    EXPECT_EQ(out.state, vlrace::kGrudgeBrokeOut);
}

TEST(GrudgeRules, PlayInRoundDecidesThePlayersPairAndOneMore) {
    GrudgeRun run;
    Field field = NineOpponents();
    RecordQualifying(run, field, false, 185); // the slowest: paired with the 5th fastest at the end
    ASSERT_EQ(Ids(field), (std::vector<int>{0, 5, 1, 6, 2, 7, 3, 8, 4, -1}));
    vlrace::Rng rng;
    rng.Seed(12345);
    // Both copies are taken before AdvanceBracket changes the field and draws from rng, so the
    // second call starts from the same state.
    Field copy = field;
    vlrace::Rng same = rng;
    // Round 0 is a play-in: two of the five pairs race, which brings ten entries down to eight, so
    // that the next round can halve them to four.
    AdvanceBracket(field, 0, true, rng);
    // The player's partner lost; of the other pairs only the last one, (3, 8), was raced.
    EXPECT_EQ(field[8].group, -1);
    EXPECT_EQ(field[9].group, 0);
    // Either of the two may win on the generator, so the check is that exactly one is out, not
    // which.
    EXPECT_EQ((field[6].group == -1) + (field[7].group == -1), 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(field[static_cast<std::size_t>(i)].group, 0) << i;
    // The same seed gives the same results.
    AdvanceBracket(copy, 0, true, same);
    EXPECT_EQ(copy, field);

    // A small field: empty entries sort first and spread out, so no pair without an empty
    // entry is left beside the player's and only the player's pair races.
    Field small;
    for (int i = 0; i < 3; ++i)
        small[static_cast<std::size_t>(i)] = {i, 0, 100 + 10 * i};
    RecordQualifying(run = GrudgeRun{}, small, false, 185);
    // By time the six empty entries come first, then 0, 1, 2 and the player. The halves, five
    // empties and -2, 0, 1, 2, -1, interleave to this order. Without the empties the pairs are
    // seats 3 and 5, and 7 and 9.
    ASSERT_EQ(Ids(small), (std::vector<int>{-2, -2, -2, 0, -2, 1, -2, 2, -2, -1}));
    EXPECT_EQ(FindPlayerOpponent(small), 7);
    AdvanceBracket(small, 0, false, rng);
    for (std::size_t i = 0; i < small.size(); ++i)
        EXPECT_EQ(small[i].group, i == 9 ? -1 : 0) << i;
}

TEST(GrudgeRules, AWonNightEndsFirstWithEveryPlaceGiven) {
    for (std::uint32_t seed : {1u, 7u, 99u}) {
        SCOPED_TRACE(seed);
        GrudgeRun run;
        Field field = NineOpponents();
        vlrace::Rng rng;
        rng.Seed(seed);
        // The first call is the qualifying, as round is still -1, and makes 150 the dial-in. Later
        // races at 150 equal it and so do not break out.
        RecordGrudgeRace(run, field, rng, true, false, 150, false);
        for (int round = 0; round < 4; ++round)
            RecordGrudgeRace(run, field, rng, true, false, 150, false);
        EXPECT_EQ(run.state, vlrace::kGrudgeFinished);
        EXPECT_EQ(run.place, 0);
        // Rounds 0 and 1 leave four; the semi-finals and the two finals give places 0-3.
        std::vector<int> places;
        // After the last round a group of 0 or more is the entry's place, and -1 marks those
        // knocked out.
        for (const GrudgeFieldEntry& e : field)
            if (e.group >= 0)
                places.push_back(e.group);
        std::sort(places.begin(), places.end());
        EXPECT_EQ(places, (std::vector<int>{0, 1, 2, 3}));
    }
    // A lost semi-final and a won race for third.
    GrudgeRun run;
    Field field = NineOpponents();
    vlrace::Rng rng;
    // The flags stand for qualifying, rounds 0 and 1, the lost semi-final and the race for third.
    // Places count from 0, so winning that last race gives 2.
    for (const bool won : {true, true, true, false, true})
        RecordGrudgeRace(run, field, rng, won, false, 150, false);
    EXPECT_EQ(run.state, vlrace::kGrudgeFinished);
    EXPECT_EQ(run.place, 2);
    EXPECT_EQ(GrudgeNightWinnings(run), 50);
}

TEST(GrudgeRules, PrizesByPlace) {
    const std::array<int, 5> prizes = {150, 100, 50, 0, 0};
    for (int place = 0; place < 5; ++place) {
        SCOPED_TRACE(place);
        EXPECT_EQ(GrudgeNightWinnings({4, 120, place, vlrace::kGrudgeFinished}),
                  prizes[static_cast<std::size_t>(place)]);
    }
    // place is 0 in these runs too, the winner's number, so a prize must depend on the state being
    // kGrudgeFinished as well.
    EXPECT_EQ(GrudgeNightWinnings({1, 120, 0, vlrace::kGrudgeBrokeOut}), 0);
    EXPECT_EQ(GrudgeNightWinnings({3, 120, 0, vlrace::kGrudgeRunning}), 0);
    EXPECT_EQ(RunStatus({-1, 0, 0, vlrace::kGrudgeRunning}), 0);
    EXPECT_EQ(RunStatus({0, 120, 0, vlrace::kGrudgeRunning}), 1);
    EXPECT_EQ(RunStatus({4, 120, 0, vlrace::kGrudgeFinished}), 2);
    EXPECT_EQ(RunStatus({-1, 0, 0, vlrace::kGrudgeTooSlow}), 3);
}

TEST(GrudgeRules, TimesAndNames) {
    EXPECT_EQ(FormatSignedTenths(0), "+0.0");
    // -3 / 10 is 0 in integer division and carries no sign, so the minus has to be handled apart
    // from the whole part.
    EXPECT_EQ(FormatSignedTenths(-3), "-0.3");
    EXPECT_EQ(FormatSignedTenths(-15), "-1.5");
    EXPECT_EQ(FormatSignedTenths(27), "+2.7");
    EXPECT_EQ(FormatTenths(1234), "123.4");
    EXPECT_EQ(NumberedName(1, "Ann"), " 1 Ann");
    EXPECT_EQ(NumberedName(10, "Bo"), "10 Bo");
    // The four characters of 12.3 cover the two in front of the pattern and its first two, so the
    // second dot stays. A pattern at the very start has no room in front of it, and the text comes
    // back unchanged.
    EXPECT_EQ(ReplaceTime("time ##. . s", ". .", 123), "time 12.3. s");
    EXPECT_EQ(ReplaceTime(". . too early", ". .", 123), ". . too early");
    EXPECT_EQ(ReplaceTime("no pattern", ". .", 123), "no pattern");

    const std::vector<unsigned char> exe = {'a', 'b', 0, 'c', 'd'};
    EXPECT_EQ(ExeString(exe, 0), "ab");
    EXPECT_EQ(ExeString(exe, 2), "");
    EXPECT_EQ(ExeString(exe, 3), "cd"); // no zero before the end
    EXPECT_EQ(ExeString(exe, 5), "");
    EXPECT_EQ(ExeString(exe, 1u << 31), "");
}

// Made-up words with the gaps that the functions fill: a time goes over ##. and the character
// after it, a prize after the dollar sign, and a doubled backquote becomes a line break. Entries
// not set here stay empty.
GrudgeTexts OwnTexts() {
    GrudgeTexts texts;
    texts.table.resize(122);
    texts.table[102] = {"Dial-in is ##. ."};
    texts.table[103] = {"Ran ##. . Round   is next", "next pair"};
    texts.table[105] = {"Out at ##.  secs"};
    texts.table[107] = {"Done!", "Place ? wins $   ``you did it"};
    texts.table[109] = {"Run-off"};
    texts.table[111] = {"Broke out", "Try again``for next week"};
    texts.table[113] = {"Too slow"};
    texts.roundCaption = "Round %d of the night, the brackets are set";
    texts.fieldCaption = "The field";
    texts.finishedCaption = "All over";
    return texts;
}

TEST(GrudgeRules, StatusLinePerState) {
    const GrudgeTexts texts = OwnTexts();
    struct Case {
        GrudgeRun run;
        std::string text;
    };
    // 130 appears in the line between rounds and 145 in the one for a lost night; the dial-in
    // comes from the run. Round 2 is printed as it is, while the panel heading below adds 1 to the
    // round.
    const std::vector<Case> cases = {
        {{0, 123, 0, vlrace::kGrudgeRunning}, "Dial-in is 12.3."},
        {{2, 123, 0, vlrace::kGrudgeRunning}, "Ran 13.0. Round 2 is next\nnext pair"},
        {{0, 123, 0, vlrace::kGrudgeLost}, "Out at 14.5 secs"},
        {{1, 123, 0, vlrace::kGrudgeRunOff}, "Run-off"},
        {{1, 123, 0, vlrace::kGrudgeBrokeOut}, "Broke out"},
        {{-1, 0, 0, vlrace::kGrudgeTooSlow}, "Too slow"},
        {{4, 123, 0, vlrace::kGrudgeFinished}, "Done!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GrudgeStatusText(c.run, 130, 145, texts), c.text);
    }
    // Without game 2's texts everything is empty, and no pattern is needed.
    EXPECT_EQ(GrudgeStatusText({0, 123, 0, vlrace::kGrudgeRunning}, 130, 145, GrudgeTexts{}), "");
    EXPECT_EQ(GrudgeStatusText({4, 123, 0, vlrace::kGrudgeFinished}, 130, 145, GrudgeTexts{}), "");
}

TEST(GrudgeRules, PanelTextsPerProgress) {
    const GrudgeTexts texts = OwnTexts();
    struct Case {
        GrudgeRun run;
        std::string heading;
        std::string text;
    };
    // place counts from 0, so place 1 reads as 2 with its prize of 100, and place 3 pays nothing
    // and gets no text. Nights that end early share the second text of entry 111 as their heading.
    const std::vector<Case> cases = {
        {{-1, 0, 0, vlrace::kGrudgeRunning}, "", "The field"},
        // The executable's caption is cut to 31 characters.
        {{1, 98, 0, vlrace::kGrudgeRunning},
         "Round 2 of the night, the brack",
         "Your breakout is 9.8.\nRun faster and you are out."},
        {{4, 98, 1, vlrace::kGrudgeFinished}, "All over", "Place 2 wins $100\nyou did it"},
        {{4, 98, 3, vlrace::kGrudgeFinished}, "All over", ""},
        {{-1, 0, 0, vlrace::kGrudgeTooSlow}, "Try again\nfor next week", "Too slow"},
        {{1, 98, 0, vlrace::kGrudgeRunOff}, "Try again\nfor next week", "Run-off"},
        {{1, 98, 0, vlrace::kGrudgeBrokeOut}, "Try again\nfor next week", "Broke out"},
        {{0, 98, 0, vlrace::kGrudgeLost}, "Try again\nfor next week", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading + " / " + c.text);
        const GrudgePanelTexts panel = GrudgeBracketTexts(c.run, texts);
        EXPECT_EQ(panel.heading, c.heading);
        EXPECT_EQ(panel.text, c.text);
    }
    // A caption with another conversion stays text; it is never a format.
    GrudgeTexts odd = texts;
    // Handed to printf as a format, this caption would make %s read an argument that is not there.
    odd.roundCaption = "%s round %d";
    EXPECT_EQ(GrudgeBracketTexts({0, 98, 0, vlrace::kGrudgeRunning}, odd).heading, "%s round 1");
}

} // namespace
