/*
 * Checks how the mouse cursor turns controller input into what a scene understands: mouse motion,
 * clicks and key events. The fixture feeds one frame at a time: it sets the buttons held before
 * and now on the shared controller, calls UpdateGamepad and then moves the clock. What the cursor
 * sends goes to a recording scene, which passes it on to the base scene so that an open dialog can
 * answer. Targets come from the scene or from its open dialog, and the search for the nearest one
 * is tested by itself at the end.
 */
#include "app/MouseCursor.h"

#include "app/Gamepad.h"
#include "app/OnScreenKeyboard.h"
#include "app/PlayClock.h"
#include "scene/Scene.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Records every event the cursor hands it, then handles it as any scene would.
class RecordingScene : public Scene {
  public:
    bool HandleEvent(const SDL_Event& event) override {
        events.push_back(event);
        return Scene::HandleEvent(event);
    }
    std::vector<SDL_Rect> GetNavRects() override { return nav; }
    bool ShowsCursor() override { return showsCursor; }

    int Count(Uint32 type) const {
        int n = 0;
        for (const SDL_Event& e : events)
            n += e.type == type;
        return n;
    }
    // Key events as (type, key), in order.
    std::vector<std::pair<Uint32, SDL_Keycode>> Keys() const {
        std::vector<std::pair<Uint32, SDL_Keycode>> keys;
        for (const SDL_Event& e : events)
            if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
                keys.emplace_back(e.type, e.key.keysym.sym);
        return keys;
    }

    std::vector<SDL_Event> events;
    std::vector<SDL_Rect> nav;
    bool showsCursor = true;
};

constexpr std::uint32_t Bit(SDL_GameControllerButton b) {
    return 1u << b;
}

class CursorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL starts with text input on; the program turns it off at start, and so do we.
        SDL_StopTextInput();
        SetTickSourceForTesting([this] { return now; });
        cursor.ResetForTesting();
        cursor.SetUsingGamepad(true);
        pad.SetFakeStateForTesting(state);
    }
    void TearDown() override {
        pad.SetFakeStateForTesting(std::nullopt);
        SetTickSourceForTesting({});
        cursor.ResetForTesting();
    }

    // One frame with these buttons held (pressed = held now, not in the frame before).
    void Frame(std::uint32_t held, std::uint64_t ms = 16) {
        // Shifting first makes a button held over two frames count as pressed in the first of them
        // alone. Axes and the connected flag are left as they are, so what a test sets there lasts
        // until it changes it.
        state.previousButtons = state.buttons;
        state.buttons = held;
        pad.SetFakeStateForTesting(state);
        cursor.UpdateGamepad(&scene, ms);
        now += ms;
    }
    // The empty second frame is what lets the next tap of the same button count as a press.
    void Tap(std::uint32_t button) {
        Frame(button);
        Frame(0);
    }

    std::uint64_t now = 1000;
    Gamepad::FakeState state;
    Gamepad& pad = GetGamepad();
    MouseCursor& cursor = GetMouseCursor();
    RecordingScene scene;
};

TEST_F(CursorTest, DpadStepsAtOnceThenAfterMoreThan200Ms) {
    // The first three centres lie on the cursor's line at x 110, 210 and 305; the fourth, at (110,
    // 10), is off it and must not be picked.
    scene.nav = {{100, 90, 20, 20}, {200, 90, 20, 20}, {300, 90, 10, 20}, {100, 0, 20, 20}};
    cursor.SetPosition(10, 100);
    // The press at 1000 steps to 110. At 1200 it has been held exactly 200 ms, which is not
    // enough; 1201 steps to 210, and 1300 is just 99 ms after that. Letting go at 1350 ends the
    // wait, so 1360 steps at once to 305. At 1600 nothing lies further right, and the cursor
    // stays.
    const struct {
        std::uint64_t at;
        bool right;
        int x;
    } steps[] = {{1000, true, 110}, {1100, true, 110},  {1200, true, 110}, {1201, true, 210},
                 {1300, true, 210}, {1350, false, 210}, {1360, true, 305}, {1600, true, 305}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        now = s.at;
        Frame(s.right ? Bit(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) : 0, 0);
        EXPECT_EQ(cursor.GetX(), s.x);
        EXPECT_EQ(cursor.GetY(), 100);
    }
    EXPECT_EQ(scene.Count(SDL_MOUSEMOTION), 3) << "one motion per new position";
    EXPECT_EQ(cursor.GetLastAction(), "D-pad RIGHT");
}

TEST_F(CursorTest, StickBuildsUpSubPixelsAndTheCursorStaysOnThePicture) {
    cursor.SetPosition(100, 100);
    // Half deflection for 16 ms is worth 1.28 pixels: the cursor moves by 1, and 0.28 is kept for
    // the next frame. Without the remainder, slow moves would be lost to rounding.
    state.axes[SDL_CONTROLLER_AXIS_LEFTX] = 20384; // 0.5
    Frame(0, 16);
    EXPECT_EQ(cursor.GetX(), 101);
    EXPECT_EQ(cursor.GetY(), 100);
    EXPECT_NEAR(cursor.GetStickRemainder().first, 0.28f, 1e-3f);
    EXPECT_EQ(cursor.GetLastAction(), "Analog 50,0");

    state.axes[SDL_CONTROLLER_AXIS_LEFTX] = 0;
    Frame(0, 16);
    EXPECT_EQ(cursor.GetStickRemainder().first, 0.0f) << "a centred stick drops the remainder";

    scene.events.clear();
    // One pixel is left to the right and one above, less than 100 ms at full deflection covers, so
    // the cursor stops at (319, 0), the corner of the 320 by 200 picture.
    cursor.SetPosition(318, 1);
    state.axes[SDL_CONTROLLER_AXIS_LEFTX] = 32767;
    state.axes[SDL_CONTROLLER_AXIS_LEFTY] = -32768;
    Frame(0, 100);
    EXPECT_EQ(cursor.GetX(), 319);
    EXPECT_EQ(cursor.GetY(), 0);
    Frame(0, 100);
    EXPECT_EQ(scene.Count(SDL_MOUSEMOTION), 1) << "pushing against the edge sends nothing new";
}

TEST_F(CursorTest, ButtonsBecomeKeysAndClicks) {
    scene.nav = {{100, 90, 20, 20}};
    cursor.SetPosition(110, 100);
    Frame(0);
    const struct {
        SDL_GameControllerButton button;
        std::vector<std::pair<Uint32, SDL_Keycode>> keys;
        const char* action;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_B, {{SDL_KEYDOWN, SDLK_ESCAPE}, {SDL_KEYUP, SDLK_ESCAPE}}, "B (back)"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {{SDL_KEYUP, SDLK_g}}, "LB (garage)"},
        {SDL_CONTROLLER_BUTTON_Y, {{SDL_KEYUP, SDLK_d}}, "Y (diner)"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
         {{SDL_KEYDOWN, SDLK_RETURN}, {SDL_KEYUP, SDLK_RETURN}},
         "RB (enter)"},
        {SDL_CONTROLLER_BUTTON_A, {}, "A (click)"},
        {SDL_CONTROLLER_BUTTON_START, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        scene.events.clear();
        cursor.ResetForTesting();
        cursor.SetUsingGamepad(true);
        cursor.SetPosition(110, 100);
        // The state still holds the button of the case before; this empty frame releases it, and
        // whatever it sends is cleared away below.
        Frame(0);
        scene.events.clear();
        Frame(Bit(c.button));
        Frame(Bit(c.button));
        EXPECT_EQ(scene.Keys(), c.keys);
        EXPECT_EQ(cursor.GetLastAction(), c.action);
        const bool click = c.button == SDL_CONTROLLER_BUTTON_A;
        EXPECT_EQ(scene.Count(SDL_MOUSEBUTTONDOWN), click ? 1 : 0);
        EXPECT_EQ(scene.Count(SDL_MOUSEBUTTONUP), click ? 1 : 0);
        if (click) {
            EXPECT_EQ(scene.events[0].button.x, 110);
            EXPECT_EQ(scene.events[0].button.button, SDL_BUTTON_LEFT);
            EXPECT_EQ(scene.events[0].button.clicks, 1);
        }
    }
}

TEST_F(CursorTest, WithoutTargetsXCentresAndTheDpadDoesNothing) {
    cursor.SetPosition(5, 5);
    Tap(Bit(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
    EXPECT_EQ(cursor.GetX(), 5);
    Tap(Bit(SDL_CONTROLLER_BUTTON_X));
    EXPECT_EQ(cursor.GetX(), 160);
    EXPECT_EQ(cursor.GetY(), 100);
    EXPECT_EQ(cursor.GetLastAction(), "X (snap to zone)");

    // From (160, 100) the centre (5, 5) is about 182 pixels off and (310, 190) about 175, so X
    // takes the second.
    scene.nav = {{0, 0, 10, 10}, {300, 180, 20, 20}};
    Tap(Bit(SDL_CONTROLLER_BUTTON_X));
    EXPECT_EQ(cursor.GetX(), 310);
    EXPECT_EQ(cursor.GetY(), 190);
}

TEST_F(CursorTest, NothingHappensOutOfGamepadModeOrWhereTheCursorIsHidden) {
    scene.nav = {{100, 90, 20, 20}};
    cursor.SetPosition(110, 100);
    // Each of the three taps has one condition missing while the other two hold: gamepad mode, a
    // scene that shows the cursor, a connected controller.
    cursor.SetUsingGamepad(false);
    Tap(Bit(SDL_CONTROLLER_BUTTON_A));
    cursor.SetUsingGamepad(true);
    scene.showsCursor = false;
    Tap(Bit(SDL_CONTROLLER_BUTTON_A));
    scene.showsCursor = true;
    state.connected = false;
    Tap(Bit(SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(scene.events.empty());

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 7;
    motion.motion.y = 8;
    cursor.OnEvent(motion, &scene);
    EXPECT_FALSE(cursor.UsingGamepad()) << "the mouse takes over";
    EXPECT_EQ(cursor.GetX(), 7);
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    // An axis has to go beyond 12000, either way, to take over from the mouse: 12000 is not
    // enough, -12001 is.
    axis.caxis.value = 12000;
    cursor.OnEvent(axis, &scene);
    EXPECT_FALSE(cursor.UsingGamepad());
    axis.caxis.value = -12001;
    cursor.OnEvent(axis, &scene);
    EXPECT_TRUE(cursor.UsingGamepad());
}

// A list of 12 rows at (10, 20), 10 pixels each, with one OK button.
struct ListScene {
    std::vector<int> chosen;
    std::vector<int> buttons;
    std::unique_ptr<ListDialog> dialog;

    // The callbacks capture this, so a ListScene must stay where it was made. The scene gets a
    // plain pointer; the dialog belongs to this struct. Ten of the 12 rows fit the list's 100
    // pixels.
    explicit ListScene(RecordingScene& scene) {
        DialogConfig config;
        config.rect = {0, 0, 320, 200};
        ButtonConfig ok;
        ok.rect = {200, 180, 40, 16};
        ok.id = 0;
        config.buttons = {ok};
        config.onButtonPressed = [this](int id) { buttons.push_back(id); };
        ListDialogConfig list;
        for (int i = 0; i < 12; ++i)
            list.items.push_back("row");
        list.listRect = {10, 20, 100, 100};
        list.rowHeight = 10;
        list.onSelect = [this](int row) { chosen.push_back(row); };
        dialog = std::make_unique<ListDialog>(config, list);
        scene.ShowDialog(dialog.get());
    }
};

TEST_F(CursorTest, InAListTheDpadMovesTheSelectionAndAPicksTheRow) {
    ListScene list(scene);
    scene.nav = {{0, 0, 5, 5}}; // the dialog's targets win
    list.dialog->SetSelection(2);
    // (60, 60) is on row 4, yet Down goes from the selected row 2 to row 3: the selection counts,
    // not the cursor. The cursor then follows to y 20 + 3 * 10 = 50 and x 108, two pixels inside
    // the list's right edge at 110.
    cursor.SetPosition(60, 60);
    Tap(Bit(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    EXPECT_EQ(list.dialog->GetSelectedIndex(), 3);
    EXPECT_EQ(cursor.GetX(), 108);
    EXPECT_EQ(cursor.GetY(), 50);
    EXPECT_EQ(scene.Keys(), (std::vector<std::pair<Uint32, SDL_Keycode>>{{SDL_KEYDOWN, SDLK_DOWN}}));

    Tap(Bit(SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(list.chosen, std::vector<int>{3});
    EXPECT_EQ(cursor.GetLastAction(), "A (pick row)");
    EXPECT_FALSE(list.dialog->IsOpen());
}

TEST_F(CursorTest, InAListAOnAButtonClicksTheButton) {
    ListScene list(scene);
    list.dialog->SetSelection(1);
    cursor.SetPosition(200, 170);
    Tap(Bit(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    Tap(Bit(SDL_CONTROLLER_BUTTON_DPAD_UP));
    EXPECT_EQ(list.dialog->GetSelectedIndex(), 1);
    // Inside the OK button, which spans x 200 to 239 and y 180 to 195. The spot under the cursor
    // decides here, so A clicks instead of picking the selected row 1.
    cursor.SetPosition(210, 185);
    Tap(Bit(SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(cursor.GetLastAction(), "A (click)");
    EXPECT_TRUE(list.chosen.empty());
    EXPECT_EQ(list.buttons, std::vector<int>{0});
}

TEST_F(CursorTest, TheControllerHandsTextEntryToTheKeyboard) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    OnScreenKeyboard& keyboard = GetOnScreenKeyboard();
    SDL_StopTextInput();
    // Called for its effect, as the answer is dropped: the keyboard gets to see text input off, so
    // that the start below counts as a new text entry.
    keyboard.IsActive();
    keyboard.SetNumericLayout(false);
    SDL_StartTextInput();
    ASSERT_TRUE(keyboard.IsActive());
    scene.nav = {{100, 90, 20, 20}};

    Tap(Bit(SDL_CONTROLLER_BUTTON_BACK));
    EXPECT_FALSE(keyboard.IsActive()) << "Back puts it away";
    Tap(Bit(SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
    EXPECT_TRUE(keyboard.IsActive()) << "LB brings it back";
    EXPECT_TRUE(scene.Keys().empty()) << "no 'g' while typing";

    Tap(Bit(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    EXPECT_EQ(keyboard.GetRow(), 1);
    // Rows count from 0, so this Up goes back to the top row; the next Up has no row left to move
    // to and puts the keyboard away.
    Tap(Bit(SDL_CONTROLLER_BUTTON_DPAD_UP));
    EXPECT_TRUE(keyboard.IsActive()) << "up from row 1 only moves";
    cursor.SetPosition(0, 0);
    Tap(Bit(SDL_CONTROLLER_BUTTON_DPAD_UP));
    EXPECT_FALSE(keyboard.IsActive()) << "up on the top row puts it away";
    EXPECT_EQ(cursor.GetX(), 110) << "and the cursor snaps to a target";

    SDL_StopTextInput();
    EXPECT_FALSE(keyboard.IsActive());
    SDL_StartTextInput();
    EXPECT_TRUE(keyboard.IsActive()) << "the next text entry shows it again";
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(CursorTest, DebugLines) {
    cursor.SetPosition(12, 34);
    state.axes[SDL_CONTROLLER_AXIS_LEFTX] = 20384;
    // A and LB arrive in one frame and LB ends up as the last action, so it is handled after A.
    // Zero milliseconds let the stick show as 50% without moving the cursor from (12, 34).
    Frame(Bit(SDL_CONTROLLER_BUTTON_A) | Bit(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), 0);
    EXPECT_EQ(cursor.GetDebugLines(),
              (std::vector<std::string>{"=== GAMEPAD DEBUG ===", std::string("connected: ") + pad.GetName(),
                                        "active: yes", "mouse: 12, 34", "left stick: X=50% Y=0%",
                                        "buttons: A LB ", "last action: LB (garage)"}));
    state.connected = false;
    cursor.SetUsingGamepad(false);
    Frame(0);
    EXPECT_EQ(cursor.GetDebugLines(), (std::vector<std::string>{"=== GAMEPAD DEBUG ===", "connected: no",
                                                                "active: no", "mouse: 12, 34"}));
}

// Directions are 0 up, 1 down, 2 left and 3 right, searched from (50, 50); the number 4 gives -1,
// as does finding nothing.
TEST(Nav, NearestInADirection) {
    using nav::Rect;
    // Centres: (50, 30), (45, 40), (80, 50), (60, 20), (50, 45).
    const std::vector<Rect> rects = {
        {40, 20, 20, 20}, {35, 30, 20, 20}, {70, 40, 20, 20}, {50, 10, 20, 20}, {45, 40, 10, 10}};
    // For the equal scores, 20 straight up to (50, 30) must weigh the same as 10 up and 5 aside to
    // (45, 40). A centre level with the start, (80, 50), is not above it but is to its right.
    const struct {
        const char* name;
        std::vector<Rect> rects;
        int direction;
        int expected;
    } cases[] = {
        {"straight ahead beats the diagonal", {rects[3], rects[0]}, 0, 1},
        {"equal scores keep the first", {rects[0], rects[1]}, 0, 0},
        {"equal scores keep the first, swapped", {rects[1], rects[0]}, 0, 0},
        {"the nearest of all going up", rects, 0, 4},
        {"exactly beside is never chosen", {rects[2]}, 0, -1},
        {"exactly beside, going right", {rects[2]}, 3, 0},
        {"nothing below", {rects[0], rects[3]}, 1, -1},
        {"nothing to the left", {rects[2]}, 2, -1},
        {"no rects", {}, 3, -1},
        {"no such direction", rects, 4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nav::FindNearestInDirection(c.rects, 50, 50, c.direction), c.expected);
    }
    // The centres are at x 5 and 15: from 10 both are 5 away, from 11 they are 6 and 4 away.
    EXPECT_EQ(nav::FindNearest({{0, 0, 10, 10}, {10, 0, 10, 10}}, 10, 5), 0) << "a tie keeps the first";
    EXPECT_EQ(nav::FindNearest({{0, 0, 10, 10}, {10, 0, 10, 10}}, 11, 5), 1);
    EXPECT_EQ(nav::FindNearest({}, 0, 0), -1);
}

} // namespace
