/*
 * Checks how the start decides which game and which graphics to run: from the data that is there
 * to the list of choices, to whether the picker is shown, to the choice used in the end. A choice
 * is a pair: the game counted from 0, then true for DOS data or false for Amiga data. The
 * functions under test get their input as arguments, so no game files are needed.
 */
#include "app/Program.h"

#include <gtest/gtest.h>

namespace {

GameAvailability Have(bool amiga1, bool dos1, bool amiga2, bool dos2) {
    GameAvailability have;
    have.amiga[0] = amiga1;
    have.dos[0] = dos1;
    have.amiga[1] = amiga2;
    have.dos[1] = dos2;
    return have;
}

TEST(GameChoice, ListsChoicesInOrder) {
    const auto all = ListGameChoices(Have(true, true, true, true));
    const std::vector<GameChoice> want{{0, false}, {0, true}, {1, false}, {1, true}};
    EXPECT_EQ(all, want);
    EXPECT_EQ(ListGameChoices(Have(false, false, true, false)), (std::vector<GameChoice>{{1, false}}));
}

TEST(GameChoice, PickerOnlyWhenThereIsAChoiceAndNoneWasMade) {
    const auto two = ListGameChoices(Have(true, true, false, false));
    const auto one = ListGameChoices(Have(true, false, false, false));
    StartOptions plain;
    EXPECT_TRUE(ShouldRunPicker(plain, two));
    EXPECT_FALSE(ShouldRunPicker(plain, one));
    StartOptions forced;
    forced.gameForced = true;
    EXPECT_FALSE(ShouldRunPicker(forced, two));
    StartOptions selfTest;
    selfTest.selfTest = true;
    EXPECT_FALSE(ShouldRunPicker(selfTest, two));
}

TEST(GameChoice, FallsBackToTheGameThatIsThere) {
    struct Case {
        const char* name;
        GameChoice asked;
        bool pickerRan;
        GameAvailability have;
        GameChoice expected;
    };
    // The asked game counts for more than the asked graphics: {1, true} without DOS data for game
    // 2 becomes {1, false}, although game 1 has both. The other game is taken when the asked one
    // has no data.
    const Case cases[] = {
        {"only game 2, no option", {0, false}, false, Have(false, false, true, false), {1, false}},
        {"--vl1 with only game 2", {0, false}, false, Have(false, false, true, false), {1, false}},
        {"--vl2 with only game 1", {1, false}, false, Have(true, false, false, false), {0, false}},
        {"--vl2 --dos without DOS data", {1, true}, false, Have(true, true, true, false), {1, false}},
        {"--vl1 --dos with DOS data", {0, true}, false, Have(true, true, false, false), {0, true}},
        {"picker choice kept", {1, true}, true, Have(true, true, true, true), {1, true}},
        {"neither game present keeps the ask",
         {1, false},
         false,
         Have(false, false, false, false),
         {1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveGameChoice(c.asked, c.pickerRan, c.have), c.expected);
    }
}

} // namespace
