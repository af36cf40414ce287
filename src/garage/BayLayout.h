#pragma once
// Where the engine bays draw a car's engine, manifold, carburettors, wire and screws, and which
// pictures they use. Plain functions over the parts and the pictures' sizes; the art in use is
// an argument (by default the running one), so every place can be checked without a window.
#include "data/DosArtMode.h"

#include <array>
#include <functional>
#include <vector>

// The parts an engine bay shows.
struct BayParts {
    int engineType = 3;
    int manifoldKind = 0;
    std::array<int, 3> carburetorKinds{0, 0, 0};

    friend bool operator==(const BayParts&, const BayParts&) = default;
};

struct BayRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const BayRect&, const BayRect&) = default;
};

struct BayPoint {
    int x = 0, y = 0;
    friend bool operator==(const BayPoint&, const BayPoint&) = default;
};

struct BayPictureSize {
    int w = 0, h = 0;
};

// One picture of the bay and where it goes.
struct BayEntry {
    int picture = 0;
    int x = 0, y = 0, w = 0, h = 0;
    BayRect Rect() const { return {x, y, w, h}; }
    friend bool operator==(const BayEntry&, const BayEntry&) = default;
};

// The bay's slots: the engine, the manifold and three carburettors.
inline constexpr int kBaySlotEngine = 0;
inline constexpr int kBaySlotManifold = 1;
inline constexpr int kBaySlotCarburetor0 = 2;
inline constexpr int kBaySlotCount = 5;
inline constexpr int kBayScrewCount = 9;
// Entries of a layout past the five slots.
inline constexpr int kBayWireAttached = 5;
inline constexpr int kBayWireDetached = 6;

// The whole game-1 bay: entries 0-4 by slot, the wire attached and detached; the screw points
// give the left and the bottom edge of each screw picture.
struct BayLayout {
    std::array<BayEntry, 7> entries{};
    std::array<BayPoint, kBayScrewCount> screws{};
    friend bool operator==(const BayLayout&, const BayLayout&) = default;
};

// The engine's class: types 0-7 by the type modulo 3, any other 2.
int EngineClassOfType(int engineType);
// The manifold sits in the narrow place (its right screw further in).
bool IsNarrowManifoldLayout(int manifoldKind, int engineType);

// The screws: the engine has screw 0, the manifold 1 and 2, carburettor c has 3 + c and, in
// the DOS art only, 6 + c.
int BayScrewCount(int slot, bool dos = IsGame1DosArt());
int BayScrewOfSlot(int slot, int i);
int BaySlotOfScrew(int screw);
bool BayScrewExists(int screw, bool dos = IsGame1DosArt());

BayRect BayViewRect(bool dos = IsGame1DosArt());
BayRect BayClipRect(bool dos = IsGame1DosArt());
BayRect ScrewZoneRect(int x, int y, bool dos = IsGame1DosArt());

// A picture placed by its bottom-left corner in the bay's own coordinates.
BayRect PlaceBottomLeft(int w, int h, int x, int y, bool dos = IsGame1DosArt());
BayPoint CarburetorBasePosition(int manifoldKind, int engineType, int carburetor, bool dos = IsGame1DosArt());
BayPoint BayScrewPosition(int screw, int engineType, int manifoldKind, int carburetorKind,
                          bool dos = IsGame1DosArt());
BayEntry PlaceEngine(int picture, BayPictureSize size, int engineType, bool dos = IsGame1DosArt());
BayEntry PlaceManifold(int picture, BayPictureSize size, bool dos = IsGame1DosArt());
BayEntry PlaceCarburetor(int picture, BayPictureSize size, int manifoldKind, int engineType, int carburetor,
                         bool dos = IsGame1DosArt());
BayEntry PlaceWire(int picture, BayPictureSize size, int engineType, bool dos = IsGame1DosArt());

// The layout for the parts; `sizeOf` gives a picture's size (0 x 0 when it is missing).
BayLayout BuildBayLayout(const BayParts& parts, const std::function<BayPictureSize(int)>& sizeOf,
                         bool dos = IsGame1DosArt());

// Game 2's engine view in the Amiga art.
struct Vl2BayScrew {
    int x = 0, y = 0;
    friend bool operator==(const Vl2BayScrew&, const Vl2BayScrew&) = default;
};

struct EngineViewItem {
    int picture = -1;
    int x = 0, y = 0;
    bool shown = false;
    friend bool operator==(const EngineViewItem&, const EngineViewItem&) = default;
};

inline constexpr int kViewEngine = 0;
inline constexpr int kViewManifold = 1;
inline constexpr int kViewCarburetor0 = 2;
inline constexpr int kViewFilter0 = 5;

// Items give the top-left corner of their picture.
struct EngineViewLayout {
    std::array<EngineViewItem, 8> items{};
    std::vector<Vl2BayScrew> manifoldScrews;
    std::array<std::vector<Vl2BayScrew>, 3> carburetorScrews;
    Vl2BayScrew plug{65, 107};
    Vl2BayScrew looseWire{126, 111};
    friend bool operator==(const EngineViewLayout&, const EngineViewLayout&) = default;
};

EngineViewLayout BuildEngineViewLayout(int engineClass, int manifoldRow, int carburetorKind, int slots);

// Game 2's engine view in the DOS art. Picture ids are 1000 + the LIB2 picture; a bolt at
// (0, 0) is not there.
struct EngineViewDosPart {
    int picture = 0;
    int x = 0, y = 0;
    friend bool operator==(const EngineViewDosPart&, const EngineViewDosPart&) = default;
};

struct EngineViewDosLayout {
    EngineViewDosPart engine;
    EngineViewDosPart manifold;
    std::array<EngineViewDosPart, 3> carburetors{};
    std::array<BayPoint, 6> bolts{};
    BayPoint plug;
    friend bool operator==(const EngineViewDosLayout&, const EngineViewDosLayout&) = default;
};

EngineViewDosLayout BuildEngineViewDosLayout(int engineClass, int manifoldRow, int carburetorKind, int slots);
// A DOS part placed by its bottom-left corner in the view.
EngineViewDosPart PlaceDosViewPart(int picture, int x, int y);
int DosViewPictureHeight(int picture);
// How far a game-2 screw stands out in each of its four states.
int EngineViewScrewHeight(int screwState);
