#pragma once
// Parts a car is built from: the generic part record (transmission, tires, manifold,
// carburettor) and the engine. Spare parts are the same records.
#include <string>
#include <utility>

// The category of a spare or fitted part.
enum PartCategory : int {
    kPartEngine = 0,
    kPartTransmission = 1,
    kPartCarburetor = 2,
    kPartManifold = 3,
    kPartTires = 4,
    kPartExhaust = 5,
    kPartMuffler = 6,
    kPartDifferential = 7,
};

// Maker codes: the vendor of a part, the maker of a model.
inline constexpr int kMakerChrysler = 0;
inline constexpr int kMakerFord = 1;
inline constexpr int kMakerGm = 2;
inline constexpr int kMakerCustom = 3;
inline constexpr int kMakerAny = 4; // fits all; for a model: the maker follows from the body picture

inline constexpr int kMaxWear = 10000;

struct Part {
    int wear = 0; // 0 new .. 10000 worn out
    int cost = 0; // dollars
    int vendor = kMakerAny;
    int picture_id = 290;
    std::string name; // empty: named after its kind
    int type = 12;    // kind within the category

    Part() = default;
    Part(int wear, int cost, int vendor, int pictureId, int type)
        : wear(wear), cost(cost), vendor(vendor), picture_id(pictureId), type(type) {}

    friend bool operator==(const Part&, const Part&) = default;
};

struct EnginePart {
    int type = 5;
    int wear = 0;
    int cost = 0;
    int vendor = kMakerGm;
    int picture_id = 290;
    // The two figures and the displacement of the engine type (horsepower and torque).
    int horsepower = 300;
    int torque = 360;
    int cubic_inches = 327;
    std::string name;

    EnginePart() = default;
    // Sets the figures from the type; a type outside 0-8 takes those of type 5.
    EnginePart(int type, int wear, int cost, int vendor, int pictureId);

    // "Unknown Engine" outside 0-8.
    std::string GetName() const;
    // The maker of the engine type; 4 outside 0-8.
    int GetVendor() const;

    friend bool operator==(const EnginePart&, const EnginePart&) = default;
};
