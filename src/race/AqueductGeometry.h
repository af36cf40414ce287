#pragma once
// What the race simulation asks of the aqueduct channel each tick: obstacles on the floor,
// wall panels, the rims and the tumble of a car that goes over one; and how the opponent
// steers and leans in the channel.

#include <cstdint>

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

class AqueductChannel;

// The opponent's lateral change for this tick in the channel: it keeps clear of blocks and
// pillars in the next eight segments and otherwise picks a lane by where the player is.
// `offsets` are the six channel offsets of the slope under the opponent; segments outside
// 0..370 hold nothing.
int AqueductSteer(int oppLateral, int delta, int oppSegment, int playerLateral, int playerSegment,
                  const int offsets[6], const AqueductChannel& channel);

// How the opponent leans on the wall it drives on: a tilt frame 0..6 (3 upright, -1 too
// steep for a frame) and the tilt angle in degrees.
struct OpponentTiltResult {
    int frame = 3;
    int angle = 0;
};
OpponentTiltResult OpponentTilt(int lateral, const int offsets[6], int viewAngle);
// The height term of the floor or wall under a car.
int OpponentFloorHeight(int lateral, const int offsets[6]);

// Where a picture's anchor lands after the picture is rotated by `angle` (signed bytes).
struct AnchorOffset {
    int8_t x = 0;
    int8_t y = 0;
};
AnchorOffset TiltAnchor(int w, int h, int angle, int anchorX);
