// The diner's walk and window scripts as tables.
#include "scenes/DinerAmbientRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the diner's walks and window scripts as plain functions of a step number, with no scene
// or clock running. Picked steps, many of them next to a change of pace or frame, pin x positions,
// 0-based frames, window codes and step times for the default and the DOS scripts. The scene tests
// take their expected positions from these same functions, so a wrong table has to show up here.
TEST(DinerAmbientRules, WalkerPaths) {
    struct Case {
        int direction;
        int step;
        int x;
    };
    const std::vector<Case> cases = {
        {0, 0, -40},  {0, 1, -37}, {0, 56, 128}, {0, 78, 194}, {0, 79, 196}, {0, 81, 200},
        {0, 83, 202}, {1, 0, 200}, {1, 4, 196},  {1, 5, 194},  {1, 7, 190},  {1, 83, -38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + "/" + std::to_string(c.step));
        EXPECT_EQ(WalkerPathX(c.direction, c.step), c.x);
    }
    // Step 56 stands at -40 + 56 * 3 = 128, one pixel from 129, so the lookup must accept an x
    // that no step hits exactly.
    EXPECT_EQ(WalkerStepNearestX(129), 56);
}

TEST(DinerAmbientRules, WalkerFrames) {
    // 0-based: the table's 4, 4, 4, 5 ... 11.
    const std::vector<std::pair<int, int>> cases = {{0, 3},  {3, 4},  {15, 9}, {17, 0}, {22, 2}, {23, 3},
                                                    {46, 2}, {47, 3}, {70, 2}, {71, 3}, {82, 8}, {83, 10}};
    for (const auto& [step, frame] : cases)
        EXPECT_EQ(WalkerFrame(step), frame) << step;
    for (int step = 0; step < kWalkerSteps; ++step) {
        EXPECT_GE(WalkerFrame(step), 0) << step;
        EXPECT_LE(WalkerFrame(step), 10) << step;
    }
}

TEST(DinerAmbientRules, DosWalkerPathsAndFrames) {
    struct Case {
        int direction;
        int step;
        int x;
        int frame; // 0-based
    };
    // Direction 0 runs the other way here: x falls from 320 by 3 a step, so step 5 gives 305.
    // Direction 1 is still at 104 at step 4 and only then moves right.
    const std::vector<Case> cases = {
        {0, 0, 320, 5},   {0, 5, 305, 0},  {0, 6, 302, 5},  {0, 71, 107, 0}, {0, 72, 105, 6}, {0, 74, 101, 8},
        {0, 76, 101, 10}, {1, 0, 104, 0},  {1, 4, 104, 4},  {1, 7, 110, 7},  {1, 9, 116, 9},  {1, 10, 119, 3},
        {1, 16, 137, 9},  {1, 17, 140, 3}, {1, 73, 308, 3}, {1, 76, 317, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + "/" + std::to_string(c.step));
        EXPECT_EQ(DosWalkerPathX(c.direction, c.step), c.x);
        EXPECT_EQ(DosWalkerFrame(c.direction, c.step), c.frame);
    }
}

TEST(DinerAmbientRules, WindowScripts) {
    EXPECT_EQ(WindowCode(0), 0);
    EXPECT_EQ(WindowCode(9), 6);
    EXPECT_EQ(WindowCode(31), 19);
    EXPECT_EQ(WindowCode(43), 0);
    EXPECT_DOUBLE_EQ(WindowStepMs(0), 240.0);
    EXPECT_DOUBLE_EQ(WindowStepMs(16), 960.0); // code 15
    EXPECT_DOUBLE_EQ(WindowStepMs(31), 720.0); // code 19
    EXPECT_EQ(DosWindowFrame(0), 8);
    EXPECT_EQ(DosWindowFrame(20), 13);
    EXPECT_EQ(DosWindowFrame(30), 7);
    // 45 units of 13.736263 ms make about 618.1 ms.
    EXPECT_NEAR(DosWindowStepMs(6), 45 * 13.736263, 1e-9);
    EXPECT_NEAR(DosWindowStepMs(16), 7 * 13.736263, 1e-9);
}

} // namespace
