/*
 * Keeps and draws the game's own pointer on a 320 by 200 screen and lets a controller play the
 * part of mouse and keyboard. OnEvent follows the mouse and notes which device was used last;
 * UpdateGamepad, once a pass after Gamepad::Poll, turns buttons and stick into pointer moves and
 * made-up SDL events. Those events go straight to the scene's HandleEvent. The helpers in `nav`
 * choose which clickable rectangle a D-pad step or a snap goes to. Pointer position, stick
 * remainders and ignored presses carry over between calls.
 */
#include "app/MouseCursor.h"

#include "app/Gamepad.h"
#include "app/OnScreenKeyboard.h"
#include "app/PlayClock.h"
#include "gfx/Bitmap.h"
#include "gfx/Renderer.h"
#include "scene/Scene.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace nav {

std::vector<Rect> ToNavRects(const std::vector<SDL_Rect>& rects) {
    std::vector<Rect> out;
    out.reserve(rects.size());
    for (const SDL_Rect& r : rects)
        out.push_back({r.x, r.y, r.w, r.h});
    return out;
}

// Compares squared distances between centres, which order the same way as real ones without a
// square root. On a tie the earlier rectangle wins; an empty list gives -1.
int FindNearest(const std::vector<Rect>& rects, int x, int y) {
    int best = -1;
    long long bestDistance = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const long long dx = rects[i].CenterX() - x;
        const long long dy = rects[i].CenterY() - y;
        const long long d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

// Directions are 0 up, 1 down, 2 left and 3 right. Only centres strictly ahead count, and sideways
// distance weighs double, so a step prefers what lies straight ahead. Going right from (100, 100),
// a centre at (140, 100) scores 40 and one at (120, 115) scores 20 + 2 * 15 = 50, so the first
// wins although it is farther away. The result is -1 when nothing lies ahead.
int FindNearestInDirection(const std::vector<Rect>& rects, int x, int y, int direction) {
    int best = -1;
    long long bestScore = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const long long dx = rects[i].CenterX() - x;
        const long long dy = rects[i].CenterY() - y;
        long long forward = 0;
        long long side = 0;
        switch (direction) {
        case 0:
            forward = -dy;
            side = std::llabs(dx);
            break;
        case 1:
            forward = dy;
            side = std::llabs(dx);
            break;
        case 2:
            forward = -dx;
            side = std::llabs(dy);
            break;
        case 3:
            forward = dx;
            side = std::llabs(dy);
            break;
        default:
            return -1;
        }
        if (forward <= 0)
            continue;
        const long long score = forward + 2 * side;
        if (best < 0 || score < bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

} // namespace nav

namespace {

// The right and bottom edges are outside, so two rectangles that touch never both contain a point.
bool Contains(const SDL_Rect& r, int x, int y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

} // namespace

MouseCursor& GetMouseCursor() {
    static MouseCursor cursor;
    return cursor;
}

MouseCursor::MouseCursor() {
    SDL_ShowCursor(SDL_DISABLE);
}

MouseCursor::~MouseCursor() {
    // After SDL has shut down its renderers have taken their textures with them.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        ReleaseTextures();
}

// `texture_` only points at an entry of the map and must be cleared with it, or Draw would use a
// destroyed texture.
void MouseCursor::ReleaseTextures() {
    for (auto& [type, texture] : textures_)
        DestroyTexture(texture);
    textures_.clear();
    sizes_.clear();
    texture_ = nullptr;
}

// Adds to or replaces what is loaded. A type whose picture is missing or cannot be turned into a
// texture keeps its earlier one.
void MouseCursor::LoadCursorTextures(const std::map<int, std::unique_ptr<Bitmap>>& pictures) {
    SDL_Renderer* renderer = nullptr;
    for (const auto& [type, bitmap] : pictures) {
        SDL_Surface* surface = bitmap ? bitmap->GetSurface() : nullptr;
        if (!surface)
            continue;
        // Asked for only at the first usable picture, so a set without any needs no renderer.
        if (!renderer) {
            renderer = GetRenderer();
            if (!renderer)
                return;
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        if (!texture) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to create cursor texture: %s", SDL_GetError());
            continue;
        }
        // The texture being replaced may be the one on show, so that pointer is dropped before the
        // texture is destroyed.
        if (auto old = textures_.find(type); old != textures_.end() && old->second) {
            if (texture_ == old->second)
                texture_ = nullptr;
            DestroyTexture(old->second);
        }
        sizes_[type] = {surface->w, surface->h};
        textures_[type] = texture;
        // The type in use gets its new picture and size at once, without another SetCursorType.
        if (type == type_) {
            rect_.w = surface->w;
            rect_.h = surface->h;
            texture_ = texture;
        }
    }
}

// A type with no texture leaves the present cursor as it is. Sizes are stored together with
// textures, so the lookup below finds a real entry.
void MouseCursor::SetCursorType(int type) {
    auto it = textures_.find(type);
    if (it == textures_.end())
        return;
    const auto& [w, h] = sizes_[type];
    rect_.w = w;
    rect_.h = h;
    type_ = type;
    texture_ = it->second;
}

void MouseCursor::Draw(SDL_Renderer* renderer) const {
    if (!visible_ || !renderer)
        return;
    if (texture_) {
        SDL_RenderCopy(renderer, texture_, nullptr, &rect_);
        return;
    }
    // No picture for this type yet: a plain arrow, white with a black outline, tip at
    // the hot spot.
    const int x = rect_.x;
    const int y = rect_.y;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    // Each row has a black point on the left edge and one on the diagonal, with white between
    // them. Row 5 is black at x and x + 5 and white from x + 1 to x + 4; rows 0 and 1 have no room
    // for white.
    for (int row = 0; row < 8; ++row) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderDrawPoint(renderer, x, y + row);
        SDL_RenderDrawPoint(renderer, x + row, y + row);
        if (row > 1) {
            SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
            SDL_RenderDrawLine(renderer, x + 1, y + row, x + row - 1, y + row);
        }
    }
}

void MouseCursor::OnEvent(const SDL_Event& event, Scene*) {
    switch (event.type) {
    case SDL_MOUSEMOTION:
        rect_.x = event.motion.x;
        rect_.y = event.motion.y;
        usingGamepad_ = false;
        break;
    case SDL_CONTROLLERAXISMOTION:
        // Higher than the dead zone of 8000, so a stick resting slightly off centre does not take
        // the pointer over from the mouse.
        if (std::abs(static_cast<int>(event.caxis.value)) > 12000)
            usingGamepad_ = true;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        usingGamepad_ = true;
        break;
    default:
        break;
    }
}

// An open dialog's targets hide those of the scene behind it. A dialog that offers none falls back
// to the scene's.
std::vector<SDL_Rect> MouseCursor::GetNavTargets(Scene* scene) const {
    if (!scene)
        return {};
    if (Dialog* dialog = scene->GetDialog(); dialog && dialog->IsOpen()) {
        std::vector<SDL_Rect> rects = dialog->GetNavRects();
        if (!rects.empty())
            return rects;
    }
    return scene->GetNavRects();
}

// The clamp keeps the pointer on screen for a target that lies partly outside. The remainders are
// dropped so that leftover stick movement does not shift it off the centre.
void MouseCursor::CenterOn(const SDL_Rect& rect) {
    rect_.x = std::clamp(rect.x + rect.w / 2, 0, 319);
    rect_.y = std::clamp(rect.y + rect.h / 2, 0, 199);
    remainderX_ = 0.0f;
    remainderY_ = 0.0f;
}

// Takes 1 to 4, since UpdateGamepad keeps 0 for no direction; the search counts from 0, hence the
// minus one. With no target ahead the pointer stays put.
void MouseCursor::MoveFocus(Scene* scene, int direction) {
    const std::vector<SDL_Rect> targets = GetNavTargets(scene);
    if (targets.empty() || direction < 1 || direction > 4)
        return;
    const int i = nav::FindNearestInDirection(nav::ToNavRects(targets), rect_.x, rect_.y, direction - 1);
    if (i >= 0)
        CenterOn(targets[static_cast<std::size_t>(i)]);
}

void MouseCursor::SnapToNearest(Scene* scene) {
    const std::vector<SDL_Rect> targets = GetNavTargets(scene);
    // With nothing to snap to, the pointer goes to the middle of the screen. Past this check the
    // search has at least one rectangle, so its index is valid.
    if (targets.empty()) {
        rect_.x = 160;
        rect_.y = 100;
        return;
    }
    const int i = nav::FindNearest(nav::ToNavRects(targets), rect_.x, rect_.y);
    CenterOn(targets[static_cast<std::size_t>(i)]);
}

// Sends press and release in one go at the pointer's position. They bypass the SDL queue, so
// RouteEvent never sees them.
void MouseCursor::Click(Scene* scene, Uint8 button) {
    if (!scene)
        return;
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.timestamp = SDL_GetTicks();
    event.button.windowID = 0;
    event.button.which = 0;
    event.button.button = button;
    event.button.state = SDL_PRESSED;
    event.button.clicks = 1;
    event.button.x = rect_.x;
    event.button.y = rect_.y;
    scene->HandleEvent(event);
    event.type = SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.state = SDL_RELEASED;
    scene->HandleEvent(event);
}

void MouseCursor::SendMotion(Scene* scene) {
    if (!scene)
        return;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    event.motion.x = rect_.x;
    event.motion.y = rect_.y;
    scene->HandleEvent(event);
}

// The scene's answer is dropped, so a key it does not use goes no further: Escape sent this way
// does not reach HandleGlobalKey and its quit dialog.
void MouseCursor::SendKey(Scene* scene, Uint32 type, SDL_Keycode key) {
    if (!scene)
        return;
    SDL_Event event{};
    event.type = type;
    event.key.timestamp = SDL_GetTicks();
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = KMOD_NONE;
    scene->HandleEvent(event);
}

// The order is fixed: the on-screen keyboard first, then D-pad, stick, motion event and buttons. A
// click therefore lands where this pass's movement has put the pointer, and the scene has heard of
// that position before the click arrives.
void MouseCursor::UpdateGamepad(Scene* scene, std::uint64_t frameMs) {
    Gamepad& pad = GetGamepad();
    // Done before any early return, so a consumed press is ignored for this call alone and cannot
    // block a later press of the same button.
    ignoredPresses_ = std::exchange(consumedPresses_, 0);
    debugConnected_ = pad.IsConnected();
    if (!debugConnected_ || !usingGamepad_)
        return;
    if (scene && !scene->ShowsCursor())
        return;

    if (scene) {
        OnScreenKeyboard& keyboard = GetOnScreenKeyboard();
        // Returning here also keeps the left shoulder press that toggles the keyboard from sending
        // the garage key further down.
        if (SDL_IsTextInputActive() && (Pressed(SDL_CONTROLLER_BUTTON_BACK) ||
                                        Pressed(SDL_CONTROLLER_BUTTON_LEFTSHOULDER))) {
            keyboard.Toggle();
            return;
        }
        // While the keyboard is up it gets all controller input. D-pad up from its first row
        // closes it and puts the pointer back on a target.
        if (keyboard.IsActive()) {
            if (keyboard.IsOnFirstRow() && Pressed(SDL_CONTROLLER_BUTTON_DPAD_UP)) {
                keyboard.Toggle();
                SnapToNearest(scene);
            } else {
                keyboard.HandleGamepad(scene);
            }
            return;
        }
    }

    ListDialog* list = nullptr;
    if (scene) {
        Dialog* dialog = scene->GetDialog();
        // Stays null for any other kind of dialog, which is then handled through its rectangles
        // like a scene.
        if (dialog && dialog->IsOpen())
            list = dynamic_cast<ListDialog*>(dialog);
    }

    // D-pad: one step at once, then one per frame that finds the repeat time passed.
    const auto now = static_cast<std::uint32_t>(GetRealTicks());
    static constexpr struct {
        SDL_GameControllerButton button;
        const char* action;
    } kDirections[] = {{SDL_CONTROLLER_BUTTON_DPAD_UP, "D-pad UP"},
                       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "D-pad DOWN"},
                       {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "D-pad LEFT"},
                       {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "D-pad RIGHT"}};
    int direction = 0;
    // The first held direction in table order wins, so up and right together count as up.
    for (int i = 0; i < 4; ++i) {
        if (pad.IsButtonDown(kDirections[i].button)) {
            direction = i + 1;
            lastAction_ = kDirections[i].action;
            break;
        }
    }
    // A new direction moves at once; the same one must wait out the repeat time. Letting go sets
    // lastDirection_ to 0, so a quick second tap is not held back.
    if (direction != 0 && (direction != lastDirection_ || now - lastMoveTime_ > kRepeatMs)) {
        if (list && (direction == 1 || direction == 2)) {
            SendKey(scene, SDL_KEYDOWN, direction == 1 ? SDLK_UP : SDLK_DOWN);
            // Read after the key was sent, so the pointer goes to the newly selected row. It is
            // placed near the right end of the row's top line: x 20 and width 100 give 118. An
            // empty rectangle leaves it where it was.
            const SDL_Rect row = list->GetRowRect(list->GetSelectedIndex());
            if (row.w > 0) {
                rect_.x = row.x + row.w - 2;
                rect_.y = row.y;
                remainderX_ = 0.0f;
                remainderY_ = 0.0f;
            }
        } else {
            MoveFocus(scene, direction);
        }
        lastMoveTime_ = now;
    }
    lastDirection_ = direction;

    // Left stick: sub-pixel movement builds up until it makes whole pixels.
    const float ax = pad.GetAxis(SDL_CONTROLLER_AXIS_LEFTX);
    const float ay = pad.GetAxis(SDL_CONTROLLER_AXIS_LEFTY);
    debugStickX_ = ax;
    debugStickY_ = ay;
    if (ax != 0.0f || ay != 0.0f) {
        // In seconds, so the pointer's speed does not depend on the frame rate.
        const float t = static_cast<float>(frameMs) / 1000.0f;
        remainderX_ += ax * kStickSpeed * t;
        remainderY_ += ay * kStickSpeed * t;
        // Only whole pixels move the pointer, and the rest is kept. A remainder of 0.6 plus a step
        // of 0.7 makes 1.3, so it moves 1 and keeps 0.3. Rounding toward zero treats both
        // directions alike: -1.3 moves -1 and keeps -0.3.
        const float wholeX = std::trunc(remainderX_);
        const float wholeY = std::trunc(remainderY_);
        rect_.x += static_cast<int>(wholeX);
        rect_.y += static_cast<int>(wholeY);
        remainderX_ -= wholeX;
        remainderY_ -= wholeY;
        lastAction_ = "Analog " + std::to_string(static_cast<int>(ax * 100)) + "," +
                      std::to_string(static_cast<int>(ay * 100));
    } else {
        // A centred stick forgets the fraction, so the next push starts afresh.
        remainderX_ = 0.0f;
        remainderY_ = 0.0f;
    }

    rect_.x = std::clamp(rect_.x, 0, 319);
    rect_.y = std::clamp(rect_.y, 0, 199);
    // The scene gets a motion event only when the position differs from the last one sent, not on
    // every pass with a resting controller.
    if (rect_.x != lastSentX_ || rect_.y != lastSentY_) {
        lastSentX_ = rect_.x;
        lastSentY_ = rect_.y;
        SendMotion(scene);
    }

    // Kept only for GetDebugLines; the actions below ask for fresh presses.
    heldA_ = pad.IsButtonDown(SDL_CONTROLLER_BUTTON_A);
    heldB_ = pad.IsButtonDown(SDL_CONTROLLER_BUTTON_B);
    heldX_ = pad.IsButtonDown(SDL_CONTROLLER_BUTTON_X);
    heldY_ = pad.IsButtonDown(SDL_CONTROLLER_BUTTON_Y);
    heldLB_ = pad.IsButtonDown(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    heldRB_ = pad.IsButtonDown(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);

    // What A does depends on the list and the pointer. A list with padClicksRows is clicked; for
    // other lists with a selection, A away from every target picks the selected row by Return; in
    // all other cases it clicks where the pointer is.
    if (Pressed(SDL_CONTROLLER_BUTTON_A)) {
        bool onTarget = false;
        for (const SDL_Rect& target : GetNavTargets(scene))
            onTarget = onTarget || Contains(target, rect_.x, rect_.y);
        if (list && list->GetListConfig().padClicksRows) {
            // Away from the rows and buttons, A clicks the selected row where the D-pad
            // would have put the cursor.
            const SDL_Rect row = list->GetRowRect(list->GetSelectedIndex());
            // Moves only when the pointer is on no target and no row, so a row chosen with the
            // stick is clicked where the pointer stands.
            if (!onTarget && list->GetRowAt(rect_.x, rect_.y) < 0 && row.w > 0) {
                rect_.x = row.x + row.w - 2;
                rect_.y = row.y;
                remainderX_ = 0.0f;
                remainderY_ = 0.0f;
            }
            lastAction_ = "A (click)";
            Click(scene, SDL_BUTTON_LEFT);
        } else if (list && list->GetSelectedIndex() >= 0 && !onTarget) {
            // A click here would miss both rows and buttons, so Return goes to the list's own
            // selection instead.
            lastAction_ = "A (pick row)";
            SendKey(scene, SDL_KEYDOWN, SDLK_RETURN);
            SendKey(scene, SDL_KEYUP, SDLK_RETURN);
        } else {
            lastAction_ = "A (click)";
            Click(scene, SDL_BUTTON_LEFT);
        }
    }
    if (Pressed(SDL_CONTROLLER_BUTTON_B)) {
        lastAction_ = "B (back)";
        SendKey(scene, SDL_KEYDOWN, SDLK_ESCAPE);
        SendKey(scene, SDL_KEYUP, SDLK_ESCAPE);
    }
    if (Pressed(SDL_CONTROLLER_BUTTON_X)) {
        lastAction_ = "X (snap to zone)";
        SnapToNearest(scene);
    }
    if (Pressed(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)) {
        lastAction_ = "LB (garage)";
        // Only the release is sent for this shortcut and for the diner one, unlike Escape and
        // Return, which get both halves.
        SendKey(scene, SDL_KEYUP, SDLK_g);
    }
    if (Pressed(SDL_CONTROLLER_BUTTON_Y)) {
        lastAction_ = "Y (diner)";
        SendKey(scene, SDL_KEYUP, SDLK_d);
    }
    if (Pressed(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)) {
        lastAction_ = "RB (enter)";
        SendKey(scene, SDL_KEYDOWN, SDLK_RETURN);
        SendKey(scene, SDL_KEYUP, SDLK_RETURN);
    }
}

// The range test comes before the shift, because shifting a 32-bit mask by a negative count or by
// 32 or more is undefined.
bool MouseCursor::Pressed(int button) const {
    return GetGamepad().WasButtonPressed(button) && !(button >= 0 && button < 32 && (ignoredPresses_ >> button) & 1u);
}

// Called while events are routed, before UpdateGamepad runs. The bit waits there until
// UpdateGamepad takes the mask over, and Pressed then leaves that button out.
void MouseCursor::ConsumePress(int button) {
    if (button >= 0 && button < 32)
        consumedPresses_ |= 1u << button;
}

// Shows what UpdateGamepad last stored, so stick and held buttons keep their old values after a
// call that returned early. Stick values are percentages: 0.48 shows as 48%.
std::vector<std::string> MouseCursor::GetDebugLines() const {
    std::vector<std::string> lines = {"=== GAMEPAD DEBUG ==="};
    const Gamepad& pad = GetGamepad();
    lines.push_back(std::string("connected: ") + (debugConnected_ ? pad.GetName() : "no"));
    lines.push_back(std::string("active: ") + (usingGamepad_ ? "yes" : "no"));
    lines.push_back("mouse: " + std::to_string(rect_.x) + ", " + std::to_string(rect_.y));
    if (debugConnected_) {
        lines.push_back("left stick: X=" + std::to_string(static_cast<int>(debugStickX_ * 100)) +
                        "% Y=" + std::to_string(static_cast<int>(debugStickY_ * 100)) + "%");
        std::string held;
        const std::pair<bool, const char*> buttons[] = {{heldA_, "A "}, {heldB_, "B "},   {heldX_, "X "},
                                                        {heldY_, "Y "}, {heldLB_, "LB "}, {heldRB_, "RB "}};
        for (const auto& [down, name] : buttons)
            if (down)
                held += name;
        lines.push_back("buttons: " + (held.empty() ? std::string("none") : held));
        if (!lastAction_.empty())
            lines.push_back("last action: " + lastAction_);
    }
    return lines;
}

// Textures, picture size and cursor type stay loaded; only position and input state start over.
void MouseCursor::ResetForTesting() {
    rect_ = {0, 0, rect_.w, rect_.h};
    visible_ = true;
    usingGamepad_ = false;
    lastMoveTime_ = 0;
    lastDirection_ = 0;
    remainderX_ = remainderY_ = 0.0f;
    debugConnected_ = false;
    debugStickX_ = debugStickY_ = 0.0f;
    heldA_ = heldB_ = heldX_ = heldY_ = heldLB_ = heldRB_ = false;
    lastAction_.clear();
    // No clamped position can equal INT_MIN, so the next UpdateGamepad that gets as far as the
    // stick sends a motion event even if the pointer has not moved.
    lastSentX_ = lastSentY_ = INT_MIN;
    consumedPresses_ = ignoredPresses_ = 0;
}
