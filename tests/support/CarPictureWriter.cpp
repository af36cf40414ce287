#include "CarPictureWriter.h"

#include "GameDataWriter.h"

#include "game/PartTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace testsupport {
namespace {

constexpr int kDepth = 5;
constexpr int kClear = 0;

enum class Kind { Body, Chopped, RearPatch, FrontPatch };

// Paint shade 1 (dark) to 9 (light) of a row band.
uint8_t Shade(int y, int height) {
    return static_cast<uint8_t>(1 + std::clamp(y * 9 / std::max(height, 1), 0, 8));
}

LibraryPicture Draw(int w, int h, const std::function<uint8_t(int, int)>& pixel) {
    std::vector<uint8_t> indices(static_cast<std::size_t>(w) * h, kClear);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            indices[static_cast<std::size_t>(y) * w + x] = pixel(x, y);
    return PictureFromIndices(w, h, kDepth, indices);
}

int RoofTop(int x) {
    return 2 + std::abs(x - 64) / 6;
}

// A coupe seen from the side: a cabin with a curved roof and a clear window over a long body
// with the wheel arches cut out. The body number tints one band, so cars differ.
LibraryPicture Body(int id) {
    const int w = kGeneratedBodyWidth;
    const int h = kGeneratedBodyHeight;
    return Draw(w, h, [id, h](int x, int y) -> uint8_t {
        const bool cabin = x >= 34 && x <= 94 && y >= RoofTop(x) && y < 20;
        const bool window = x >= 44 && x <= 86 && y >= RoofTop(x) + 3 && y < 18;
        const bool lower = x >= 2 && x <= 125 && y >= 20 && y < 52;
        const auto arch = [x, y](int cx) { return (x - cx) * (x - cx) + (y - 56) * (y - 56) < 15 * 15; };
        if (arch(37) || arch(113))
            return kClear;
        if (window)
            return kClear;
        if (cabin || lower) {
            if (y >= 30 && y < 33)
                return static_cast<uint8_t>(1 + id % 9); // a stripe of its own
            return Shade(y, h);
        }
        return kClear;
    });
}

// The lowered cabin: clear where the old roof stood, a flatter roof and a slit of a window.
LibraryPicture ChoppedRoof() {
    return Draw(48, 22, [](int x, int y) -> uint8_t {
        if (y < 8)
            return kClear;
        if (y >= 11 && y < 16 && x >= 6 && x < 42)
            return kClear;
        return Shade(y, 22);
    });
}

// A bumper patch: the body's end without its bumper, clear where the bumper stood.
LibraryPicture Patch(bool front) {
    return Draw(16, 12, [front](int x, int y) -> uint8_t {
        const bool bumper = front ? x >= 6 : x < 4;
        if (bumper)
            return kClear;
        return static_cast<uint8_t>(y < 6 ? 9 : 8);
    });
}

LibraryPicture AirScoop() {
    return Draw(16, 8, [](int x, int y) -> uint8_t {
        return y >= 8 - (x < 8 ? x : 15 - x) - 1 ? Shade(y, 8) : kClear;
    });
}

// A wheel sheet: four 32 x 31 cells, each a tyre with one spoke at its own angle.
LibraryPicture WheelSheet(int variant) {
    return Draw(128, 31, [variant](int x, int y) -> uint8_t {
        const int cell = x / 32;
        const double dx = x % 32 - 15.5;
        const double dy = y - 15.0;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r > 15)
            return kClear;
        if (r > 11)
            return static_cast<uint8_t>(20 + variant);
        const double angle = cell * 3.14159265 / 4;
        const double along = dx * std::cos(angle) + dy * std::sin(angle);
        const double across = -dx * std::sin(angle) + dy * std::cos(angle);
        if (std::abs(across) < 1.6 && along > -2)
            return 12;
        return 16;
    });
}

LibraryPicture WheelWell() {
    return Draw(32, 16, [](int x, int y) -> uint8_t {
        const double dx = x - 15.5;
        const double dy = y - 16.0;
        return dx * dx + dy * dy < 16 * 16 ? 1 : kClear;
    });
}

LibraryPicture GasOverlay() {
    return Draw(16, 16, [](int x, int y) -> uint8_t {
        const bool edge = x == 0 || y == 0 || x == 15 || y == 15;
        return edge ? kClear : static_cast<uint8_t>(x < 8 ? 9 : 5);
    });
}

// A round head, hair on top, clear around it; each driver's hair differs.
LibraryPicture Face(int id) {
    return Draw(24, 24, [id](int x, int y) -> uint8_t {
        const double dx = x - 11.5;
        const double dy = y - 12.0;
        if (dx * dx + dy * dy > 11.5 * 11.5)
            return kClear;
        if (y < 7)
            return static_cast<uint8_t>(3 + id % 5);
        return 14;
    });
}

std::map<int, Kind> BodyParts(int game) {
    std::map<int, Kind> parts;
    std::vector<int> bodies;
    for (int car = 0; car < GeneratedCarCount(game); ++car)
        bodies.push_back(GeneratedCarBody(game, car));
    for (int body : bodies) {
        if (game == 2 && body == kGeneratedKingBodyGame2)
            continue;
        if (HasChoppedBodyPicture(body))
            parts.emplace(body + 1, Kind::Chopped);
        if (HasBumperOverlayPictures(body)) {
            parts.emplace(FirstBumperOverlayPicture(body), Kind::RearPatch);
            parts.emplace(SecondBumperOverlayPicture(body), Kind::FrontPatch);
        }
    }
    // A body always stays a body.
    for (int body : bodies)
        parts[body] = Kind::Body;
    return parts;
}

} // namespace

int GeneratedAirScoopPicture(int game) {
    return game == 2 ? 103 : 301;
}

std::optional<LibraryPicture> GeneratedCarPicture(int game, int id) {
    const bool game2 = game == 2;
    static const std::map<int, Kind> parts1 = BodyParts(1);
    static const std::map<int, Kind> parts2 = BodyParts(2);
    const std::map<int, Kind>& parts = game2 ? parts2 : parts1;
    if (const auto found = parts.find(id); found != parts.end()) {
        switch (found->second) {
        case Kind::Body:
            return Body(id);
        case Kind::Chopped:
            return ChoppedRoof();
        case Kind::RearPatch:
            return Patch(false);
        case Kind::FrontPatch:
            return Patch(true);
        }
    }
    if (id == GeneratedAirScoopPicture(game))
        return AirScoop();
    if (id >= (game2 ? 135 : 321) && id <= (game2 ? 137 : 323))
        return WheelSheet(id - (game2 ? 135 : 321));
    if (id == (game2 ? 111 : 287))
        return WheelWell();
    if (id == (game2 ? 123 : 308))
        return GasOverlay();
    if (id >= kGeneratedFirstFace && id <= kGeneratedFirstFace + 21)
        return Face(id);
    return std::nullopt;
}

} // namespace testsupport
