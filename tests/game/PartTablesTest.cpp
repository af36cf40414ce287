/*
 * Pins down the part tables: prices, pictures, names, stock picks, resale values, body pictures
 * and the codes a save uses for parts. Most tests walk a table of cases through free functions,
 * mixing ordinary kinds with ones outside the tables, which must give a fallback or a refusal. The
 * stock picks draw from one shared random engine, so those tests seed it first. The tune drift
 * takes its engine as an argument and does not depend on that seed.
 */
#include "game/PartTables.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(PartTablesTest, TransmissionPartsIncludingKindsOutsideTheTable) {
    struct Case {
        int kind, vendor, price, picture;
    };
    // Kinds 13, 15, -5 and -1 are outside the table: they cost nothing and show picture 0, yet
    // still get a maker. In these rows, kind 12 apart, the maker repeats every three kinds, also
    // below zero: -5 counts as 1 (-5 + 6), like 13, and -1 as 2, like 11. A bare % would give -2
    // and -1 there.
    const Case cases[] = {
        {12, kMakerAny, 275, 9},       {9, kMakerGm, 400, 10},     {0, kMakerGm, 130, 0},
        {11, kMakerChrysler, 410, 12}, {13, kMakerFord, 0, 0},     {15, kMakerGm, 0, 0},
        {-5, kMakerFord, 0, 0},        {-1, kMakerChrysler, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Part part = MakeTransmissionPart(c.kind);
        EXPECT_EQ(part.vendor, c.vendor);
        EXPECT_EQ(part.cost, c.price);
        EXPECT_EQ(part.picture_id, c.picture);
        // The part keeps the kind asked for, even one outside the table, so 15 is not turned into
        // a valid kind.
        EXPECT_EQ(part.type, c.kind);
        EXPECT_EQ(part.wear, 0);
        EXPECT_TRUE(part.name.empty());
    }
}

TEST(PartTablesTest, ManifoldRowsSwapKindsTwoAndThree) {
    struct Case {
        int kind, row, slots, price;
    };
    // Kinds 2 and 3 trade rows, so kind 2 reads row 3 and has two slots. Kinds 7 and 8 have rows
    // of their own with no slot and no price, while 9 and -3 fall back to row 0 and so cost 20.
    const Case cases[] = {{0, 0, 1, 20}, {1, 1, 1, 25}, {2, 3, 2, 35}, {3, 2, 3, 35}, {4, 4, 2, 60},
                          {7, 7, 0, 0},  {8, 8, 0, 0},  {9, 0, 1, 20}, {-3, 0, 1, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ManifoldTableIndex(c.kind), c.row);
        EXPECT_EQ(CarburetorSlotsForManifold(c.kind), c.slots);
        EXPECT_EQ(ManifoldPrice(c.kind), c.price);
    }
    // A car spec's manifold row 2 is kind 3 with three carburettors.
    EXPECT_EQ(ManifoldTypeFromSpecClass(2), 3);
    // Spec classes are table rows, not kinds, and must be converted before a lookup by kind: class
    // 2 becomes kind 3, which has three slots. Used unconverted, 2 would give two.
    EXPECT_EQ(CarburetorSlotsForManifold(ManifoldTypeFromSpecClass(2)), 3);
    EXPECT_EQ(ManifoldTypeFromSpecClass(3), 2);
    EXPECT_EQ(ManifoldTypeFromSpecClass(-1), 0);
}

TEST(PartTablesTest, StockPicksStayInTheirLists) {
    // The seed makes the 50 rounds the same on every run. Where a pick may differ between draws,
    // the checks accept a set of results and not one value.
    SeedRandomEngine(7);
    for (int i = 0; i < 50; ++i) {
        // Manifolds 7 and 8 and unknown kinds take no carburettor.
        EXPECT_EQ(StockCarburetorFor(7), 0);
        EXPECT_EQ(StockCarburetorFor(8), 0);
        EXPECT_EQ(StockCarburetorFor(3), 0);
        int carb = StockCarburetorFor(4);
        EXPECT_TRUE(carb == 1 || carb == 2);
        // A number outside the list gets transmission 12, the one that fits any maker.
        EXPECT_EQ(StockTransmissionFor(42), 12);
        EXPECT_TRUE(IsTransmissionKindOffered(StockTransmissionFor(7), 7));
        int manifold = StockManifoldFor(3);
        EXPECT_TRUE(manifold == 0 || manifold == 3);
    }
    EXPECT_FALSE(IsCarburetorKindOffered(0, 7));
    EXPECT_TRUE(IsManifoldKindOffered(8, 5));
    EXPECT_FALSE(IsManifoldKindOffered(1, 6));
    EXPECT_TRUE(IsBasicManifoldKind(2, 5));
    EXPECT_FALSE(IsBasicManifoldKind(0, 5));
}

TEST(PartTablesTest, SeedingRepeatsTheSameChoices) {
    // Twenty picks are kept, then the engine is seeded again with the same number and must give
    // the same twenty. The second loop has to ask for the same arguments in the same order, since
    // the picks share one stream of draws.
    SeedRandomEngine(99);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(StockTransmissionFor(i % 9));
    SeedRandomEngine(99);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(StockTransmissionFor(i % 9), first[static_cast<std::size_t>(i)]);
}

TEST(PartTablesTest, ResaleValues) {
    struct Case {
        int category, value, wear, r, expected;
    };
    // Wear is in hundredths of a percent, so 2500 leaves 75 % of the value, and negative wear
    // counts as none. Engines and transmissions then fetch 90 %, while carburettors fetch 70 %
    // plus r, so r = 15 gives 85 %. The result is rounded down to a multiple of 5: 333 gives 299,
    // then 295. Tires fetch nothing, and the unknown category 9 keeps its full value, rounded. The
    // last rows need a product wider than 32 bits, as 2000000000 * 89 does not fit an int.
    const Case cases[] = {
        {kPartTransmission, 300, 2500, 0, 200}, // 300 * 75 * 9 / 1000 = 202
        {kPartEngine, 500, 20000, 0, 0},        // wear counts as at most 100 %
        {kPartEngine, 500, -50, 0, 450},
        {kPartCarburetor, 60, 0, 19, 50},    // 60 * 89 / 100 = 53
        {kPartManifold, 35, 0, 0, 20},       // 24
        {kPartTires, 150, 0, 10, 0},         //
        {kPartDifferential, 150, 0, 0, 105}, //
        {9, 123, 0, 0, 120},
        {kPartEngine, 1000, 2500, 0, 675},
        {kPartTransmission, 333, 0, 0, 295}, // 299
        {kPartCarburetor, 100, 0, 0, 70},
        {kPartCarburetor, 100, 0, 15, 85},
        {kPartCarburetor, 100, 0, 19, 85}, // 89
        {kPartMuffler, 55, 0, 0, 35},      // 38
        // A save's negative cost sells for nothing rather than charging the player.
        {kPartEngine, -50, 0, 0, 0},
        {kPartManifold, -50, 0, 19, 0},
        {kPartExhaust, -1, 0, 0, 0},
        {kPartTransmission, 2000000000, 0, 0, 1800000000},
        {kPartCarburetor, 2000000000, 0, 19, 1780000000},
        {kPartMuffler, 2147483647, 0, 0, 1503238550}, // 1503238552
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(SparePartResaleValue(c.category, c.value, c.wear, c.r), c.expected);
    }
}

TEST(PartTablesTest, CarFlagByte) {
    // The decal is the high four bits less one, whatever the low bits hold: 0x90 gives 8, and 0x10
    // and 0x15 both give 0. High bits of zero give 17.
    EXPECT_EQ(DecalFromFlags(0x15), 0);
    EXPECT_EQ(DecalFromFlags(0x0F), 17);
    EXPECT_EQ(DecalFromFlags(0x10), 0);
    EXPECT_EQ(DecalFromFlags(0x90), 8);
    EXPECT_TRUE(AreBumpersStripped(0x13));
    EXPECT_FALSE(AreBumpersStripped(0x01));
    // The chopped roof is the bit 0x04 alone, so 0x03, with both lower bits set, leaves the roof
    // whole.
    EXPECT_TRUE(RoofChoppedFromFlags(0x04));
    EXPECT_FALSE(RoofChoppedFromFlags(0x03));
}

TEST(PartTablesTest, GameOneBodies) {
    struct Case {
        int body, maker;
        bool chopped, bumpers;
        int firstOverlay;
    };
    // A chopped body's picture comes right after the body, which moves the bumper overlays on by
    // one: 179 has its overlays at 181 and 182, but 191, with no chopped picture, at 192 and 193.
    // The last two rows are bodies of no known car: they count as any maker's, with both kinds of
    // picture.
    const Case cases[] = {
        {179, kMakerGm, true, true, 181},    {191, kMakerGm, false, true, 192},
        {204, kMakerFord, true, false, 206}, {214, kMakerFord, true, false, 216},
        {268, kMakerGm, true, true, 270},    {272, kMakerGm, false, false, 273},
        {1179, kMakerAny, true, true, 1181}, {0, kMakerAny, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(MakerOfBody(c.body), c.maker);
        EXPECT_EQ(HasChoppedBodyPicture(c.body), c.chopped);
        EXPECT_EQ(HasBumperOverlayPictures(c.body), c.bumpers);
        EXPECT_EQ(FirstBumperOverlayPicture(c.body), c.firstOverlay);
        EXPECT_EQ(SecondBumperOverlayPicture(c.body), c.firstOverlay + 1);
    }
    EXPECT_EQ(CarIndexOfBody(179), 0);
    EXPECT_EQ(CarIndexOfBody(268), 24);
    // Body 272 has a maker and an overlay number above, but no car index, so callers must be ready
    // for -1.
    EXPECT_EQ(CarIndexOfBody(272), -1);

    CarModel model;
    SetSpritesFromBody(model, 191);
    EXPECT_EQ(model.body_sprite, 191);
    EXPECT_EQ(model.chopped_body_sprite, -1);
    EXPECT_EQ(model.rear_bumper_sprite, 192);
    EXPECT_EQ(model.front_bumper_sprite, 193);
    // The same model is filled a second time on purpose: body 214 has no bumper overlays, so the
    // 192 and 193 left by body 191 must be cleared.
    SetSpritesFromBody(model, 214);
    EXPECT_EQ(model.chopped_body_sprite, 215);
    EXPECT_FALSE(model.HasBumperOverlays());
}

TEST(PartTablesTest, SaveCodes) {
    // The decoders return whether the code is a part and hand the result back through these
    // references.
    int type = -1, picture = -1, kind = -1;
    EXPECT_TRUE(SaveCodeToEngine(7, type, picture));
    EXPECT_EQ(type, 8);
    EXPECT_EQ(picture, 291);
    EXPECT_FALSE(SaveCodeToEngine(9, type, picture));
    EXPECT_FALSE(SaveCodeToEngine(-1, type, picture));
    EXPECT_TRUE(SaveCodeToTransmission(18, kind));
    EXPECT_EQ(kind, 12);
    EXPECT_FALSE(SaveCodeToTransmission(22, kind));
    EXPECT_TRUE(SaveCodeToManifold(31, kind));
    // Manifold codes do not rise with the kinds: 31 is kind 3, but the higher 36 is kind 2.
    EXPECT_EQ(kind, 3);
    EXPECT_TRUE(SaveCodeToManifold(36, kind));
    EXPECT_EQ(kind, 2);
    EXPECT_FALSE(SaveCodeToManifold(40, kind));
    // Tire codes are characters; ')' is 41 in ASCII, just past the 40 that the manifolds refuse.
    EXPECT_TRUE(SaveCodeToTires(')', kind));
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(SaveCodeToCarburetor(24, kind));
    EXPECT_EQ(kind, 2);
    EXPECT_FALSE(SaveCodeToCarburetor(21, kind));
    // A code from a damaged save can be any int; none of them is a part, and none overflows.
    for (int code : {std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 8,
                     std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(code);
        // Set back for each code, so that a decoder that refuses a code but still writes to kind
        // is caught by the last check.
        kind = -1;
        EXPECT_FALSE(SaveCodeToEngine(code, type, picture));
        EXPECT_FALSE(SaveCodeToTransmission(code, kind));
        EXPECT_FALSE(SaveCodeToCarburetor(code, kind));
        EXPECT_FALSE(SaveCodeToManifold(code, kind));
        EXPECT_FALSE(SaveCodeToTires(code, kind));
        EXPECT_EQ(kind, -1);
    }
}

TEST(PartTablesTest, NamesPricesAndSmallMappings) {
    Part exhaust(0, 0, kMakerFord, 0, 1);
    EXPECT_EQ(UnderCarPartName(kPartExhaust, exhaust), "Ford tube headers");
    // Neither this vendor nor this type is in the table, and the name falls back to the GM stock
    // manifold rather than to an empty string.
    exhaust.vendor = 7;
    exhaust.type = 5;
    EXPECT_EQ(UnderCarPartName(kPartExhaust, exhaust), "GM stock exhaust manifold");
    EXPECT_EQ(UnderCarPartName(kPartDifferential, Part(0, 0, 4, 0, 2)), "Differential 4.11:1");
    EXPECT_EQ(UnderCarPartName(kPartTires, Part()), "");
    EXPECT_EQ(UnderCarPartPrice(kPartExhaust, 1, kMakerChrysler), 65);
    EXPECT_EQ(UnderCarPartPrice(kPartExhaust, 3, kMakerFord), 10);
    // An unknown differential still has a price, 50, whereas a category that is not an under-car
    // part costs 0.
    EXPECT_EQ(UnderCarPartPrice(kPartDifferential, -1, 0), 50);
    EXPECT_EQ(UnderCarPartPrice(kPartEngine, 1, 0), 0);

    // The picture alone does not settle the engine: both parts show 291, and the vendor decides
    // between types 8 and 5.
    EXPECT_EQ(EnginePartFromPart(Part(300, 90, kMakerFord, 291, 0)).type, 8);
    EXPECT_EQ(EnginePartFromPart(Part(300, 90, kMakerCustom, 291, 0)).type, 5);
    EXPECT_EQ(EnginePart(9, 0, 0, 0, 0).GetName(), "Unknown Engine");
    EXPECT_EQ(EnginePart(9, 0, 0, 0, 0).GetVendor(), kMakerAny);
    // An engine type past the table still has usable figures, though its name says it is unknown.
    EXPECT_EQ(EnginePart(9, 0, 0, 0, 0).cubic_inches, 327);
    EXPECT_EQ(EnginePart(8, 0, 0, 0, 0).horsepower, 320);

    EXPECT_TRUE(PartFitsMake(kMakerAny, kMakerFord));
    EXPECT_TRUE(PartFitsMake(kMakerGm, kMakerCustom));
    EXPECT_FALSE(PartFitsMake(kMakerGm, kMakerFord));
    EXPECT_EQ(CarburetorSlotOfBayItem(2), -1);
    EXPECT_EQ(CarburetorSlotOfBayItem(4), 1);
    EXPECT_EQ(CarburetorSlotOfBayItem(8), 2);

    Part worn;
    worn.wear = 9990;
    // Zero and negative amounts change nothing, so wear can't be taken off this way. Adding 50 to
    // 9990 would pass the top and stops at kMaxWear.
    AddWear(worn, 0);
    AddWear(worn, -5);
    EXPECT_EQ(worn.wear, 9990);
    AddWear(worn, 50);
    EXPECT_EQ(worn.wear, kMaxWear);

    // A save that names no game counts as one from game 1.
    EXPECT_TRUE(SaveGameMatchesGame("", kGame1));
    EXPECT_FALSE(SaveGameMatchesGame("", kGame2));
    EXPECT_TRUE(SaveGameMatchesGame("vl2", kGame2));
    EXPECT_EQ(KingSpecIndex(kGame2), 21);
    EXPECT_EQ(KingSpecIndex(7), 25);
}

TEST(PartTablesTest, Game2TuneDrift) {
    std::mt19937 engine(3);
    int unchanged = 0;
    for (int i = 0; i < 600; ++i) {
        // From 0 the tune may drift either way. The draws below start at 100 and -100, and a
        // changed tune must stay on its own side of zero.
        int tune = RandomizeGame2Tune(0, engine);
        EXPECT_GE(tune, -127);
        EXPECT_LE(tune, 126);
        unchanged += tune == 0;
        int up = RandomizeGame2Tune(100, engine);
        EXPECT_TRUE(up == 100 || (up >= 0 && up <= 126));
        int down = RandomizeGame2Tune(-100, engine);
        EXPECT_TRUE(down == -100 || (down >= -127 && down <= 0));
    }
    // About one draw in three keeps the tune.
    EXPECT_GT(unchanged, 150);
    // A third of 600 is 200, with a standard deviation of about 11.5, so both limits lie more than
    // four deviations away.
    EXPECT_LT(unchanged, 260);
}

} // namespace
