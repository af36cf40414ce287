/*
 * Drives the picker with made-up SDL events and checks where the selection ends, what is reported
 * and what is painted. A picker opened by the fixture takes its starting button from the fixture's
 * output and writes the pick back there, so a test sets output before opening one. The earlier
 * tests call the picker directly, while the last one goes through the real event queue and
 * RunGamePicker. Positions fixed by the layout test return as click and pixel coordinates further
 * down.
 */
#include "ui/GamePicker.h"

#include "support/DrawFixtures.h"
#include "support/Events.h"
#include "ui/SetupScreen.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Mouse;
using testsupport::PadAxis;
using testsupport::PadButton;
using testsupport::ScanKey;

// The second field is true for DOS and false for Amiga, as the button texts below bear out.
const GameChoice kVl1Amiga{kGame1, false};
const GameChoice kVl1Dos{kGame1, true};
const GameChoice kVl2Amiga{kGame2, false};
const GameChoice kVl2Dos{kGame2, true};

class GamePickerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(resources.Load(true)); }
    // The picker holds a pointer to the fixture's output, so a pick shows up there directly and
    // the picker must not outlive the fixture.
    std::unique_ptr<GamePicker> Open(const std::vector<GameChoice>& choices) {
        return std::make_unique<GamePicker>(resources.bee, resources.small, choices, &output);
    }

    testsupport::SoftwareCanvas canvas{320, 200};
    SetupResources resources;
    GameChoice output{kGame2, true};
};

TEST_F(GamePickerTest, ButtonsSitInTheGridFromTheTitleLineHeight) {
    const GamePicker::Layout layout = GamePicker::MakeLayout(16);
    EXPECT_EQ(layout.pickY, 27);
    EXPECT_EQ(layout.game1Y, 63);
    EXPECT_EQ(layout.game2Y, 129);
    EXPECT_EQ(GamePicker::MakeLayout(40).pickY, -9) << "rounds toward zero";

    auto picker = Open({kVl1Amiga, kVl1Dos, kVl2Amiga});
    ASSERT_EQ(picker->ButtonCount(), 3);
    // Two columns of 136 with 8 between them leave 20 free on both sides of a 320-wide screen: 20
    // + 136 + 8 = 164 and 164 + 136 = 300. The button rows lie 24 below game1Y and game2Y: 63 + 24
    // = 87 and 129 + 24 = 153.
    const SDL_Rect expected[] = {{20, 87, 136, 20}, {164, 87, 136, 20}, {20, 153, 136, 20}};
    const char* texts[] = {" Amiga", " DOS", " Amiga"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SDL_Rect r = picker->GetButton(i).GetRect();
        EXPECT_EQ(r.x, expected[i].x);
        EXPECT_EQ(r.y, expected[i].y);
        EXPECT_EQ(r.w, 136);
        EXPECT_EQ(r.h, 20);
        EXPECT_EQ(picker->GetButton(i).GetConfig().text, texts[i]);
    }
}

TEST_F(GamePickerTest, KeysControllerAndMouse) {
    const std::vector<GameChoice> choices{kVl1Amiga, kVl1Dos, kVl2Amiga};
    // selected is an index into choices. output is compared in the rows without a pick too,
    // because moving the selection must leave it alone. The click row shows the two parting ways:
    // (30, 160) lies in the third button, {20, 153, 136, 20}, so output becomes kVl2Amiga while
    // the index stays 0.
    struct Case {
        const char* name;
        GameChoice preselected;
        std::vector<SDL_Event> events;
        bool running;
        bool result;
        int selected;
        GameChoice output;
    } cases[] = {
        {"starts on the preselected choice", kVl2Amiga, {}, true, false, 2, kVl2Amiga},
        {"an unknown preselection picks the first", kVl2Dos, {}, true, false, 0, kVl2Dos},
        {"Tab from the last wraps to the first",
         kVl2Amiga,
         {ScanKey(SDL_SCANCODE_TAB)},
         true,
         false,
         0,
         kVl2Amiga},
        {"Up from the first wraps to the last",
         kVl1Amiga,
         {ScanKey(SDL_SCANCODE_UP)},
         true,
         false,
         2,
         kVl1Amiga},
        {"Return picks",
         kVl1Amiga,
         {ScanKey(SDL_SCANCODE_DOWN), ScanKey(SDL_SCANCODE_RETURN)},
         false,
         true,
         1,
         kVl1Dos},
        {"A picks",
         kVl1Dos,
         {PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), PadButton(SDL_CONTROLLER_BUTTON_A)},
         false,
         true,
         2,
         kVl2Amiga},
        {"Escape leaves the choice",
         kVl1Dos,
         {ScanKey(SDL_SCANCODE_RIGHT), ScanKey(SDL_SCANCODE_ESCAPE)},
         false,
         false,
         2,
         kVl1Dos},
        {"B leaves the choice", kVl1Dos, {PadButton(SDL_CONTROLLER_BUTTON_B)}, false, false, 1, kVl1Dos},
        {"closing the window", kVl1Dos, {SDL_Event{SDL_QUIT}}, false, false, 1, kVl1Dos},
        {"a click picks that button",
         kVl1Amiga,
         {Mouse(SDL_MOUSEBUTTONDOWN, 30, 160), Mouse(SDL_MOUSEBUTTONUP, 30, 160)},
         false,
         true,
         0,
         kVl2Amiga},
        {"the stick moves once until it centres",
         kVl1Amiga,
         {PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 9000), PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 30000),
          PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 8000), PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 8001),
          PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -9000)},
         true,
         false,
         1,
         kVl1Amiga},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        output = c.preselected;
        auto picker = Open(choices);
        for (SDL_Event e : c.events)
            picker->HandleEvent(e);
        EXPECT_EQ(picker->IsRunning(), c.running);
        EXPECT_EQ(picker->Result(), c.result);
        EXPECT_EQ(picker->Selected(), c.selected);
        EXPECT_EQ(output, c.output);
    }
}

TEST_F(GamePickerTest, DroppedStringsAreFreed) {
    output = kVl1Dos;
    auto picker = Open({kVl1Amiga, kVl1Dos});
    for (const Uint32 type : {Uint32{SDL_DROPTEXT}, Uint32{SDL_DROPFILE}}) {
        SCOPED_TRACE(type);
        // Counted before the string is copied, so the numbers match again once the handler has
        // freed it. SDL leaves the string of a drop event to the receiver to free.
        const int allocations = SDL_GetNumAllocations();
        SDL_Event e{};
        e.type = type;
        e.drop.file = SDL_strdup("/somewhere/vl1amiga_disk1.adf");
        EXPECT_TRUE(picker->HandleEvent(e));
        EXPECT_EQ(SDL_GetNumAllocations(), allocations);
    }
    EXPECT_TRUE(picker->IsRunning());
    EXPECT_EQ(picker->Selected(), 1);
}

TEST_F(GamePickerTest, DrawsTitlesButtonsAndTheSelection) {
    output = kVl1Dos;
    auto picker = Open({kVl1Amiga, kVl1Dos});
    picker->Draw(canvas.Renderer(), resources.picture);
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFF00D000u) << "the setup screens' green";
    // The DOS button starts at (164, 87), so this is 2 pixels outside its corner; (18, 85) is the
    // same spot for Amiga at (20, 87).
    EXPECT_EQ(canvas.Pixel(162, 85), 0xFFFFFF00u) << "yellow outline around the DOS button";
    EXPECT_EQ(canvas.Pixel(18, 85), 0xFF00D000u) << "none around Amiga";
    EXPECT_EQ(canvas.Pixel(150, 100), 0xFF909090u) << "buttons on the default grey face";
    EXPECT_EQ(canvas.Pixel(21, 88), 0xFFFFFFFFu) << "with a white border";
    EXPECT_EQ(canvas.Pixel(20, 153), 0xFF00D000u) << "no button for a choice not offered";
}

TEST_F(GamePickerTest, RealLoopPicksWithPushedEvents) {
    // The event queue has to be running before SDL_PushEvent can store anything. The events are
    // queued ahead of the call because RunGamePicker runs its own loop until one of them ends it.
    // Down moves from entry 0 to entry 1 of this two-entry list, and Return picks it.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    GameChoice current = kVl1Amiga;
    for (SDL_Event e : {ScanKey(SDL_SCANCODE_DOWN), ScanKey(SDL_SCANCODE_RETURN)})
        SDL_PushEvent(&e);
    EXPECT_TRUE(RunGamePicker(canvas.Renderer(), {kVl1Amiga, kVl2Amiga}, current));
    EXPECT_EQ(current, kVl2Amiga);

    SDL_Event quit{SDL_QUIT};
    SDL_PushEvent(&quit);
    EXPECT_FALSE(RunGamePicker(canvas.Renderer(), {kVl1Amiga, kVl2Amiga}, current));
    EXPECT_EQ(current, kVl2Amiga);
    // Starting from -1 shows that the query wrote to w; 0 means that no logical size is left set
    // on the renderer.
    int w = -1;
    int h = -1;
    SDL_RenderGetLogicalSize(canvas.Renderer(), &w, &h);
    EXPECT_EQ(w, 0);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
