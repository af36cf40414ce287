/*
 * Makes the opponent car's pictures: it picks library pictures by car type and view state, decodes
 * them with a paint tint, and fills a grid of view states by tilt frames with images and anchor
 * offsets. Two routes fill the grid: BuildGame2ViewGrid decodes drawn views and thins them with
 * the variant's masks, while BuildRotatedViewGrid turns finished upright views. Failures travel as
 * empty ColorImages, which the image steps accept and pass on, and end as a null sprite. The work
 * is done on plain pixel arrays; Bitmap is touched only when a sprite is made or read back.
 */
#include "race/OpponentImages.h"

#include "data/PlanarPicture.h"
#include "gfx/Bitmap.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>

namespace {

// Each variant's 63 bytes form three groups of 21, for the views thinned from grid rows 2, 5 and
// 9. A group holds three masks for each of the seven tilt frames, so mask k of frame a in group n
// is byte 21 * n + 3 * a + k; n = 1, a = 3, k = 2 is byte 32.
constexpr std::array<std::array<uint8_t, 63>, 5> kGame2BodyMasks = {{
    {0xdb, 0xaa, 0x49, 0xf6, 0x55, 0x94, 0xf6, 0x9a, 0x92, 0x6f, 0x66, 0x29, 0x7b, 0x55, 0x94, 0xee,
     0xaa, 0x29, 0xee, 0xaa, 0x4a, 0xdd, 0x2b, 0x25, 0xf3, 0x4d, 0x91, 0xde, 0xb4, 0x4a, 0xbd, 0xac,
     0xa2, 0xdb, 0x53, 0x4c, 0xee, 0xa6, 0x4c, 0xde, 0x55, 0x4a, 0x5b, 0x49, 0x42, 0x5b, 0x49, 0x12,
     0x6b, 0x19, 0x24, 0x57, 0x4a, 0x44, 0x5b, 0x51, 0x42, 0x5b, 0x4a, 0x42, 0x3d, 0x1a, 0x12},
    {0xee, 0xaa, 0xc4, 0xdd, 0xaa, 0x94, 0xf6, 0xaa, 0x52, 0xdb, 0x6a, 0x29, 0x6f, 0x55, 0xa4, 0x77,
     0x55, 0x52, 0xdd, 0x55, 0x49, 0xdb, 0x4b, 0x49, 0xdb, 0xaa, 0x29, 0x7d, 0x69, 0x07, 0xf6, 0x95,
     0x94, 0x77, 0xb4, 0x52, 0xbd, 0xaa, 0xa8, 0xaf, 0xaa, 0x58, 0xb6, 0x91, 0x11, 0xab, 0x31, 0x22,
     0x67, 0x2c, 0x21, 0xcd, 0x45, 0x48, 0xb6, 0x4a, 0x50, 0xad, 0x2a, 0x22, 0x7a, 0x25, 0x22},
    {0xbb, 0xaa, 0x94, 0xb7, 0x55, 0xa4, 0xed, 0x55, 0x52, 0xfc, 0x6c, 0x31, 0xf6, 0x55, 0x52, 0x77,
     0x55, 0x52, 0x77, 0xaa, 0x29, 0x7d, 0xaa, 0x2a, 0xde, 0xaa, 0xa4, 0x7d, 0x55, 0x49, 0xfc, 0xaa,
     0xa2, 0x7b, 0xac, 0x31, 0xb7, 0x55, 0x49, 0xbd, 0x55, 0x52, 0x37, 0x13, 0x11, 0x5b, 0x23, 0x22,
     0x5b, 0x19, 0x05, 0x5b, 0xa8, 0x42, 0x5b, 0x15, 0x09, 0x5b, 0x4a, 0x24, 0x5b, 0x54, 0x44},
    {0x77, 0xaa, 0x29, 0x77, 0x55, 0x4a, 0xed, 0xaa, 0x49, 0xdb, 0xca, 0x52, 0x7b, 0x55, 0x29, 0xf6,
     0x55, 0x29, 0xee, 0x55, 0x52, 0xbb, 0x55, 0x25, 0xbb, 0x4b, 0x25, 0xf9, 0xd1, 0x29, 0xaf, 0xa6,
     0x91, 0xfc, 0xb1, 0x68, 0xde, 0xb2, 0x29, 0xde, 0xb2, 0x25, 0x5b, 0x2a, 0x12, 0x5b, 0x26, 0x12,
     0x5b, 0x23, 0x05, 0xa7, 0x4a, 0x42, 0x5b, 0x49, 0x11, 0xd5, 0x2a, 0x12, 0x7a, 0x51, 0x11},
    {0xb7, 0xaa, 0x29, 0xbb, 0x55, 0x49, 0xed, 0x55, 0xa4, 0x7e, 0x72, 0x4a, 0x77, 0x55, 0x29, 0xed,
     0x55, 0xa4, 0xee, 0xaa, 0xa4, 0x6f, 0x5a, 0x4a, 0xbb, 0xb2, 0x0b, 0xf6, 0x56, 0x16, 0xeb, 0x99,
     0xc4, 0xf6, 0xa9, 0xa8, 0xb7, 0x35, 0x49, 0xed, 0xe4, 0x15, 0x5d, 0x25, 0x09, 0x5b, 0x31, 0x0a,
     0x5b, 0x45, 0x42, 0xcd, 0x45, 0x42, 0x5b, 0x91, 0x42, 0x5b, 0x4a, 0x88, 0x5b, 0x49, 0x09},
}};

// A variant uses 16 consecutive pictures from its base: two upright views, then two runs of seven
// tilt frames. Variant 1 takes 311 to 326, and variant 2 starts at 327.
constexpr std::array<int, 5> kGame2BodyBases = {375, 311, 327, 343, 359};

} // namespace

// Numbers outside the cases give -1, so test the result before indexing with it. No number gives
// type 2.
int CarTypeFromBodyPicture(int number) {
    switch (number) {
    case 179:
    case 183:
    case 187:
    case 204:
    case 216:
        return 3;
    case 191:
    case 194:
    case 197:
    case 236:
    case 244:
    case 248:
    case 252:
    case 256:
        return 4;
    case 200:
    case 228:
    case 232:
    case 268:
        return 1;
    case 206:
    case 210:
    case 220:
    case 224:
    case 240:
    case 260:
    case 264:
        return 0;
    case 214:
        return 6;
    case 272:
        return 5;
    default:
        return -1;
    }
}

// Arguments out of range are replaced, not rejected. A type's views follow each other from its
// first number: type 4 at view state 5 is 138 + 5 = 143, and type 3 at view state 1 is 126.
int OpponentPictureNumber(int carType, int viewState) {
    static constexpr int kFirst[7] = {83, 98, 111, 125, 138, 151, 164};
    const int type = carType >= 0 && carType <= 6 ? carType : 0;
    const int v = std::clamp(viewState, 0, kOpponentViews - 1);
    // Type 3's view from alongside is picture 96; 125 belongs to no set.
    if (type == 3 && v == 0)
        return 96;
    return kFirst[type] + v;
}

int Game2BodyBase(int variant) {
    return kGame2BodyBases[static_cast<std::size_t>(std::clamp(variant, 0, 4))];
}

const std::array<uint8_t, 63>& Game2BodyMasks(int variant) {
    return kGame2BodyMasks[static_cast<std::size_t>(std::clamp(variant, 0, 4))];
}

int CountBits(uint8_t mask) {
    return std::popcount(static_cast<unsigned>(mask));
}

// Thins the picture by a repeating 8-bit pattern, top bit first, applied alike to columns and
// rows. Mask 0xAA keeps the even indices, so 20 x 10 becomes 10 x 5. The scale is roughly the set
// bits over 8, which BuildGame2ViewGrid relies on for its offsets.
ColorImage SubsampleImage(const ColorImage& image, uint8_t mask) {
    ColorImage out;
    if (image.Empty() || mask == 0)
        return out;
    auto taken = [mask](int i) { return (mask & (0x80 >> (i % 8))) != 0; };
    std::vector<int> columns;
    for (int x = 0; x < image.width; ++x)
        if (taken(x))
            columns.push_back(x);
    for (int y = 0; y < image.height; ++y) {
        if (!taken(y))
            continue;
        for (int x : columns)
            out.pixels.push_back(image.pixels[static_cast<std::size_t>(y) * image.width + x]);
        ++out.height;
    }
    // A small picture can miss every set bit: mask 0x01 takes index 7 first, so a source 7 pixels
    // wide keeps no column. The result is then 0 x 0, not an image with a height and no width.
    out.width = static_cast<int>(columns.size());
    if (out.width == 0 || out.height == 0)
        return {};
    return out;
}

ColorImage RotateColorImage(const ColorImage& image, int sine, int cosine) {
    if (image.Empty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height)
        return {};
    auto rotate = [&](int x, int y, int& rx, int& ry) {
        rx = (y * sine + x * cosine) >> 8;
        ry = (y * cosine - x * sine) >> 8;
    };
    const int w = image.width, h = image.height;
    // Corner (0, 0) stays put and is covered by the extremes starting at 0, so three corners are
    // enough. With sine 256 and cosine 0, a 4 x 2 picture spans x 0..1 and y -3..0, giving 2 x 4.
    const int cx[3] = {0, w - 1, w - 1};
    const int cy[3] = {h - 1, h - 1, 0};
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int k = 0; k < 3; ++k) {
        int rx, ry;
        rotate(cx[k], cy[k], rx, ry);
        minX = std::min(minX, rx);
        maxX = std::max(maxX, rx);
        minY = std::min(minY, ry);
        maxY = std::max(maxY, ry);
    }
    ColorImage out;
    out.width = maxX - minX + 1;
    out.height = maxY - minY + 1;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, VlLibColor{});
    const double c = cosine / 256.0, s = sine / 256.0;
    // Rounded sines and cosines need not square to exactly 1: 181 and 181 give 65522 / 65536.
    // Dividing by this sum undoes the forward turn at its true scale. If both are 0 there is no
    // inverse, hence the early return.
    const double norm = c * c + s * s;
    if (norm == 0.0)
        return out;
    // Walks the target and looks up each pixel's source, since moving source pixels forward would
    // leave holes.
    for (int i = 0; i < out.height; ++i) {
        for (int j = 0; j < out.width; ++j) {
            const double tx = minX + j, ty = minY + i;
            const long sx = std::lround((tx * c - ty * s) / norm);
            const long sy = std::lround((tx * s + ty * c) / norm);
            if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                continue;
            out.pixels[static_cast<std::size_t>(i) * out.width + j] =
                image.pixels[static_cast<std::size_t>(sy) * w + static_cast<std::size_t>(sx)];
        }
    }
    return out;
}

ColorImage DecodeTintedPicture(const std::vector<unsigned char>& libP, const BitmapLibrary& library,
                               int number, Palette12 palette, const std::vector<Rgb12>& keys, Rgb12 tint,
                               int game) {
    if (number < 0 || static_cast<std::size_t>(number) >= library.entries.size())
        return {};
    const BitmapEntry_t& entry = library.entries[static_cast<std::size_t>(number)];
    if (!PictureSizeIsReal(entry) || entry.width == 0 || entry.height == 0)
        return {};
    // The palette came by value, so the caller's copy is unchanged. The tint must go in before
    // MakeColorTable reads the entries.
    for (Rgb12& colour : palette)
        if (std::find(keys.begin(), keys.end(), colour) != keys.end())
            colour = tint;
    std::vector<unsigned char> planar;
    // A standard exception from the decoder becomes an empty image instead of reaching the caller.
    try {
        planar = DecodeLibPEntry(libP, entry, library.count);
    } catch (const std::exception&) {
        return {};
    }
    ColorImage out;
    out.width = entry.width;
    out.height = entry.height;
    out.pixels = PlanarToColors(planar, entry.width, entry.height, entry.depth, MakeColorTable(palette, true),
                                {}, number, game);
    // Callers index pixels by width and height, so a short or long result is dropped.
    if (out.pixels.size() != static_cast<std::size_t>(out.width) * out.height)
        return {};
    return out;
}

// Rows are view states: 0 and 1 have an upright picture only, 2 and 9 are decoded at all seven
// tilts, and the others are thinned from those. decode must be set; without an anchor function the
// tilted offsets stay 0.
OpponentViewGrid BuildGame2ViewGrid(int variant, const std::function<ColorImage(int)>& decode,
                                    const TiltAnchorFn& anchor) {
    OpponentViewGrid grid;
    const int b = Game2BodyBase(variant);
    const auto& masks = Game2BodyMasks(variant);
    auto& g = grid.images;
    auto mask = [&](int i) { return masks[static_cast<std::size_t>(i)]; };
    g[0][kUprightFrame] = decode(b);
    g[1][kUprightFrame] = decode(b + 1);
    for (std::size_t a = 0; a < kTiltFrames; ++a) {
        const int ai = static_cast<int>(a);
        g[2][a] = decode(b + 2 + ai);
        g[9][a] = decode(b + 9 + ai);
        // Row 5 must exist before the loop below thins it again into rows 6 to 8, which are thus
        // shrunk twice from row 2.
        g[5][a] = SubsampleImage(g[2][a], mask(3 * ai + 2));
        for (int k = 0; k < 2; ++k)
            g[static_cast<std::size_t>(3 + k)][a] = SubsampleImage(g[2][a], mask(3 * ai + k));
        for (int k = 0; k < 3; ++k) {
            g[static_cast<std::size_t>(6 + k)][a] = SubsampleImage(g[5][a], mask(21 + 3 * ai + k));
            g[static_cast<std::size_t>(10 + k)][a] = SubsampleImage(g[9][a], mask(42 + 3 * ai + k));
        }
    }
    struct Group {
        int row, derived, group;
    };
    // Row 2 lists two derived rows, not three, because row 5, made by its third mask, gets anchors
    // from its own size.
    for (const Group& group : {Group{2, 2, 0}, Group{5, 3, 1}, Group{9, 3, 2}}) {
        const auto row = static_cast<std::size_t>(group.row);
        const int c = g[row][kUprightFrame].width / 2;
        // Offsets are held in eight bits, so half widths and anchor results must stay within
        // -128..127.
        grid.dx[row][kUprightFrame] = static_cast<int8_t>(c);
        for (std::size_t a = 0; a < kTiltFrames; ++a) {
            if (a == kUprightFrame || !anchor)
                continue;
            const auto [x, y] = anchor(g[row][a].width, g[row][a].height, kTiltAngles[a], c);
            grid.dx[row][a] = static_cast<int8_t>(x);
            grid.dy[row][a] = static_cast<int8_t>(y);
        }
        for (int e = 1; e <= group.derived; ++e) {
            // The first tilt frame's mask gives the count for all seven frames. With 5 bits set,
            // an offset of 40 becomes 40 * 5 >> 3 = 25; negative products round down, so -9 * 4 >>
            // 3 is -5.
            const int m = CountBits(mask(group.group * 21 + e - 1));
            for (std::size_t a = 0; a < kTiltFrames; ++a) {
                grid.dx[row + static_cast<std::size_t>(e)][a] = static_cast<int8_t>(grid.dx[row][a] * m >> 3);
                grid.dy[row + static_cast<std::size_t>(e)][a] = static_cast<int8_t>(grid.dy[row][a] * m >> 3);
            }
        }
    }
    // Only view states above 1 are drawn tilted.
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t a = 0; a < kTiltFrames; ++a)
            if (a != kUprightFrame)
                g[r][a] = {};
    return grid;
}

// An empty upright view leaves its whole row empty with zero offsets. The two functions are
// optional separately: without sine, tilted cells can have offsets but no image.
OpponentViewGrid BuildRotatedViewGrid(const std::array<ColorImage, kOpponentViews>& upright,
                                      const SineFn& sine, const TiltAnchorFn& anchor) {
    OpponentViewGrid grid;
    for (std::size_t r = 0; r < kOpponentViews; ++r) {
        const ColorImage& source = upright[r];
        if (source.Empty())
            continue;
        grid.images[r][kUprightFrame] = source;
        if (r <= 1)
            continue;
        const int c = source.width / 2;
        grid.dx[r][kUprightFrame] = static_cast<int8_t>(c);
        for (std::size_t a = 0; a < kTiltFrames; ++a) {
            if (a == kUprightFrame)
                continue;
            const int angle = kTiltAngles[a];
            // The cosine is the sine 90 degrees further on, so sine must accept angles from -45 to
            // 135.
            if (sine)
                grid.images[r][a] = RotateColorImage(source, sine(angle), sine(angle + 90));
            if (anchor) {
                const auto [x, y] = anchor(source.width, source.height, angle, c);
                grid.dx[r][a] = static_cast<int8_t>(x);
                grid.dy[r][a] = static_cast<int8_t>(y);
            }
        }
    }
    return grid;
}

namespace {

std::vector<BitmapColor> ToBitmapColors(const ColorImage& image) {
    std::vector<BitmapColor> colours;
    colours.reserve(image.pixels.size());
    for (const VlLibColor& c : image.pixels)
        colours.push_back(BitmapColor{c.r, c.g, c.b, c.a});
    return colours;
}

// The flag is the sole difference between the two public makers. A result that is not null has a
// surface, as that is checked after loading.
std::unique_ptr<Bitmap> MakeSprite(const ColorImage& image, bool alphaFromColours) {
    if (image.Empty() || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        return nullptr;
    auto sprite = std::make_unique<Bitmap>();
    sprite->LoadFromColors(ToBitmapColors(image), image.width, image.height, false, false, alphaFromColours);
    sprite->SetSize(image.width, image.height);
    if (!sprite->GetSurface())
        return nullptr;
    return sprite;
}

} // namespace

std::unique_ptr<Bitmap> MakeSpriteFromColors(const ColorImage& image) {
    return MakeSprite(image, true);
}

std::unique_ptr<Bitmap> MakeBlackKeyedSprite(const ColorImage& image) {
    return MakeSprite(image, false);
}

ColorImage ColorImageOf(const Bitmap* sprite) {
    ColorImage out;
    SDL_Surface* s = sprite ? sprite->GetSurface() : nullptr;
    if (!s || s->w <= 0 || s->h <= 0 || !s->format)
        return out;
    // The size is set only after the lock succeeds, so a failed lock returns 0 x 0.
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return out;
    out.width = s->w;
    out.height = s->h;
    out.pixels.reserve(static_cast<std::size_t>(s->w) * s->h);
    const int bpp = s->format->BytesPerPixel;
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by pitch, which can exceed width times pixel size because of padding.
        const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            Uint32 v = 0;
            // Copying bytes avoids misaligned reads, and v starts at 0 so narrower pixels leave no
            // stray bits.
            std::memcpy(&v, row + static_cast<std::ptrdiff_t>(x) * bpp,
                        static_cast<std::size_t>(std::min(bpp, 4)));
            Uint8 r, g, b, a;
            SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
            out.pixels.push_back(VlLibColor{r, g, b, a});
        }
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    return out;
}
