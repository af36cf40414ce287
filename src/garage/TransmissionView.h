#pragma once
// The gearbox seen from below in the garage's transmission view: where the gearbox picture,
// the two screws and the buttons go in each art, which picture shows which kind, and where a
// gearbox comes to rest. Plain values; the garage places its pictures by them.
#include "game/Part.h"

#include <SDL.h>

#include <map>
#include <utility>

namespace garage {

// The view's slot, from the fitted gearbox to a refused one.
enum TransSlotState : int {
    kTransFitted = 0,
    kTransLoosening = 1,
    kTransEmpty = 2,
    kTransSliding = 3,
    kTransPlaced = 4,
    kTransRefused = 5,
};

// Screw states.
inline constexpr int kTransScrewIn = 0;
inline constexpr int kTransScrewHalfOut = 1;
inline constexpr int kTransScrewOut = 2;

struct TransViewLayout {
    SDL_Rect dialog;
    // The gearbox and the screws show only inside it.
    SDL_Rect clip;
    SDL_Point screwAnchor[2];
    SDL_Rect screwZone[2];
    SDL_Rect select;
    SDL_Rect done;
};
const TransViewLayout& TransmissionViewLayout(bool dosArt);

// The picture of a gearbox kind; kinds of no table show the 3-speeds' picture.
int TransmissionPictureId(int kind);
// Where a gearbox picture of w x h rests; a refused one stops short of its place.
SDL_Point TransmissionRestPosition(int w, int h, bool refused, bool dosArt, bool game2DosArt);

// Where a screw at top y is drawn: in Amiga art the bolt sticks out further to the left the
// looser it is; the DOS strip is a row of 16-wide frames.
SDL_Rect TransScrewArea(bool dosArt, SDL_Point anchor, int y, int screwState);
// The DOS strip's frame: 4 while the screw moves, else 3 in, 2 half out, 1 out.
int TransScrewFrame(bool animating, int screwState);

// Seconds of the view's moves.
inline constexpr float kTransRiseSeconds = 1.1f;
inline constexpr float kTransLandSeconds = 1.5f;
inline constexpr float kTransScrewSeconds = 0.35f;
// Game ticks of the work.
inline constexpr int kTransRemoveTicks = 900;
inline constexpr int kTransFitTicks = 900;
inline constexpr int kTransRefusedTicks = 1200;

// Where a sliding gearbox stands after t seconds: straight up from the start to the middle,
// then right to its rest.
SDL_Point TransSlidePosition(SDL_Point start, SDL_Point middle, SDL_Point rest, float t);

// What the view keeps between frames.
struct TransmissionView {
    int slot = kTransFitted;
    float slideTime = 0.0f;
    int screws[2] = {kTransScrewIn, kTransScrewIn};
    Part incoming;
    SDL_Point slideStart{0, 0};
    SDL_Point slideMiddle{0, 0};
    SDL_Point rest{0, 0};
    int pictureW = 0;
    int pictureH = 0;
    int screwW[2] = {0, 0};
    int screwH[2] = {0, 0};
    bool screwAnimating[2] = {false, false};
    bool screwFlyingOut[2] = {false, false};
    float screwTime[2] = {0.0f, 0.0f};
    int screwStartY[2] = {0, 0};
    int screwEndY[2] = {0, 0};
    float screwDelay[2] = {0.0f, 0.0f};
    // Whether the gearbox and each screw are on show.
    bool pictureShown = false;
    bool screwShown[2] = {false, false};
    // Picture sizes by (picture, DOS art), looked up once.
    std::map<std::pair<int, bool>, std::pair<int, int>> sizes;
};

} // namespace garage
