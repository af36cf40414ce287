#pragma once
// What the road-view painters see of one frame: the target surface, the projected rows, the
// road, the view states, the race's facts and the pictures. The racing object fills one per
// frame; tests fill it by hand. Painters keep what must outlive the frame in RaceDrawState.
#include "race/AqueductView.h"
#include "race/CarState.h"
#include "race/RaceExeTables.h"
#include "race/RacePixels.h"
#include "race/RoadArrays.h"
#include "race/RowProjection.h"

#include "data/VlLibColor.h"

#include <array>
#include <cstdint>
#include <functional>

class Bitmap;
struct AnimationDef;

inline constexpr int kRoadsideKinds = 23;
inline constexpr int kRoadsideSizes = 11;

// One size of a roadside object in its sheet.
using SpriteRect = RoadsideRect;

// The pictures of the road view; any may be missing.
struct RacePictures {
    const Bitmap* backdrop = nullptr;      // scrolls behind the road
    const Bitmap* horizon = nullptr;       // the sky strip above it
    const Bitmap* game2Backdrop = nullptr; // game 2's road view
    const Bitmap* startPanel = nullptr;    // game 1's start lights
    const Bitmap* game2Panel = nullptr;    // game 2's start panel and its lights
    const Bitmap* game2PanelLights = nullptr;
    const Bitmap* lightPost = nullptr;      // the grudge run's light post
    std::array<const Bitmap*, 4> starter{}; // the starter in the mirror
    const Bitmap* archBannerA = nullptr;
    const Bitmap* archBannerB = nullptr;
    const Bitmap* archBannerC = nullptr;
    std::array<const Bitmap*, 3> hazards{};
    const Bitmap* destination = nullptr; // cruise destination
    const AnimationDef* destinationAnimation = nullptr;
    int roadsideCount = 0;
    std::array<const Bitmap*, kRoadsideKinds> roadside{};
    std::array<const AnimationDef*, kRoadsideKinds> roadsideAnimation{};
    const std::array<std::array<SpriteRect, kRoadsideSizes>, kRoadsideKinds>* roadsideRects = nullptr;
    // Game 2's race colours come from the palette of one of its pictures.
    Palette12 racePalette;
    // The opponent's picture per view state.
    std::array<const Bitmap*, 13> opponent{};
    // The aqueduct's pictures and, in game 2's DOS art, its shape sets; the DOS art's
    // roadside shapes.
    std::array<const Bitmap*, kAqueductShapeKinds> aqueduct{};
    const std::vector<DosShapeSet>* dosShapeSets = nullptr;
    const std::vector<DosShape>* dosShapes = nullptr;
    // The door mirror's backdrops (the scenery strip, game 2's road-race strip, game 1's DOS
    // picture) and the two town signs of its arches.
    const Bitmap* mirrorPicture = nullptr;
    const Bitmap* mirrorRoadBackdrop = nullptr;
    const Bitmap* dosMirrorBackdrop = nullptr;
    std::array<const Bitmap*, 2> mirrorSigns{};
    // A DOS picture by id: game 1's LIB2 below 2000, the racing object's cache above.
    std::function<const Bitmap*(int id)> dosPicture;
};

// What persists between frames.
struct RaceDrawState {
    int backdropBottomRow = -1;
    bool bridgeAhead = false;
    int dropStartSegment = 0;
    int dropStartRow = 0;
    int panelSlide = 0;
    int starterSegment = -1;
    // The aqueduct view's sections, roll angle, main transform and surface colour, and
    // whether a block or pillar reached the car in the last main view.
    AqueductSections sections;
    int aqueductAngle = 0;
    Transform mainTransform;
    RaceColor aqueductSurface = PackRaceColor(153, 153, 153);
    bool blockHit = false;
};

// The painters the racing object supplies itself: the DOS art's scenery of one row and the
// opponent in the aqueduct's channel. Any may be empty.
struct RaceFrameHooks {
    std::function<void(int row)> game1DosRoadside;
    std::function<void(int row)> game2DosRoadside;
    std::function<void(int viewState)> aqueductOpponent;
};

struct RaceFrame {
    RaceTarget target;
    const RaceRows* rows = nullptr;
    const RoadArrays* road = nullptr;
    vlrace::CarState player; // view states
    vlrace::CarState opponent;
    int game = 0;   // 0 game 1, 1 game 2
    int dosArt = 0; // 0 Amiga art, 1 game 1's DOS art, 2 game 2's
    int simRaceType = vlrace::kSimRoadGame1;
    bool aqueduct = false;
    bool cruising = false;
    bool flyby = false;
    bool hillOcclusion = false;
    int fallCounter = 0;
    int fallSide = 0;
    // The simulation: 0 staging, 1 racing, 2 over; the staging countdown in ticks.
    int simState = 0;
    int countdown = 0;
    int startSegment = 200;
    int playerSpeed = 0;
    int simPlayerSegment = 0; // the simulation's own player segment (not the view's)
    int simOpponentSegment = 0;
    bool opponentPresent = false;
    int opponentView = 0;
    bool opponentHidden = false;
    int startLightRows = 32; // rows of game 1's start panel still shown
    int objectMask = 0;      // the DOS art's scenery mask (bits 1-2: a grudge run's barriers)
    int backdropId = 258;    // the DOS art's sign and destination picture
    // The aqueduct: its channel, the camera height and the tumble's roll and bounce.
    const AqueductChannel* channel = nullptr;
    int camHeight = 1900;
    int tumbleRoll = 0;
    int tumbleBounce = 0;
    RacePictures* pictures = nullptr;
    RaceDrawState* state = nullptr;
    const RaceFrameHooks* hooks = nullptr;

    bool Game2RoadView() const { return simRaceType == vlrace::kSimRoadGame2 && !aqueduct; }
    bool Grudge() const { return simRaceType == vlrace::kSimGrudge; }
    bool Game1Dos() const { return dosArt == 1; }
    bool Game2Dos() const { return dosArt == 2; }
    bool Staging() const { return simState == 0; }
    bool Over() const { return simState == 2; }
    const RowProjection& Row(int i) const { return (*rows)[static_cast<std::size_t>(i)]; }
    int Flags(int segment) const;
    int LeftObjects(int segment) const;
    int RightObjects(int segment) const;
    int Heading(int segment) const;
    int Elevation(int segment) const;
    int Hazard(int segment) const;
};

// The road and backdrop.
void ClearView(const RaceFrame& frame);
void DrawRoadRows(RaceFrame& frame, int topRow, int onlyRow);
void DrawBackdrop(RaceFrame& frame, int horizonY);
void DrawSkyStrip(const RaceFrame& frame, int horizonY);
void DrawGame2Backdrop(RaceFrame& frame);
void DrawGame2Walls(RaceFrame& frame, int b, bool bridgeAhead);
void DrawGame2Bridge(RaceFrame& frame, int b);
void DrawGame2DropRail(RaceFrame& frame, int b);

// Scenery, the opponent and the start.
void DrawTownBlocks(RaceFrame& frame, int topRow);
void DrawRoadsideObjects(RaceFrame& frame, int topRow);
void DrawOpponent(RaceFrame& frame, int topRow);
void DrawStartLights(RaceFrame& frame);
int StartLampState(const RaceFrame& frame, int column);
void DrawStarter(RaceFrame& frame, int viewIndex, int x, int y, bool useY, const SDL_Rect& clip);

// Colours of game 2's road view.
RaceColor Game2VergeColor(const RaceFrame& frame);
RaceColor Game2GroundColor(const RaceFrame& frame);
RaceColor Game2BankColor(const RaceFrame& frame);
RaceColor Game2TrussColor(const RaceFrame& frame);
RaceColor Game2RailFaceColor(const RaceFrame& frame);
RaceColor Game2RailEdgeColor(const RaceFrame& frame);
