/*
 * Feeds mouse, wheel, key and text events to a scrolling list dialog and to a number entry dialog,
 * then checks their state, their callbacks and the pixels they draw. The list tests revolve around
 * two values, the scroll offset and the selected row, which decide together which row a click hits
 * and what is drawn. ListFixture records the callbacks of a list with a known geometry, so the
 * expected numbers can be worked out from its rectangles. NumberFixture does the same for number
 * entry by counting reject sounds, through a hook that it removes when it goes.
 */
#include "ui/ListDialog.h"
#include "ui/NumberEntryDialog.h"

#include "app/OnScreenKeyboard.h"
#include "support/DrawFixtures.h"
#include "support/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Key;
using testsupport::Mouse;

SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Negative y is a turn towards the user, which scrolls the list down.
SDL_Event Wheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    return e;
}

// The event's text is a fixed array: SDL_strlcpy cuts off what doesn't fit and still ends it with
// a zero.
SDL_Event Text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    return e;
}

std::vector<std::string> Items(int n) {
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i)
        items.push_back("row" + std::to_string(i));
    return items;
}

// A list at (10, 20), 100 wide and `height` tall, scroll buttons down the right side.
struct ListFixture {
    std::vector<int> chosen;
    std::unique_ptr<ListDialog> dialog;

    std::vector<int> pressed;

    // The callbacks capture this, so a fixture has to stay where it was built and must not be
    // copied or moved. Tests compare the whole chosen and pressed vectors, which catches a doubled
    // call as well as a missing one.
    ListFixture(int items, int height, int rowHeight, bool selectOnClick = false, bool okIsDefault = false) {
        DialogConfig config;
        config.rect = {0, 0, 320, 200};
        ButtonConfig ok;
        ok.text = "OK";
        ok.rect = {200, 180, 40, 16};
        ok.id = 0;
        ok.isDefault = okIsDefault;
        config.buttons = {ok};
        // The button refuses: it leaves the list open.
        config.onButtonPressed = [this](int id) { pressed.push_back(id); };
        ListDialogConfig list;
        list.items = Items(items);
        list.listRect = {10, 20, 100, height};
        list.rowHeight = rowHeight;
        list.selectOnClick = selectOnClick;
        list.topButtonRect = {120, 20, 15, 15};
        list.upButtonRect = {120, 40, 15, 15};
        list.downButtonRect = {120, 60, 15, 15};
        list.bottomButtonRect = {120, 80, 15, 15};
        list.onSelect = [this](int row) { chosen.push_back(row); };
        dialog = std::make_unique<ListDialog>(config, list);
        dialog->Show();
    }
    void Click(int x, int y) {
        dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, x, y));
        dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONUP, x, y));
    }
};

TEST(ListDialogTest, ScrollingStopsAtBothEnds) {
    // The furthest scroll is the number of items less the visible rows, but not below 0: 12 - 10 =
    // 2, 25 - 10 = 15, and 3 rows in a view of 10 stay at 0. Five presses on 12 rows therefore end
    // at 2.
    struct Case {
        const char* name;
        int items;
        int press; // y of a scroll button, or 0 for the wheel
        int times;
        int scroll;
    } cases[] = {
        {"down with fewer rows than fit", 3, 60, 1, 0},
        {"bottom with fewer rows than fit", 3, 80, 1, 0},
        {"wheel down with fewer rows than fit", 3, 0, 1, 0},
        {"down twice", 12, 60, 2, 2},
        {"down past the end", 12, 60, 5, 2},
        {"bottom", 25, 80, 1, 15},
        {"wheel down three times", 25, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(c.items, 100, 10);
        ASSERT_EQ(f.dialog->GetVisibleRows(), 10);
        // The wheel rows need the pointer over the list first, since a wheel turn is ignored
        // before that.
        f.dialog->HandleEvent(Motion(50, 50));
        for (int i = 0; i < c.times; ++i) {
            if (c.press)
                f.Click(125, c.press + 5);
            else
                f.dialog->HandleEvent(Wheel(-1));
        }
        EXPECT_EQ(f.dialog->GetScroll(), c.scroll);
    }

    ListFixture f(25, 100, 10);
    f.Click(125, 85);
    f.Click(125, 45);
    EXPECT_EQ(f.dialog->GetScroll(), 14) << "up";
    f.Click(125, 25);
    EXPECT_EQ(f.dialog->GetScroll(), 0) << "top";
    f.Click(125, 45);
    EXPECT_EQ(f.dialog->GetScroll(), 0) << "up at the top";
}

TEST(ListDialogTest, TheWheelWaitsForTheMouseOverTheList) {
    ListFixture f(25, 100, 10);
    f.dialog->HandleEvent(Wheel(-1));
    EXPECT_EQ(f.dialog->GetScroll(), 0) << "no motion seen yet";
    f.dialog->HandleEvent(Motion(200, 50));
    f.dialog->HandleEvent(Wheel(-1));
    EXPECT_EQ(f.dialog->GetScroll(), 0) << "mouse beside the list";
    // The far edges belong to the list: 10 + 100 = 110 and 20 + 100 = 120.
    f.dialog->HandleEvent(Motion(110, 120));
    f.dialog->HandleEvent(Wheel(-1));
    f.dialog->HandleEvent(Wheel(-1));
    EXPECT_EQ(f.dialog->GetScroll(), 2) << "bottom-right corner counts";
    f.dialog->HandleEvent(Wheel(1));
    EXPECT_EQ(f.dialog->GetScroll(), 1);
}

TEST(ListDialogTest, OnlyDrawnRowsCanBeClicked) {
    // 100 / 12 = 8 rows drawn; the 4-pixel strip below them is not a row.
    struct Case {
        int scroll; // reached with the down button
        int x, y;
        int selected;
    } cases[] = {
        {0, 10, 20, 0},   {0, 110, 20, 0},  {0, 50, 31, 0},   {0, 50, 32, 1}, {0, 50, 115, 7},
        {0, 50, 116, -1}, {0, 50, 120, -1}, {2, 50, 116, -1}, {2, 50, 20, 2}, {2, 50, 115, 9},
        {0, 9, 50, -1},   {0, 111, 50, -1}, {0, 50, 19, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scroll " << c.scroll << " at " << c.x << "," << c.y);
        ListFixture f(20, 100, 12, true);
        ASSERT_EQ(f.dialog->GetVisibleRows(), 8);
        for (int i = 0; i < c.scroll; ++i)
            f.Click(125, 65);
        ASSERT_EQ(f.dialog->GetScroll(), c.scroll);
        // The row is scroll + (y - 20) / 12: y 31 gives 11 / 12 = 0, y 32 gives 1, and y 115 gives
        // 95 / 12 = 7, or 9 after scrolling by 2. At y 116 the division gives 8, one more than the
        // last drawn line, so the answer is -1 although the list has 20 rows. Sideways, x 10 and
        // 110 hit while 9 and 111 miss.
        EXPECT_EQ(f.dialog->GetRowAt(c.x, c.y), c.selected);
        f.dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, c.x, c.y));
        EXPECT_EQ(f.dialog->GetSelectedIndex(), c.selected);
        EXPECT_EQ(f.chosen, c.selected < 0 ? std::vector<int>{} : std::vector<int>{c.selected});
    }
}

TEST(ListDialogTest, ArrowKeysMoveTheSelectionAndTheView) {
    ListFixture f(12, 100, 10);
    EXPECT_TRUE(f.dialog->HandleEvent(Key(SDLK_UP))) << "nothing selected: still consumed";
    EXPECT_EQ(f.dialog->GetSelectedIndex(), -1);
    EXPECT_TRUE(f.dialog->HandleEvent(Key(SDLK_DOWN)));
    EXPECT_EQ(f.dialog->GetSelectedIndex(), 0);
    EXPECT_TRUE(f.dialog->HandleEvent(Key(SDLK_UP)));
    EXPECT_EQ(f.dialog->GetSelectedIndex(), 0) << "up at row 0";
    // Fifteen presses from row 0 would run past the end, so the selection stops at row 11. The
    // view follows just far enough to show it, 11 - 10 + 1 = 2, which puts row 11 on the tenth
    // line at 20 + (11 - 2) * 10 = 110.
    for (int i = 0; i < 15; ++i)
        f.dialog->HandleEvent(Key(SDLK_DOWN));
    EXPECT_EQ(f.dialog->GetSelectedIndex(), 11);
    EXPECT_EQ(f.dialog->GetScroll(), 2);
    EXPECT_EQ(f.dialog->GetRowRect(11).y, 20 + 9 * 10);
    EXPECT_EQ(f.dialog->GetRowRect(1).w, 0) << "scrolled out of view";

    f.dialog->SetSelection(0);
    EXPECT_EQ(f.dialog->GetScroll(), 0);
    f.dialog->SetSelection(12);
    EXPECT_EQ(f.dialog->GetSelectedIndex(), -1);
    EXPECT_EQ(f.dialog->GetScroll(), 0) << "an out-of-range selection keeps the view";
    EXPECT_TRUE(f.chosen.empty()) << "moving the selection chooses nothing";
}

TEST(ListDialogTest, ChoosingARow) {
    {
        SCOPED_TRACE("select on click");
        ListFixture f(5, 100, 10, true);
        f.dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 50, 35));
        EXPECT_EQ(f.chosen, std::vector<int>{1});
        EXPECT_TRUE(f.dialog->IsOpen());
        // With selectOnClick, Return reports the selected row again and leaves the list open. In
        // the plain list of the next block, Return is what reports the row and closes the list.
        f.dialog->HandleEvent(Key(SDLK_RETURN));
        EXPECT_EQ(f.chosen, (std::vector<int>{1, 1}));
        EXPECT_TRUE(f.dialog->IsOpen());
    }
    {
        SCOPED_TRACE("click only selects, Return chooses and closes");
        ListFixture f(5, 100, 10);
        f.dialog->HandleEvent(Key(SDLK_RETURN));
        EXPECT_TRUE(f.chosen.empty()) << "nothing selected yet";
        f.dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 50, 45));
        EXPECT_TRUE(f.chosen.empty());
        f.dialog->HandleEvent(Key(SDLK_RETURN));
        EXPECT_EQ(f.chosen, std::vector<int>{2});
        EXPECT_FALSE(f.dialog->IsOpen());
    }
    {
        SCOPED_TRACE("Return presses the default button only, which may keep the list open");
        // A default button takes Return ahead of the selected row: its id 0 is reported and
        // onSelect isn't called. Closing is then up to the button's callback, which does nothing
        // of the kind here.
        ListFixture f(5, 100, 10, false, true);
        f.dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 50, 45));
        f.dialog->HandleEvent(Key(SDLK_RETURN));
        EXPECT_EQ(f.pressed, std::vector<int>{0});
        EXPECT_TRUE(f.chosen.empty());
        EXPECT_TRUE(f.dialog->IsOpen());
        EXPECT_EQ(f.dialog->GetSelectedIndex(), 2);
    }
    {
        SCOPED_TRACE("Escape closes without choosing");
        ListFixture f(5, 100, 10);
        f.dialog->HandleEvent(Key(SDLK_DOWN));
        f.dialog->HandleEvent(Key(SDLK_ESCAPE));
        EXPECT_TRUE(f.chosen.empty());
        EXPECT_FALSE(f.dialog->IsOpen());
        EXPECT_EQ(f.dialog->GetSelectedIndex(), 0) << "kept while hidden";
    }
}

TEST(ListDialogTest, RowHeightFallsBackToTheFontThenToTen) {
    SFont_Font* font = testsupport::MakeBlockFont({3, 3}, 9);
    DialogConfig config;
    config.font = font;
    ListDialogConfig list;
    list.listRect = {0, 0, 50, 40};
    // rowHeight is left unset, so the font's height of 9 is used and 40 / 9 gives 4 whole rows.
    // Without a font the height is 10, and 40 / 10 is 4 again.
    EXPECT_EQ(ListDialog(config, list).GetRowHeight(), 9);
    EXPECT_EQ(ListDialog(config, list).GetVisibleRows(), 4);
    config.font = nullptr;
    ListDialog noFont(config, list);
    EXPECT_EQ(noFont.GetRowHeight(), 10);
    EXPECT_EQ(noFont.GetVisibleRows(), 4);
    // 5 / 10 is 0 and is raised to 1, whereas a list of height 0 reports 10 rows instead of that
    // minimum.
    list.listRect.h = 5;
    EXPECT_EQ(ListDialog(config, list).GetVisibleRows(), 1) << "at least one";
    list.listRect.h = 0;
    EXPECT_EQ(ListDialog(config, list).GetVisibleRows(), 10);
    SFont_FreeFont(font);
}

TEST(ListDialogTest, DrawsVisibleRowsIconsAndTheOutline) {
    testsupport::SoftwareCanvas canvas;
    SFont_Font* font = testsupport::MakeBlockFont(std::vector<int>(94, 4), 6);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(icon, nullptr, 0xFFFF0000);
    DialogConfig config;
    config.font = font;
    config.rect = {0, 0, 320, 200};
    ListDialogConfig list;
    list.items = {"A", "B", "C", "D"};
    // Icons go by row index and the vector may be shorter than the items: rows 2 and 3 have none.
    list.rowIcons = {nullptr, icon};
    list.listRect = {10, 20, 100, 20};
    list.rowHeight = 10;
    list.highlightColor = {0, 255, 0, 255};
    ListDialog dialog(config, list);
    dialog.Show();
    dialog.SetSelection(1);
    canvas.Clear(0, 0, 0);
    dialog.Draw();
    EXPECT_EQ(canvas.Pixel(11, 21), 0xFFFFFFFFu) << "row 0 text";
    EXPECT_EQ(canvas.Pixel(11, 31), 0xFFFFFFFFu) << "row 1 text";
    EXPECT_EQ(canvas.Pixel(11, 41), 0xFF000000u) << "row 2 is below the list";
    // The list ends at x 110, so a 4-wide icon set in by 2 covers x 104 to 107: 105 hits it and
    // 108 is already past it.
    EXPECT_EQ(canvas.Pixel(105, 31), 0xFFFF0000u) << "icon 2 pixels inside the right edge";
    EXPECT_EQ(canvas.Pixel(108, 31), 0xFF000000u);
    // Row 1 fills x 10 to 109 and y 30 to 39. The outline runs 1 pixel outside it, at x 9 and 110
    // and at y 29.
    EXPECT_EQ(canvas.Pixel(9, 29), 0xFF00FF00u) << "outline of the selected row";
    EXPECT_EQ(canvas.Pixel(110, 35), 0xFF00FF00u);

    // Two rows fit, so selecting row 3 scrolls to 3 - 2 + 1 = 2 and puts row 2 at the top.
    dialog.SetSelection(3);
    canvas.Clear(0, 0, 0);
    dialog.Draw();
    EXPECT_EQ(canvas.Pixel(11, 21), 0xFFFFFFFFu) << "row 2 now first";
    EXPECT_EQ(canvas.Pixel(105, 21), 0xFF000000u) << "icon 1 scrolled away";
    SDL_FreeSurface(icon);
    SFont_FreeFont(font);
}

// The line under the list names the selected row, and nothing once the selection is reset: by
// new items (as a list opened anew gets them) or by an index out of range.
TEST(ListDialogTest, TheSelectionLineNamesOnlyTheSelectedRow) {
    testsupport::SoftwareCanvas canvas;
    SFont_Font* font = testsupport::MakeBlockFont(std::vector<int>(94, 4), 6);
    DialogConfig config;
    config.font = font;
    config.rect = {0, 0, 320, 200};
    ListDialogConfig list;
    list.items = {"A", "B"};
    list.listRect = {10, 20, 100, 20};
    list.rowHeight = 10;
    list.selectionRect = {10, 50, 100, 10};
    ListDialog dialog(config, list);
    // Redraws on black and counts the pixels of selectionRect that aren't black, so 0 means
    // nothing was written there. Without the clearing, text left from the previous draw would be
    // counted too.
    auto lineInk = [&] {
        canvas.Clear(0, 0, 0);
        dialog.Draw();
        int ink = 0;
        for (int y = 50; y < 60; ++y)
            for (int x = 10; x < 110; ++x)
                ink += canvas.Pixel(x, y) != 0xFF000000u ? 1 : 0;
        return ink;
    };
    // The new items equal the old ones, so a blank line can't come from different texts, just from
    // the selection being reset. Index 2 is one past the last of the two rows.
    const std::function<void()> resets[] = {
        [&] {
            dialog.Hide();
            dialog.SetItems({"A", "B"}, {});
            dialog.Show();
        },
        [&] { dialog.SetSelection(2); },
    };
    dialog.Show();
    for (std::size_t i = 0; i < std::size(resets); ++i) {
        SCOPED_TRACE(i == 0 ? "new items" : "out of range");
        dialog.SetSelection(1);
        // Shows first that the line does get text; without it, the 0 after the reset would prove
        // nothing.
        EXPECT_GT(lineInk(), 0) << "the selected row's text";
        resets[i]();
        ASSERT_EQ(dialog.GetSelectedIndex(), -1);
        EXPECT_EQ(lineInk(), 0);
    }
    SFont_FreeFont(font);
}

// Number entry ---------------------------------------------------------------

struct NumberFixture {
    int sounds = 0;
    std::unique_ptr<NumberEntryDialog> dialog;

    explicit NumberFixture(int maxLength) {
        // The hook is set through a static function and captures this, so it would outlast the
        // fixture. The destructor clears it, or a later dialog could call into a dead object.
        NumberEntryDialog::SetRejectSoundForTesting([this] { ++sounds; });
        DialogConfig config;
        config.rect = {0, 0, 320, 200};
        dialog = std::make_unique<NumberEntryDialog>(config, "Price: ", SDL_Rect{10, 10, 100, 10}, maxLength,
                                                     SDL_Color{255, 255, 255, 255});
        dialog->Show();
    }
    ~NumberFixture() { NumberEntryDialog::SetRejectSoundForTesting({}); }
};

TEST(NumberEntryDialogTest, TakesDigitsUpToTheLimit) {
    // typed holds one text event per string, and a string may mix good and bad characters: "1a2"
    // leaves 12 with one sound. Digits beyond the limit of 5 are refused with a sound too. Leading
    // zeros stay in the text but not in the value, and empty text counts as 0. An event is
    // reported as handled even when its character is refused.
    struct Case {
        std::vector<const char*> typed;
        const char* text;
        int sounds;
        int value;
    } cases[] = {
        {{"1", "a", "2"}, "12", 1, 12},
        {{"1a2"}, "12", 1, 12},
        {{"12345", "6"}, "12345", 1, 12345},
        {{"123456"}, "12345", 1, 12345},
        {{"007"}, "007", 0, 7},
        {{}, "", 0, 0},
        {{"-", " ", "9"}, "9", 2, 9},
        // A character of several bytes is still one rejected character.
        {{"\xC3\xA9"}, "", 1, 0},
        {{"1", "\xE2\x82\xAC", "2"}, "12", 1, 12},
        {{"\xF0\x9F\x98\x80", "7"}, "7", 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NumberFixture f(5);
        for (const char* t : c.typed)
            EXPECT_TRUE(f.dialog->HandleEvent(Text(t)));
        EXPECT_EQ(f.dialog->GetText(), c.text);
        EXPECT_EQ(f.sounds, c.sounds);
        EXPECT_EQ(f.dialog->GetValue(), c.value);
    }
}

TEST(NumberEntryDialogTest, BackspaceAndClosedDialog) {
    NumberFixture f(5);
    f.dialog->HandleEvent(Text("42"));
    EXPECT_TRUE(f.dialog->HandleEvent(Key(SDLK_BACKSPACE)));
    EXPECT_EQ(f.dialog->GetText(), "4");
    f.dialog->HandleEvent(Key(SDLK_BACKSPACE));
    EXPECT_TRUE(f.dialog->HandleEvent(Key(SDLK_BACKSPACE))) << "empty: still consumed";
    f.dialog->HandleEvent(Text("8"));
    f.dialog->Hide();
    EXPECT_FALSE(f.dialog->HandleEvent(Text("9")));
    EXPECT_EQ(f.dialog->GetText(), "8") << "kept while hidden";
    f.dialog->ClearText();
    EXPECT_EQ(f.dialog->GetValue(), 0);
}

TEST(NumberEntryDialogTest, TextInputAndKeypadFollowTheDialog) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    // SDL can turn text input on by itself when video starts. Switching it off first means that
    // the true below comes from the dialog.
    SDL_StopTextInput();
    {
        NumberFixture f(3);
        EXPECT_TRUE(SDL_IsTextInputActive());
        EXPECT_TRUE(GetOnScreenKeyboard().IsNumeric());
        f.dialog->Hide();
        EXPECT_FALSE(SDL_IsTextInputActive());
        EXPECT_FALSE(GetOnScreenKeyboard().IsNumeric());
        // Shown again so that the block ends with an open dialog: the destructor has to undo text
        // input and the numeric keypad without a Hide before it.
        f.dialog->Show();
        EXPECT_TRUE(SDL_IsTextInputActive());
    }
    EXPECT_FALSE(SDL_IsTextInputActive()) << "destroyed while open";
    EXPECT_FALSE(GetOnScreenKeyboard().IsNumeric());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
