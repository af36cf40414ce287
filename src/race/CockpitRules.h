#pragma once
// The moving parts of the cockpit as plain state and steps: the plush dice, the gear-shift
// close-up, the steering marker, the door-mirror glass, the clock hands and the DOS crash
// pictures. The driving scene feeds them the car's figures each frame and draws the result.
#include <SDL.h>

#include <functional>
#include <map>
#include <memory>

class Bitmap;

// The swinging dice of game 1: swing -2..2 shows frames 2, 1, 0, 3, 4.
struct DiceState {
    int frame = 0;
    int swing = 0;
    int direction = 1;
    float timer = 0.0f;
};
int DiceFrameForSwing(int swing);
// Advances the dice by dt seconds (steps of 130 ms); returns the frame to show.
int StepDice(DiceState& dice, float dt, bool moving, int steering);

// Offset of shifter position `position` from the close-up's origin; positions 0..8 of a
// manual gearbox, 0..2 of an automatic. (0, 0) outside the table.
SDL_Point ShifterKnobOffset(bool automatic, int position);
// The knob position of a gear (0 neutral, 1..4), or of an automatic in or out of drive.
int ShifterTargetPosition(bool automatic, int gear, bool inDrive);

// The gear-shift animation: 0 idle, 1 knob at the old position, 2 hand moving one position
// per step, 3 knob at the new position. Every step takes 130 ms.
struct ShifterAnim {
    int state = 0;
    int knob = 0;
    int position = 0;
    int goal = 0;
    int step = 0;
    float timer = 0.0f;
};
// Advances it by dt; `frozen` (flyby or crash) puts the knob on the target at once. Returns
// true when the right hand leaves or returns to the wheel (a shift starts or ends).
bool StepShifter(ShifterAnim& anim, float dt, int target, bool frozen);

// How far the steering marker sinks at a steering value (its size is clamped to 24).
int SteeringMarkerDrop(int steering);

// The picture row of door-mirror glass row k (0..15) in a dashboard `height` rows high.
int DoorMirrorGlassRow(int k, int height);
// Makes the door-mirror glass of game 1's dashboard transparent, so the mirror view copied
// into the race picture shows through. False (with an error logged) when a glass row falls
// outside the picture; the rows done by then stay cut.
bool CutDoorMirrorGlass(Bitmap& dashboard);

// Clock hands of the automatic cars' dashboard clock, angles in degrees.
struct ClockAngles {
    int hour = 0;
    int minute = 0;
};
ClockAngles ClockHandAngles(int elapsedTicks);
bool IsNearAxis(int angle);
SDL_Point ClockHandPoint(int cx, int cy, int angle, int radius);

// The three pictures of a DOS-art crash, each shown some seventieths of a second after it.
struct DosCrashPicture {
    int picture;
    int x;
    int y;
    int delay;
};
const DosCrashPicture* DosCrashPictures(bool game2); // three entries
// Whether entry `delay` is due `elapsedMs` after the crash at `speed` mph (only above 90).
bool DosCrashPictureDue(int delay, Uint32 elapsedMs, float speed);

// DOS cockpit pictures in the race car's paint, made once per paint and id.
class CockpitPictureCache {
  public:
    using Maker = std::function<std::unique_ptr<Bitmap>(int id)>;
    // The cached picture of `id` in `paint`, made on first use; the cache is emptied when the
    // paint changes. Null when the picture cannot be made.
    Bitmap* Get(int id, int paint, const Maker& make);
    void Clear();
    std::size_t Size() const { return pictures_.size(); }

  private:
    std::map<int, std::unique_ptr<Bitmap>> pictures_;
    int paint_ = -1;
};
