/*
 * Turns a car's engine type, manifold and carburettors into screen positions for pictures and
 * screws, by integer arithmetic over fixed tables. For game 1, BuildBayLayout picks the picture
 * ids, asks its callback for their sizes and passes both to the Place functions; carburettor
 * pictures and their screws start from the same CarburetorBasePosition, so they move together.
 * Game 2 has one builder for each art: the Amiga one chains offsets from engine to manifold to
 * carburettors, while the DOS one reads fixed points and a table of picture heights. Nothing is
 * kept between calls.
 */
#include "garage/BayLayout.h"

#include "game/PartTables.h"
#include "garage/EngineBayPictures.h"

#include <algorithm>
#include <cstddef>

namespace {

// The DOS art draws the bay at (96, 9), the Amiga art at (24, 0).
constexpr int kDosLeft = 96;
constexpr int kDosTop = 9;
constexpr int kAmigaLeft = 24;

// Carburettor base points n = 4 .. 13 of each art, in the bay's own coordinates.
constexpr BayPoint kDosCarburetorBases[10] = {{90, 70},  {98, 70}, {94, 70},  {64, 70}, {90, 70},
                                              {115, 70}, {72, 71}, {111, 71}, {71, 69}, {115, 69}};
constexpr BayPoint kAmigaCarburetorBases[10] = {{80, 56},  {87, 51}, {80, 51},  {56, 56}, {80, 56},
                                                {104, 56}, {64, 51}, {104, 51}, {64, 52}, {104, 52}};

// A negative number would turn into a huge index here, so callers pass only values already known
// to be zero or more.
std::size_t Index(int i) {
    return static_cast<std::size_t>(i);
}

bool IsCarburetorSlot(int slot) {
    return slot >= kBaySlotCarburetor0 && slot < kBaySlotCount;
}

} // namespace

// The range test comes before the modulo because C++ gives a negative remainder for a negative
// type, and the result indexes tables of three entries. Type 7 gives 1, type 8 gives 2.
int EngineClassOfType(int engineType) {
    return engineType >= 0 && engineType <= 7 ? engineType % 3 : 2;
}

// Row 0 is narrow only with an engine of class 0 (types 0, 3 and 6), the same case in which
// CarburetorBasePosition starts from base 4. Row 2 is narrow with any engine.
bool IsNarrowManifoldLayout(int manifoldKind, int engineType) {
    const int row = ManifoldTableIndex(manifoldKind);
    return row == 2 || (row == 0 && EngineClassOfType(engineType) == 0);
}

int BayScrewCount(int slot, bool dos) {
    if (slot == kBaySlotEngine)
        return 1;
    if (slot == kBaySlotManifold)
        return 2;
    if (IsCarburetorSlot(slot))
        return dos ? 2 : 1;
    // Zero for an unknown slot makes loops over its screws do nothing.
    return 0;
}

// Carburettor screws are numbered front row first, so the second screw of a slot lies three
// further on: slot 3 has 4 and 7. Neither argument is checked; i must stay below BayScrewCount.
int BayScrewOfSlot(int slot, int i) {
    if (slot == kBaySlotEngine)
        return i;
    if (slot == kBaySlotManifold)
        return 1 + i;
    return slot + 1 + 3 * i;
}

// The inverse of BayScrewOfSlot: screw 7 gives (7 - 3) % 3 = 1, the second carburettor, slot 3. A
// number outside 0 to 8 comes out as the manifold, so the range must be checked before the call.
int BaySlotOfScrew(int screw) {
    if (screw >= 3 && screw <= 8)
        return kBaySlotCarburetor0 + (screw - 3) % 3;
    return screw == 0 ? kBaySlotEngine : kBaySlotManifold;
}

// Maps the screw to its slot and back, because the slot lookup alone knows nothing of the art.
// Screw 6 belongs to slot 2, but the Amiga count of 1 yields only screw 3 there, so 6 is refused;
// with the DOS count of 2 it is found.
bool BayScrewExists(int screw, bool dos) {
    if (screw < 0 || screw >= kBayScrewCount)
        return false;
    const int slot = BaySlotOfScrew(screw);
    for (int i = 0; i < BayScrewCount(slot, dos); ++i)
        if (BayScrewOfSlot(slot, i) == screw)
            return true;
    return false;
}

// The corners repeat kDosLeft, kDosTop and kAmigaLeft as plain numbers; moving a bay means
// changing both places.
BayRect BayViewRect(bool dos) {
    return dos ? BayRect{96, 9, 200, 143} : BayRect{24, 0, 200, 189};
}

// Lies inside the view: 4 pixels off the top and 5 off the bottom in the DOS art, and 4 off the
// left, top and bottom and 3 off the right in the Amiga art.
BayRect BayClipRect(bool dos) {
    return dos ? BayRect{96, 13, 200, 134} : BayRect{28, 4, 193, 181};
}

// The zone reaches 13 pixels above the point and 3 below it. The Amiga zone also starts 2 pixels
// further left and is 4 wider.
BayRect ScrewZoneRect(int x, int y, bool dos) {
    return dos ? BayRect{x, y - 13, 6, 16} : BayRect{x - 2, y - 13, 10, 16};
}

// Screen y grows downwards, so the height is subtracted and a taller picture grows upwards from a
// fixed bottom line. A 40 x 30 picture at (56, 76) in the DOS art lands at (152, 55).
BayRect PlaceBottomLeft(int w, int h, int x, int y, bool dos) {
    return dos ? BayRect{kDosLeft + x, kDosTop + y - h, w, h} : BayRect{kAmigaLeft + x, y - h, w, h};
}

// Each manifold row starts at its own base number and the carburettors take the numbers after it.
// Row 3 with carburettor 2 gives 10 + 2 = 12, which is entry 8 of the table, (71, 69) in the DOS
// art.
BayPoint CarburetorBasePosition(int manifoldKind, int engineType, int carburetor, bool dos) {
    const int row = ManifoldTableIndex(manifoldKind);
    static constexpr int kBases[5] = {5, 6, 7, 10, 12};
    int base = kBases[std::min(row, 4)];
    if (row == 0 && EngineClassOfType(engineType) == 0)
        base = 4;
    // The clamp keeps n inside the ten entries. In row 4 the third carburettor would be 14 and so
    // shares place 13 with the second.
    const int n = std::clamp(base + carburetor, 4, 13);
    return dos ? kDosCarburetorBases[n - 4] : kAmigaCarburetorBases[n - 4];
}

BayPoint BayScrewPosition(int screw, int engineType, int manifoldKind, int carburetorKind, bool dos) {
    const int cls = EngineClassOfType(engineType);
    // An unknown carburettor kind uses the screw offsets of kind 0.
    const int k = carburetorKind >= 0 && carburetorKind <= 2 ? carburetorKind : 0;
    const bool narrow = IsNarrowManifoldLayout(manifoldKind, engineType);
    BayPoint p;
    if (dos) {
        static constexpr BayPoint kEngine[3] = {{109, 112}, {120, 111}, {124, 116}};
        static constexpr BayPoint kFront[3] = {{10, -1}, {11, -1}, {11, -1}};
        static constexpr BayPoint kBack[3] = {{21, -1}, {29, -1}, {29, -1}};
        if (screw == 0) {
            p = kEngine[cls];
        } else if (screw == 1) {
            p = {68, 74};
        } else if (screw == 2) {
            p = {narrow ? 144 : 160, 74};
        } else if (screw >= 3 && screw <= 8) {
            // Screws 3 to 5 are the front ones and 6 to 8 the back ones of the same three
            // carburettors, so the remainder below gives the carburettor for both groups.
            const BayPoint offset = screw <= 5 ? kFront[k] : kBack[k];
            const BayPoint base = CarburetorBasePosition(manifoldKind, engineType, (screw - 3) % 3, true);
            p = {base.x + offset.x, base.y + offset.y};
        }
        // The DOS screw points count from x = 94, not from the 96 used for pictures. Screw 6 with
        // base (90, 70) and kind 0 is (111, 69) in the table's terms and (205, 78) on the screen.
        return {p.x + 94, p.y + 9};
    }
    static constexpr BayPoint kEngine[3] = {{147, 129}, {166, 129}, {174, 134}};
    static constexpr BayPoint kFront[3] = {{18, -4}, {30, -2}, {30, -2}};
    if (screw == 0) {
        p = kEngine[cls];
    } else if (screw == 1) {
        p = {74, 75};
    } else if (screw == 2) {
        p = {narrow ? 131 : 153, 75};
    } else if (screw >= 3 && screw <= 5) {
        const BayPoint base = CarburetorBasePosition(manifoldKind, engineType, screw - 3, false);
        p = {base.x + kFront[k].x, base.y + kFront[k].y};
    } else {
        // The Amiga art has one screw per carburettor: the others lie off the screen.
        return {-100, -100};
    }
    return {p.x + kAmigaLeft, p.y};
}

// The DOS engine hangs from a fixed top edge, y = 77, so its height does not move it; the Amiga
// engine stands on a fixed bottom edge. Class 2 starts further left in both arts.
BayEntry PlaceEngine(int picture, BayPictureSize size, int engineType, bool dos) {
    const bool small = EngineClassOfType(engineType) < 2;
    BayRect r;
    if (dos)
        r = {kDosLeft + (small ? 24 : 16), kDosTop + 68, size.w, size.h};
    else
        r = small ? PlaceBottomLeft(size.w, size.h, 24, 156, false)
                  : PlaceBottomLeft(size.w, size.h, 14, 165, false);
    return {picture, r.x, r.y, r.w, r.h};
}

BayEntry PlaceManifold(int picture, BayPictureSize size, bool dos) {
    const BayRect r = PlaceBottomLeft(size.w, size.h, 56, 76, dos);
    return {picture, r.x, r.y, r.w, r.h};
}

BayEntry PlaceCarburetor(int picture, BayPictureSize size, int manifoldKind, int engineType, int carburetor,
                         bool dos) {
    const BayPoint base = CarburetorBasePosition(manifoldKind, engineType, carburetor, dos);
    const BayRect r = PlaceBottomLeft(size.w, size.h, base.x, base.y, dos);
    return {picture, r.x, r.y, r.w, r.h};
}

// The wire is placed by its top-left corner. The Amiga points already count from the screen's
// edge, so kAmigaLeft is not added: class 1 gives (168 - 12, 161 - 22) = (156, 139).
BayEntry PlaceWire(int picture, BayPictureSize size, int engineType, bool dos) {
    const int cls = EngineClassOfType(engineType);
    if (dos) {
        // The DOS wire is drawn lower and further left when its picture is the short one.
        static constexpr BayPoint kTall[3] = {{75, 113}, {83, 110}, {83, 118}};
        static constexpr BayPoint kShort[3] = {{64, 122}, {72, 119}, {72, 127}};
        const BayPoint p = size.h <= 11 ? kShort[cls] : kTall[cls];
        return {picture, kDosLeft + p.x, kDosTop + p.y, size.w, size.h};
    }
    static constexpr BayPoint kAmiga[3] = {{150, 160}, {168, 161}, {174, 169}};
    return {picture, kAmiga[cls].x - 12, kAmiga[cls].y - 22, size.w, size.h};
}

BayLayout BuildBayLayout(const BayParts& parts, const std::function<BayPictureSize(int)>& sizeOf, bool dos) {
    // Calling an empty std::function throws, so a missing callback is answered with a 0 x 0 size
    // and the layout can still be built.
    auto size = [&sizeOf](int picture) { return sizeOf ? sizeOf(picture) : BayPictureSize{}; };
    const int e = parts.engineType;
    const int m = parts.manifoldKind;
    BayLayout layout;
    const int engine = EnginePictureId(e);
    layout.entries[kBaySlotEngine] = PlaceEngine(engine, size(engine), e, dos);
    const int manifold = ManifoldPictureId(m, e);
    layout.entries[kBaySlotManifold] = PlaceManifold(manifold, size(manifold), dos);
    for (int c = 0; c < 3; ++c) {
        const int picture = CarburetorPictureId(parts.carburetorKinds[Index(c)]);
        layout.entries[Index(kBaySlotCarburetor0 + c)] =
            PlaceCarburetor(picture, size(picture), m, e, c, dos);
    }
    layout.entries[kBayWireAttached] = PlaceWire(293, size(293), e, dos);
    layout.entries[kBayWireDetached] = PlaceWire(292, size(292), e, dos);
    for (int screw = 0; screw < kBayScrewCount; ++screw) {
        // Screws 0 to 2 pass the first carburettor's kind just to have a valid index; their
        // positions do not depend on it.
        const int carburetor = screw >= 3 ? (screw - 3) % 3 : 0;
        layout.screws[Index(screw)] =
            BayScrewPosition(screw, e, m, parts.carburetorKinds[Index(carburetor)], dos);
    }
    return layout;
}

// ---- Game 2 ----

namespace {

// Marks a pairing of manifold row and carburettor kind that has no position. It is far larger than
// the real offsets in the tables and must be tested before being added to anything.
constexpr int kNoPlace = 1000;

// Rows are manifold rows, columns carburettor kinds. Rows 0 and 2 take only kind 0, rows 1 and 3
// to 6 take kinds 1 and 2, and rows 7 and 8 take none. kCarbDy must keep its gaps in the same
// cells.
constexpr int kCarbDx[9][3] = {{-24, kNoPlace, kNoPlace},
                               {kNoPlace, -22, -22},
                               {13, kNoPlace, kNoPlace},
                               {kNoPlace, 13, 13},
                               {kNoPlace, 13, 13},
                               {kNoPlace, -22, -22},
                               {kNoPlace, 13, 13},
                               {kNoPlace, kNoPlace, kNoPlace},
                               {kNoPlace, kNoPlace, kNoPlace}};
constexpr int kCarbDy[9][3] = {{-14, kNoPlace, kNoPlace},
                               {kNoPlace, -10, -10},
                               {-16, kNoPlace, kNoPlace},
                               {kNoPlace, -5, -5},
                               {kNoPlace, -7, -7},
                               {kNoPlace, -4, -4},
                               {kNoPlace, -7, -7},
                               {kNoPlace, kNoPlace, kNoPlace},
                               {kNoPlace, kNoPlace, kNoPlace}};
constexpr int kSecondCarbDx[9] = {0, 0, 0, -35, -35, 0, -35, 0, 0};
constexpr int kLaterCarbDy[9] = {0, 0, 15, 0, -2, 0, 12, 0, 0};
constexpr int kFilterDy[7][2] = {{-10, 0}, {-6, 0}, {-19, 0}, {-17, -1}, {-19, -5}, {-14, 0}, {-19, -5}};

// For rows 1 and 3 to 7 this makes up for the picture's own shift in kManifoldDy, so their screws
// share one line: 8 + 10, 3 + 15, -5 + 23 and -6 + 24 all give 18. Row 8 has its own points.
int ManifoldScrewDy(int row) {
    switch (row) {
    case 0:
    case 2:
        return 0;
    case 1:
    case 3:
    case 4:
        return 10;
    case 6:
        return 23;
    case 7:
        return 24;
    default:
        return 15;
    }
}

int CarbPictureByKind(int kind) {
    static constexpr int kPictures[3] = {14, 18, 27};
    return kPictures[std::clamp(kind, 0, 2)];
}

// Rows 3 to 6 need only ask for kind 1, since the offset tables leave them kinds 1 and 2.
int CarbPicture(int row, int kind, int j) {
    switch (row) {
    case 2:
        return j == 2 ? 23 : 13;
    case 3:
    case 4:
        if (j == 0)
            return kind == 1 ? 17 : 26;
        return CarbPictureByKind(kind);
    case 5:
        return kind == 1 ? 25 : 28;
    case 6:
        if (j == 1)
            return kind == 1 ? 25 : 28;
        return kind == 1 ? 17 : 26;
    default:
        return CarbPictureByKind(kind);
    }
}

// Gives the index into kScrewX and kScrewY, which say where the first screw sits on the
// carburettor picture, so it has to agree with the picture chosen by CarbPicture.
int CarbScrewKind(int row, int j) {
    if (j == 0)
        return row == 5 ? 2 : (row == 0 || row == 1) ? 1 : 0;
    if (row == 6)
        return 2;
    return row == 2 && j == 1 ? 0 : 1;
}

} // namespace

EngineViewLayout BuildEngineViewLayout(int engineClass, int manifoldRow, int carburetorKind, int slots) {
    EngineViewLayout layout;
    EngineViewItem& engine = layout.items[kViewEngine];
    engine.shown = true;
    engine.picture = engineClass == 0 ? 8 : engineClass == 1 ? 9 : 21;
    engine.x = 79;
    engine.y = engineClass == 0 ? 68 : 58;

    const int r = std::clamp(manifoldRow, 0, 8);
    static constexpr int kManifoldPictures[9] = {12, 16, 20, 19, 22, 129, 29, 30, 31};
    static constexpr int kManifoldDy[9] = {7, 8, 7, 8, 8, 3, -5, -6, 4};
    EngineViewItem& manifold = layout.items[kViewManifold];
    manifold.shown = true;
    manifold.picture = kManifoldPictures[r];
    manifold.x = engine.x + 45;
    manifold.y = engine.y + kManifoldDy[r];

    if (manifoldRow == 8) {
        static constexpr int kDx[6] = {15, 56, 12, 60, 7, 64};
        static constexpr int kDy[6] = {6, 6, 20, 20, 45, 45};
        for (int i = 0; i < 6; ++i)
            layout.manifoldScrews.push_back({manifold.x + kDx[i], manifold.y + kDy[i]});
    } else {
        static constexpr int kDx[4] = {11, 58, 6, 62};
        static constexpr int kDy[4] = {14, 14, 28, 28};
        for (int i = 0; i < 4; ++i)
            layout.manifoldScrews.push_back(
                {manifold.x + kDx[i], manifold.y + kDy[i] + ManifoldScrewDy(manifoldRow)});
    }

    const int k = std::clamp(carburetorKind, 0, 2);
    for (int j = 0; j < 3 && j < slots; ++j) {
        const int dx = j == 2 ? -20 : kCarbDx[r][k];
        const int dy = kCarbDy[r][k];
        // The vertical offset does not depend on j, so a pairing without a place already stops at
        // the first carburettor and leaves its items hidden.
        if (dx == kNoPlace || dy == kNoPlace)
            break;
        // With engine class 1, row 6 and kind 1 the manifold is at (124, 53). The carburettors
        // then land at (137, 46), (102, 58) and (104, 56).
        int x = manifold.x + dx;
        int y = manifold.y + dy;
        if (j == 1)
            x += kSecondCarbDx[r];
        if (j >= 1)
            y += kLaterCarbDy[r];
        if (j == 2)
            y -= 2;
        EngineViewItem& carb = layout.items[Index(kViewCarburetor0 + j)];
        carb = {CarbPicture(r, k, j), x, y, true};
        static constexpr int kScrewX[3] = {9, 43, 42};
        static constexpr int kScrewY[3] = {23, 40, 26};
        const int q = CarbScrewKind(r, j);
        for (int m = 0; m < 2; ++m)
            layout.carburetorScrews[Index(j)].push_back({x + kScrewX[q] + m * 27, y + kScrewY[q]});
        // Row 2 gets a single filter, which comes with its third carburettor. The limit of 6
        // matches the seven rows of kFilterDy.
        if (r <= 6 && (r != 2 || j == 2)) {
            // Only the rows with three carburettors reach a third filter; it sits where the
            // second one would.
            const int i = r == 2 ? 0 : std::min(j, 1);
            layout.items[Index(kViewFilter0 + j)] = {15, manifold.x + (r == 2 ? 15 : 20),
                                                     manifold.y + kFilterDy[r][i], true};
        }
    }
    return layout;
}

int DosViewPictureHeight(int picture) {
    struct Height {
        int picture, height;
    };
    static constexpr Height kHeights[] = {
        {1061, 109}, {1062, 112}, {1063, 123}, {1064, 30}, {1065, 30}, {1066, 34}, {1067, 33}, {1068, 34},
        {1069, 30},  {1070, 37},  {1071, 43},  {1082, 35}, {1196, 56}, {1197, 50}, {1208, 67}, {1210, 52}};
    for (const Height& h : kHeights)
        if (h.picture == picture)
            return h.height;
    return 0;
}

// The height table turns the bottom edge into a top edge: picture 1064 at (56, 91) goes to (80,
// 61). A picture the table lacks counts as 0 high and keeps y.
EngineViewDosPart PlaceDosViewPart(int picture, int x, int y) {
    return {picture, x + (picture == 1208 ? 23 : 24), y - DosViewPictureHeight(picture)};
}

EngineViewDosLayout BuildEngineViewDosLayout(int engineClass, int manifoldRow, int carburetorKind,
                                             int slots) {
    const int c3 = std::clamp(engineClass, 0, 2);
    const int r = std::clamp(manifoldRow, 0, 8);
    const int k = std::clamp(carburetorKind, 0, 2);
    EngineViewDosLayout layout;

    static constexpr BayPoint kEngineAt[3] = {{25, 168}, {26, 171}, {14, 178}};
    layout.engine = PlaceDosViewPart(1061 + c3, kEngineAt[c3].x, kEngineAt[c3].y);

    static constexpr int kManifolds[9] = {1066, 1067, 1064, 1068, 1082, 1210, 1197, 1196, 1208};
    const int m = r == 0 && c3 == 0 ? 1065 : kManifolds[r];
    layout.manifold = PlaceDosViewPart(m, 56, 91);

    static constexpr BayPoint kEngineBolt[3] = {{147, 144}, {166, 144}, {174, 149}};
    layout.bolts[0] = kEngineBolt[c3];
    layout.bolts[1] = {75, 90};
    layout.bolts[2] = {m == 1065 || m == 1064 ? 132 : m == 1208 ? 155 : 154, 90};

    static constexpr int kBases[9] = {0, 6, 7, 10, 12, 14, 15, 0, 0};
    // Zero means the row has no carburettors. Row 0 is settled here by engine class, so its zero
    // in kBases is not read.
    const int n = r == 0 ? (c3 == 0 ? 4 : 5) : kBases[r];
    static constexpr BayPoint kPlaces[13] = {{80, 71},  {87, 66}, {80, 66},  {56, 71}, {80, 71},
                                             {104, 71}, {64, 66}, {104, 66}, {64, 67}, {104, 67},
                                             {88, 49},  {64, 49}, {104, 49}};
    static constexpr BayPoint kBoltOffset[3] = {{20, -5}, {32, -3}, {30, -3}};
    for (int i = 0; i < 3; ++i) {
        // A skipped carburettor keeps picture 0 and its bolt stays at (0, 0), the mark for a bolt
        // that is not there.
        if (n == 0 || i >= slots)
            continue;
        // More carburettors than the row has places for share its last place.
        const BayPoint p = kPlaces[std::min(n + i - 4, 12)];
        layout.carburetors[Index(i)] = PlaceDosViewPart(1069 + k, p.x, p.y);
        layout.bolts[Index(3 + i)] = {p.x + kBoltOffset[k].x, p.y + kBoltOffset[k].y};
    }

    static constexpr BayPoint kPlug[3] = {{150, 175}, {168, 176}, {174, 184}};
    layout.plug = kPlug[c3];
    return layout;
}

// States outside 0 to 3 take the height of the nearest valid one.
int EngineViewScrewHeight(int screwState) {
    static constexpr int kHeights[4] = {2, 4, 6, 4};
    return kHeights[std::clamp(screwState, 0, 3)];
}
