// The garage's rules over plain values: layouts, departure checks, the sign, the names of
// spare parts and the fit marks of a chosen part.
#include "garage/GarageRules.h"
#include "garage/GarageLayouts.h"
#include "game/PartTables.h"
#include "scene/SceneLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace garage;

// Checks the garage's plain rules by comparing their results with tables of expected values,
// without a window, a scene or a settings file. The tests share no changing state: rows are built
// from constants or fresh values, run through the rule and compared under the row's name, so one
// failing row doesn't hide the others. Layout text goes through SceneLayout::Load and is compared
// with the two zone tables by position. Names and fit marks are computed while their table is
// being built, and the loop below it just compares them. Paper stands in for the lookup of a
// newspaper's part names.
struct ZoneRow {
    const char* id;
    const char* text;
    SDL_Rect amiga;
    SDL_Rect dos;
};

// The rows stand in the order the loader returns the zones, because the test pairs them by index.
// A zone inserted in the layout needs its row at the same place here, and the size 18 has to
// follow in both tables and in the test's count. The two rectangles belong to the two art sets,
// which share id, text and order. The last five rows expect zones with an empty rectangle.
const ZoneRow kGame1[18] = {
    {"drink", "Wanna drink ?", {0, 161, 15, 25}, {3, 159, 10, 27}},
    {"newspaper", "Check out the newspaper", {15, 158, 44, 25}, {14, 154, 35, 24}},
    {"tires", "Change tires", {136, 157, 26, 29}, {134, 154, 27, 32}},
    {"paint_job", "New paint job - $20", {228, 160, 33, 24}, {224, 158, 36, 24}},
    {"gas_can", "Wanna tank ?", {288, 161, 23, 26}, {284, 159, 28, 29}},
    {"car_info", "Car info", {290, 107, 27, 14}, {253, 92, 30, 8}},
    {"calendar", "Calendar", {299, 56, 16, 45}, {296, 31, 22, 60}},
    {"music", "Squelsh it !", {259, 61, 25, 12}, {255, 49, 30, 12}},
    {"stickers", "Stickers - $5", {216, 63, 17, 10}, {214, 52, 20, 9}},
    {"sell_parts", "Sell parts", {203, 79, 17, 19}, {97, 69, 21, 19}},
    {"menu", "Time to quit", {156, 65, 33, 14}, {156, 52, 28, 22}},
    {"select_car", "Cars", {69, 41, 200, 16}, {69, 33, 200, 14}},
    {"goto_diner", "Hit the street", {0, 42, 40, 62}, {0, 28, 39, 100}},
    {"rear_bumper", "Rear bumper", {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"front_bumper", "Front bumper", {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"roof", "Roof", {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"transmission", "Transmission", {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"engine", "Pop the hood", {0, 0, 0, 0}, {0, 0, 0, 0}},
};
// Game 2 has its own order and some of its own zones: "under_car" and "grudge_night" exist here,
// "drink" and "stickers" in game 1. Texts can differ under the same id too, as "Roof" and "The
// roof" do, so a row can't be copied between the tables unchecked.
const ZoneRow kGame2[18] = {
    {"goto_diner", "Hit the street", {0, 40, 39, 92}, {0, 53, 40, 72}},
    {"under_car", "Under the car", {80, 172, 50, 10}, {80, 172, 56, 11}},
    {"newspaper", "Check out the newspaper", {27, 162, 41, 24}, {4, 162, 35, 23}},
    {"select_car", "Cars", {71, 44, 195, 11}, {72, 43, 195, 12}},
    {"tires", "Change tires", {138, 157, 22, 28}, {144, 169, 32, 17}},
    {"menu", "Time to quit", {155, 63, 27, 14}, {161, 64, 17, 11}},
    {"sell_parts", "Sell parts", {139, 71, 12, 13}, {139, 70, 13, 15}},
    {"grudge_night", "Rodada Raraz - entry fee $30", {192, 63, 27, 19}, {198, 63, 22, 20}},
    {"paint_job", "New paint job - $20", {204, 170, 19, 14}, {208, 170, 12, 18}},
    {"music", "Squelsh it !", {237, 76, 18, 7}, {237, 74, 22, 10}},
    {"car_info", "Car info", {232, 96, 19, 9}, {232, 97, 21, 7}},
    {"gas_can", "Wanna tank ?", {269, 161, 33, 24}, {269, 163, 34, 19}},
    {"calendar", "Calendar", {75, 66, 30, 30}, {76, 65, 29, 31}},
    {"rear_bumper", "Rear bumper", {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"front_bumper", "Front bumper", {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"roof", "The roof", {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"transmission", "Change transmission", {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"engine", "Pop the hood", {0, 0, 0, 0}, {0, 0, 0, 0}},
};

// Runs the four pairs of game and art through the loader. The art changes just the expected
// rectangle, so one table serves both art sets of a game.
TEST(GarageLayouts, EveryGameAndArtHoldsItsZonesInOrder) {
    for (bool game2 : {false, true})
        for (bool dos : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "game2 " << game2 << " dos " << dos);
            const std::vector<Zone> zones = SceneLayout::Load(std::string(GarageLayoutText(game2, dos)));
            const ZoneRow* expected = game2 ? kGame2 : kGame1;
            // This has to stop the test instead of just noting the failure: the loop indexes the
            // expected table with the loaded zone's position, and a 19th zone would read past its
            // end.
            ASSERT_EQ(zones.size(), 18u);
            for (std::size_t i = 0; i < zones.size(); ++i) {
                SCOPED_TRACE(expected[i].id);
                EXPECT_EQ(zones[i].GetId(), expected[i].id);
                EXPECT_EQ(zones[i].GetText(), expected[i].text);
                const SDL_Rect want = dos ? expected[i].dos : expected[i].amiga;
                // SDL_Rect has no equality operator, so the fields are compared one by one, which
                // also makes a failure name the field that moved.
                const SDL_Rect got = zones[i].GetRect();
                EXPECT_EQ(got.x, want.x);
                EXPECT_EQ(got.y, want.y);
                EXPECT_EQ(got.w, want.w);
                EXPECT_EQ(got.h, want.h);
                // Holds for the rows with an empty rectangle as well: they load as enabled zones
                // even though they cover no area.
                EXPECT_TRUE(zones[i].IsEnabled());
            }
        }
}

// Runs three rules over the same car and expects one answer from each. The rows with two failures
// fix the order of the checks: completeness comes before fuel for the diner, while for grudge
// night the day and completeness come before fuel, and fuel comes before the entry fee.
TEST(GarageRules, DepartureChecksMeetTheirFirstRefusal) {
    // A complete car with fuel and money passes everywhere; each case changes what it names.
    const CarCheck ready{true, true, 100, 500, 3};
    // The three numbers are the expected answers of the rules: kGo when the car may leave,
    // otherwise the bubble that tells the player why not.
    struct Case {
        const char* name;
        CarCheck car;
        int gasCan; // game 1's limit
        int diner;
        int grudgeNight;
    };
    // Works on a copy, so a change made for one row can't leak into the next and the fields a row
    // doesn't name keep their passing values.
    auto with = [&ready](auto change) {
        CarCheck c = ready;
        change(c);
        return c;
    };
    // The rows sit in pairs on both sides of a limit. At 140 tenths the gas can is refused and at
    // 139 it is allowed; the diner takes 9 tenths and refuses 8; grudge night takes 24 and refuses
    // 23, and takes $30 but refuses $29. Moving a limit in the rules means moving both rows of its
    // pair.
    const Case cases[] = {
        {"ready", ready, kGo, kGo, kGo},
        {"no car", with([](CarCheck& c) { c = CarCheck{}; }), kBubbleNoCar, kBubbleNoCar, kBubbleNoCar},
        {"139 tenths", with([](CarCheck& c) { c.fuelTenths = 139; }), kGo, kGo, kGo},
        {"140 tenths", with([](CarCheck& c) { c.fuelTenths = 140; }), kBubbleTankFull, kGo, kGo},
        {"$1", with([](CarCheck& c) { c.bankroll = 1; }), kGo, kGo, kBubbleNoEntryFee},
        {"$0", with([](CarCheck& c) { c.bankroll = 0; }), kBubbleNoMoney, kGo, kBubbleNoEntryFee},
        {"in debt", with([](CarCheck& c) { c.bankroll = -5; }), kGo, kGo, kBubbleNoEntryFee},
        {"$30", with([](CarCheck& c) { c.bankroll = 30; }), kGo, kGo, kGo},
        {"$29", with([](CarCheck& c) { c.bankroll = 29; }), kGo, kGo, kBubbleNoEntryFee},
        {"9 tenths", with([](CarCheck& c) { c.fuelTenths = 9; }), kGo, kGo, kBubbleLowFuel},
        {"8 tenths", with([](CarCheck& c) { c.fuelTenths = 8; }), kGo, kBubbleLowFuel, kBubbleLowFuel},
        {"24 tenths", with([](CarCheck& c) { c.fuelTenths = 24; }), kGo, kGo, kGo},
        {"23 tenths", with([](CarCheck& c) { c.fuelTenths = 23; }), kGo, kGo, kBubbleLowFuel},
        {"incomplete", with([](CarCheck& c) { c.complete = false; }), kGo, kBubbleIncomplete,
         kBubbleIncomplete},
        {"day 4", with([](CarCheck& c) { c.day = 4; }), kGo, kGo, kBubbleNoGrudgeNight},
        {"day 10", with([](CarCheck& c) { c.day = 10; }), kGo, kGo, kGo},
        // Only the first of several failures shows.
        {"day 4 and no fuel", with([](CarCheck& c) { c.day = 4, c.fuelTenths = 5; }), kGo, kBubbleLowFuel,
         kBubbleNoGrudgeNight},
        {"incomplete and no fuel", with([](CarCheck& c) { c.complete = false, c.fuelTenths = 5; }), kGo,
         kBubbleIncomplete, kBubbleIncomplete},
        {"no fuel and no money", with([](CarCheck& c) { c.fuelTenths = 5, c.bankroll = 0; }), kBubbleNoMoney,
         kBubbleLowFuel, kBubbleLowFuel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gas can rule gets its limit from the caller, here the 140 of game 1, while the other
        // two rules decide from the car alone.
        EXPECT_EQ(GasCanRefusal(c.car, GasCanFuelLimit(false, false)), c.gasCan);
        EXPECT_EQ(DinerRefusal(c.car), c.diner);
        EXPECT_EQ(GrudgeNightRefusal(c.car), c.grudgeNight);
    }
}

// The second flag makes no difference in game 1, where both answers are 140, but in game 2 it
// raises the limit from 130 to 150.
TEST(GarageRules, GasCanLimitFollowsGameAndRules) {
    EXPECT_EQ(GasCanFuelLimit(false, false), 140);
    EXPECT_EQ(GasCanFuelLimit(false, true), 140);
    EXPECT_EQ(GasCanFuelLimit(true, false), 130);
    EXPECT_EQ(GasCanFuelLimit(true, true), 150);
    // 140 tenths lies between game 2's two limits, so the same car is refused at 130 and let
    // through at 150.
    const CarCheck car{true, true, 140, 100, 0};
    EXPECT_EQ(GasCanRefusal(car, GasCanFuelLimit(true, false)), kBubbleTankFull);
    EXPECT_EQ(GasCanRefusal(car, GasCanFuelLimit(true, true)), kGo);
}

// The cut falls at 49 characters, and a shorter name passes unchanged. The x position is the
// sign's left edge plus half of the room the text leaves, in integers.
TEST(GarageRules, SignCutsLongNamesAndCentresByWholePixels) {
    EXPECT_EQ(SignText(std::string(60, 'A')), std::string(49, 'A'));
    EXPECT_EQ(SignText("1955 COUPE 3"), "1955 COUPE 3");
    // The sign is 195 wide and the text 101, which leaves 94, so the text starts 47 to the right
    // of the sign's edge at 72.
    EXPECT_EQ(SignTextX(72, 195, 101), 72 + 47);
    // Wider than the sign: starts left of it rather than anywhere else.
    EXPECT_EQ(SignTextX(72, 195, 200), 72 - 2);
}

// The paper of these tests knows one part of each kind and maker it is asked about.
std::string Paper(int kind, int maker) {
    // Known for Ford alone, so that a GM part of the same kind shows the fall back to the built-in
    // name.
    if (kind == 1 && maker == kMakerFord)
        return "Paper's own";
    // Answers a question asked without a particular maker. The carburettor row expects this name
    // for a GM part, which shows that its lookup ignores the part's own maker.
    if (kind == 1 && maker == kMakerAny)
        return "Paper's carb";
    return "";
}

// A name is looked for in three places: on the part, in the paper, then among the built-in names
// by kind. The lookup is an optional argument, and without it the second place is skipped.
// TireRowName is called with the part alone.
TEST(SpareNames, OwnNameThenPaperThenBuiltIn) {
    // Puts kind and maker first for the rows, although the Part constructor takes the kind last.
    // The name is set afterwards because it isn't a constructor argument here.
    auto part = [](int kind, int maker, const char* name = "") {
        Part p(0, 100, maker, 0, kind);
        p.name = name;
        return p;
    };
    struct Case {
        const char* name;
        std::string got;
        std::string want;
    };
    // EnginePart takes its kind first and its maker fourth, unlike Part. This one has kind 1 and
    // maker Ford, which Paper knows, so the row proves that the part's own name beats the paper's.
    EnginePart named(1, 0, 0, kMakerFord, 0);
    named.name = "Shop engine";
    // A built-in name follows the kind, not the part's maker: a GM part of kind 1 is still called
    // "Auto transmission (Ford)". Kinds outside a table, such as transmission 13 or -1, get an
    // "Unknown" name instead of reading beyond it. The "engine type" row takes its expected text
    // from EnginePart itself, so the engine names aren't repeated here.
    const Case cases[] = {
        {"own name wins", TransmissionRowName(part(1, kMakerFord, "Hand-built"), Paper), "Hand-built"},
        {"paper's name", TransmissionRowName(part(1, kMakerFord), Paper), "Paper's own"},
        {"paper knows another maker", TransmissionRowName(part(1, kMakerGm), Paper), "Auto transmission (Ford)"},
        {"no paper", TransmissionRowName(part(1, kMakerFord)), "Auto transmission (Ford)"},
        {"transmission 9", TransmissionRowName(part(9, kMakerGm), Paper), "Racing 4-speed (GM)"},
        {"transmission 12", TransmissionRowName(part(12, kMakerAny), Paper), "4-speed (universal)"},
        {"transmission 13", TransmissionRowName(part(13, kMakerAny)), "Unknown transmission"},
        {"transmission -1", TransmissionRowName(part(-1, kMakerAny)), "Unknown transmission"},
        {"manifold paper", ManifoldRowName(part(1, kMakerFord), Paper), "Paper's own"},
        {"manifold 7", ManifoldRowName(part(7, kMakerGm), Paper), "Fuel injection"},
        {"manifold 8", ManifoldRowName(part(8, kMakerGm)), "Supercharger"},
        {"manifold 99", ManifoldRowName(part(99, kMakerGm)), "Unknown manifold"},
        {"carburettor by kind alone", CarburetorRowName(part(1, kMakerGm), Paper), "Paper's carb"},
        {"carburettor 2", CarburetorRowName(part(2, kMakerGm), Paper), "Racing 4-barrel carburetor"},
        {"carburettor 3", CarburetorRowName(part(3, kMakerGm)), "Unknown carburetor"},
        {"tires never the paper's", TireRowName(part(1, kMakerAny)), "Brand name tires"},
        {"tires 0", TireRowName(part(0, kMakerAny)), "Stock tires"},
        {"tires 99", TireRowName(part(99, kMakerAny)), "Unknown tires"},
        {"tires own", TireRowName(part(2, kMakerAny, "Slicks")), "Slicks"},
        {"engine own", EngineRowName(named, Paper), "Shop engine"},
        {"engine paper", EngineRowName(EnginePart(1, 0, 0, kMakerFord, 0), Paper), "Paper's own"},
        {"engine type", EngineRowName(EnginePart(2, 0, 0, kMakerGm, 0), Paper), EnginePart(2, 0, 0, 2, 0).GetName()},
        {"engine 99", EngineRowName(EnginePart(99, 0, 0, kMakerGm, 0)), "Unknown Engine"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(SpareNames, WearLabelAndRowText) {
    // Wear counts hundredths of a percent and the fraction is dropped: 3799 / 100 gives 37, and 99
    // / 100 gives 0, which reads as new. Negative wear also reads as new, and anything above 10000
    // stays at 100%.
    const std::pair<int, const char*> cases[] = {
        {0, "(new)"},          {99, "(new)"},           {100, "(1% worn)"}, {3799, "(37% worn)"},
        {10000, "(100% worn)"}, {20000, "(100% worn)"}, {-5, "(new)"},
    };
    for (const auto& [wear, label] : cases)
        EXPECT_EQ(SpareWearLabel(wear), label) << wear;
    EXPECT_EQ(SpareRowText("4-speed (GM)", 3700), "4-speed (GM) (37% worn)");
}

// A true result means the part gets the mark of one that doesn't fit. Without a car nothing is
// marked, even where the same part would be refused with one.
TEST(SpareMarks, MakerKindAndNoCar) {
    auto part = [](int kind, int maker) { return Part(0, 100, maker, 0, kind); };
    struct Case {
        const char* name;
        bool got;
        bool want;
    };
    // The last argument changes its meaning with the rule: the engine type for a manifold, the
    // manifold's kind for a carburettor. Manifold 1 is refused on engine type 0 but taken on 5,
    // and carburettor 1 is refused on manifold 7, the fuel injection. A custom or universal part
    // passes the maker check, and so does a car whose maker is kMakerAny.
    const Case cases[] = {
        {"same maker", TransmissionRefused(true, part(6, kMakerGm), kMakerGm), false},
        {"other maker", TransmissionRefused(true, part(6, kMakerGm), kMakerFord), true},
        {"custom part", TransmissionRefused(true, part(6, kMakerCustom), kMakerFord), false},
        {"part fits all", TransmissionRefused(true, part(6, kMakerAny), kMakerChrysler), false},
        {"car of maker 4", TransmissionRefused(true, part(6, kMakerGm), kMakerAny), false},
        {"no car", TransmissionRefused(false, part(6, kMakerGm), kMakerFord), false},
        {"engine other maker", EngineRejected(true, EnginePart(5, 0, 0, kMakerGm, 0), kMakerFord), true},
        {"engine own maker", EngineRejected(true, EnginePart(5, 0, 0, kMakerFord, 0), kMakerFord), false},
        {"engine, no car", EngineRejected(false, EnginePart(5, 0, 0, kMakerGm, 0), kMakerFord), false},
        {"manifold 1 on a V6", ManifoldRejected(true, part(1, kMakerGm), kMakerGm, 0), true},
        {"manifold 3 on a V6", ManifoldRejected(true, part(3, kMakerGm), kMakerGm, 3), false},
        {"manifold 1 on a V8", ManifoldRejected(true, part(1, kMakerGm), kMakerGm, 5), false},
        {"manifold 1, V6, no car", ManifoldRejected(false, part(1, kMakerGm), kMakerGm, 6), false},
        {"manifold other maker", ManifoldRejected(true, part(1, kMakerGm), kMakerFord, 5), true},
        {"carburettor on fuel injection", CarburetorRejected(true, part(1, kMakerAny), kMakerGm, 7), true},
        {"carburettor 0 on a 2-barrel manifold", CarburetorRejected(true, part(0, kMakerAny), kMakerGm, 0), false},
        {"carburettor 1 on a 2-barrel manifold", CarburetorRejected(true, part(1, kMakerAny), kMakerGm, 0), true},
        {"carburettor 2 on a dual quad", CarburetorRejected(true, part(2, kMakerAny), kMakerGm, 2), false},
        {"carburettor other maker", CarburetorRejected(true, part(2, kMakerFord), kMakerGm, 2), true},
        {"carburettor, no car", CarburetorRejected(false, part(1, kMakerAny), kMakerGm, 8), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(GarageRules, CreditNeverWrapsTheBankroll) {
    // Each row holds bankroll, credit and result. 2147483000 + 700 would exceed the largest int
    // and stops at 2147483647, while + 647 lands exactly on it. A plain int sum would overflow in
    // the first row, which C++ leaves undefined.
    const int cases[][3] = {
        {2147483000, 700, 2147483647}, {2147483000, 647, 2147483647}, {100, 635, 735}, {-50, 0, -50}};
    for (const auto& c : cases)
        EXPECT_EQ(CreditedBankroll(c[0], c[1]), c[2]) << c[0] << " + " << c[1];
}

} // namespace
