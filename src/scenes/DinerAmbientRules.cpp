/*
 * Turns a step number into a position, frame or duration for the diner's small animations. The
 * functions keep no state: the caller holds the step and direction, and an out-of-range step is
 * held at the first or last one. Walking positions come from short lists of runs summed by PathX,
 * while frames and durations come from constant tables or a little arithmetic.
 */
#include "scenes/DinerAmbientRules.h"

#include <array>
#include <cstdlib>

namespace {

// Entries count from 1 and WalkerFrame subtracts 1, so the closing 11 is returned as frame 10.
constexpr std::array<int, kWalkerSteps> kWalkerFrames = {
    4, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9, 9, 10, 10, 1,  1, 2, 2, 3, 3,    //
    4, 4, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9, 9,  10, 10, 1, 1, 2, 2, 3, 3, //
    4, 4, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9, 9,  10, 10, 1, 1, 2, 2, 3, 3, //
    4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 11};

constexpr std::array<int, kWindowSteps> kWindowCodes = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  6,  9,  10, 11, 12, 13, 14, 15, 16, 17, 16, 15, 14,
    13, 12, 10, 11, 12, 13, 14, 15, 18, 19, 18, 15, 14, 13, 12, 10, 11, 12, 13, 14, 15, 0};
// Indexed by the code a step shows, not by the step, so each code up to 19 needs an entry here.
constexpr std::array<int, 20> kWindowLengths = {2, 2, 2, 4, 2, 2, 2, 4, 2, 2, 6, 2, 2, 4, 2, 8, 2, 4, 2, 6};
constexpr double kWindowUnitMs = 120.0;

struct DosWindowStep {
    int frame;
    int units;
};
constexpr std::array<DosWindowStep, kDosWindowSteps> kDosWindow = {{
    {8, 15}, {9, 15}, {10, 22}, {11, 15}, {12, 37}, {11, 15}, {12, 45}, {11, 15}, {10, 15}, {9, 15},  {8, 15},
    {3, 90}, {2, 15}, {0, 15},  {1, 30},  {0, 15},  {2, 7},   {3, 75},  {5, 15},  {6, 30},  {13, 15}, {6, 15},
    {5, 15}, {3, 90}, {2, 15},  {0, 15},  {1, 30},  {0, 15},  {2, 7},   {4, 15},  {7, 15},
}};
constexpr double kDosWindowUnitMs = 13.736263;

// A path that starts at `start` and moves by each run's step for that run's number of steps;
// the position of step k has the moves of the steps before it.
struct Run {
    int steps;
    int move;
};
// Each run takes as many of the remaining steps as it can hold. WalkerPathX(0, 80) is -40 + 78 * 3
// + 2 * 2 = 198.
template <std::size_t N> int PathX(int start, const std::array<Run, N>& runs, int step) {
    int x = start;
    int left = step;
    for (const Run& run : runs) {
        const int n = left < run.steps ? left : run.steps;
        x += n * run.move;
        left -= n;
    }
    return x;
}

int Clamp(int step, int count) {
    return step < 0 ? 0 : (step >= count ? count - 1 : step);
}

} // namespace

int WalkerPathX(int direction, int step) {
    static constexpr std::array<Run, 3> in = {{{78, 3}, {3, 2}, {3, 1}}};
    static constexpr std::array<Run, 3> out = {{{4, -1}, {3, -2}, {77, -3}}};
    step = Clamp(step, kWalkerSteps);
    return direction == 0 ? PathX(-40, in, step) : PathX(200, out, step);
}

int WalkerFrame(int step) {
    return kWalkerFrames[static_cast<std::size_t>(Clamp(step, kWalkerSteps))] - 1;
}

// The strict comparison keeps the earlier step on a tie: x 195 lies between 194 at step 78 and 196
// at step 79, and gives 78.
int WalkerStepNearestX(int x) {
    int best = 0;
    for (int step = 1; step < kWalkerSteps; ++step)
        if (std::abs(WalkerPathX(0, step) - x) < std::abs(WalkerPathX(0, best) - x))
            best = step;
    return best;
}

int DosWalkerPathX(int direction, int step) {
    static constexpr std::array<Run, 3> in = {{{71, -3}, {3, -2}, {3, 0}}};
    static constexpr std::array<Run, 3> out = {{{4, 0}, {3, 2}, {70, 3}}};
    step = Clamp(step, kDosWalkerSteps);
    return direction == 0 ? PathX(320, in, step) : PathX(104, out, step);
}

int DosWalkerFrame(int direction, int step) {
    step = Clamp(step, kDosWalkerSteps);
    int frame = 0;
    if (direction == 0) {
        // Inbound, the cycle runs backwards, 6 down to 1, for 72 steps; the last five steps then
        // show 7 to 11, before the 1 is subtracted.
        frame = step < 72 ? 6 - step % 6 : 7 + (step - 72);
    } else if (step < 10) {
        frame = step + 1;
    } else if (step < 73) {
        // Steps 10 to 72 are nine full rounds of 4 to 10, so the closing steps start again at 4
        // without a jump.
        frame = 4 + (step - 10) % 7;
    } else {
        frame = 4 + (step - 73);
    }
    return frame - 1;
}

int WindowCode(int step) {
    return kWindowCodes[static_cast<std::size_t>(Clamp(step, kWindowSteps))];
}

double WindowStepMs(int step) {
    // Step 16 shows code 15, whose length is 8 units, so it lasts 960 ms.
    return kWindowLengths[static_cast<std::size_t>(WindowCode(step))] * kWindowUnitMs;
}

int DosWindowFrame(int step) {
    return kDosWindow[static_cast<std::size_t>(Clamp(step, kDosWindowSteps))].frame;
}

double DosWindowStepMs(int step) {
    return kDosWindow[static_cast<std::size_t>(Clamp(step, kDosWindowSteps))].units * kDosWindowUnitMs;
}
