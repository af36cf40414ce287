/*
 * Works out where the pieces of a gearbox view go, as functions that keep no state. The caller
 * holds the clock, the screw states and the picture sizes, and passes them in on each call.
 */
#include "garage/TransmissionView.h"

#include <algorithm>

namespace garage {

namespace {

constexpr TransViewLayout kAmiga{{32, 10, 200, 175},      {36, 14, 192, 135},
                                 {{203, 88}, {203, 106}}, {{199, 84, 24, 16}, {199, 102, 24, 16}},
                                 {43, 153, 61, 25},       {161, 152, 61, 25}};
constexpr TransViewLayout kDos{{32, 10, 200, 175},      {32, 14, 200, 134},
                               {{184, 88}, {184, 103}}, {{184, 89, 17, 7}, {184, 104, 17, 7}},
                               {49, 159, 48, 12},       {168, 159, 48, 12}};

} // namespace

const TransViewLayout& TransmissionViewLayout(bool dosArt) {
    return dosArt ? kDos : kAmiga;
}

int TransmissionPictureId(int kind) {
    if (kind >= 3 && kind <= 5)
        return 283;
    if ((kind >= 6 && kind <= 8) || kind == 12)
        return 285;
    if (kind >= 9 && kind <= 11)
        return 282;
    return 284;
}

SDL_Point TransmissionRestPosition(int w, int h, bool refused, bool dosArt, bool game2DosArt) {
    // The constants are the right and bottom edges, so pictures of different sizes share that
    // corner: 40 x 30 in Amiga art rests at (167, 100), or at x 143 when refused.
    int x = (dosArt ? 200 : 207) - w;
    if (refused)
        x -= game2DosArt ? 16 : 24;
    return {x, (dosArt ? 125 : 130) - h};
}

SDL_Rect TransScrewArea(bool dosArt, SDL_Point anchor, int y, int screwState) {
    if (dosArt)
        return {anchor.x, y, 16, 6};
    const int w = screwState <= kTransScrewIn ? 4 : screwState == kTransScrewHalfOut ? 8 : 12;
    // The anchor is the bolt's fixed right edge; half out at 203, it covers 8 pixels from 195.
    return {anchor.x - w, y, w, 7};
}

int TransScrewFrame(bool animating, int screwState) {
    return animating ? 4 : 3 - std::clamp(screwState, kTransScrewIn, kTransScrewOut);
}

SDL_Point TransSlidePosition(SDL_Point start, SDL_Point middle, SDL_Point rest, float t) {
    if (t < kTransRiseSeconds) {
        const float s = std::clamp(t / kTransRiseSeconds, 0.0f, 1.0f);
        return {start.x,
                static_cast<int>(static_cast<float>(start.y) + static_cast<float>(middle.y - start.y) * s)};
    }
    // The second leg takes 0.4 s and then holds. Its height stays middle.y and rest.y is not read,
    // so the slide ends at the rest only if both heights match.
    const float s = std::clamp((t - kTransRiseSeconds) / (kTransLandSeconds - kTransRiseSeconds), 0.0f, 1.0f);
    return {static_cast<int>(static_cast<float>(middle.x) + static_cast<float>(rest.x - middle.x) * s),
            middle.y};
}

} // namespace garage
