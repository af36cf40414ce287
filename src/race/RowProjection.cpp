/*
 * Turns the road ahead into screen coordinates and prepares the car states that a frame is drawn
 * from. ComputeViewStates derives the view states from the simulation's, and ProjectRows takes
 * such a player state and samples the road once per row. Each row's depth, relative heading and
 * relative elevation go through ProjectX and ProjectY, which picks the formula by game id, while
 * the race type decides the road edges and the bank fields.
 */
#include "race/RowProjection.h"

#include <algorithm>

namespace {

int16_t W16(int v) {
    return static_cast<int16_t>(v);
}

int16_t RoadAt(const RoadArray& a, int segment) {
    return a[static_cast<std::size_t>(std::clamp(segment, 0, kRoadSegments - 1))];
}

} // namespace

// Adding half the depth before the division rounds a positive offset to the nearest pixel. From
// lateral 2400 with heading 0 and depth 20, lateral 1500 gives (3600 + 10) / 20 = 180, so x is 160
// - 180 = -20, off the left of the screen.
int ProjectX(int carLateral, int depth, int relHeading, int lateral) {
    const int z = depth == 0 ? 1 : depth;
    return 160 - (4 * (carLateral - (lateral + (relHeading * z) / 4)) + (z >> 1)) / z;
}

int ProjectYGame1(int depth, int relElevation, int height) {
    const int z = depth == 0 ? 1 : depth;
    return 46 + (4 * height) / z + 4 * relElevation;
}

// Each W16 wraps an intermediate result to 16 bits, so the order of the steps matters: a sum of
// 8192 times 4 becomes -32768. With depth 20, elevation 3, height 100 and no drop, s is 30, v is
// 520 and y is 26 + 46 = 72; game 1's form gives 78.
int ProjectYGame2(int depth, int relElevation, int height, int fallDrop) {
    const int z = depth == 0 ? 1 : depth;
    const int16_t s = W16(W16(relElevation * z) >> 1);
    const int16_t v = W16(4 * W16(height + s + fallDrop));
    return v / z + 46;
}

int ProjectY(int game, int depth, int relElevation, int height, int fallDrop) {
    return game == 1 ? ProjectYGame2(depth, relElevation, height, fallDrop)
                     : ProjectYGame1(depth, relElevation, height);
}

int ProjectRows(RaceRows& rows, const vlrace::CarState& player, const RoadArrays& road, int simRaceType,
                int game, int fallCounter) {
    const int s0 = std::clamp<int>(player.segment, 0, kRoadSegments - 1);
    const int heading = player.heading;
    const int elevation = player.elevation;
    const bool g2 = simRaceType == vlrace::kSimRoadGame2;
    const bool grudge = simRaceType == vlrace::kSimGrudge;
    const int verge = g2 ? 200 : 400;
    const int drop = FallDrop(fallCounter);
    const int lat = player.lateral;

    int top = 0;
    for (int i = 0; i < kRaceRows; ++i) {
        // Rows lie 8 eighths apart and come nearer as the car moves through its segment: with
        // eighth 3, row 1 is at 12 - 3 = 9. The floor of 4 keeps the divisor positive.
        const int z = i == 0 ? 4 : std::max(4, 8 * i + 4 - player.eighth);
        const int segment = std::clamp(s0 + i + 1, 0, kRoadSegments - 1);
        int h = heading - RoadAt(road.curve, segment);
        if (i == 0 && g2)
            h = std::clamp(h, -48, 48);
        const int e = grudge ? 0 : elevation - RoadAt(road.elevation, segment);
        int left = 1500, right = 3300;
        // The cast through uint16_t undoes the sign extension, so a set top bit does not fill the
        // upper half of the int.
        const int flags = static_cast<uint16_t>(RoadAt(road.flags, segment));
        if (g2)
            RoadEdgesGame2(flags, 1, left, right);
        else
            RoadEdges(flags, left, right);

        RowProjection r{};
        r.depth = z;
        r.segment = segment;
        r.relHeading = h;
        r.xLeft = ProjectX(lat, z, h, left);
        r.xRight = ProjectX(lat, z, h, right);
        r.xCentre = ProjectX(lat, z, h, 2400);
        r.xOuterLeft = ProjectX(lat, z, h, left - verge);
        r.xOuterRight = ProjectX(lat, z, h, right + verge);
        r.rawY = ProjectY(game, z, e, 100, drop);
        r.y = std::clamp(r.rawY, 4, 115);
        r.yHalf = ProjectY(game, z, e, 50, drop);
        if (g2) {
            r.yEye = ProjectY(game, z, e, 0, drop);
            r.bankYLeft = ProjectY(game, z, e, 100 - RoadAt(road.leftBank, segment), drop);
            r.bankYRight = ProjectY(game, z, e, 100 - RoadAt(road.rightBank, segment), drop);
            r.bankXLeft = ProjectX(lat, z, h, 1500 - verge);
            r.bankXRight = ProjectX(lat, z, h, 3300 + verge);
        }
        // 1600 is 4 * 400, the projected block height before the division by depth. It is taken
        // from the clamped y, so the block stays on the road line that is drawn.
        r.yTop = r.y + (-1600 / z);
        rows[static_cast<std::size_t>(i)] = r;
        if (r.y < rows[static_cast<std::size_t>(top)].y)
            top = i;
    }
    return top;
}

void ComputeViewStates(const ViewStateInput& in, vlrace::CarState& viewPlayer,
                       vlrace::CarState& viewOpponent) {
    viewPlayer = in.player;
    viewOpponent = in.opponent;
    const int n = in.fallCounter;
    // A fall takes precedence over interpolation. With counter 4 and side -1 the player's lateral
    // moves by -400 and the elevation drops by 10, while the opponent keeps its current state.
    if (n > 0) {
        viewPlayer.lateral = W16(viewPlayer.lateral + W16(in.fallSide * n) * 100);
        viewPlayer.elevation = W16(viewPlayer.elevation - FallDrop(n));
        return;
    }
    if (!in.interpolate || !in.hasPrevious)
        return;
    const float t = std::clamp(in.tickFraction, 0.0f, 1.0f);
    viewPlayer = vlrace::InterpolateCarState(in.prevPlayer, in.player, t);
    viewOpponent = vlrace::InterpolateCarState(in.prevOpponent, in.opponent, t);
}
