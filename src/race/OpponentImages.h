#pragma once
// The opponent's pictures: which library pictures show each car type, game 2's body variants
// and the masks that shrink them, and the image operations that make the smaller and tilted
// views (subsampling, rotation, paint tint).
#include "data/BitmapLibrary.h"
#include "data/VlLibColor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Bitmap;

// A picture in memory, row by row; empty is 0 x 0.
struct ColorImage {
    std::vector<VlLibColor> pixels;
    int width = 0;
    int height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

inline constexpr int kOpponentViews = 13;
inline constexpr int kTiltFrames = 7;
inline constexpr int kUprightFrame = 3;
inline constexpr std::array<int, kTiltFrames> kTiltAngles = {-45, -30, -15, 0, 15, 30, 45};

// The car type (0..6) of a body picture or model id, -1 when it has none.
int CarTypeFromBodyPicture(int number);
// Game 1's picture of a car type (0..6, other types as 0) for view state 0..12.
int OpponentPictureNumber(int carType, int viewState);

// Game 2's body pictures: base picture of variant 0..4 (clamped), and its 63 mask bytes.
int Game2BodyBase(int variant);
const std::array<uint8_t, 63>& Game2BodyMasks(int variant);

ColorImage SubsampleImage(const ColorImage& image, uint8_t mask);
int CountBits(uint8_t mask);
// Rotation by an angle given as its sine and cosine in 1/256 units, about (0, 0); the result
// is the bounding box of the turned picture, uncovered pixels transparent.
ColorImage RotateColorImage(const ColorImage& image, int sine, int cosine);

// Decodes picture `number` of a lib.p library with `palette`, in which every entry equal to
// one of `keys` takes `tint`. Empty when the picture is missing or damaged.
ColorImage DecodeTintedPicture(const std::vector<unsigned char>& libP, const BitmapLibrary& library,
                               int number, Palette12 palette, const std::vector<Rgb12>& keys, Rgb12 tint,
                               int game);

// The opponent's pictures at every view state and tilt frame, with the anchor offsets of the
// tilted ones. Only view states above 1 have tilted frames.
struct OpponentViewGrid {
    std::array<std::array<ColorImage, kTiltFrames>, kOpponentViews> images;
    std::array<std::array<int8_t, kTiltFrames>, kOpponentViews> dx{};
    std::array<std::array<int8_t, kTiltFrames>, kOpponentViews> dy{};
};
// Where a picture's anchor lands after a turn by `angle`: (x, y) offsets.
using TiltAnchorFn = std::function<std::pair<int, int>(int w, int h, int angle, int anchorX)>;
// The sine of a whole-degree angle in 1/256 units.
using SineFn = std::function<int(int angle)>;

// Game 2's body pictures of variant 0..4 (decode gives a picture of game 2's library): the
// drawn views and the ones shrunk from them by the variant's masks.
OpponentViewGrid BuildGame2ViewGrid(int variant, const std::function<ColorImage(int)>& decode,
                                    const TiltAnchorFn& anchor);
// The 13 upright views turned through the tilt angles.
OpponentViewGrid BuildRotatedViewGrid(const std::array<ColorImage, kOpponentViews>& upright,
                                      const SineFn& sine, const TiltAnchorFn& anchor);

// A sprite of the image, transparent where the colours are (alpha from the colours);
// null for an empty image.
std::unique_ptr<Bitmap> MakeSpriteFromColors(const ColorImage& image);
// A sprite of the image with black transparent.
std::unique_ptr<Bitmap> MakeBlackKeyedSprite(const ColorImage& image);
// Reads a sprite's pixels back; empty without a surface.
ColorImage ColorImageOf(const Bitmap* sprite);
