/*
 * Builds the picture library and the ending script from formulas, so a test can work out the
 * expected pixel or sprite instead of storing it. MakeLibStart asks for the size of each picture
 * number, fills it with the index formula and hands the list to the library builder. The script
 * side describes frames as structs and encodes them to bytes in one place, which tests can also
 * call with frames of their own.
 */
#include "IntroWriter.h"

#include "LibraryWriter.h"

#include "scenes/IntroPlayer.h"

#include <algorithm>

namespace testsupport {

// Picture 3 at (64, 16) gives 1 + (2 + 1 + 3) % 30 = 7. The same pixel of the next picture is one
// colour further on, so mixed-up pictures show.
std::uint8_t GeneratedIntroIndex(int n, int x, int y) {
    return static_cast<std::uint8_t>(1 + (x / 32 + y / 16 + n) % 30);
}

void GeneratedIntroPictureSize(int game, int n, int& width, int& height) {
    width = height = 0;
    if (game != 2) {
        if (n >= 0 && n < 6) {
            width = 320;
            height = 200;
        }
        return;
    }
    if (n < 0 || n > 65)
        return;
    if ((n >= 29 && n <= 31) || n == 33 || n == 35) {
        width = 320;
        height = 200;
        return;
    }
    if (n == 32) { // the ending's title, drawn at (8, 20)
        width = 304;
        height = 160;
        return;
    }
    if (n == 34) { // the ending's first sprites
        width = 160;
        height = 64;
        return;
    }
    // Takes the largest width and height any copy record asks of this picture, so each of those
    // copies fits inside it.
    for (const IntroCopyRecord& r : IntroCopyTable())
        if (r.picture == n) {
            width = std::max(width, static_cast<int>(r.width));
            height = std::max(height, static_cast<int>(r.height));
        }
    // Rounds up to whole bytes of eight pixels: 45 becomes 48, and 0 stays 0.
    width = (width + 7) / 8 * 8;
    // A picture no record uses still gets a size, so the library keeps an entry at its number.
    if (width == 0 || height == 0) {
        width = 16;
        height = 16;
    }
}

std::vector<unsigned char> MakeLibStart(int game) {
    std::vector<LibraryPicture> pictures;
    for (int n = 0; n < (game == 2 ? 66 : 6); ++n) {
        int width = 0;
        int height = 0;
        GeneratedIntroPictureSize(game, n, width, height);
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                indices[static_cast<std::size_t>(y) * width + x] = GeneratedIntroIndex(n, x, y);
        pictures.push_back(PictureFromIndices(width, height, 5, indices));
    }
    return BuildBitmapLibrary(pictures);
}

// Layout: 84 six-byte rectangles, then four bytes a sprite, then 0xFF where the next sprite's
// rectangle number would stand. A frame's end code travels in its last sprite, so a frame without
// sprites leaves no trace. Values are cut to one byte.
std::vector<unsigned char> EncodeVl2EndScript(const std::vector<ScriptFrame>& frames) {
    std::vector<unsigned char> bytes;
    for (int r = 0; r < 84; ++r) {
        // Rectangle 83 lands at x 48, y 0, since 83 / 10 % 4 is 0; positions repeat every 40
        // rectangles.
        const int x = 16 * (r % 10);
        bytes.insert(bytes.end(), {16, 16, static_cast<unsigned char>(x >> 8), static_cast<unsigned char>(x),
                                   static_cast<unsigned char>(16 * (r / 10 % 4)), 0});
    }
    for (const ScriptFrame& frame : frames)
        for (std::size_t s = 0; s < frame.sprites.size(); ++s) {
            const ScriptSprite& sprite = frame.sprites[s];
            const bool last = s + 1 == frame.sprites.size();
            bytes.insert(bytes.end(),
                         {static_cast<unsigned char>(sprite.rect), static_cast<unsigned char>(sprite.x),
                          static_cast<unsigned char>(sprite.y),
                          static_cast<unsigned char>(last ? frame.endCode : 0)});
        }
    bytes.push_back(0xFF);
    return bytes;
}

std::vector<unsigned char> MakeVl2EndScript() {
    std::vector<ScriptFrame> frames;
    // Frame 2 puts rectangle 2 at (80, 40) and rectangle 12 at (200, 120), with code 1.
    for (int f = 0; f < kGeneratedVl2EndFrames; ++f)
        frames.push_back({{{f, 20 + 30 * f, 40}, {10 + f, 200, 100 + 10 * f}, {83, 250, 250}},
                          f + 1 == kGeneratedVl2EndFrames ? 255 : 1});
    return EncodeVl2EndScript(frames);
}

} // namespace testsupport
