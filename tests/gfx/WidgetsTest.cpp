/*
 * Draws widgets on a software canvas and checks the pixels, and sends them mouse events to check
 * clicks and state. The fixture replaces two process-wide inputs, the clock and the main font, so
 * that time moves only when a test assigns it and text has a known size. With glyphs 3 wide and 4
 * high, expected text positions can be worked out by hand. One test builds widgets on a second
 * thread and draws them on the first, and another loads a generated game, whose state stays for
 * the tests that run after it.
 */
#include "app/PlayClock.h"
#include "game/State.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bubble.h"
#include "gfx/Button.h"
#include "gfx/Checkbox.h"
#include "gfx/HUD.h"
#include "gfx/Label.h"
#include "gfx/Rectangle.h"
#include "support/DrawFixtures.h"
#include "support/Events.h"
#include "support/GameFolderWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::AlphaAt;

using testsupport::Mouse;

// The clock reads the member now through the captured this, so a test advances time by assigning
// it. The font has 94 glyphs, '!' to '~', which covers the printable ASCII characters other than
// the space.
class WidgetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetTickSourceForTesting([this] { return now; });
        // Every glyph is a solid 3x4 block.
        font = testsupport::MakeBlockFont(std::vector<int>(94, 3), 4);
        SetMainFontForTesting(font);
    }
    // The global main font is cleared before the font is freed, so it can't point at freed memory.
    // The tick source must go too, since its lambda refers to this fixture, which is destroyed
    // right after.
    void TearDown() override {
        SetMainFontForTesting(nullptr);
        SFont_FreeFont(font);
        SetTickSourceForTesting({});
    }
    std::string InkRow(SDL_Surface* s, int y) {
        std::string row;
        for (int x = 0; x < s->w; ++x)
            row += AlphaAt(s, x, y) ? '#' : '.';
        return row;
    }

    std::uint64_t now = 1000;
    SFont_Font* font = nullptr;
    testsupport::SoftwareCanvas canvas;
};

TEST_F(WidgetsTest, LabelPlacesLinesOnItsPicture) {
    Label label;
    label.Init(font, 5, 6, 0xFF8000);
    label.SetText("!!\n!", true, 20);
    ASSERT_NE(label.GetSurface(), nullptr);
    EXPECT_EQ(label.GetRect().w, 20);
    EXPECT_EQ(label.GetRect().h, 8);
    // "!!" is 6 wide and starts at (20 - 6) / 2 = 7. The single "!" starts at (20 - 3) / 2 = 8,
    // the half column being dropped. Its row is 4 because the lines are one glyph height apart.
    EXPECT_EQ(InkRow(label.GetSurface(), 0), ".......######.......");
    EXPECT_EQ(InkRow(label.GetSurface(), 4), "........###.........");
    EXPECT_EQ(testsupport::ColorAt(label.GetSurface(), 8, 0).g, 0x80) << "written in the label colour";

    // With width 0 the picture fits its text: 6 columns of ink and 2 spare. The newline at the end
    // doesn't open a second line.
    label.SetText("!!\n", false, 0);
    EXPECT_EQ(label.GetRect().w, 8);
    EXPECT_EQ(label.GetLines().size(), 1u);
    EXPECT_EQ(InkRow(label.GetSurface(), 0), "######..");

    label.SetText("", false, 0);
    EXPECT_EQ(label.GetRect().h, 0);
    EXPECT_TRUE(label.GetLines().empty());
}

TEST_F(WidgetsTest, ButtonDrawsFaceBorderAndCentredText) {
    ButtonConfig config;
    config.rect = {10, 10, 30, 12};
    config.text = "!!";
    config.font = font;
    config.textColor = {255, 0, 0, 255};
    config.onClick = [] {};
    Button button(config);
    canvas.Clear(0, 0, 255);
    button.Draw();
    EXPECT_EQ(canvas.Pixel(10, 10), 0xFF909090u) << "face colour margin";
    EXPECT_EQ(canvas.Pixel(11, 11), 0xFF000000u) << "border line";
    // Text block: x from 10 + (30 - 6) / 2, y from 10 + (12 - 4) / 2.
    EXPECT_EQ(canvas.Pixel(21, 14), 0xFF909090u);
    // The text block runs from (22, 14) to (27, 17). The checks around it sample the face just
    // outside its left, right and bottom edges, so a shift of one pixel fails.
    EXPECT_EQ(canvas.Pixel(22, 14), 0xFFFF0000u);
    EXPECT_EQ(canvas.Pixel(27, 17), 0xFFFF0000u);
    EXPECT_EQ(canvas.Pixel(28, 17), 0xFF909090u);
    EXPECT_EQ(canvas.Pixel(22, 18), 0xFF909090u);

    config.isDefault = true;
    Button defaultButton(config);
    defaultButton.Draw();
    EXPECT_EQ(canvas.Pixel(11, 11), 0xFFFFFFFFu) << "default buttons have a white border";
}

// A click needs both the press and the release inside the rectangle. Releasing at x 50 ends the
// pressed state without calling onClick.
TEST_F(WidgetsTest, ButtonClicksOnReleaseInsideOnly) {
    int clicks = 0;
    ButtonConfig config;
    config.rect = {0, 0, 20, 20};
    config.onClick = [&] { ++clicks; };
    Button button(config);
    button.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5));
    EXPECT_TRUE(button.IsPressed());
    button.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 50, 5));
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(clicks, 0);
    button.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5));
    button.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 6, 6));
    EXPECT_EQ(clicks, 1);

    // The second button is made from the same config, so its callback raises the same counter, and
    // the expected 2 includes the click on the first button. Being transparent affects drawing but
    // not input, while a hidden button ignores even a direct Activate.
    config.transparent = true;
    Button hotArea(config);
    canvas.Clear(0, 0, 255);
    hotArea.Draw();
    EXPECT_EQ(canvas.Pixel(5, 5), 0xFF0000FFu) << "a transparent button draws nothing";
    hotArea.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5));
    hotArea.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 5, 5));
    EXPECT_EQ(clicks, 2);
    hotArea.SetVisible(false);
    hotArea.Activate();
    EXPECT_EQ(clicks, 2);
}

// The box writes through the pointer in its config, so flag must outlive it. A click flips the
// flag and then reports the new value through onChange.
TEST_F(WidgetsTest, CheckboxTogglesItsFlagAndPicture) {
    bool flag = false;
    std::vector<bool> changes;
    CheckboxConfig config;
    config.rect = {0, 0, 14, 14};
    config.value = &flag;
    config.onChange = [&](bool v) { changes.push_back(v); };
    Checkbox box(config);
    canvas.Clear(0, 0, 255);
    box.Draw();
    EXPECT_EQ(canvas.Pixel(12, 1), 0xFF000000u) << "unchecked: black outline";
    EXPECT_EQ(canvas.Pixel(5, 5), 0xFF909090u);

    box.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 3, 3));
    box.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 3, 3));
    EXPECT_TRUE(flag);
    EXPECT_EQ(changes, std::vector<bool>{true});
    box.Draw();
    EXPECT_EQ(canvas.Pixel(12, 1), 0xFFFFFFFFu) << "checked: the tick starts at the corner";
    EXPECT_EQ(canvas.Pixel(12, 2), 0xFF909090u) << "right edge opened for the tick";

    // Setting the state from code writes the flag but doesn't call onChange, so the list keeps its
    // single entry from the click.
    box.SetChecked(false);
    EXPECT_FALSE(flag);
    EXPECT_EQ(changes.size(), 1u);

    // Without a bound flag the box keeps its state itself, and Toggle works without an onChange
    // callback.
    CheckboxConfig own;
    own.rect = {0, 0, 14, 14};
    Checkbox unbound(own);
    unbound.Toggle();
    EXPECT_TRUE(unbound.IsChecked());
}

// The bubble is built at tick 1000. It is still shown when exactly 5000 ticks have passed and goes
// at 5001. The time is looked at in Draw, so each step draws before it asks IsVisible.
TEST_F(WidgetsTest, BubbleHidesFiveSecondsAfterItShows) {
    Bubble bubble("Hello\nthere", 0, true);
    now = 6000;
    bubble.Draw();
    EXPECT_TRUE(bubble.IsVisible());
    // If this call restarted the time, the bubble would stay until 11000 and the check at 6001
    // would fail.
    bubble.SetVisible(true); // already shown: the time does not restart
    now = 6001;
    bubble.Draw();
    EXPECT_FALSE(bubble.IsVisible());

    // Showing a hidden bubble does start a new period, counted from 6001: it lasts through 11001
    // and ends at 11002.
    bubble.SetVisible(true);
    now = 11001;
    bubble.Draw();
    EXPECT_TRUE(bubble.IsVisible());
    now = 11002;
    bubble.Draw();
    EXPECT_FALSE(bubble.IsVisible());
}

TEST_F(WidgetsTest, BubbleWithoutItsPictureStillShowsTheText) {
    // No game pictures are loaded here, so every style lacks its background.
    Bubble bubble("!!", 2, true);
    ASSERT_NE(bubble.GetTextSurface(), nullptr);
    // The text is 6 wide with one blank column on either side, which is why the pixel check below
    // starts at r.x + 1.
    EXPECT_EQ(bubble.GetTextRect().w, 8);
    EXPECT_EQ(bubble.GetTextRect().h, 15);
    EXPECT_EQ(InkRow(bubble.GetTextSurface(), 6), ".######.");
    canvas.Clear(255, 255, 255);
    bubble.Draw();
    const SDL_Rect r = bubble.GetTextRect();
    EXPECT_EQ(canvas.Pixel(r.x + 1, r.y + 6), 0xFF000000u) << "black text";
}

// The game's data loads on a thread without the renderer while the window opens: the widgets
// built there show their text, in its colour, once drawn on the renderer's thread.
TEST_F(WidgetsTest, WidgetsBuiltWithoutTheRendererDrawTheirTextInItsColour) {
    ButtonConfig config;
    config.rect = {10, 10, 30, 12};
    config.text = "!!";
    config.font = font;
    config.textColor = {255, 0, 0, 255};
    std::unique_ptr<Button> button;
    std::unique_ptr<Bubble> bubble;
    std::thread loader([&] {
        button = std::make_unique<Button>(config);
        bubble = std::make_unique<Bubble>("!!", 2, true);
    });
    // The join comes before the first use of either pointer, so the loader's writes are complete
    // and visible here and the shared font is not used by two threads at once.
    loader.join();
    const SDL_Rect text = bubble->GetTextRect();
    // The widget pointers are borrowed from the two unique_ptrs. The button's point is the top
    // left of its text block at 10 + (30 - 6) / 2 and 10 + (12 - 4) / 2. Clearing to white first
    // means neither expected colour can be left over from the canvas.
    struct Case {
        const char* name;
        IDrawable* widget;
        SDL_Point at;
        Uint32 colour;
    } cases[] = {
        {"button", button.get(), {22, 14}, 0xFFFF0000u},
        {"bubble", bubble.get(), {text.x + 1, text.y + 6}, 0xFF000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.Clear(255, 255, 255);
        c.widget->Draw();
        EXPECT_EQ(canvas.Pixel(c.at.x, c.at.y), c.colour);
    }
}

TEST_F(WidgetsTest, BubbleSitsOnItsPictureWithTheTextCentredOnIt) {
    // Loads a game for the rest of this process: keep it after the tests that need none.
    testsupport::TempDir dir;
    testsupport::WriteGameFolder(dir.path(), {1, false, false, 300});
    GetState().Init(false, dir.path().string(), true, 0, false);
    // The generated pictures 0 to 2 are 320 wide; "!!" is 6 wide and "!" 3.
    struct Case {
        int style;
        SDL_Rect text;
    } cases[] = {
        {0, {80, 30, 320, 24}}, {1, {72, 30, 320, 24}}, {2, {80, 20, 320, 24}}, {7, {80, 30, 320, 24}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Bubble bubble("!!\n!", c.style, true);
        const SDL_Rect r = bubble.GetTextRect();
        EXPECT_EQ(r.x, c.text.x);
        EXPECT_EQ(r.y, c.text.y);
        EXPECT_EQ(r.w, c.text.w);
        EXPECT_EQ(r.h, c.text.h);
        SDL_Surface* text = bubble.GetTextSurface();
        ASSERT_NE(text, nullptr);
        // The lines are centred separately in the 320 columns: (320 - 6) / 2 = 157 and (320 - 3) /
        // 2 = 158. They lie 9 rows apart.
        EXPECT_EQ(InkRow(text, 6).find('#'), 157u);
        EXPECT_EQ(InkRow(text, 15).find('#'), 158u);
        canvas.Clear(0, 0, 255);
        bubble.Draw();
        // The text has no ink at this point, so a colour other than the blue of the clear must
        // come from the picture.
        EXPECT_NE(canvas.Pixel(c.text.x, c.text.y + 1), 0xFF0000FFu) << "the picture under the text";
        EXPECT_EQ(canvas.Pixel(c.text.x + 157, c.text.y + 6), 0xFF000000u) << "black text";
    }
}

TEST_F(WidgetsTest, HudWritesTheBankrollAndTheText) {
    // The HUD takes its colours as palette indices: 20 for the background and 3 for the text.
    // Filling the other entries with one colour makes the text entry stand out.
    std::vector<SDL_Color> palette(64, SDL_Color{10, 20, 30, 255});
    palette[3] = {200, 100, 50, 255};
    HUD hud(palette, 20, 3);
    hud.SetVisible(true);
    hud.SetText("!");
    // This pointer is read again after Clear and SetPlainText, so the test relies on the HUD
    // redrawing the same surface and not replacing it.
    SDL_Surface* line = hud.GetTextLine().GetSurface();
    EXPECT_EQ(AlphaAt(line, 2, 0), 255) << "the bankroll at x 2";
    EXPECT_EQ(AlphaAt(line, 100, 0), 255) << "the text at x 100";
    EXPECT_EQ(AlphaAt(line, 103, 0), 0);
    // Clear wipes the pixels but leaves the stored string, so GetText still returns it.
    hud.Clear();
    EXPECT_EQ(AlphaAt(line, 100, 0), 0);
    EXPECT_EQ(hud.GetText(), "!");
    // Plain text starts at x 2, where the bankroll was, and leaves the place at x 100 empty.
    hud.SetPlainText("!");
    EXPECT_EQ(AlphaAt(line, 2, 0), 255);
    EXPECT_EQ(AlphaAt(line, 100, 0), 0);

    canvas.Clear(0, 0, 0);
    hud.Draw();
    EXPECT_EQ(canvas.Pixel(200, 190), 0xFF0A141Eu) << "the background colour from the palette";
    EXPECT_EQ(canvas.Pixel(2, 191), 0xFFC86432u) << "text in the text colour";
    EXPECT_EQ(canvas.Pixel(5, 191), 0xFF0A141Eu);
}

// The last config value is how far the border line lies inside the edge. At 0 the border of a 2x2
// rectangle covers its four pixels. At 1 a ring of face colour comes first, then the line, then
// the face again.
TEST_F(WidgetsTest, RectangleBorderInsets) {
    Rectangle tiny(RectangleConfig{{0, 0, 2, 2}, {1, 1, 1, 255}, {200, 0, 0, 255}, 0});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(testsupport::ColorAt(tiny.GetSurface(), i % 2, i / 2).r, 200);
    Rectangle panel(RectangleConfig{{0, 0, 6, 6}, {1, 1, 1, 255}, {200, 0, 0, 255}, 1});
    EXPECT_EQ(testsupport::ColorAt(panel.GetSurface(), 0, 0).r, 1);
    EXPECT_EQ(testsupport::ColorAt(panel.GetSurface(), 1, 1).r, 200);
    EXPECT_EQ(testsupport::ColorAt(panel.GetSurface(), 2, 2).r, 1);
    EXPECT_EQ(testsupport::AlphaAt(panel.GetSurface(), 2, 2), 255);
}

} // namespace
