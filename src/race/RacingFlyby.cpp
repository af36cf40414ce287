// The flyby camera: in debug mode the race stops and a free viewpoint moves along the road,
// with a text overlay of what lies under it and a PNG export of the road view.
#include "race/Racing.h"

#include "gfx/HUD.h"
#include "race/RoadDebug.h"

#include <algorithm>
#include <cstdio>

namespace {

// Time the bracket keys have been held, for their repeat.
float flybyRepeat = 0.0f;

// Text past 159 characters is cut off, because snprintf stops at the 160-byte buffer and still
// ends it with a zero. The arguments travel as C varargs, so a std::string has to be handed in
// through c_str().
std::string Format(const char* format, auto... args) {
    char line[160];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

} // namespace

// Switching debug mode off also ends a running flyby and gives opponentPresent back the value that
// ToggleFlyby put aside.
void Racing::SetDebugMode(bool on) {
    debug = on;
    if (!on && flyby) {
        opponentPresent = flybyLast;
        flyby = false;
    }
}

// False means that debug mode is off and nothing changed; entering and leaving both return true.
bool Racing::ToggleFlyby() {
    if (!debug)
        return false;
    // The camera starts from the simulation's player, so a race that is not ready is reset before
    // that state is read.
    if (!raceReady)
        Reset();
    if (!flyby) {
        const vlrace::CarState& p = sim.Player();
        flybySegment = p.segment;
        flybyA = p.eighth;
        flybyB = p.heading;
        flybyLateral = p.lateral;
        // The flag is saved before it is cleared; both ways out of the flyby restore it from here.
        flybyLast = opponentPresent;
        opponentPresent = false;
        flybyFlag = false;
        // The end-of-race and crash states are dropped on entry and are not restored on leaving.
        raceEndState = 0;
        crashed = false;
        flyby = true;
        PlaceFlyby();
    } else {
        opponentPresent = flybyLast;
        flyby = false;
    }
    return true;
}

// Works on one running count of eighths so that a step carries over into the segment: segment 10,
// eighth 7, plus one is 88, which splits into segment 11, eighth 0.
void Racing::MoveFlybyEighths(int eighths) {
    int position = flybySegment * 8 + flybyA + eighths;
    // The limits come before the split, since C++ division rounds toward zero: -1 would give
    // segment 0 with eighth -1.
    if (position < 0)
        position = 0;
    if (position >= kRoadSegments * 8)
        position = kRoadSegments * 8 - 1;
    flybySegment = position / 8;
    flybyA = static_cast<int16_t>(position % 8);
}

// The eighth stays as it is. A jump past either end stops at the first or last segment, so 1115
// plus 10 gives 1119.
void Racing::MoveFlybySegments(int segments) {
    flybySegment = std::clamp(flybySegment + segments, 0, kRoadSegments - 1);
}

// Pushes the flyby fields into the simulation, which the view and the overlay read. Changes to the
// fields show up after this call, so each move ends with it.
void Racing::PlaceFlyby() {
    const int s = std::clamp(flybySegment, 0, kRoadSegments - 1);
    sim.PlacePlayer(s, flybyA, flybyB, flybyLateral, road.elevation[static_cast<std::size_t>(s)]);
    // The flag that the N key flips puts the opponent six segments ahead or twenty behind: at
    // segment 200 that is 206 or 180.
    sim.PlaceOpponent(flybyFlag ? s + 6 : s - 20, 2560);
}

// True means that the key moved the camera or the opponent; any other key is left to the caller.
bool Racing::HandleFlybyKey(const SDL_Keysym& key) {
    if (!flyby)
        return false;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    switch (key.sym) {
    case SDLK_COMMA:
        flybyLateral = static_cast<int16_t>(flybyLateral - 40);
        break;
    case SDLK_PERIOD:
        flybyLateral = static_cast<int16_t>(flybyLateral + 40);
        break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        flybyB = static_cast<int16_t>(flybyB - 1);
        break;
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
        flybyB = static_cast<int16_t>(flybyB + 1);
        break;
    // Without Ctrl the brackets are refused here, because UpdateFlyby handles them as held keys
    // with its own repeat.
    case SDLK_LEFTBRACKET:
        if (!ctrl)
            return false;
        MoveFlybySegments(-10);
        break;
    case SDLK_RIGHTBRACKET:
        if (!ctrl)
            return false;
        MoveFlybySegments(10);
        break;
    case SDLK_n:
        flybyFlag = !flybyFlag;
        break;
    case SDLK_HOME:
        flybySegment = 200;
        flybyA = 0;
        break;
    case SDLK_END:
        // One segment short of the finish, held inside the road in case the finish lies at either
        // end.
        flybySegment = std::clamp(sim.FinishSegment() - 1, 0, kRoadSegments - 1);
        flybyA = 0;
        break;
    case SDLK_PAGEUP:
        MoveFlybySegments(50);
        break;
    case SDLK_PAGEDOWN:
        MoveFlybySegments(-50);
        break;
    default:
        return false;
    }
    PlaceFlyby();
    return true;
}

// Steps the camera while a bracket key is held: eighths every 0.06 seconds, or whole segments
// every 0.03 with Shift. With a dt of 0.025 the third call makes a step, and with Shift the
// second.
void Racing::UpdateFlyby(float dt) {
    const Uint8* keys = keyboardOverride ? keyboardOverride : SDL_GetKeyboardState(nullptr);
    auto down = [keys](SDL_Scancode code) { return keys && keys[code] != 0; };
    const bool back = down(SDL_SCANCODE_LEFTBRACKET);
    const bool forward = down(SDL_SCANCODE_RIGHTBRACKET);
    if (!back && !forward) {
        // Letting go clears the timer, so the next press waits a full interval again.
        flybyRepeat = 0.0f;
        return;
    }
    const bool shift = down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT);
    flybyRepeat += dt;
    if (flybyRepeat < (shift ? 0.03f : 0.06f))
        return;
    // The time left over is dropped, so one call makes at most one step however long the frame
    // was.
    flybyRepeat = 0.0f;
    // With both brackets held, forward wins.
    const int direction = forward ? 1 : -1;
    if (shift)
        MoveFlybySegments(direction);
    else
        MoveFlybyEighths(direction);
    PlaceFlyby();
}

// Builds the text from the camera's fields during a flyby and from the player's car otherwise.
// DrawFlybyOverlay picks lines by index, so their order matters.
std::vector<std::string> Racing::GetFlybyOverlayLines(int top) const {
    const vlrace::CarState& p = sim.Player();
    const int s = std::clamp(flyby ? flybySegment : static_cast<int>(p.segment), 0, kRoadSegments - 1);
    const auto i = static_cast<std::size_t>(s);
    const int eighth = flyby ? flybyA : p.eighth;
    const int heading = flyby ? flybyB : p.heading;
    const int lateral = flyby ? flybyLateral : p.lateral;
    std::vector<std::string> lines;
    lines.push_back(Format("%s seg %d +%d/8  var %d  %s", flyby ? "FLYBY" : "race", s, eighth, trackVariant,
                           raceKind == 1 ? "drag" : "road"));
    lines.push_back(
        Format("curve %d elev %d  heading %d  lat %d", road.curve[i], road.elevation[i], heading, lateral));
    if (!flyby)
        lines.push_back(Format("speed %d  rpm %d  gear %d  step %d", p.speed, p.rpm, p.gear, p.speedStep));
    // Made unsigned first, or a word with its top bit set would be sign-extended and print as
    // eight hex digits.
    const auto flags = static_cast<uint16_t>(road.flags[i]);
    lines.push_back(Format("flags 0x%04x %s  Lobj 0x%04x Robj 0x%04x", flags, FormatRoadFlags(flags).c_str(),
                           static_cast<uint16_t>(road.leftObjects[i]),
                           static_cast<uint16_t>(road.rightObjects[i])));
    // A top row outside the projected rows leaves this line out, and the lines after it move up.
    if (top >= 0 && top < static_cast<int>(rows.size())) {
        const RowProjection& r = rows[static_cast<std::size_t>(top)];
        lines.push_back(
            Format("row0 seg %d y %d L %d R %d d %d", r.segment, r.y, r.xLeft, r.xRight, r.depth));
    }
    if (flyby) {
        lines.push_back("[ ] step  shift+[ ] seg  ctrl+[ ] +/-10seg");
        lines.push_back("=/- heading  ,/. lateral  Home/End start/finish");
        lines.push_back("PgUp/Dn +/-50seg  N toggle NPC  F9 exit flyby");
        lines.push_back("F8 save road PNG (no cockpit)");
    } else {
        lines.push_back("F9 enter flyby");
    }
    return lines;
}

void Racing::DrawFlybyOverlay() {
    if (!hud)
        return;
    hud->Clear();
    hud->DrawTextAt(6, 0, "FLYBY");
    const std::vector<std::string> lines = GetFlybyOverlayLines(topRow);
    for (std::size_t k = 1; k < lines.size() && k <= 3; ++k)
        hud->DrawTextAt(6, static_cast<int>(k) * 10, lines[k]);
    hud->Draw();
}

bool Racing::SaveRoadViewPng(std::string& path) const {
    const vlrace::CarState& p = sim.Player();
    const int s = std::clamp(flyby ? flybySegment : static_cast<int>(p.segment), 0, kRoadSegments - 1);
    const int eighth = flyby ? flybyA : p.eighth;
    // The leading :: picks the free function; without it the name would mean this method.
    return ::SaveRoadViewPng(surface, "roadfly", raceKind == 1 ? "drag" : "road", s, eighth, trackVariant,
                             path);
}

int Racing::GetFlybySegment() const {
    return flybySegment;
}

int Racing::GetFlybyEighth() const {
    return flybyA;
}
