#pragma once
// What the race simulation asks of the aqueduct channel each tick: obstacles on the floor,
// wall panels, the rims and the tumble of a car that goes over one.

struct LateralSpan {
    int low = 0;
    int high = 0;
};

struct TumbleStep {
    int roll = 0;
    int lateral = 0;
    int bounce = 0;
    int heading = 0;
};

// The obstacle spans of a channel flag word (1 for a block, 2 for the pillars); returns how
// many were written.
int ObstacleSpans(int flags, LateralSpan* out, int max);
bool HitsObstacle(int flags, int lateral);
bool HitsWallPanel(int flags, int lateral);
// +1 over the left rim, -1 over the right rim, 0 inside.
int RimSide(int lateral);
// Returns the number of steps written, a closing all-zero step included.
int MakeTumble(int side, int speed, int heading, TumbleStep* out, int max);
