#pragma once
// Game 2's aqueduct tables taken from the game's executable (sine values, the aqueduct
// pictures, the star positions), and the angle helpers of the aqueduct view. Each loader says
// whether it found its table; without it the computed or built-in values are used.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

bool LoadSineTable(std::span<const unsigned char> exe);
bool LoadAqueductShapeTable(std::span<const unsigned char> exe);
bool LoadAqueductStarTable(std::span<const unsigned char> exe);
// Back to the computed sine and the built-in picture and star tables (tests, game switch).
void ResetAqueductTables();

// Degrees; the table's values, scaled by 256 (s[90] is 255).
int Sine(int degrees);
int AngleAdd(int a, int b);

// A rotation about the screen point (x0, y0), sine and cosine scaled by 256.
struct Transform {
    int x0 = 0;
    int y0 = 0;
    int sin = 0;
    int cos = 0;
};
struct ScreenPoint {
    int x = 0;
    int y = 0;
};
Transform MakeTransform(int x0, int y0, int angle);
ScreenPoint Rotate(const Transform& t, int x, int y);

// The aqueduct pictures: nine kinds, each one picture at seven roll frames.
struct AqueductFrameRect {
    uint8_t x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const AqueductFrameRect&, const AqueductFrameRect&) = default;
};
inline constexpr int kAqueductShapeKinds = 9;
inline constexpr int kAqueductShapeFrames = 7;
// The picture id of a kind (274 outside 0..8).
int AqueductShapeId(int kind);
// All zero outside the table.
AqueductFrameRect AqueductShapeFrame(int kind, int frame);

struct StarPoint {
    int16_t x = 0;
    int16_t y = 0;
    friend bool operator==(const StarPoint&, const StarPoint&) = default;
};
struct AqueductStars {
    std::array<StarPoint, 18> main{};
    std::array<StarPoint, 6> brightMain{};
    std::array<StarPoint, 9> mirror{};
    std::array<StarPoint, 3> brightMirror{};
};
const AqueductStars& GetAqueductStars();

// The copies used when the executable has none.
const AqueductStars& BuiltInAqueductStars();
AqueductFrameRect BuiltInAqueductShapeFrame(int kind, int frame);
// The computed sine value of 0..90 degrees.
int ComputedSineValue(int degrees);
