// The car lift's climb and path, the underside's pictures and rows, and what changing an
// exhaust, muffler or differential does to the car, its value and the spares.
#include "garage/UnderCarView.h"

#include "game/PartTables.h"
#include "garage/UnderCarParts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace garage;

// The listed points lie on a straight line of 54 steps from (80, 172) to (134, 144), fractions
// dropped. Offset 3 is two steps along, so x is 82, and y has climbed 2 * 28 / 54 = 1.04, which
// gives 171. The line starts at offset 1, so offsets 0 and 1 share a point.
TEST(UnderCarLift, ClimbsDiagonallyFromTheFloorToTheTop) {
    struct Case {
        int offset, x, y;
    };
    for (const Case& c : {Case{0, 80, 172}, Case{1, 80, 172}, Case{2, 81, 172}, Case{3, 82, 171},
                          Case{28, 107, 158}, Case{54, 133, 145}, Case{55, 134, 144},
                          // Offsets the lift never reaches stay on its path.
                          Case{-7, 80, 172}, Case{90, 134, 144}}) {
        const SDL_Point p = LiftPosition(c.offset);
        EXPECT_EQ(p.x, c.x) << c.offset;
        EXPECT_EQ(p.y, c.y) << c.offset;
    }
}

// StepLift gathers frame time in clock and moves one offset for each 0.02 s, so the speed does not
// depend on the frame rate. 68 frames of 0.016 s make 1.088 s, which is 54 whole steps; the 69th
// brings 1.104 s and with it step 55.
TEST(UnderCarLift, RisesAndComesDownIn55StepsOfTwoHundredths) {
    // 16 ms frames: the top comes with the frame that ends past 1.1 s, and only once.
    LiftMotion lift{kLiftRaising, 0, 0.0};
    int tops = 0;
    for (int frame = 1; frame <= 68; ++frame)
        tops += StepLift(lift, 0.016) ? 1 : 0;
    EXPECT_EQ(lift.raise, kLiftRaising);
    EXPECT_EQ(lift.offset, 54);
    EXPECT_EQ(tops, 0);
    EXPECT_TRUE(StepLift(lift, 0.016));
    EXPECT_EQ(lift.raise, kLiftUp);
    EXPECT_EQ(lift.offset, kLiftTopOffset);
    // Up, the lift stays put however long the dialog stays open.
    const double clock = lift.clock;
    // A lift at rest must not gather time: 5 s left in clock would be worth 250 steps as soon as
    // the lift moved again.
    EXPECT_FALSE(StepLift(lift, 5.0));
    EXPECT_EQ(lift.offset, kLiftTopOffset);
    EXPECT_EQ(lift.clock, clock);

    lift = {kLiftLowering, kLiftTopOffset, 0.0};
    // The way down mirrors the climb, 54 of the 55 steps in 68 frames. The result stays false
    // because it tells of reaching the top, not of moving.
    for (int frame = 1; frame <= 68; ++frame)
        EXPECT_FALSE(StepLift(lift, 0.016));
    EXPECT_EQ(lift.raise, kLiftLowering);
    EXPECT_EQ(lift.offset, 1);
    StepLift(lift, 0.016);
    EXPECT_EQ(lift.raise, kLiftDown);
    EXPECT_EQ(lift.offset, 0);
}

TEST(UnderCarLift, LongAndBrokenFrames) {
    struct Case {
        const char* what;
        LiftMotion start;
        double seconds;
        LiftMotion end;
        bool top;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.05 s holds two steps of 0.02 s and leaves 0.01 s for the next frame. Of 9 s, the 55 steps
    // use 1.1 s, then the end stop halts the stepping and 7.9 s stay in clock. A negative or NaN
    // frame time must leave the whole motion as it was.
    const Case cases[] = {
        {"a 0.05 s frame moves two and keeps 0.01",
         {kLiftRaising, 10, 0.0},
         0.05,
         {kLiftRaising, 12, 0.01},
         false},
        {"a long frame stops at the top", {kLiftRaising, 0, 0.0}, 9.0, {kLiftUp, 55, 7.9}, true},
        {"a long frame stops on the floor", {kLiftLowering, 55, 0.0}, 9.0, {kLiftDown, 0, 7.9}, false},
        {"down stays down", {kLiftDown, 0, 0.0}, 1.0, {kLiftDown, 0, 0.0}, false},
        {"a clock that went back", {kLiftRaising, 5, 0.01}, -3.0, {kLiftRaising, 5, 0.01}, false},
        {"a broken clock", {kLiftLowering, 5, 0.01}, nan, {kLiftLowering, 5, 0.01}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiftMotion lift = c.start;
        EXPECT_EQ(StepLift(lift, c.seconds), c.top);
        EXPECT_EQ(lift.raise, c.end.raise);
        EXPECT_EQ(lift.offset, c.end.offset);
        // The clock is compared with a tolerance because 0.02 has no exact binary form and its
        // rounding errors add up over the steps.
        EXPECT_NEAR(lift.clock, c.end.clock, 1e-9);
    }
    // After a broken frame the lift moves on with the next good one.
    LiftMotion lift{kLiftRaising, 5, 0.01};
    // A NaN added to clock would stay there for good, and the lift would hang. Since it is
    // dropped, the 0.01 s already gathered survives and makes 0.026 s with the next frame: one
    // step, from 5 to 6.
    StepLift(lift, nan);
    StepLift(lift, 0.016);
    EXPECT_EQ(lift.offset, 6);
}

// Picture ids run on from a base for each category: 266 for differentials, 269 for exhausts, 271
// for mufflers, plus the kind. -1 means nothing to draw. A removed muffler is decided before its
// kind is looked at, so even kind 9 gives 273 in Amiga art, while DOS art has no picture for it.
TEST(UnderCarView, PicturesOfEachKindAndNoneOutsideTheTables) {
    struct Case {
        int category, kind;
        bool removed, dos;
        int picture;
    };
    const Case cases[] = {
        {kPartDifferential, 0, false, false, 266},
        {kPartDifferential, 2, false, true, 268},
        {kPartDifferential, 3, false, false, -1},
        {kPartDifferential, -1, false, false, -1},
        {kPartExhaust, 0, false, false, 269},
        {kPartExhaust, 1, false, true, 270},
        {kPartExhaust, 2, false, false, -1},
        {kPartMuffler, 0, false, false, 271},
        {kPartMuffler, 1, false, true, 272},
        {kPartMuffler, 2, false, false, -1},
        {kPartMuffler, 1, true, false, 273},
        {kPartMuffler, 9, true, false, 273},
        {kPartMuffler, 0, true, true, -1},
        {kPartTires, 0, false, false, -1},
        // The removed mark belongs to the muffler alone.
        {kPartExhaust, 1, true, false, 270},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnderCarPictureId(c.category, c.kind, c.removed, c.dos), c.picture)
            << c.category << "/" << c.kind << "/" << c.removed << "/" << c.dos;
}

TEST(UnderCarView, RowsZonesAndPickerTexts) {
    ASSERT_EQ(UnderCarRows().size(), 3u);
    // Both lookups, by category and by zone name, must lead to the same row object; pointers are
    // compared here, not contents.
    EXPECT_EQ(FindUnderCarRow(kPartMuffler), FindUnderCarRow(std::string("muffler")));
    EXPECT_EQ(FindUnderCarRow(kPartExhaust)->emptyText, 122);
    EXPECT_EQ(FindUnderCarRow(kPartMuffler)->emptyText, 123);
    EXPECT_EQ(FindUnderCarRow(kPartDifferential)->emptyText, 124);
    // A category or zone without a row gives null, so the result has to be tested before emptyText
    // is read.
    EXPECT_EQ(FindUnderCarRow(kPartEngine), nullptr);
    EXPECT_EQ(FindUnderCarRow(std::string("under_car")), nullptr);

    Part named(0, 15, kMakerAny, 290, 1);
    named.name = "Cherry bomb";
    Part plain(0, 5, kMakerAny, 290, 0);
    const std::vector<Part> spares{named, plain};
    // The removal entry takes row 0 and pushes the spares down by one, so the same flag must reach
    // FitUnderCarRow or the chosen row would mean another part. A part's own name wins; an unnamed
    // one gets a text from its category and type.
    EXPECT_EQ(UnderCarPickerRows(kPartMuffler, spares, true),
              (std::vector<std::string>{"Remove current muffler", "Cherry bomb", "Stock Muffler"}));
    EXPECT_EQ(UnderCarPickerRows(kPartMuffler, {}, true),
              (std::vector<std::string>{"Remove current muffler"}));
    EXPECT_TRUE(UnderCarPickerRows(kPartExhaust, {}, false).empty());
    Part exhaust(0, 20, kMakerChrysler, 290, 1);
    EXPECT_EQ(UnderCarPickerRows(kPartExhaust, {exhaust}, false),
              (std::vector<std::string>{"Chrysler tube headers"}));
}

// Builds the part that the car is expected to give back: the car stores just a kind for each
// place, so the returned spare is made anew, unworn and at list price.
Part UnderCar(int category, int kind, int maker) {
    Part part;
    MakeUnderCarPart(part, category, kind, maker);
    return part;
}

// Fitting adds the new part's cost to the car's value, takes off the list price of the old one and
// puts the old one at the end of the spares. A refusal, or a row that means nothing, must leave
// both car and spares untouched.
TEST(UnderCarView, FittingRemovingAndRefusing) {
    // A Ford with a stock exhaust, a glass pack and the 2.78 rear end, worth $1000.
    const UnderCarCar ford{0, 1, 0, false, 1000, kMakerFord};
    UnderCarCar removedFord = ford;
    removedFord.mufflerRemoved = true;
    // The arguments are wear, cost, vendor, picture and type. The wear of 300 plays no part in the
    // sums below: the full cost of 60 goes onto the value.
    const Part gmHeaders(300, 60, kMakerGm, 290, 1);
    const Part customHeaders(0, 80, kMakerCustom, 290, 1);
    const Part stockMuffler = UnderCar(kPartMuffler, 0, kMakerGm);
    const Part fastRearEnd = UnderCar(kPartDifferential, 2, kMakerChrysler);
    struct Case {
        const char* what;
        UnderCarCar car;
        std::vector<Part> spares;
        int category, row;
        // Tells whether row 0 was shown as the removal entry; if so, spare n is at row n + 1.
        bool offer;
        UnderCarFit outcome;
        UnderCarCar after;
        std::vector<Part> sparesAfter;
    };
    // Prices behind the values: a glass pack is 15 and a stock muffler 5, so removal gives 1000 -
    // 15 = 985 and the swap 1000 + 5 - 15 = 990. A stock exhaust is 10 for a Ford but 15 for
    // kMakerAny and kMakerCustom, hence 1000 + 80 - 10 = 1070 and 1000 + 60 - 15 = 1045.
    const Case cases[] = {
        {"removing the muffler puts it in the spares and takes its price off",
         ford,
         {fastRearEnd},
         kPartMuffler,
         0,
         true,
         UnderCarFit::kMufflerRemoved,
         {0, 1, 0, true, 985, kMakerFord},
         {fastRearEnd, UnderCar(kPartMuffler, 1, kMakerFord)}},
        {"with removal offered, row 1 is the first spare",
         ford,
         {stockMuffler},
         kPartMuffler,
         1,
         true,
         UnderCarFit::kFitted,
         {0, 0, 0, false, 990, kMakerFord},
         {UnderCar(kPartMuffler, 1, kMakerFord)}},
        {"a muffler on a car without one: nothing back, only its price on",
         removedFord,
         {stockMuffler},
         kPartMuffler,
         0,
         false,
         UnderCarFit::kFitted,
         {0, 0, 0, false, 1005, kMakerFord},
         {}},
        {"a muffler that is already off cannot come off again",
         removedFord,
         {},
         kPartMuffler,
         0,
         true,
         UnderCarFit::kNothing,
         removedFord,
         {}},
        {"an exhaust leaves the muffler off",
         removedFord,
         {customHeaders},
         kPartExhaust,
         0,
         false,
         UnderCarFit::kFitted,
         {1, 1, 0, true, 1070, kMakerFord},
         {UnderCar(kPartExhaust, 0, kMakerFord)}},
        {"another maker's exhaust is refused",
         ford,
         {gmHeaders},
         kPartExhaust,
         0,
         false,
         UnderCarFit::kRefused,
         ford,
         {gmHeaders}},
        {"a car of any maker takes it",
         {0, 1, 0, false, 1000, kMakerAny},
         {gmHeaders},
         kPartExhaust,
         0,
         false,
         UnderCarFit::kFitted,
         {1, 1, 0, false, 1045, kMakerAny},
         {UnderCar(kPartExhaust, 0, kMakerAny)}},
        {"so does a custom car",
         {0, 1, 0, false, 1000, kMakerCustom},
         {gmHeaders},
         kPartExhaust,
         0,
         false,
         UnderCarFit::kFitted,
         {1, 1, 0, false, 1045, kMakerCustom},
         {UnderCar(kPartExhaust, 0, kMakerCustom)}},
        {"a rear end fits every car; the old one goes last",
         ford,
         {fastRearEnd, gmHeaders},
         kPartDifferential,
         0,
         false,
         UnderCarFit::kFitted,
         {0, 1, 2, false, 1100, kMakerFord},
         {gmHeaders, UnderCar(kPartDifferential, 0, kMakerFord)}},
        {"a row past the spares",
         ford,
         {fastRearEnd},
         kPartDifferential,
         1,
         false,
         UnderCarFit::kNothing,
         ford,
         {fastRearEnd}},
        {"no row chosen",
         ford,
         {fastRearEnd},
         kPartDifferential,
         -1,
         false,
         UnderCarFit::kNothing,
         ford,
         {fastRearEnd}},
        {"not an under-car category",
         ford,
         {fastRearEnd},
         kPartTires,
         0,
         false,
         UnderCarFit::kNothing,
         ford,
         {fastRearEnd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnderCarCar car = c.car;
        std::vector<Part> spares = c.spares;
        EXPECT_EQ(FitUnderCarRow(car, spares, c.category, c.row, c.offer), c.outcome);
        EXPECT_EQ(car.exhaust, c.after.exhaust);
        EXPECT_EQ(car.muffler, c.after.muffler);
        EXPECT_EQ(car.differential, c.after.differential);
        EXPECT_EQ(car.mufflerRemoved, c.after.mufflerRemoved);
        EXPECT_EQ(car.value, c.after.value);
        // The order counts: the fitted spare leaves its place and the old part goes last.
        EXPECT_EQ(spares, c.sparesAfter);
    }
}

// The sum must be worked out in a wider type and clamped at the end, since signed overflow is
// undefined. Clamping after the cost is added and then taking off the stock muffler's 5 would stop
// 5 short of the maximum.
TEST(UnderCarView, AValueNeverWrapsAround) {
    UnderCarCar car{0, 0, 0, false, std::numeric_limits<int>::max() - 5, kMakerGm};
    std::vector<Part> spares{Part(0, std::numeric_limits<int>::max(), kMakerAny, 290, 1)};
    EXPECT_EQ(FitUnderCarRow(car, spares, kPartMuffler, 0, false), UnderCarFit::kFitted);
    EXPECT_EQ(car.value, std::numeric_limits<int>::max());

    car = {0, 0, 0, false, std::numeric_limits<int>::min() + 1, kMakerGm};
    spares = {Part(0, std::numeric_limits<int>::min(), kMakerAny, 290, 1)};
    // The same goes downwards: a cost at the bottom of the int range pulls the value far below
    // what an int can hold.
    FitUnderCarRow(car, spares, kPartDifferential, 0, false);
    EXPECT_EQ(car.value, std::numeric_limits<int>::min());
}

} // namespace
