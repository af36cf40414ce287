#pragma once
// The aqueduct race's 3D view: cross-sections of the channel projected at fixed depths ahead
// of the car (and behind it, for the door mirror), joined into flat-filled quadrilaterals and
// turned as a whole by the camera's roll; stars, sky pictures and the channel's features on
// top.
#include "data/DosShapes.h"
#include "race/AqueductChannel.h"
#include "race/RacePixels.h"
#include "race/RaceTables.h"

#include <SDL.h>

#include <array>
#include <vector>

class Bitmap;
struct RaceFrame;

// One projected cross-section of the channel.
struct AqueductSection {
    int floorY = 0;
    int leftFloorX = 0;
    int rightFloorX = 0;
    int centreX = 0;
    int wallTopY = 0;
    int leftWallTopX = 0;
    int rightWallTopX = 0;
    int stripeLeftX = 0;
    int stripeRightX = 0;
};

inline constexpr int kAqueductMainSections = 15;
inline constexpr int kAqueductMirrorSections = 9;

// The sections of one frame. The channel offsets lag one frame behind the car's slope.
struct AqueductSections {
    int previous[6] = {};
    int current[6] = {};
    AqueductSlopeRecord slope;
    std::array<AqueductSection, kAqueductMainSections> main{};
    std::array<AqueductSection, kAqueductMirrorSections> mirror{};
    int segment = 0;
    int mirrorSegment = 370;
};

void BuildAqueductSections(AqueductSections& block, int lateral, int camHeight, int segment, int subStep,
                           int heading, int bounce);

// The frame 0..6 of a picture drawn at a roll angle (0 upright).
int RollFrame(int angle);

// A convex quadrilateral filled row by row between its leftmost and rightmost edge crossing.
// The span of row `probeRow`, when the quad covers it, is returned through probeLeft/Right.
struct QuadSpan {
    bool covered = false;
    int left = 0;
    int right = 0;
};
QuadSpan FillQuad(const RaceTarget& target, const ScreenPoint* points, RaceColor colour, const SDL_Rect& clip,
                  int probeRow = -1, bool draw = true);

// A star or sky point of the view.
struct AqueductStar {
    int x = 0;
    int y = 0;
    int kind = 10;
};
int MainStars(int xOffset, const Transform& t, int angle, AqueductStar* out, int max);
int MirrorStars(int xOffset, const Transform& t, int angle, AqueductStar* out, int max);

// What the channel drawing needs besides the sections.
struct AqueductPainter {
    RaceTarget target;
    Transform transform;
    int angle = 0;
    bool game2Dos = false;
    const Palette12* palette = nullptr;
    // The nine aqueduct pictures (game 2's pictures 274..282) and game 2's DOS shape sets.
    const std::array<const Bitmap*, kAqueductShapeKinds>* pictures = nullptr;
    const std::vector<DosShapeSet>* shapeSets = nullptr;
};

// A painter for the frame's target, pictures and art, turned by `angle` about the middle of the
// farthest section's floor.
AqueductPainter MakeAqueductPainter(const RaceFrame& frame, const AqueductSection& farthest, int angle);

// A colour of the channel: game 2's DOS colours by index, else the race palette.
RaceColor AqueductColor(const AqueductPainter& p, int index, RaceColor fallback);

struct AqueductItem {
    int kind = 0;
    int x = 0;
    int y = 0;
    int frame = 0;
};
void DrawAqueductShape(const AqueductPainter& p, const AqueductItem& item, const SDL_Rect& clip, bool mirror);

// Draws the channel between sections 0..n; the flags of section k are channel entry
// flagBase + segment + k. Returns whether a block or pillar reaches the car (main view only).
bool DrawAqueductChannel(const AqueductPainter& p, const AqueductSection* sections, int n,
                         const AqueductChannel& channel, int flagBase, int segment, const SDL_Rect& clip,
                         bool mainView);

// The whole main view into the frame's surface; keeps the sections, the main transform and
// the roll angle in the frame's state and sets its block-hit flag.
void DrawAqueductView(RaceFrame& frame);
