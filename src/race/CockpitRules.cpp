/*
 * Steps the cockpit's moving parts and works out where they are shown; the caller does the
 * drawing. The dice and the gear-shift close-up keep their state in structs the caller owns and
 * turn elapsed seconds into whole steps of kStepMs, carrying the remainder over, so their pace
 * does not depend on the frame rate. The marker, clock and crash helpers are lookups or plain
 * arithmetic. Two parts work with bitmaps: the mirror cut edits the dashboard's pixels in place,
 * and the picture cache owns what its maker returns.
 */
#include "race/CockpitRules.h"

#include "data/GameCalendar.h"
#include "gfx/Bitmap.h"
#include "race/RaceGauges.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

constexpr float kStepMs = 130.0f;

// The knob walks these positions in order: 0 to 4 along x 22, 5 to 8 along x 31, changing columns
// in the middle row, y 19.
constexpr SDL_Point kManualKnobs[9] = {{22, 19}, {22, 11}, {22, 19}, {22, 29}, {22, 19},
                                       {31, 19}, {31, 11}, {31, 19}, {31, 29}};
constexpr SDL_Point kAutomaticKnobs[3] = {{28, 21}, {28, 27}, {28, 34}};
constexpr int kGearPositions[5] = {0, 1, 3, 6, 8};

constexpr int kMarkerDrop[25] = {0, 0, 0, 0, 0, 1, 1, 1, 1,  2,  2,  2, 3,
                                 4, 4, 5, 6, 6, 7, 8, 8, 10, 11, 11, 13};

constexpr DosCrashPicture kDosCrash[2][3] = {
    {{1264, 64, 84, 20}, {1266, 208, 82, 32}, {1265, 272, 123, 36}},
    {{2052, 64, 84, 20}, {2054, 208, 82, 32}, {2053, 272, 123, 36}},
};

} // namespace

int DiceFrameForSwing(int swing) {
    return swing <= 0 ? -swing : swing + 2;
}

int StepDice(DiceState& dice, float dt, bool moving, int steering) {
    // Steering cuts the swing short on one side: negative gives -1..2, positive -2..1, and 0 the
    // full -2..2.
    const int bottom = steering < 0 ? -1 : -2;
    const int top = steering > 0 ? 1 : 2;
    dice.timer += dt * 1000.0f;
    while (dice.timer >= kStepMs) {
        dice.timer -= kStepMs;
        // Dice at a standstill swing on until they reach the centre, stop there and drop the
        // remaining time.
        if (!moving && dice.swing == 0) {
            dice.timer = 0.0f;
            break;
        }
        if (dice.swing >= top)
            dice.direction = -1;
        else if (dice.swing <= bottom)
            dice.direction = 1;
        dice.swing += dice.direction;
    }
    dice.frame = DiceFrameForSwing(dice.swing);
    return dice.frame;
}

SDL_Point ShifterKnobOffset(bool automatic, int position) {
    if (automatic)
        return position >= 0 && position < 3 ? kAutomaticKnobs[position] : SDL_Point{0, 0};
    return position >= 0 && position < 9 ? kManualKnobs[position] : SDL_Point{0, 0};
}

int ShifterTargetPosition(bool automatic, int gear, bool inDrive) {
    if (automatic)
        return inDrive ? 2 : 0;
    return kGearPositions[std::clamp(gear, 0, 4)];
}

bool StepShifter(ShifterAnim& anim, float dt, int target, bool frozen) {
    if (frozen) {
        anim.state = 0;
        anim.knob = target;
        return false;
    }
    bool handMoved = false;
    // A shift starts only from idle, so a target that changes midway waits until the running shift
    // ends. Gear 2 to 3 goes from position 3 to 6: one step to state 2, three moves, one step to
    // state 3 and one to finish, 780 ms in all.
    if (anim.state == 0 && anim.knob != target) {
        anim.state = 1;
        anim.position = anim.knob;
        anim.goal = target;
        anim.step = anim.knob < target ? 1 : -1;
        anim.timer = 0.0f;
        handMoved = true;
    }
    if (anim.state == 0)
        return handMoved;
    anim.timer += dt * 1000.0f;
    while (anim.timer >= kStepMs && anim.state != 0) {
        anim.timer -= kStepMs;
        switch (anim.state) {
        case 1:
            anim.state = 2;
            break;
        case 2:
            if (anim.position == anim.goal)
                anim.state = 3;
            else
                anim.position += anim.step;
            break;
        default:
            anim.knob = anim.goal;
            anim.state = 0;
            handMoved = true;
            break;
        }
    }
    return handMoved;
}

int SteeringMarkerDrop(int steering) {
    return kMarkerDrop[std::min(std::abs(steering), 24)];
}

int DoorMirrorGlassRow(int k, int height) {
    return k + height - 89;
}

bool CutDoorMirrorGlass(Bitmap& dashboard) {
    SDL_Surface* s = dashboard.GetSurface();
    if (!s || s->format->BytesPerPixel != 4)
        return true;
    bool ok = true;
    SDL_LockSurface(s);
    for (int k = 0; k < 16; ++k) {
        const int row = DoorMirrorGlassRow(k, s->h);
        const MirrorSpan span = kDoorMirrorSpans[k];
        if (row < 0 || row >= s->h || span.x1 >= s->w) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                         "Driving: door mirror glass row %d falls outside the interior bitmap", k);
            ok = false;
            break;
        }
        auto* pixels = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) +
                                                 static_cast<std::ptrdiff_t>(row) * s->pitch);
        std::fill(pixels + span.x0, pixels + span.x1 + 1, 0u);
    }
    SDL_UnlockSurface(s);
    dashboard.UpdateTexture();
    return ok;
}

ClockAngles ClockHandAngles(int elapsedTicks) {
    const GameClockTime t = GameClockFromTicks(static_cast<std::uint32_t>(elapsedTicks));
    // An hour value of 0 gives number 9, and two units of t.hour move it on by one. Angles count
    // counterclockwise from three o'clock, so number 9 on the full hour is -180, pointing left.
    const int hourNumber = ((t.hour / 2) + 20) % 12 + 1;
    return ClockAngles{90 - 30 * hourNumber - t.minute / 2, 90 - 6 * t.minute};
}

bool IsNearAxis(int angle) {
    // The remainder keeps the sign, hence the abs: -95 gives -5, then 5, which is near.
    const int r = std::abs(angle % 90);
    return r < 10 || r > 80;
}

SDL_Point ClockHandPoint(int cx, int cy, int angle, int radius) {
    const double a = angle * std::numbers::pi / 180.0;
    return SDL_Point{cx + static_cast<int>(std::cos(a) * radius),
                     cy - static_cast<int>(radius * std::sin(a))};
}

const DosCrashPicture* DosCrashPictures(bool game2) {
    return kDosCrash[game2 ? 1 : 0];
}

bool DosCrashPictureDue(int delay, Uint32 elapsedMs, float speed) {
    // Integer arithmetic: a delay of 20 is due from 285 ms on.
    return speed > 90.0f && elapsedMs >= static_cast<Uint32>(delay * 1000 / 70);
}

Bitmap* CockpitPictureCache::Get(int id, int paint, const Maker& make) {
    // A change of paint destroys the cached bitmaps, so pointers returned earlier must not be kept
    // past it.
    if (paint != paint_) {
        pictures_.clear();
        paint_ = paint;
    }
    auto it = pictures_.find(id);
    // A picture that cannot be made is remembered too, so it is not tried every frame.
    if (it == pictures_.end())
        it = pictures_.emplace(id, make ? make(id) : nullptr).first;
    return it->second.get();
}

void CockpitPictureCache::Clear() {
    pictures_.clear();
    paint_ = -1;
}
