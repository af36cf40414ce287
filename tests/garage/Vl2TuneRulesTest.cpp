// Game 2's bay tuning over plain values: who may tune, the machine strip's slide, the tune
// bolts' wrap, Retard and Advance at the ends, where the bolts and the notch go, and the DOS
// gauge's needle.
#include "garage/Vl2TuneRules.h"

#include "race/CarPerformance.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace garage;

Vl2BayState Bay(std::array<int, 5> slots, bool wire = true) {
    Vl2BayState bay;
    bay.slots = slots;
    bay.wireAttached = wire;
    return bay;
}

TEST(Vl2TuneRules, OnlyACompleteCarWithEveryPartFittedTunes) {
    struct Case {
        const char* name;
        bool hasCar, complete;
        Vl2BayState bay;
        int slots;
        bool tunes;
    };
    const Case cases[] = {
        {"all fitted", true, true, Bay({0, 0, 0, 0, 2}), 2, true},
        {"no car", false, true, Bay({0, 0, 0, 0, 2}), 2, false},
        {"incomplete car", true, false, Bay({0, 0, 0, 0, 2}), 2, false},
        {"wire off", true, true, Bay({0, 0, 0, 0, 2}, false), 2, false},
        {"engine loosening", true, true, Bay({1, 0, 0, 0, 2}), 2, false},
        {"carburettor 1 placed", true, true, Bay({0, 0, 0, 4, 2}), 2, false},
        {"an empty slot the manifold has not", true, true, Bay({0, 0, 0, 2, 2}), 1, true},
        {"no carburettor slots", true, true, Bay({0, 0, 2, 2, 2}), 0, true},
        {"manifold loosening", true, true, Bay({0, 1, 0, 0, 2}), 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanTuneVl2(c.hasCar, c.complete, c.bay, c.slots), c.tunes) << c.name;
}

int StepsUntilRest(Vl2Toolbar& bar) {
    int steps = 0;
    while (bar.step != 0 && steps < 1000)
        steps += StepVl2Toolbar(bar, kVl2ToolbarSeconds) ? 1 : 0;
    return steps;
}

TEST(Vl2TuneRules, TheStripSlidesInAndOutAPixelEveryFiftiethOfASecond) {
    Vl2Toolbar bar{true, kVl2ToolbarStart, 1, 0.0};
    EXPECT_EQ(StepsUntilRest(bar), 84);
    EXPECT_TRUE(bar.tuning);
    EXPECT_TRUE(Vl2ToolbarAtRest(bar));
    bar.step = -1;
    EXPECT_EQ(StepsUntilRest(bar), 85);
    EXPECT_FALSE(bar.tuning);
    EXPECT_EQ(bar.x, kVl2ToolbarRest);

    // A long frame takes several steps and keeps the rest; a short one none.
    Vl2Toolbar slow{true, kVl2ToolbarStart, 1, 0.0};
    EXPECT_TRUE(StepVl2Toolbar(slow, 0.05));
    EXPECT_EQ(slow.x, kVl2ToolbarStart + 2);
    EXPECT_NEAR(slow.clock, 0.01, 1e-9);
    EXPECT_FALSE(StepVl2Toolbar(slow, 0.009));
    EXPECT_TRUE(StepVl2Toolbar(slow, 0.002));
    EXPECT_EQ(slow.x, kVl2ToolbarStart + 3);
    // One frame of many seconds stops at rest.
    EXPECT_TRUE(StepVl2Toolbar(slow, 10.0));
    EXPECT_TRUE(Vl2ToolbarAtRest(slow));
    EXPECT_TRUE(slow.tuning);

    // At rest, or outside tuning, time moves nothing.
    Vl2Toolbar rest{true, kVl2ToolbarRest, 0, 0.0};
    EXPECT_FALSE(StepVl2Toolbar(rest, 1.0));
    Vl2Toolbar off{false, kVl2ToolbarStart, 1, 0.0};
    EXPECT_FALSE(StepVl2Toolbar(off, 1.0));
    EXPECT_EQ(off.x, kVl2ToolbarStart);
}

TEST(Vl2TuneRules, BoltsWrapAndStepsStopAtTheEnds) {
    struct Bolt {
        int tune;
        bool b;
        int after;
    };
    for (const Bolt& c : {Bolt{125, false, -125}, Bolt{100, true, -119}, Bolt{0, false, 6}, Bolt{0, true, 37},
                          Bolt{-128, false, -122}, Bolt{127, true, -92}, Bolt{90, true, 127}})
        EXPECT_EQ(TurnVl2TuneBolt(c.tune, c.b), c.after) << c.tune << " " << c.b;

    EXPECT_EQ(ShiftVl2TuneStep(TuneLevelFromStep(-5), -1), TuneLevelFromStep(-5));
    EXPECT_EQ(ShiftVl2TuneStep(TuneLevelFromStep(3), 1), TuneLevelFromStep(3));
    for (int step = -5; step < 3; ++step) {
        EXPECT_EQ(ShiftVl2TuneStep(TuneLevelFromStep(step), 1), TuneLevelFromStep(step + 1));
        EXPECT_EQ(ShiftVl2TuneStep(TuneLevelFromStep(step + 1), -1), TuneLevelFromStep(step));
    }
    // A level between steps moves from the step it reads as.
    EXPECT_EQ(ShiftVl2TuneStep(100, 1), TuneLevelFromStep(3));
    EXPECT_EQ(ShiftVl2TuneStep(-128, -1), TuneLevelFromStep(-5));
}

TEST(Vl2TuneRules, TuneBoltsSitByTheTopScrews) {
    // A layout of two carburettors whose second one is shown.
    EngineViewLayout layout;
    layout.manifoldScrews = {{100, 90}, {140, 90}, {0, 0}, {0, 0}};
    layout.items[kViewCarburetor0] = {14, 120, 60, true};
    layout.items[kViewCarburetor0 + 1] = {14, 160, 60, true};
    layout.carburetorScrews[0] = {{129, 83}, {156, 83}};
    layout.carburetorScrews[1] = {{169, 83}, {196, 83}};
    EXPECT_EQ(FindVl2TuneAnchor(layout, 2, 3), (Vl2TuneAnchor{169, 83, 0}));
    // A carburettor the manifold has no slot for does not count.
    EXPECT_EQ(FindVl2TuneAnchor(layout, 1, 3), (Vl2TuneAnchor{129, 83, 0}));
    layout.items[kViewCarburetor0 + 1].shown = false;
    EXPECT_EQ(FindVl2TuneAnchor(layout, 2, 3), (Vl2TuneAnchor{129, 83, 0}));
    EXPECT_EQ(FindVl2TuneAnchor(layout, 0, 3), (Vl2TuneAnchor{100, 90, 1}));
    EXPECT_EQ(FindVl2TuneAnchor(layout, 0, 8), (Vl2TuneAnchor{100, 90, 2}));
    EXPECT_EQ(FindVl2TuneAnchor(EngineViewLayout{}, 3, 0), (Vl2TuneAnchor{0, 0, 1}));

    struct Zone {
        int row;
        bool b;
        BayRect rect;
    };
    for (const Zone& z :
         {Zone{0, false, {100 - 17 - 3, 50 - 18 - 4, 10, 10}}, Zone{0, true, {98, 24, 10, 10}},
          Zone{1, false, {61, 46, 10, 10}}, Zone{1, true, {83, 43, 10, 10}}, Zone{2, false, {51, 26, 10, 10}},
          Zone{2, true, {69, 26, 10, 10}}})
        EXPECT_EQ(Vl2TuneBoltZone({100, 50, z.row}, z.b), z.rect) << z.row << z.b;
}

TEST(Vl2TuneRules, TheStripAndItsNotch) {
    struct Case {
        int x;
        bool shown;
        BayRect dest, source;
    };
    const Case cases[] = {
        {-76, false, {}, {}},
        {-73, false, {}, {}},
        {-72, false, {}, {}},
        {-71, true, {12, 63, 1, 38}, {75, 0, 1, 38}},
        {-40, true, {12, 63, 32, 38}, {44, 0, 32, 38}},
        {3, true, {12, 63, 75, 38}, {1, 0, 75, 38}},
        {4, true, {12, 63, 76, 38}, {0, 0, 76, 38}},
        {8, true, {16, 63, 76, 38}, {0, 0, 76, 38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const Vl2StripImage image = Vl2MachineImage(c.x);
        EXPECT_EQ(image.shown, c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(image.dest, c.dest);
        EXPECT_EQ(image.source, c.source);
    }
    // At rest the notch moves a pixel every 16 tune values, from x 30 to 45.
    EXPECT_EQ(Vl2NotchImage(8, -128).dest, (BayRect{30, 79, 1, 9}));
    EXPECT_EQ(Vl2NotchImage(8, 127).dest, (BayRect{45, 79, 1, 9}));
    EXPECT_EQ(Vl2NotchImage(8, -113).dest.x, 30);
    EXPECT_EQ(Vl2NotchImage(8, -112).dest.x, 31);
    EXPECT_EQ(Vl2NotchImage(8, 0).source, (BayRect{79, 16, 1, 9}));
    // Sliding in, the notch rides with the strip once it has come out from under its edge.
    EXPECT_FALSE(Vl2NotchImage(-40, -128).shown); // n 14 below source x 44
    EXPECT_TRUE(Vl2NotchImage(-20, 127).shown);   // source x 24, n 29
    EXPECT_EQ(Vl2NotchImage(-20, 127).dest.x, 29 - 24 + 12);
    EXPECT_FALSE(Vl2NotchImage(-76, 0).shown);
}

TEST(Vl2TuneRules, TheNeedleOfEachStep) {
    const auto none = Vl2NeedleRow{-1, -1};
    EXPECT_EQ(Vl2NeedleRows(-5), (std::array<Vl2NeedleRow, 5>{none, {7, 7}, {5, 8}, {7, 8}, {9, 9}}));
    EXPECT_EQ(Vl2NeedleRows(0),
              (std::array<Vl2NeedleRow, 5>{{{11, 11}, {10, 11}, {8, 11}, {10, 11}, {11, 11}}}));
    EXPECT_EQ(Vl2NeedleRows(3), (std::array<Vl2NeedleRow, 5>{{{9, 9}, {7, 8}, {5, 8}, {7, 7}, none}}));
    EXPECT_EQ(Vl2NeedleRows(2)[4], none);
    EXPECT_EQ(Vl2NeedleRows(-3)[0], (Vl2NeedleRow{10, 10}));
    // Steps outside -5..3 read as the nearest end.
    EXPECT_EQ(Vl2NeedleRows(-9), Vl2NeedleRows(-5));
    EXPECT_EQ(Vl2NeedleRows(40), Vl2NeedleRows(3));
}

} // namespace
