// The hall of fame at the end of a game: where the player's result goes, typing the name for
// it, what the file keeps, and the way on to the game-over menu.
#include "scenes/KingOfCounty.h"

#include "data/AssetManager.h"
#include "game/HallOfFame.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "gfx/SFont/SFont.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testsupport::SceneHarness;
using testsupport::SceneHarnessOptions;

namespace {

using Table = std::vector<State::HallEntry>;

// Writes the hall file, sets the player's name and elapsed time, and opens the hall.
KingOfCounty* OpenHall(SceneHarness& harness, const Table& file, const std::string& player, int score,
                       bool jailed = false) {
    State& state = harness.GetState();
    // An empty table is not written at all, so those tests open the hall without this helper
    // having made a file.
    if (!file.empty()) {
        EXPECT_TRUE(SaveHallDat(state, file));
    }
    state.SetPlayerName(player);
    // One point of score is 150 ticks, so a score of 42 is set as 6,300. A lower score is a
    // shorter time and ranks higher.
    state.SetElapsedTicks(score * 150);
    state.SetJailed(jailed);
    harness.Enter(SCENE_KING_OF_COUNTY);
    // The jailed flag has done its work once the hall is entered. Clearing it here means that the
    // tests see the decision taken on entry, not one made again later.
    state.SetJailed(false);
    return dynamic_cast<KingOfCounty*>(harness.CurrentScene());
}

// Ten rows, best first and 10 apart: a start of 100 gives the scores 100 to 190, a start of 1
// gives 1 to 91.
Table TenEntries(int first) {
    Table table;
    for (int i = 0; i < 10; ++i)
        table.push_back({"Racer" + std::to_string(i), first + 10 * i});
    return table;
}

// Sends the bytes as one text event, past the checks a real keyboard layout would make. The event
// is zeroed and the copy stops one byte short of the buffer, so the text stays terminated.
void TypeBytes(SceneHarness& harness, const char* bytes) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, bytes, sizeof e.text.text - 1);
    harness.Route(e);
}

// Measures in pixels of the main font, so the expected positions and limits follow the font that
// is loaded instead of fixed numbers.
int Width(SceneHarness& harness, const std::string& text) {
    return SFont_TextWidth(harness.Assets().GetMainFont(), text.c_str());
}

} // namespace

TEST(KingOfCountyHall, WhereThePlayersResultGoes) {
    struct Case {
        const char* name;
        Table file;
        int score;
        bool jailed;
        int expectedRow; // -1: not in the table
        std::size_t expectedRows;
    };
    // The middle case inserts 20 before Bob's 20, at row 1. With a full table the same rule lets a
    // tie with the last row in: against 100 to 190, a new 190 takes row 9 and pushes the old one
    // off, while 150 takes row 5.
    const Table equal = {{"Ann", 10}, {"Bob", 20}, {"Cy", 30}};
    const std::vector<Case> cases = {
        {"an empty file gives the only row", {}, 42, false, 0, 1},
        {"an equal score goes before", equal, 20, false, 1, 4},
        {"the best score goes first", equal, 3, false, 0, 4},
        {"ten better entries: not among them", TenEntries(1), 500, false, -1, 10},
        {"the eleventh row falls off", TenEntries(100), 150, false, 5, 10},
        {"equal to the tenth still qualifies", TenEntries(100), 190, false, 9, 10},
        {"a jailed player gets no row", equal, 1, true, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneHarness harness;
        KingOfCounty* hall = OpenHall(harness, c.file, "Player One", c.score, c.jailed);
        ASSERT_NE(hall, nullptr);
        EXPECT_EQ(hall->GetNewRow(), c.expectedRow);
        // A name is typed exactly when the player got a row; otherwise there is nothing to edit.
        EXPECT_EQ(hall->IsTyping(), c.expectedRow >= 0);
        ASSERT_EQ(hall->GetTable().size(), c.expectedRows);
        EXPECT_EQ(hall->GetRows().size(), c.expectedRows);
        if (c.expectedRow >= 0) {
            EXPECT_EQ(hall->GetTable()[static_cast<std::size_t>(c.expectedRow)].score, c.score);
            EXPECT_EQ(hall->GetTypedName(), "Player One");
        }
        // Scores must not fall from one row to the next, and ties are allowed. Starting at 1
        // leaves a table of one row without a comparison.
        for (std::size_t i = 1; i < hall->GetTable().size(); ++i)
            EXPECT_LE(hall->GetTable()[i - 1].score, hall->GetTable()[i].score);
    }
}

TEST(KingOfCountyHall, NotQualifyingTheFirstKeyOpensTheGameOverMenu) {
    SceneHarness harness;
    KingOfCounty* hall = OpenHall(harness, TenEntries(1), "Late", 900);
    ASSERT_NE(hall, nullptr);
    ASSERT_FALSE(hall->IsTyping());
    // With no name to type, the key is not taken as input but leaves the hall at once.
    harness.Key(SDLK_a);
    EXPECT_EQ(harness.GetState().GetSceneId(), SCENE_GAME_OVER);
}

TEST(KingOfCountyHall, TypingKeepsWhatFitsTheRow) {
    SceneHarness harness;
    KingOfCounty* hall = OpenHall(harness, {}, "A very long player name", 7);
    ASSERT_NE(hall, nullptr);
    // The name starts as the player name cut to 15 characters.
    EXPECT_EQ(hall->GetTypedName(), "A very long pla");
    for (int i = 0; i < 15; ++i)
        harness.Key(SDLK_BACKSPACE);
    EXPECT_EQ(hall->GetTypedName(), "");
    harness.Key(SDLK_BACKSPACE); // nothing left to take

    // The two bytes of an accented letter and a control byte are dropped one by one, while the
    // rest of the same event is kept. The tilde is 126, the highest value accepted.
    TypeBytes(harness, "Ab\xC3\xA9\x01~");
    EXPECT_EQ(hall->GetTypedName(), "Ab~") << "bytes outside 32..126 are refused";

    // Narrow characters: the 16th is refused by the length limit.
    for (int i = 0; i < 20; ++i)
        harness.Type("i");
    const std::string narrow = hall->GetTypedName();
    EXPECT_LE(narrow.size(), KingOfCounty::kMaxNameLength);
    // The width is measured with the underscore that serves as caret, so the name still fits its
    // column while the caret shows.
    EXPECT_LE(Width(harness, narrow + "_"), KingOfCounty::kMaxNameWidth);

    // Wide characters stop at the width of the name column.
    for (std::size_t i = 0; i < KingOfCounty::kMaxNameLength; ++i)
        harness.Key(SDLK_BACKSPACE);
    for (int i = 0; i < 15; ++i)
        harness.Type("W");
    const std::string wide = hall->GetTypedName();
    EXPECT_LE(Width(harness, wide + "_"), KingOfCounty::kMaxNameWidth);
    // The width limit can be proved only when it stopped the typing before the length limit did;
    // then one more wide letter must be too much.
    if (wide.size() < KingOfCounty::kMaxNameLength) {
        EXPECT_GT(Width(harness, wide + "W_"), KingOfCounty::kMaxNameWidth);
    }
}

TEST(KingOfCountyHall, ReturnWritesTheNameAndTheFileReadsBackTheSameTable) {
    SceneHarness harness;
    const Table file = {{"Ann", 10}, {"Bob", 90}};
    KingOfCounty* hall = OpenHall(harness, file, "Zed", 50);
    ASSERT_NE(hall, nullptr);
    // Removing the last letter and typing two more turns the starting name into the expected one,
    // which shows that typing continues from the player's name. The keypad's Enter confirms like
    // Return.
    harness.Key(SDLK_BACKSPACE);
    harness.Type("ke");
    harness.Key(SDLK_KP_ENTER);
    EXPECT_FALSE(hall->IsTyping());
    const Table expected = {{"Ann", 10}, {"Zeke", 50}, {"Bob", 90}};
    EXPECT_EQ(hall->GetTable(), expected);
    EXPECT_EQ(LoadHallDat(harness.GetState()), expected);
    // The label must show the plain name, without the caret that is drawn while typing.
    EXPECT_EQ(hall->GetRows()[1]->name_label.GetLines().front(), "Zeke");

    // Once written, a key goes on to the game-over menu.
    harness.Key(SDLK_SPACE);
    EXPECT_EQ(harness.GetState().GetSceneId(), SCENE_GAME_OVER);
}

TEST(KingOfCountyHall, AnEmptyNameKeepsTheRowsStartingName) {
    // The file drops rows without a name, so the result would be lost at the next visit.
    struct Case {
        const char* player;
        const char* expected;
    };
    // The first name has 16 characters and loses its last one to the limit of 15; a player without
    // a name falls back to a fixed word, since otherwise both the typed and the starting name
    // would be empty.
    for (const Case& c : {Case{"Sixteen chars!!!", "Sixteen chars!!"}, Case{"", "Player"}}) {
        SCOPED_TRACE(c.player);
        SceneHarness harness;
        KingOfCounty* hall = OpenHall(harness, {{"Ann", 10}}, c.player, 20);
        ASSERT_NE(hall, nullptr);
        // One press more than the longest possible name, so the field is certainly empty when
        // Return is pressed.
        for (int i = 0; i < 16; ++i)
            harness.Key(SDLK_BACKSPACE);
        harness.Key(SDLK_RETURN);
        const Table reread = LoadHallDat(harness.GetState());
        // Reading the file again is the real test: a row saved without a name would be missing
        // here and leave one.
        ASSERT_EQ(reread.size(), 2u);
        EXPECT_EQ(reread[1].name, c.expected);
    }
}

TEST(KingOfCountyHall, LongNamesAreShortenedButNeverEmpty) {
    // Ten pixels a character: a name may end before x 177 - the score's width - 45.
    const auto width = [](const std::string& text) { return 10 * static_cast<int>(text.size()); };
    // The widths come from the function passed in, so no font is needed. Characters are dropped
    // from the end until 45 plus the name's width is strictly less than 177 minus the score's
    // width. For a score 200 wide that limit is -23, which no name meets, so the first character
    // is kept regardless.
    struct Case {
        const char* name;
        int scoreWidth;
        const char* expected;
    };
    const Case cases[] = {
        {"Short", 30, "Short"},              // 45 + 50 < 147
        {"Exactly ten", 22, "Exactly te"},   // 11 chars: 155 >= 155, 10: 145 < 155
        {"ABCDEFGHIJKLMNOP", 40, "ABCDEFGHI"}, // 45 + 90 < 137
        {"Anyone", 200, "A"},                // never below one character
        {"", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitHallName(c.name, c.scoreWidth, width), c.expected);
    }
}

TEST(KingOfCountyHall, RowsStandAtTheirPlaces) {
    SceneHarness harness;
    // The player is jailed here so that no row is added and the two rows from the file keep their
    // places.
    KingOfCounty* hall = OpenHall(harness, {{"Ann", 1234567}, {"Bo", 5}}, "x", 0, true);
    ASSERT_NE(hall, nullptr);
    ASSERT_EQ(hall->GetRows().size(), 2u);
    EXPECT_EQ(hall->GetRows()[1]->name_label.GetLines().front(), "Bo");
    // Scores stand right-aligned at x 185, the unit beside them; rows 11 px apart from y 58.
    EXPECT_EQ(hall->GetRows()[0]->score_label.GetRect().x, 185 - Width(harness, "1234567"));
    EXPECT_EQ(hall->GetRows()[1]->score_label.GetRect().x, 185 - Width(harness, "5"));
    // The second row lies one step of 11 below the first: 58 + 11 = 69.
    EXPECT_EQ(hall->GetRows()[1]->name_label.GetRect().y, 69);
    EXPECT_EQ(hall->GetRows()[0]->unit_label.GetLines().front(), "hr");
}

TEST(KingOfCountyHall, TheCaretBlinksEveryHalfSecondAfterTheLastInput) {
    SceneHarness harness;
    KingOfCounty* hall = OpenHall(harness, {}, "Ace", 3);
    ASSERT_NE(hall, nullptr);
    harness.Type("s");
    // Reads the label afresh on each call, since its text changes as the caret comes and goes.
    const auto shown = [&] { return hall->GetRows()[0]->name_label.GetLines().front(); };
    harness.Step();
    EXPECT_EQ(shown(), "Aces_");
    harness.Step(32); // 512 ms
    EXPECT_EQ(shown(), "Aces");
    harness.Step(32);
    // By now 65 frames, or 1,040 ms, have passed since the letter was typed, so the second
    // half-second is over and the caret is back.
    EXPECT_EQ(shown(), "Aces_");
    harness.Type("!"); // input shows the caret at once
    harness.Step();
    EXPECT_EQ(shown(), "Aces!_");
}

TEST(KingOfCountyHall, FromJailAtTheDinerTheTableOnlyShows) {
    for (const int game : {1, 2}) {
        SCOPED_TRACE(game);
        SceneHarnessOptions options;
        options.game = game;
        SceneHarness harness(options);
        State& state = harness.GetState();
        ASSERT_TRUE(SaveHallDat(state, {{"Ann", 10}}));
        // 150 ticks are a score of 1, which would beat Ann's 10. The missing row below therefore
        // comes from the jailing and not from a poor result.
        state.SetElapsedTicks(150);
        harness.Enter(SCENE_DINER);
        // The flag is set once the diner is open, so it is the key press there that finds the
        // player jailed and leads to the hall.
        state.SetJailed(true);
        harness.Key(SDLK_SPACE);
        ASSERT_EQ(state.GetSceneId(), SCENE_KING_OF_COUNTY);
        // Here the game itself has cleared the flag on the way, unlike in OpenHall, where the
        // helper does it.
        EXPECT_FALSE(state.IsJailed());
        auto* hall = dynamic_cast<KingOfCounty*>(harness.CurrentScene());
        ASSERT_NE(hall, nullptr);
        EXPECT_FALSE(hall->InsertsPlayer());
        EXPECT_EQ(hall->GetNewRow(), -1);
        EXPECT_EQ(hall->GetTable().size(), 1u);
        harness.FinishFade();
        harness.Key(SDLK_SPACE);
        EXPECT_EQ(state.GetSceneId(), SCENE_GAME_OVER);
    }
}
