#pragma once
// The title animation's and game 2's ending's files of a generated game folder: libstart.p
// (game 1: six full-screen pictures; game 2: 66 pictures, each as large as the animation's
// tables and the ending ask) and game 2's "VL2_end" script.
#include <cstdint>
#include <vector>

namespace testsupport {

// The colour index of pixel (x, y) of generated libstart.p picture n: bands of 32 x 16 pixels
// in colours 1 to 30.
std::uint8_t GeneratedIntroIndex(int n, int x, int y);
// The size of picture n of a game's generated libstart.p (0 x 0 when there is none).
void GeneratedIntroPictureSize(int game, int n, int& width, int& height);
std::vector<unsigned char> MakeLibStart(int game);

// The generated ending script: 84 rectangles, rectangle r is 16 x 16 at (16 (r % 10), 16 (r / 10 % 4))
// of the sprite pictures; kGeneratedVl2EndFrames frames of sprites, the last ended by code 255.
inline constexpr int kGeneratedVl2EndFrames = 4;
std::vector<unsigned char> MakeVl2EndScript();
// A script of the given frames: each a list of (rectangle, x, y), ended by its code.
struct ScriptSprite {
    int rect, x, y;
};
struct ScriptFrame {
    std::vector<ScriptSprite> sprites;
    int endCode;
};
std::vector<unsigned char> EncodeVl2EndScript(const std::vector<ScriptFrame>& frames);

} // namespace testsupport
