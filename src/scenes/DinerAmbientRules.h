#pragma once
// The fixed scripts of the diner's small life: where the pedestrian stands at each step of a
// walk and which frame he shows, and the frames and lengths of the steps of the figure behind
// the window. Plain tables, so every step can be checked without a screen.

// Game 1's pedestrian: 84 steps of 60 ms, direction 0 walking in, 1 coming out.
inline constexpr int kWalkerSteps = 84;
inline constexpr double kWalkerStepMs = 60.0;
inline constexpr double kWalkerPauseMs = 3000.0;
int WalkerPathX(int direction, int step);
// The sheet frame (0-based) of a step.
int WalkerFrame(int step);
// The first inbound step whose x is nearest `x`.
int WalkerStepNearestX(int x);

// Game 2's DOS pedestrian: 77 steps of 68.68131 ms.
inline constexpr int kDosWalkerSteps = 77;
inline constexpr double kDosWalkerStepMs = 68.68131;
int DosWalkerPathX(int direction, int step);
int DosWalkerFrame(int direction, int step);

// The Amiga window figure: 44 steps, each showing a code (sprite code / 10, frame code % 10).
inline constexpr int kWindowSteps = 44;
int WindowCode(int step);
double WindowStepMs(int step);

// The DOS window figure: 31 steps of a frame and a length in units of 13.736263 ms.
inline constexpr int kDosWindowSteps = 31;
inline constexpr int kDosWindowIdleFrame = 7;
int DosWindowFrame(int step);
double DosWindowStepMs(int step);
