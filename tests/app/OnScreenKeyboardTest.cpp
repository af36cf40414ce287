/*
 * Drives the on-screen keyboard through its cursor moves, key presses, gamepad input and drawing.
 * A scene that records events stands in for the receiver, so each test compares one string of text
 * and key codes. The gamepad tests also replace the clock and the pad's state, which outlive a
 * single test and are put back afterwards. The drawing test renders to a software canvas and
 * probes single pixels at the borders where colours must change.
 */
#include "app/OnScreenKeyboard.h"

#include "app/Gamepad.h"
#include "app/PlayClock.h"
#include "gfx/AssetLookups.h"
#include "scene/Scene.h"
#include "support/DrawFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Collects what the keyboard types: text as it comes, keys as "<down:8>" and "<up:8>".
class TypingScene : public Scene {
  public:
    bool HandleEvent(const SDL_Event& event) override {
        if (event.type == SDL_TEXTINPUT)
            typed += event.text.text;
        else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            typed += std::string(event.type == SDL_KEYDOWN ? "<down:" : "<up:") +
                     std::to_string(event.key.keysym.sym) + ">";
        return true;
    }
    std::string typed;
};

// Moves the selection to a key of the current layout.
void Select(OnScreenKeyboard& keyboard, const std::string& key) {
    // The walk starts from the position Reset gives and relies on rows wrapping: ten steps right
    // bring a ten-key row back to its start. A shorter row is passed more than once and the next
    // one entered at another column, but still seen whole. Reset must keep the layout, because
    // callers choose it before calling Select.
    keyboard.Reset();
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 10; ++col) {
            if (keyboard.GetSelectedKey() == key)
                return;
            keyboard.MoveCursor(1, 0);
        }
        keyboard.MoveCursor(0, 1);
    }
    // FAIL can only be used in a function returning void and ends just this one; the caller still
    // makes its move, from wherever the walk stopped.
    FAIL() << "no key " << key;
}

TEST(OnScreenKeyboard, MovesWrapAlongRowsAndStopAtTheEdges) {
    const struct {
        const char* name;
        bool numeric;
        const char* from;
        int dx, dy;
        const char* to;
    } cases[] = {
        {"right from 0 wraps to 1", false, "0", 1, 0, "1"},
        {"left from 1 wraps to 0", false, "1", -1, 0, "0"},
        {"down from Del is OK", false, "Del", 0, 1, "OK"},
        {"down from the last row stays", false, "Z", 0, 1, "Z"},
        {"up from the top row stays", false, "5", 0, -1, "5"},
        {"numeric: down from OK stays", true, "OK", 0, 1, "OK"},
        {"numeric: right from OK wraps to Del", true, "OK", 1, 0, "Del"},
        {"numeric: up from 0 is 8", true, "0", 0, -1, "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnScreenKeyboard keyboard;
        keyboard.SetNumericLayout(c.numeric);
        Select(keyboard, c.from);
        keyboard.MoveCursor(c.dx, c.dy);
        EXPECT_EQ(keyboard.GetSelectedKey(), c.to);
    }
}

TEST(OnScreenKeyboard, KeysTypeTextOrSendKeys) {
    const struct {
        const char* name;
        std::vector<const char*> keys;
        const char* typed;
    } cases[] = {
        {"shift is on at start", {"Q", "7"}, "Q7"},
        {"Shft turns it off and on", {"Shft", "Q", "Shft", "Q"}, "qQ"},
        {"Spc types a space", {"A", "Spc", "B"}, "A B"},
        {"Del and OK are keys, not text", {"Del", "OK"}, "<down:8><up:8><down:13><up:13>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new keyboard for each case, since the shift state carries over from one press to the
        // next.
        OnScreenKeyboard keyboard;
        TypingScene scene;
        for (const char* key : c.keys)
            keyboard.PressKey(&scene, key);
        EXPECT_EQ(scene.typed, c.typed);
    }
    OnScreenKeyboard keyboard;
    EXPECT_EQ(keyboard.KeyLabel("Spc"), " ");
    EXPECT_EQ(keyboard.KeyLabel("W"), "W");
    // Pressing 7 types text, yet its label is empty: the label is not simply what the key types.
    EXPECT_EQ(keyboard.KeyLabel("7"), "");
    EXPECT_EQ(keyboard.KeyLabel("OK"), "");
}

class KeyboardPad : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock reads now through this at every call, so a test moves time by assigning to
        // now, and TearDown must replace the source before the fixture is gone.
        SetTickSourceForTesting([this] { return now; });
    }
    void TearDown() override {
        GetGamepad().SetFakeStateForTesting(std::nullopt);
        SetTickSourceForTesting({});
    }
    void Frame(std::uint32_t held) {
        // A press is told from a held button by comparing two frames, so the last frame's buttons
        // are kept before the new ones overwrite them.
        state.previousButtons = state.buttons;
        state.buttons = held;
        GetGamepad().SetFakeStateForTesting(state);
        keyboard.HandleGamepad(&scene);
    }

    std::uint64_t now = 5000;
    Gamepad::FakeState state;
    OnScreenKeyboard keyboard;
    TypingScene scene;
};

TEST_F(KeyboardPad, HeldDirectionsRepeatAfterMoreThan200Ms) {
    const std::uint32_t right = 1u << SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    const struct {
        std::uint64_t at;
        // The first press moves at once. At 5200 exactly 200 ms have passed and nothing moves; at
        // 5201 the repeat comes. After the release at 5250, the press at 5260 moves at once, only
        // 59 ms after the last move, and 5300 is too soon for another.
        std::uint32_t held;
        int column;
    } steps[] = {{5000, right, 1}, {5150, right, 1}, {5200, right, 1}, {5201, right, 2},
                 {5250, 0, 2},     {5260, right, 3}, {5300, right, 3}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        now = s.at;
        Frame(s.held);
        EXPECT_EQ(keyboard.GetColumn(), s.column);
    }
}

TEST_F(KeyboardPad, ButtonsPressKeys) {
    const struct {
        SDL_GameControllerButton button;
        const char* typed;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, "1"},
        {SDL_CONTROLLER_BUTTON_X, "<down:8><up:8>"},
        {SDL_CONTROLLER_BUTTON_B, "<down:27><up:27>"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "<down:13><up:13>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        scene.typed.clear();
        // Two frames with the button down must type the key once. The clock stands still here, so
        // this shows the press is not doubled, not how a long hold behaves.
        Frame(1u << c.button);
        Frame(1u << c.button);
        Frame(0);
        EXPECT_EQ(scene.typed, c.typed);
    }
    for (auto button : {SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_RIGHTSTICK}) {
        const bool before = keyboard.IsShifted();
        Frame(1u << button);
        Frame(0);
        EXPECT_NE(keyboard.IsShifted(), before);
    }
}

TEST(OnScreenKeyboard, DrawsBothLayoutsAtTheBottomCentre) {
    testsupport::SoftwareCanvas canvas;
    SFont_Font* font = testsupport::MakeBlockFont(std::vector<int>(94, 2), 4);
    SetMainFontForTesting(font);
    const struct {
        bool numeric;
        // Both layouts are centred on x = 160: 6 + 308 / 2 and 111 + 98 / 2. Keys are 30 pixels
        // apart, so the widths are 10 * 30 + 8 and 3 * 30 + 8.
        int x, w;
    } cases[] = {{false, 6, 308}, {true, 111, 98}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numeric);
        OnScreenKeyboard keyboard;
        keyboard.SetNumericLayout(c.numeric);
        // Moves the selection off key (0, 0), so that one picture shows both a plain and a
        // selected key.
        keyboard.MoveCursor(1, 0);
        canvas.Clear(255, 0, 0);
        keyboard.Draw(canvas.Renderer());
        EXPECT_EQ(canvas.Pixel(c.x - 1, 150), 0xFFFF0000u) << "left of the keyboard";
        // x + w is the first column outside, 314 for the wide layout; the frame check at x + w - 1
        // below covers the last one inside, 313.
        EXPECT_EQ(canvas.Pixel(c.x + c.w, 150), 0xFFFF0000u) << "right of the keyboard";
        EXPECT_EQ(canvas.Pixel(c.x, 135), 0xFFFF0000u) << "above the keyboard";
        EXPECT_EQ(canvas.Pixel(c.x, 136), 0xFF606060u) << "dark frame";
        EXPECT_EQ(canvas.Pixel(c.x + 1, 137), 0xFFFFFFFFu) << "white line";
        EXPECT_EQ(canvas.Pixel(c.x + 2, 138), 0xFF606060u);
        EXPECT_EQ(canvas.Pixel(c.x + c.w - 1, 199), 0xFF606060u);
        // Key (0, 0): black edge, grey face; key (0, 1) is selected: white edge, light face.
        EXPECT_EQ(canvas.Pixel(c.x + 5, 141), 0xFF000000u);
        EXPECT_EQ(canvas.Pixel(c.x + 6, 142), 0xFF909090u);
        EXPECT_EQ(canvas.Pixel(c.x + 35, 141), 0xFFFFFFFFu);
        EXPECT_EQ(canvas.Pixel(c.x + 36, 142), 0xFFB1B1B1u);
        // "1" is 2 wide and 4 tall, drawn black at the key's centre (x + 13, y + 4).
        EXPECT_EQ(canvas.Pixel(c.x + 5 + 13, 141 + 4), 0xFF000000u);
        // One pixel to the left is still the key's face, which pins the glyph's left edge.
        EXPECT_EQ(canvas.Pixel(c.x + 5 + 12, 141 + 4), 0xFF909090u);
    }
    // The main font is cleared before it is freed, so that no later drawing can reach freed memory
    // through it.
    SetMainFontForTesting(nullptr);
    SFont_FreeFont(font);
}

} // namespace
