#pragma once
// The perspective of the race view: the road ahead is sampled at 15 rows, each projected once
// per frame; every painter reads the rows instead of projecting the road again. The
// truncating divisions and game 2's 16-bit wrap-arounds are part of how the games drew.
#include "race/CarState.h"
#include "race/RoadArrays.h"

#include <array>
#include <cstdint>

inline constexpr int kRaceRows = 15;

// One projected road row; row 0 is the nearest. The game-2 fields are 0 outside the
// game-2 road view.
struct RowProjection {
    int32_t y = 0;           // road surface, clamped to 4..115
    int32_t xLeft = 0;       // left road edge
    int32_t xRight = 0;      // right road edge
    int32_t xCentre = 0;     // centre line (lateral 2400)
    int32_t xOuterLeft = 0;  // left verge line
    int32_t xOuterRight = 0; // right verge line
    int32_t yTop = 0;        // top of a roadside block, 400 units above the road
    int32_t depth = 4;       // eighths of a segment ahead, at least 4
    int32_t segment = 0;
    int32_t relHeading = 0;
    int32_t rawY = 0;       // road surface before the clamp
    int32_t yEye = 0;       // eye height
    int32_t yHalf = 0;      // 50 units above the road
    int32_t bankYLeft = 0;  // top of the left bank
    int32_t bankYRight = 0; // top of the right bank
    int32_t bankXLeft = 0;  // outside of the left verge at the standard road edge
    int32_t bankXRight = 0; // outside of the right verge
};

using RaceRows = std::array<RowProjection, kRaceRows>;

// Screen x of lateral `lateral` seen from a car at `carLateral`, `depth` eighths ahead with
// relative heading `relHeading`.
int ProjectX(int carLateral, int depth, int relHeading, int lateral);
// Screen y of a point `height` units below eye height (100 is the road), relative elevation
// `relElevation`. Game 1's form and game 2's 16-bit form with the fall drop added.
int ProjectYGame1(int depth, int relElevation, int height);
int ProjectYGame2(int depth, int relElevation, int height, int fallDrop);
// The form of a game id (0 game 1, 1 game 2).
int ProjectY(int game, int depth, int relElevation, int height, int fallDrop);

// The fall drop n * (n + 1) / 2 of the fall counter n.
constexpr int FallDrop(int fallCounter) {
    return fallCounter * (fallCounter + 1) / 2;
}

// Projects the 15 rows from the player's view state and returns the index of the highest
// row (smallest y; the nearer of equal rows).
int ProjectRows(RaceRows& rows, const vlrace::CarState& player, const RoadArrays& road, int simRaceType,
                int game, int fallCounter);

// Where the view states stand this frame: the simulation's states, moved back toward the
// previous tick's by the part of a tick not yet run, or shifted sideways and down while the
// player's car falls off a drop (fallSide -1 left, +1 right).
struct ViewStateInput {
    vlrace::CarState player;
    vlrace::CarState opponent;
    vlrace::CarState prevPlayer;
    vlrace::CarState prevOpponent;
    bool hasPrevious = false;
    bool interpolate = false; // smooth racing on and no flyby
    float tickFraction = 0.0f;
    int fallCounter = 0;
    int fallSide = 0;
};
void ComputeViewStates(const ViewStateInput& in, vlrace::CarState& viewPlayer,
                       vlrace::CarState& viewOpponent);
