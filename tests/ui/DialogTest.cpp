/*
 * Checks how a dialog takes input and draws, by filling a DialogConfig, building a Dialog from it,
 * calling Show and then feeding it synthetic SDL events or reading back canvas pixels. Handlers in
 * the config record what they were told into locals of the test, which are compared afterwards.
 * Those locals are captured by reference, so they are declared before the dialog and outlive it.
 * Two tests let a handler destroy the dialog in the middle of an event. The drawing colours depend
 * on the DOS art mode, which is shared by the whole program, so the test that changes it sets it
 * back to 0.
 */
#include "ui/Dialog.h"

#include "data/DosArtMode.h"
#include "gfx/Checkbox.h"
#include "gfx/DosColors.h"
#include "support/DrawFixtures.h"
#include "support/Events.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testsupport::Key;

using testsupport::Mouse;

// A quit-style dialog: "Quit" (id 0, default) and "Forget it" (id 1, cancel).
struct Answers {
    // Ids in the order reported, so a click that reported twice would show up as an extra entry.
    std::vector<int> pressed;
    int closed = 0;
};

// Both handlers keep a reference to the given Answers, which must therefore outlive any dialog
// built from this config. Without withCancel the second button is still there and clickable, but
// Escape no longer has a button to activate.
DialogConfig QuitConfig(Answers& answers, bool withCancel = true) {
    DialogConfig config;
    config.rect = {80, 77, 160, 46};
    config.fillColor = {144, 144, 144, 255};
    config.panels = {{80, 77, 160, 46}};
    config.texts = {{{80, 83, 160, 10}, "Really quit?", {255, 255, 255, 255}, true}};
    ButtonConfig quit;
    quit.rect = {88, 101, 66, 16};
    quit.text = "Quit";
    quit.id = 0;
    quit.isDefault = true;
    // Copied from the first button, so isDefault has to be cleared below or the dialog would have
    // two default buttons.
    ButtonConfig forget = quit;
    forget.rect = {166, 101, 66, 16};
    forget.text = "Forget it";
    forget.id = 1;
    forget.isDefault = false;
    forget.isCancel = withCancel;
    config.buttons = {quit, forget};
    config.onButtonPressed = [&answers](int id) { answers.pressed.push_back(id); };
    config.onClose = [&answers] { ++answers.closed; };
    return config;
}

// A fresh fixture is made for each test, and its canvas outlives the dialogs, bitmaps and other
// locals of the test body.
class DialogTest : public ::testing::Test {
  protected:
    testsupport::SoftwareCanvas canvas;
};

// The points follow from QuitConfig's rectangles: (170, 105) is in the second button, which spans
// x 166 to 231 and y 101 to 116. (90, 90) is inside the dialog but above the first button's top
// edge at 101, and (5, 5) is outside the dialog.
TEST_F(DialogTest, KeysAndClicksReportTheButtons) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<int> pressed;
        int closed;
    } cases[] = {
        {"Enter activates the default button", {Key(SDLK_RETURN)}, {0}, 0},
        {"Escape activates the cancel button", {Key(SDLK_ESCAPE)}, {1}, 0},
        {"a click reports its button once",
         {Mouse(SDL_MOUSEBUTTONDOWN, 170, 105), Mouse(SDL_MOUSEBUTTONUP, 170, 105)},
         {1},
         0},
        {"press inside, release outside",
         {Mouse(SDL_MOUSEBUTTONDOWN, 90, 105), Mouse(SDL_MOUSEBUTTONUP, 90, 90)},
         {},
         0},
        {"a right press outside closes once", {Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT)}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers answers;
        Dialog dialog(QuitConfig(answers));
        // Sent before Show; if the closed dialog acted on it, an extra 0 would also appear in
        // pressed and fail the comparison below.
        EXPECT_FALSE(dialog.HandleEvent(Key(SDLK_RETURN))) << "closed dialogs take nothing";
        dialog.Show();
        // Each event must be consumed, even the release that lands on no button.
        for (const SDL_Event& e : c.events)
            EXPECT_TRUE(dialog.HandleEvent(e));
        EXPECT_EQ(answers.pressed, c.pressed);
        EXPECT_EQ(answers.closed, c.closed);
    }
}

// With no cancel button, Escape falls back to onClose, while a key that matches nothing returns
// false so that the caller can use it.
TEST_F(DialogTest, EscapeWithoutCancelButtonClosesAndOtherKeysPassOn) {
    Answers answers;
    Dialog dialog(QuitConfig(answers, false));
    dialog.Show();
    EXPECT_TRUE(dialog.HandleEvent(Key(SDLK_ESCAPE)));
    EXPECT_EQ(answers.closed, 1);
    EXPECT_TRUE(answers.pressed.empty());
    EXPECT_FALSE(dialog.HandleEvent(Key(SDLK_a)));

    // This button is neither marked default nor cancel, so Enter can reach it through its hotkey
    // alone, and Escape finds neither a cancel button nor an onClose.
    DialogConfig bare;
    bare.rect = {0, 0, 10, 10};
    ButtonConfig hot;
    hot.rect = {0, 0, 5, 5};
    hot.hotkey = SDLK_RETURN;
    hot.id = 7;
    std::vector<int> pressed;
    bare.buttons = {hot};
    bare.onButtonPressed = [&](int id) { pressed.push_back(id); };
    Dialog plain(bare);
    plain.Show();
    EXPECT_TRUE(plain.HandleEvent(Key(SDLK_RETURN)));
    EXPECT_TRUE(plain.HandleEvent(Key(SDLK_ESCAPE))) << "consumed even with nothing to do";
    EXPECT_EQ(pressed, std::vector<int>{7});
    EXPECT_TRUE(plain.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 50, 50))) << "no onClose: only consumed";
}

// At (10, 10) all three zones overlap: "off" is skipped as disabled and "a" wins over "b" by
// coming earlier. At (70, 70) just "b" is left. The two presses add no hover, and the disabled
// zone is not counted among the navigation rectangles, which leaves 2.
TEST_F(DialogTest, ZonesTheFirstEnabledZoneGetsClickAndHover) {
    DialogConfig config;
    config.rect = {0, 0, 320, 200};
    config.zones = {Zone("off", "", 0, 0, 50, 50, false), Zone("a", "", 0, 0, 50, 50, true),
                    Zone("b", "", 0, 0, 100, 100, true)};
    std::vector<std::string> clicked, hovered;
    config.onZoneClick = [&](Zone& z) { clicked.push_back(z.GetId()); };
    config.onZoneHover = [&](Zone& z) { hovered.push_back(z.GetId()); };
    Dialog dialog(config);
    dialog.Show();
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 10;
    EXPECT_TRUE(dialog.HandleEvent(motion));
    EXPECT_TRUE(dialog.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10)));
    EXPECT_TRUE(dialog.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 70, 70)));
    EXPECT_EQ(clicked, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(hovered, std::vector<std::string>{"a"});
    EXPECT_EQ(dialog.GetNavRects().size(), 2u);
}

TEST_F(DialogTest, DrawsPanelsImagesByLayerButtonsAndText) {
    Answers answers;
    DialogConfig config = QuitConfig(answers);
    Bitmap red(1, 1, 32), blue(1, 1, 32);
    SDL_FillRect(red.GetSurface(), nullptr, 0xFFFF0000);
    SDL_FillRect(blue.GetSurface(), nullptr, 0xFF0000FF);
    red.UpdateTexture();
    blue.UpdateTexture();
    // The names sort the opposite way to the layers: drawn in name order, red would come last and
    // cover blue, so a blue pixel proves that the layer decides.
    config.images["z-red"] = {&red, {10, 10, 4, 4}, 0, {0, 0, 0, 0}};
    config.images["a-blue"] = {&blue, {10, 10, 4, 4}, 2, {0, 0, 0, 0}};
    Dialog dialog(config);
    canvas.Clear(0, 0, 0);
    dialog.Draw();
    EXPECT_EQ(canvas.Pixel(100, 90), 0xFF000000u) << "a closed dialog draws nothing";
    dialog.Show();
    dialog.Draw();
    // Grey 144 is 0x90, hence 0xFF909090. The border points lie one pixel in from a corner: (81,
    // 78) for the panel at (80, 77) and (89, 102) for the button at (88, 101).
    EXPECT_EQ(canvas.Pixel(100, 90), 0xFF909090u) << "panel face";
    EXPECT_EQ(canvas.Pixel(81, 78), 0xFFFFFFFFu) << "panel border";
    EXPECT_EQ(canvas.Pixel(11, 11), 0xFF0000FFu) << "layer 2 over layer 0";
    EXPECT_EQ(canvas.Pixel(89, 102), 0xFFFFFFFFu) << "default button border";
}

// Once the handler has reset the pointer, HandleEvent must still return true without touching the
// destroyed dialog. Enter and the mouse release are tried separately, each with a new dialog from
// the same config.
TEST_F(DialogTest, AHandlerMayDestroyTheDialog) {
    std::unique_ptr<Dialog> dialog;
    DialogConfig config;
    config.rect = {0, 0, 100, 100};
    ButtonConfig ok;
    ok.rect = {0, 0, 20, 20};
    ok.isDefault = true;
    ok.onClick = [&dialog] { dialog.reset(); };
    config.buttons = {ok};
    dialog = std::make_unique<Dialog>(config);
    dialog->Show();
    EXPECT_TRUE(dialog->HandleEvent(Key(SDLK_RETURN)));
    EXPECT_EQ(dialog, nullptr);

    dialog = std::make_unique<Dialog>(config);
    dialog->Show();
    // The press must not run the handler yet, because the next line still calls through the
    // pointer.
    dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5));
    EXPECT_TRUE(dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 5, 5)));
    EXPECT_EQ(dialog, nullptr);
}

TEST_F(DialogTest, ResultHandlersMayDestroyTheDialogAndStillUseWhatTheyHold) {
    // The handlers hold more than fits in the function object itself, so what they read
    // after destroying the dialog lives in the dialog's memory unless they run from a copy.
    const std::string tag(64, 'x');
    std::unique_ptr<Dialog> dialog;
    std::string seen;
    DialogConfig config;
    config.rect = {0, 0, 100, 100};
    ButtonConfig ok;
    ok.rect = {0, 0, 20, 20};
    ok.isDefault = true;
    config.buttons = {ok};
    // The captured tag is a copy that dies with the function object holding it. The reset comes
    // before the read so that a handler run straight from the dialog's own storage would read
    // freed memory.
    config.onButtonPressed = [&dialog, &seen, tag](int) {
        dialog.reset();
        seen = tag;
    };
    CheckboxConfig box;
    box.rect = {30, 0, 14, 14};
    box.onChange = [&dialog, &seen, tag](bool) {
        dialog.reset();
        seen = tag;
    };
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
    } cases[] = {
        {"onButtonPressed from Enter", {Key(SDLK_RETURN)}},
        {"onChange from a checkbox click",
         {Mouse(SDL_MOUSEBUTTONDOWN, 33, 3), Mouse(SDL_MOUSEBUTTONUP, 33, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the text left by the previous case cannot pass for this one.
        seen.clear();
        // The dialog takes ownership of the checkbox, so each dialog needs a new one; sharing a
        // pointer through the reused config would delete it twice.
        config.extraButtons = {new Checkbox(box)};
        dialog = std::make_unique<Dialog>(config);
        dialog->Show();
        for (const SDL_Event& e : c.events) {
            // Skips any events left over once a handler has destroyed the dialog.
            if (dialog) {
                EXPECT_TRUE(dialog->HandleEvent(e));
            }
        }
        EXPECT_EQ(dialog, nullptr);
        EXPECT_EQ(seen, tag);
    }
}

TEST_F(DialogTest, ExtraButtonsAreOwnedAndClipping) {
    bool flag = false;
    DialogConfig config;
    config.rect = {0, 0, 100, 100};
    CheckboxConfig box;
    box.rect = {0, 0, 14, 14};
    // The checkbox writes its state through this pointer, so one click turns flag from false to
    // true.
    box.value = &flag;
    config.extraButtons = {new Checkbox(box)};
    Dialog dialog(config);
    dialog.Show();
    dialog.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 3, 3));
    dialog.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 3, 3));
    EXPECT_TRUE(flag);

    DialogImage image;
    // The first rectangle is the visible area, the second the image's place. Across, 10 to 30 and
    // 5 to 15 overlap in 10 to 15, so dest.x is 10 and dest.w is 5. The source is counted from the
    // image's own corner: 10 - 5 = 5 across, 15 - 15 = 0 down.
    ClipDialogImage(image, {10, 10, 20, 20}, {5, 15, 10, 10});
    EXPECT_EQ(image.dest.x, 10);
    EXPECT_EQ(image.dest.w, 5);
    EXPECT_EQ(image.source.x, 5);
    EXPECT_EQ(image.source.y, 0);
    // No overlap: the widths must be set to 0, replacing the 5 left by the call above.
    ClipDialogImage(image, {10, 10, 20, 20}, {50, 50, 10, 10});
    EXPECT_EQ(image.dest.w, 0);
    EXPECT_EQ(image.source.w, 0);
}

TEST_F(DialogTest, DosArtRecoloursGreyDialogsAndTheirButtons) {
    SFont_Font* font = testsupport::MakeBlockFont(std::vector<int>(94, 3), 4);
    struct Case {
        int dosArt;
        bool panels;
        // Expected pixels as ARGB. The fields white and odd are what white text and (10, 10, 10)
        // text turn into; face and border are not checked in the row without panels.
        Uint32 face, border, white, odd, button, defaultBorder, otherBorder;
    } cases[] = {
        // Amiga art: every colour as the config gives it.
        {0, true, 0xFF909090, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF0A0A0A, 0xFF909090, 0xFFFFFFFF, 0xFF000000},
        // DOS art, grey dialog (scheme 15): black text on light grey, white borders.
        {1, true, 0xFFAAAAAA, 0xFFFFFFFF, 0xFF000000, 0xFF0A0A0A, 0xFFAAAAAA, 0xFFFFFFFF, 0xFF000000},
        {2, true, 0xFFAAAAAA, 0xFFFFFFFF, 0xFF000000, 0xFF0A0A0A, 0xFFAAAAAA, 0xFFFFFFFF, 0xFF000000},
        // Without panels the texts keep their colours.
        {1, false, 0, 0, 0xFFFFFFFF, 0xFF0A0A0A, 0xFFAAAAAA, 0xFFFFFFFF, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "art " << c.dosArt << " panels " << c.panels);
        SetDosArtMode(c.dosArt);
        Answers answers;
        DialogConfig config = QuitConfig(answers);
        config.font = font;
        if (!c.panels)
            config.panels.clear();
        config.texts = {{{10, 10, 0, 0}, "!", {255, 255, 255, 255}, false},
                        {{20, 10, 0, 0}, "!", {10, 10, 10, 255}, false}};
        Dialog dialog(config);
        dialog.Show();
        // Blue matches none of the expected colours, so a pixel that was never drawn fails its
        // check.
        canvas.Clear(0, 0, 255);
        dialog.Draw();
        if (c.panels) {
            EXPECT_EQ(canvas.Pixel(100, 90), c.face) << "panel face";
            EXPECT_EQ(canvas.Pixel(81, 78), c.border) << "panel border";
        }
        EXPECT_EQ(canvas.Pixel(11, 11), c.white) << "white text";
        EXPECT_EQ(canvas.Pixel(21, 11), c.odd) << "other text colours stay";
        EXPECT_EQ(canvas.Pixel(88, 101), c.button) << "button face";
        EXPECT_EQ(canvas.Pixel(89, 102), c.defaultBorder) << "default button border";
        EXPECT_EQ(canvas.Pixel(167, 102), c.otherBorder) << "other button border";
    }
    // The mode outlasts this test, and the colour checks below expect mode 0. The loop uses EXPECT
    // rather than ASSERT, so this line is reached even when a check fails.
    SetDosArtMode(0);
    SFont_FreeFont(font);
}

TEST(DialogColors, SchemesAndPalettes) {
    // With -1 the scheme is chosen from the fill colour, grey 144 giving 15 and grey 96 giving 1;
    // an explicit scheme such as 7 is returned whatever the fill.
    EXPECT_EQ(GetDialogColorScheme(-1, {144, 144, 144, 255}), 15);
    EXPECT_EQ(GetDialogColorScheme(-1, {96, 96, 96, 255}), 1);
    EXPECT_EQ(GetDialogColorScheme(7, {144, 144, 144, 255}), 7);
    EXPECT_FALSE(IsDialogGrey({144, 144, 144, 0})) << "alpha 0 is never a dialog colour";
    // Both DOS modes must give the same colours for these indexes.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        const std::pair<int, SDL_Color> expected[] = {{1, {0, 0, 0, 255}},       {4, {255, 255, 255, 255}},
                                                      {5, {170, 170, 170, 255}}, {9, {0, 170, 0, 255}},
                                                      {13, {85, 255, 85, 255}},  {15, {255, 255, 85, 255}}};
        for (const auto& [index, c] : expected) {
            const SDL_Color got = GetPaletteColorForMode(index, mode);
            EXPECT_EQ(got.r, c.r) << index;
            EXPECT_EQ(got.g, c.g) << index;
            EXPECT_EQ(got.b, c.b) << index;
        }
    }
    // Amiga art: colours pass unchanged.
    const SDL_Color odd{10, 10, 10, 255};
    // These calls take no mode and rely on the current one being 0. In DOS art the same 144 button
    // face would become 170, as the drawing test above shows.
    EXPECT_EQ(MapDialogTextColor(1, {0, 0, 0, 255}).r, 0);
    EXPECT_EQ(MapButtonFaceColor({144, 144, 144, 255}).r, 144);
    EXPECT_EQ(MapDialogBorderColor(1, odd).r, 10);
}

} // namespace
