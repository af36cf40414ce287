// The bays' places and pictures as tables: screws, rects, the game-1 layout and both game-2
// views, with golden hashes over every combination of parts.
#include "garage/BayLayout.h"

#include "game/PartTables.h"
#include "support/GoldenFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ordinary inputs and out-of-range ones share these tables, so the fallbacks are held as firmly as
// the normal results. Every comparison is an EXPECT, so one wrong row doesn't hide the rows after
// it.
TEST(BayLayoutTest, ClassesAndPictures) {
    // Types 0 to 8 give their remainder by 3, so type 7 is class 1. Types outside that range must
    // give class 2 and not a remainder: 99 divides evenly by 3, yet class 2 is expected.
    const int classes[][2] = {{0, 0}, {3, 0}, {6, 0}, {1, 1},  {4, 1}, {7, 1},
                              {2, 2}, {5, 2}, {8, 2}, {-1, 2}, {99, 2}};
    for (auto [type, cls] : classes) {
        SCOPED_TRACE(type);
        EXPECT_EQ(EngineClassOfType(type), cls);
    }
    // Kinds 0 to 2 map to 325 plus the kind. Anything else, above or below, falls back to the
    // first picture, 325.
    const int carbs[][2] = {{0, 325}, {1, 326}, {2, 327}, {3, 325}, {-1, 325}};
    for (auto [kind, picture] : carbs) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(CarburetorPictureId(kind), picture);
    }
    // The answer depends on both numbers, so each row needs the engine type as well. Engine 3
    // counts as a V6 here because the type is reduced to its class first (3 is class 0). Kind 9 is
    // unknown and follows kind 0, hence narrow on engine 0.
    struct Narrow {
        int kind, engine;
        bool narrow;
    };
    // Kind 3 is row 2; kind 2 is row 3; kind 0 is narrow on a V6 only.
    const Narrow narrows[] = {{3, 5, true},  {0, 3, true}, {0, 1, false},
                              {2, 0, false}, {9, 0, true}, {1, 0, false}};
    for (const Narrow& n : narrows) {
        // Packs both inputs into one number for the failure message: kind 3 on engine 5 shows as
        // 305.
        SCOPED_TRACE(n.kind * 100 + n.engine);
        EXPECT_EQ(IsNarrowManifoldLayout(n.kind, n.engine), n.narrow);
    }
}

// Holds the screw numbers and the slots together in both directions. Screw 0 belongs to the
// engine, 1 and 2 to the manifold, 3 to 5 are the first screws of the three carburettors and 6 to
// 8 their second ones, which only the DOS art has.
TEST(BayLayoutTest, ScrewNumbering) {
    struct Case {
        int screw, slot;
        bool amiga, dos;
    };
    // Screws 9 and -1 still report slot 1 although they exist in neither art. A slot number from
    // BaySlotOfScrew therefore doesn't prove that the screw is real; BayScrewExists has to be
    // asked for that.
    const Case cases[] = {{0, 0, true, true},   {1, 1, true, true},   {2, 1, true, true},
                          {3, 2, true, true},   {4, 3, true, true},   {5, 4, true, true},
                          {6, 2, false, true},  {7, 3, false, true},  {8, 4, false, true},
                          {9, 1, false, false}, {-1, 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screw);
        EXPECT_EQ(BaySlotOfScrew(c.screw), c.slot);
        EXPECT_EQ(BayScrewExists(c.screw, false), c.amiga);
        EXPECT_EQ(BayScrewExists(c.screw, true), c.dos);
    }
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos);
        EXPECT_EQ(BayScrewCount(0, dos), 1);
        EXPECT_EQ(BayScrewCount(1, dos), 2);
        EXPECT_EQ(BayScrewCount(4, dos), dos ? 2 : 1);
        // Slot 5 is one past the last slot and must count no screws, so a loop over its screws
        // does nothing.
        EXPECT_EQ(BayScrewCount(5, dos), 0);
        // Every screw of a slot names that slot back.
        for (int slot = 0; slot < kBaySlotCount; ++slot)
            for (int i = 0; i < BayScrewCount(slot, dos); ++i)
                EXPECT_EQ(BaySlotOfScrew(BayScrewOfSlot(slot, i)), slot);
    }
    // A carburettor's second screw is its slot plus 4, so slot 2 gives 6 and slot 4 gives 8. The
    // manifold doesn't follow that step: its two screws are neighbours, 1 and 2.
    EXPECT_EQ(BayScrewOfSlot(2, 1), 6);
    EXPECT_EQ(BayScrewOfSlot(4, 1), 8);
    EXPECT_EQ(BayScrewOfSlot(1, 1), 2);
}

TEST(BayLayoutTest, RectsOfEachArt) {
    EXPECT_EQ(BayViewRect(true), (BayRect{96, 9, 200, 143}));
    EXPECT_EQ(BayViewRect(false), (BayRect{24, 0, 200, 189}));
    EXPECT_EQ(BayClipRect(true), (BayRect{96, 13, 200, 134}));
    EXPECT_EQ(BayClipRect(false), (BayRect{28, 4, 193, 181}));
    // Both zones start 13 pixels above the screw's point and are 16 high. The DOS zone starts at
    // the point's own x and is 6 wide; the Amiga zone starts 2 pixels to the left and is 10 wide.
    EXPECT_EQ(ScrewZoneRect(150, 120, true), (BayRect{150, 107, 6, 16}));
    EXPECT_EQ(ScrewZoneRect(150, 120, false), (BayRect{148, 107, 10, 16}));
    // A screw only the DOS art has lies off the Amiga screen, and so does its zone.
    const BayPoint off = BayScrewPosition(7, 0, 0, 0, false);
    EXPECT_EQ(off, (BayPoint{-100, -100}));
    EXPECT_EQ(ScrewZoneRect(off.x, off.y, false), (BayRect{-102, -113, 10, 16}));
    // The arguments are width, height, then the left and bottom edge inside the view. The DOS
    // result is x = 96 + 56 = 152 and y = 9 + 76 - 10 = 75; the Amiga one is 24 + 56 = 80 and 0 +
    // 76 - 10 = 66. A taller picture therefore grows upwards from a fixed bottom.
    EXPECT_EQ(PlaceBottomLeft(20, 10, 56, 76, true), (BayRect{152, 75, 20, 10}));
    EXPECT_EQ(PlaceBottomLeft(20, 10, 56, 76, false), (BayRect{80, 66, 20, 10}));
}

// Base points are relative to the bay view, while screw positions are on the screen. The second
// table builds on the first: a carburettor screw is its carburettor's base point, plus the kind's
// offset, plus a shift for the art.
TEST(BayLayoutTest, CarburetorBasesAndScrews) {
    struct Case {
        int manifold, engine, carburetor;
        bool dos;
        BayPoint base;
    };
    const Case cases[] = {
        // A three-carburettor manifold (kind 3, row 2).
        {3, 5, 0, true, {64, 70}},
        {3, 5, 1, true, {90, 70}},
        {3, 5, 2, true, {115, 70}},
        // Kind 0 on a V6 starts one place earlier than on a V8.
        {0, 0, 0, true, {90, 70}},
        {0, 1, 0, true, {98, 70}},
        {0, 0, 0, false, {80, 56}},
        // Kind 4 (row 4): the third carburettor would need place 14, clamped to 13.
        {4, 5, 1, true, {115, 69}},
        {4, 5, 2, true, {115, 69}},
        {4, 5, 2, false, {104, 52}},
        // Kind 2 is row 3.
        {2, 5, 0, false, {64, 51}},
        // An unknown kind counts as row 0.
        {42, 5, 0, false, {87, 51}},
    };
    for (const Case& c : cases) {
        // The trace leaves out the art, so 4/5/2 and 0/0/0 each name two rows; the points in the
        // failure message tell them apart.
        SCOPED_TRACE(std::to_string(c.manifold) + "/" + std::to_string(c.engine) + "/" +
                     std::to_string(c.carburetor));
        EXPECT_EQ(CarburetorBasePosition(c.manifold, c.engine, c.carburetor, c.dos), c.base);
    }

    struct Screw {
        int screw, engine, manifold, kind;
        bool dos;
        BayPoint at;
    };
    // The manifold's right screw moves with the manifold's width. On DOS, kind 0 puts screw 2 at x
    // 238 on engine 0, where it is narrow, and at 254 on engine 1. On the Amiga, the narrow kind 3
    // gives 155 and kind 1 gives 177. The carburettor rows are left as sums to show their parts:
    // screw 7 belongs to slot 3, the second carburettor, so it starts from base x 90 and lands at
    // 90 + 29 + 94 = 213.
    const Screw screws[] = {
        {0, 0, 0, 0, true, {203, 121}},
        {0, 2, 0, 0, true, {218, 125}},
        {0, 1, 0, 0, false, {190, 129}},
        {1, 0, 0, 0, true, {162, 83}},
        {2, 0, 0, 0, true, {238, 83}},
        {2, 1, 0, 0, true, {254, 83}},
        {2, 5, 3, 0, false, {155, 75}},
        {2, 5, 1, 0, false, {177, 75}},
        // Carburettor screws: the base point plus the kind's offset.
        {3, 5, 3, 0, true, {64 + 10 + 94, 70 - 1 + 9}},
        {7, 5, 3, 2, true, {90 + 29 + 94, 70 - 1 + 9}},
        {5, 5, 3, 1, false, {104 + 30 + 24, 56 - 2}},
        // A kind outside 0-2 takes kind 0's offset.
        {3, 5, 3, 7, false, {56 + 18 + 24, 56 - 4}},
    };
    for (const Screw& s : screws) {
        // One decimal digit per input: screw 7, engine 5, manifold 3, kind 2 reads 7532.
        SCOPED_TRACE(s.screw * 1000 + s.engine * 100 + s.manifold * 10 + s.kind);
        EXPECT_EQ(BayScrewPosition(s.screw, s.engine, s.manifold, s.kind, s.dos), s.at);
    }
}

// Stands in for the real picture sizes, so the layouts can be tested without loading pictures.
// Sizes differ within each group (291 is 92 wide, 333 is 95), so a wrongly chosen picture also
// shows up as a wrong size. Changing a number here changes the game-1 golden hashes.
BayPictureSize FixedSizes(int picture) {
    // Sizes like the generated folder's: engines, manifolds, carburettors, the short wire.
    if (picture >= 289 && picture <= 291)
        return {90 + picture - 289, 80};
    if (picture == 292)
        return {30, 10};
    if (picture == 293)
        return {30, 24};
    if (picture >= 325 && picture <= 327)
        return {24, 18 + picture - 325};
    if (picture >= 328 && picture <= 333)
        return {100 - picture + 328, 20};
    // An unlisted picture gets a size of zero.
    return {};
}

// Expected rectangles are the view's origin plus a bottom-left point, less the picture's height,
// so they depend on the sizes from FixedSizes.
TEST(BayLayoutTest, PartsAndWiresOfEachArt) {
    const BayLayout dos = BuildBayLayout({2, 3, {0, 1, 2}}, FixedSizes, true);
    EXPECT_EQ(dos.entries[kBaySlotEngine], (BayEntry{291, 112, 77, 92, 80}));
    EXPECT_EQ(dos.entries[kBaySlotManifold], (BayEntry{333, 152, 65, 95, 20}));
    // Slot 3 is the second carburettor, of kind 1, hence picture 326. Its base point for manifold
    // 3 is (90, 70), which gives x = 96 + 90 = 186 and y = 9 + 70 - 19 = 60.
    EXPECT_EQ(dos.entries[3], (BayEntry{326, 186, 60, 24, 19}));
    // The short wire (at most 11 pixels) hangs further down and to the left.
    EXPECT_EQ(dos.entries[kBayWireDetached], (BayEntry{292, 168, 136, 30, 10}));
    EXPECT_EQ(dos.entries[kBayWireAttached], (BayEntry{293, 179, 127, 30, 24}));

    const BayLayout amiga = BuildBayLayout({0, 0, {0, 0, 0}}, FixedSizes, false);
    EXPECT_EQ(amiga.entries[kBaySlotEngine], (BayEntry{289, 48, 76, 90, 80}));
    EXPECT_EQ(amiga.entries[kBaySlotManifold], (BayEntry{332, 80, 56, 96, 20}));
    EXPECT_EQ(amiga.entries[kBayWireAttached], (BayEntry{293, 138, 138, 30, 24}));
    // Manifold 9 and carburettor kind 5 are out of range and must still give pictures. Manifold 9
    // falls back to kind 0, which on this class 2 engine is the wide picture 331, where the V6
    // above gets 332.
    const BayLayout top = BuildBayLayout({8, 9, {5, 5, 5}}, FixedSizes, false);
    EXPECT_EQ(top.entries[kBaySlotEngine], (BayEntry{291, 38, 85, 92, 80}));
    EXPECT_EQ(top.entries[kBaySlotManifold].picture, 331);
    EXPECT_EQ(top.entries[2].picture, 325);

    // Missing pictures have no size but keep their places.
    const BayLayout bare = BuildBayLayout({}, {}, false);
    // With a height of 0 the y is the bottom edge itself: 156, the same as 76 + 80 for the
    // full-sized engine above.
    EXPECT_EQ(bare.entries[kBaySlotEngine], (BayEntry{289, 48, 156, 0, 0}));
    EXPECT_EQ(bare.screws[0], (BayPoint{171, 129}));
}

// Folds one layout into the caller's running hash and returns that hash as hex, so the text covers
// everything hashed so far and not just this layout. Fields are copied into an int array first,
// which fixes their order and keeps struct padding out of the hash.
std::string LayoutHash(const BayLayout& layout, std::uint64_t& hash) {
    for (const BayEntry& e : layout.entries) {
        const int fields[5] = {e.picture, e.x, e.y, e.w, e.h};
        hash = testsupport::Fnv1a64(fields, sizeof fields, hash);
    }
    for (const BayPoint& p : layout.screws) {
        const int fields[2] = {p.x, p.y};
        hash = testsupport::Fnv1a64(fields, sizeof fields, hash);
    }
    return testsupport::HexOf(hash);
}

void HashPoint(std::uint64_t& hash, int x, int y) {
    const int fields[2] = {x, y};
    hash = testsupport::Fnv1a64(fields, sizeof fields, hash);
}

// Catches a change in any combination, not only those written out in the tables. The hashes are
// chained, so the order of loops and fields is part of the result: reordering them changes the
// golden values even when no layout has changed.
TEST(BayLayoutTest, GoldenLayouts) {
    testsupport::GoldenFile golden(
        QUILL_SOURCE_DIR "/tests/garage/BayLayoutGolden.txt",
        "# FNV-1a hashes of the bay layouts; rewrite with QUILL_UPDATE_GOLDEN=1\n");
    for (bool dos : {false, true}) {
        // Each art starts again from the FNV-1a starting value, so a change in one leaves the
        // other's hash alone.
        std::uint64_t hash = 0xcbf29ce484222325ull;
        std::string text;
        // Covers 9 x 9 x 3 = 243 layouts, with the same kind in all three carburettor places. Only
        // the text of the last one is checked, because it already contains the others.
        for (int e = 0; e <= 8; ++e)
            for (int m = 0; m <= 8; ++m)
                for (int k = 0; k <= 2; ++k)
                    text = LayoutHash(BuildBayLayout({e, m, {k, k, k}}, FixedSizes, dos), hash);
        golden.Check(dos ? "game1_dos" : "game1_amiga", text);
    }
    std::uint64_t amiga = 0xcbf29ce484222325ull;
    std::uint64_t dos = 0xcbf29ce484222325ull;
    // Covers 3 x 9 x 3 x 4 = 324 views, including those with no carburettor places. Both arts are
    // built in the same pass but feed separate hashes.
    for (int cls = 0; cls <= 2; ++cls)
        for (int row = 0; row <= 8; ++row)
            for (int kind = 0; kind <= 2; ++kind)
                for (int slots = 0; slots <= 3; ++slots) {
                    const EngineViewLayout view = BuildEngineViewLayout(cls, row, kind, slots);
                    for (const EngineViewItem& item : view.items) {
                        const int fields[4] = {item.picture, item.x, item.y, item.shown ? 1 : 0};
                        amiga = testsupport::Fnv1a64(fields, sizeof fields, amiga);
                    }
                    for (const Vl2BayScrew& s : view.manifoldScrews)
                        HashPoint(amiga, s.x, s.y);
                    for (const auto& list : view.carburetorScrews) {
                        // Hashes a marker and the list's length before its screws. Without it, a
                        // screw that moved from the end of one carburettor's list to the start of
                        // the next would leave the hash unchanged.
                        HashPoint(amiga, -1, static_cast<int>(list.size()));
                        for (const Vl2BayScrew& s : list)
                            HashPoint(amiga, s.x, s.y);
                    }
                    HashPoint(amiga, view.plug.x, view.plug.y);
                    HashPoint(amiga, view.looseWire.x, view.looseWire.y);

                    const EngineViewDosLayout d = BuildEngineViewDosLayout(cls, row, kind, slots);
                    for (const EngineViewDosPart& part :
                         {d.engine, d.manifold, d.carburetors[0], d.carburetors[1], d.carburetors[2]}) {
                        const int fields[3] = {part.picture, part.x, part.y};
                        dos = testsupport::Fnv1a64(fields, sizeof fields, dos);
                    }
                    for (const BayPoint& b : d.bolts)
                        HashPoint(dos, b.x, b.y);
                    HashPoint(dos, d.plug.x, d.plug.y);
                }
    golden.Check("game2_amiga", testsupport::HexOf(amiga));
    golden.Check("game2_dos", testsupport::HexOf(dos));
    golden.Finish();
}

TEST(BayLayoutTest, Game2AmigaView) {
    // A row-1 manifold has no place for a kind-0 carburettor: none, and no filter.
    const EngineViewLayout none = BuildEngineViewLayout(0, 1, 0, 1);
    EXPECT_FALSE(none.items[kViewCarburetor0].shown);
    EXPECT_FALSE(none.items[kViewFilter0].shown);
    EXPECT_TRUE(none.carburetorScrews[0].empty());
    EXPECT_EQ(none.items[kViewEngine], (EngineViewItem{8, 79, 68, true}));
    EXPECT_EQ(none.items[kViewManifold], (EngineViewItem{16, 124, 76, true}));
    EXPECT_EQ(none.manifoldScrews,
              (std::vector<Vl2BayScrew>{{135, 100}, {182, 100}, {130, 114}, {186, 114}}));

    // With kind 1 it gets carburettor 0 at dx -22, dy -10, its screws and its filter.
    const EngineViewLayout one = BuildEngineViewLayout(0, 1, 1, 1);
    EXPECT_EQ(one.items[kViewCarburetor0], (EngineViewItem{18, 102, 66, true}));
    EXPECT_EQ(one.carburetorScrews[0], (std::vector<Vl2BayScrew>{{145, 106}, {172, 106}}));
    EXPECT_EQ(one.items[kViewFilter0], (EngineViewItem{15, 144, 70, true}));
    EXPECT_FALSE(one.items[kViewCarburetor0 + 1].shown);

    // Row 2 takes three carburettors; only the third has a filter.
    const EngineViewLayout three = BuildEngineViewLayout(1, 2, 0, 3);
    // The carburettor and filter points below are offsets from (124, 65), kept as sums so that
    // each step can be read. The second carburettor is 15 pixels below the first, at y 64; the
    // third is 2 pixels higher than that and 33 further left, with a picture of its own.
    const int mx = 79 + 45;
    const int my = 58 + 7;
    EXPECT_EQ(three.items[kViewCarburetor0], (EngineViewItem{13, mx + 13, my - 16, true}));
    EXPECT_EQ(three.items[kViewCarburetor0 + 1], (EngineViewItem{13, mx + 13, my - 16 + 15, true}));
    EXPECT_EQ(three.items[kViewCarburetor0 + 2], (EngineViewItem{23, mx - 20, my - 16 + 15 - 2, true}));
    EXPECT_FALSE(three.items[kViewFilter0].shown);
    EXPECT_EQ(three.items[kViewFilter0 + 2], (EngineViewItem{15, mx + 15, my - 19, true}));
    // Screws follow their carburettor: the second one is at (137, 64), and its first screw lies 9
    // right and 23 down, at (146, 87).
    EXPECT_EQ(three.carburetorScrews[1].front(), (Vl2BayScrew{mx + 13 + 9, my - 1 + 23}));

    // Row 8 has six manifold screws; rows 7 and 8 no carburettor at all.
    EXPECT_EQ(BuildEngineViewLayout(2, 8, 1, 2).manifoldScrews.size(), 6u);
    EXPECT_FALSE(BuildEngineViewLayout(2, 7, 1, 2).items[kViewCarburetor0].shown);
    // Class 5 is beyond the 0 to 2 used elsewhere and must still give an engine picture.
    EXPECT_EQ(BuildEngineViewLayout(5, 0, 0, 1).items[kViewEngine].picture, 21);
}

TEST(BayLayoutTest, Game2DosView) {
    const EngineViewDosLayout v6 = BuildEngineViewDosLayout(0, 0, 1, 1);
    EXPECT_EQ(v6.engine, (EngineViewDosPart{1061, 49, 59}));
    EXPECT_EQ(v6.manifold, (EngineViewDosPart{1065, 80, 61}));
    EXPECT_EQ(v6.carburetors[0], (EngineViewDosPart{1070, 104, 34}));
    EXPECT_EQ(v6.bolts[2], (BayPoint{132, 90}));
    EXPECT_EQ(v6.bolts[3], (BayPoint{112, 68}));
    EXPECT_EQ(v6.bolts[4], (BayPoint{0, 0}));
    EXPECT_EQ(v6.plug, (BayPoint{150, 175}));

    // Picture 1208 sits one pixel further left; its right bolt moves out.
    const EngineViewDosLayout top = BuildEngineViewDosLayout(2, 8, 2, 2);
    EXPECT_EQ(top.manifold, (EngineViewDosPart{1208, 79, 24}));
    EXPECT_EQ(top.bolts[2], (BayPoint{155, 90}));
    // Row 8 takes no carburettor even when two places are asked for; picture 0 marks the place as
    // empty.
    EXPECT_EQ(top.carburetors[0].picture, 0);
    EXPECT_EQ(PlaceDosViewPart(1071, 64, 67), (EngineViewDosPart{1071, 88, 24}));
    EXPECT_EQ(DosViewPictureHeight(1000), 0);

    // Out-of-range arguments are clamped, and a row short of places reuses its last one.
    EXPECT_EQ(BuildEngineViewDosLayout(-4, 12, 9, 3), BuildEngineViewDosLayout(0, 8, 2, 3));
    const EngineViewDosLayout many = BuildEngineViewDosLayout(1, 6, 0, 3);
    EXPECT_EQ(many.carburetors[2], many.carburetors[1]);

    // A negative state counts as 0, but a state above 2 gives 4, the height of state 1, and not
    // the 6 of state 2. Clamping to the nearest state would break the last two rows.
    const int heights[][2] = {{-1, 2}, {0, 2}, {1, 4}, {2, 6}, {3, 4}, {9, 4}};
    for (auto [state, height] : heights)
        EXPECT_EQ(EngineViewScrewHeight(state), height) << state;
}

} // namespace
