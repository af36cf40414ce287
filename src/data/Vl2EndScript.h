#pragma once
// The script of game 2's ending, the game's own "VL2_end" file: the rectangles of its sprite
// pictures, then the frames that place them.
#include <cstddef>
#include <string>
#include <vector>

// A rectangle of a sprite picture.
struct Vl2EndRect {
    int width = 0;
    int height = 0;
    int sourceX = 0;
    int sourceY = 0;
};

// Where a rectangle is drawn on the screen.
struct Vl2EndSprite {
    int rect = 0;
    int x = 0;
    int y = 0;
};

struct Vl2EndFrame {
    std::vector<Vl2EndSprite> sprites;
    int endCode = 0; // 1-255; 255 also patches the background
};

struct Vl2EndScript {
    std::vector<Vl2EndRect> rectangles;
    std::vector<Vl2EndFrame> frames;
};

inline constexpr int kVl2EndRectangles = 84;
inline constexpr std::size_t kVl2EndRectanglesSize = 6 * kVl2EndRectangles;

// Reads the script: 84 rectangle records of 6 bytes, then sprite records of 4 bytes ended by
// a 0xFF byte, a record with a non-zero end byte closing each frame. On any fault the script
// is left empty and the answer is false; `why`, when given, says what is wrong with the file, a
// phrase for a line that names it ("it is cut short (300 bytes, 504 needed)"). The start checks
// the file with this same reader, so that it tells exactly the files the ending cannot play.
bool ParseVl2EndScript(const std::vector<unsigned char>& bytes, Vl2EndScript& script,
                       std::string* why = nullptr);
