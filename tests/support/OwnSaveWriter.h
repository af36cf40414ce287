#pragma once
// Writes save files in the games' own binary format, for the reader's tests. Every value is
// made up here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct OwnSavePart {
    unsigned cost = 0;
    unsigned wear = 0;
    int code = 0;
};

struct OwnSaveCar {
    unsigned value = 0;
    int specIndex = 0;
    int paint = 0;
    int tune = 0;
    int fuel = 0;
    int flags = 0;
    // Gearbox, engine, manifold, carburettors 1-3, tires; an empty list leaves the slot's word 0.
    std::array<std::vector<OwnSavePart>, 7> parts;
};

struct OwnSave {
    std::string name; // up to 16 bytes, zero-padded
    std::uint32_t bankroll = 0;
    std::vector<OwnSaveCar> cars;     // the first is the current car
    std::optional<unsigned> carCount; // stored instead of the number of cars
    std::vector<OwnSavePart> spares;  // written after the cars when not empty
    std::size_t padding = 0;          // zero bytes before the statistics block
    int racesCompleted = 0;
    int roadRep = 0;
    int dragRep = 0;
    unsigned kingFlag = 0;
    std::array<int, 22> poolSpecs{};
    std::array<bool, 22> known{};
    std::uint32_t ticks = 0;
    int trackVariant = 0;
};

std::vector<std::uint8_t> MakeOwnSave(const OwnSave& save);

} // namespace testsupport
