/*
 * Keeps a grid of key names with one selected cell and turns controller buttons into the key and
 * text events a real keyboard would send to the scene. HandleGamepad moves the selection first and
 * then acts on presses, which reach PushKey or PushText mostly by way of PressKey. Draw paints the
 * grid from the same row, column and shift state. The grid is filled on first use, so the methods
 * that index it call EnsureLayout first.
 */
#include "app/OnScreenKeyboard.h"

#include "app/Gamepad.h"
#include "app/PlayClock.h"
#include "gfx/AssetLookups.h"
#include "gfx/SFont/SFont.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr std::uint32_t kRepeatMs = 200;
// Distance from one key to the next; Draw paints keys of 28 by 12, which leaves gaps of 2 pixels.
constexpr int kKeyW = 30;
constexpr int kKeyH = 14;

} // namespace

// PressKey and KeyLabel match the longer names by exact text, so one renamed here alone would type
// its own name.
const OnScreenKeyboard::Layout& OnScreenKeyboard::FullLayout() {
    static const Layout layout = {
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
        {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"},
        {"A", "S", "D", "F", "G", "H", "J", "K", "L", "Del"},
        {"Z", "X", "C", "V", "B", "N", "M", "Spc", "Shft", "OK"},
    };
    return layout;
}

const OnScreenKeyboard::Layout& OnScreenKeyboard::NumericLayout() {
    static const Layout layout = {
        {"1", "2", "3"},
        {"4", "5", "6"},
        {"7", "8", "9"},
        {"Del", "0", "OK"},
    };
    return layout;
}

OnScreenKeyboard& GetOnScreenKeyboard() {
    static OnScreenKeyboard keyboard;
    return keyboard;
}

// Putting the keyboard away lasts for one spell of text input: a call made while text input is off
// clears the dismissal, so the keyboard shows again next time. This needs calling between two
// spells to notice the gap.
bool OnScreenKeyboard::IsActive() {
    const bool textInput = SDL_IsTextInputActive() == SDL_TRUE;
    if (!textInput)
        dismissed_ = false;
    return textInput && !dismissed_;
}

void OnScreenKeyboard::SetNumericLayout(bool numeric) {
    numeric_ = numeric;
    Reset();
}

// Copies the chosen layout and selects its first key. The shift state is left as it was.
void OnScreenKeyboard::Reset() {
    layout_ = numeric_ ? NumericLayout() : FullLayout();
    row_ = 0;
    column_ = 0;
}

// Rows stop at the top and bottom edges, while columns wrap around. The row moves first because
// the column is then fitted to the new row's length.
void OnScreenKeyboard::MoveCursor(int dx, int dy) {
    EnsureLayout();
    const int rows = static_cast<int>(layout_.size());
    row_ = std::clamp(row_ + dy, 0, rows - 1);
    const int n = static_cast<int>(layout_[static_cast<std::size_t>(row_)].size());
    // The second modulo handles a negative result: in a row of ten, left from column 0 gives (-1 +
    // 10) % 10 = 9, and right from column 9 gives 0.
    if (dx != 0)
        column_ = ((column_ + dx) % n + n) % n;
    else
        column_ = std::min(column_, n - 1);
}

std::string OnScreenKeyboard::GetSelectedKey() {
    EnsureLayout();
    return layout_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)];
}

// The text a key types where that differs from its name. Empty means the name itself is used, as
// for digits.
std::string OnScreenKeyboard::KeyLabel(const std::string& key) const {
    if (key == "Spc")
        return " ";
    if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]))) {
        const unsigned char c = static_cast<unsigned char>(key[0]);
        return std::string(1, static_cast<char>(shift_ ? std::toupper(c) : std::tolower(c)));
    }
    return "";
}

// Shift is a toggle that stays on until pressed again; typing a letter does not clear it. It flips
// even without a scene, whereas the other keys then do nothing.
void OnScreenKeyboard::PressKey(Scene* scene, const std::string& key) {
    if (key == "Del") {
        PushKey(scene, SDLK_BACKSPACE);
    } else if (key == "OK") {
        PushKey(scene, SDLK_RETURN);
    } else if (key == "Shft") {
        shift_ = !shift_;
    } else {
        const std::string label = KeyLabel(key);
        PushText(scene, label.empty() ? key : label);
    }
}

// Sends the press and the release back to back, so the scene gets a complete keystroke and the key
// is not left held.
void OnScreenKeyboard::PushKey(Scene* scene, SDL_Keycode key) {
    if (!scene)
        return;
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.timestamp = SDL_GetTicks();
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = KMOD_NONE;
    scene->HandleEvent(event);
    event.type = SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.state = SDL_RELEASED;
    scene->HandleEvent(event);
}

void OnScreenKeyboard::PushText(Scene* scene, const std::string& text) {
    if (!scene)
        return;
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.timestamp = SDL_GetTicks();
    event.text.windowID = 0;
    // SDL's text field has a fixed size, so longer text is cut to leave room for the closing zero
    // byte.
    const std::size_t n = std::min(text.size(), sizeof(event.text.text) - 1);
    std::memcpy(event.text.text, text.data(), n);
    event.text.text[n] = '\0';
    scene->HandleEvent(event);
}

// One direction counts per call, with left before right, up and down, so a diagonal moves sideways
// only.
void OnScreenKeyboard::HandleGamepad(Scene* scene) {
    EnsureLayout();
    const Gamepad& pad = GetGamepad();
    int dx = 0;
    int dy = 0;
    if (pad.IsButtonDown(SDL_CONTROLLER_BUTTON_DPAD_LEFT))
        dx = -1;
    else if (pad.IsButtonDown(SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
        dx = 1;
    else if (pad.IsButtonDown(SDL_CONTROLLER_BUTTON_DPAD_UP))
        dy = -1;
    else if (pad.IsButtonDown(SDL_CONTROLLER_BUTTON_DPAD_DOWN))
        dy = 1;

    const auto now = static_cast<std::uint32_t>(GetRealTicks());
    // A new direction moves at once; a held one repeats only after more than 200 ms, so a move at
    // 1000 repeats at 1201 at the earliest. Unsigned subtraction keeps the interval right when the
    // 32-bit time wraps.
    if ((dx != 0 || dy != 0) && (dx != lastDx_ || dy != lastDy_ || now - lastMoveTime_ > kRepeatMs)) {
        MoveCursor(dx, dy);
        lastMoveTime_ = now;
    }
    // Stored also when nothing moved: releasing the D-pad records 0, 0, which lets a quick second
    // tap move without waiting.
    lastDx_ = dx;
    lastDy_ = dy;

    // Read after the move, so A types the key that has just become selected.
    if (pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_A))
        PressKey(scene, GetSelectedKey());
    if (pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_X))
        PressKey(scene, "Del");
    if (pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_Y) ||
        pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_RIGHTSTICK))
        PressKey(scene, "Shft");
    if (pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_B))
        PushKey(scene, SDLK_ESCAPE);
    if (pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER))
        PressKey(scene, "OK");
}

void OnScreenKeyboard::Draw(SDL_Renderer* renderer) {
    EnsureLayout();
    if (!renderer)
        return;
    // The full layout gives 10 * 30 + 8 = 308 by 4 * 14 + 8 = 64 pixels, which the copy below
    // places at x 6, y 136 of the 320 by 200 picture.
    const int w = static_cast<int>(layout_[0].size()) * kKeyW + 8;
    const int h = static_cast<int>(layout_.size()) * kKeyH + 8;
    SDL_Surface* s = SDL_CreateRGBSurface(0, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    if (!s)
        return;
    auto grey = [s](int g) {
        return SDL_MapRGB(s->format, static_cast<Uint8>(g), static_cast<Uint8>(g), static_cast<Uint8>(g));
    };
    SDL_Rect r{0, 0, w, h};
    SDL_FillRect(s, &r, grey(96));
    r = {1, 1, w - 2, h - 2};
    SDL_FillRect(s, &r, grey(255));
    r = {2, 2, w - 4, h - 4};
    SDL_FillRect(s, &r, grey(96));

    SFont_Font* font = LookUpMainFont();
    for (std::size_t row = 0; row < layout_.size(); ++row) {
        for (std::size_t col = 0; col < layout_[row].size(); ++col) {
            const bool selected = static_cast<int>(row) == row_ && static_cast<int>(col) == column_;
            const int x = static_cast<int>(col) * kKeyW + 5;
            const int y = static_cast<int>(row) * kKeyH + 5;
            SDL_Rect key{x, y, 28, 12};
            SDL_FillRect(s, &key, grey(selected ? 255 : 0));
            SDL_Rect inside{x + 1, y + 1, 26, 10};
            SDL_FillRect(s, &inside, grey(selected ? 177 : 144));
            if (!font)
                continue;
            const std::string& name = layout_[row][col];
            std::string label = KeyLabel(name);
            if (label.empty() || label == " ")
                label = name;
            // The colour lives on the font's shared surface, so it is set to black for this label
            // and put back to white straight after; otherwise later text in this font would be
            // black too.
            SDL_SetSurfaceColorMod(font->surface, 0, 0, 0);
            SFont_Write(s, font, x + (28 - SFont_TextWidth(font, label.c_str())) / 2,
                        y + (12 - SFont_TextHeight(font)) / 2, label.c_str());
            SDL_SetSurfaceColorMod(font->surface, 255, 255, 255);
        }
    }

    if (SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, s)) {
        const SDL_Rect dest{(320 - w) / 2, 200 - h, w, h};
        SDL_RenderCopy(renderer, texture, nullptr, &dest);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(s);
}
