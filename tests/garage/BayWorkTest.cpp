// The rules of game 1's bay work as tables: clicks on screws, the wire and empty slots.
#include "garage/BayWork.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace garage;

// One click and what it must return. The screw number is ignored for a wire click, and ticks is
// the whole cost of the click, including any work time added to it.
struct Step {
    char what; // 's' screw, 'w' wire
    int screw;
    int ticks;
    BayFollowUp followUp;
};

// A starting bay, the clicks made on it in order, and the state left at the end. In slots, 0 is a
// fitted part, 1 one whose removal has begun, 2 an empty slot, 3 a part being lowered and 4 a part
// placed but not yet fastened.
struct Sequence {
    const char* name;
    bool dos;
    std::array<int, kBaySlotCount> slots;
    std::vector<Step> steps;
    std::array<int, kBaySlotCount> slotsAfter;
    bool wireAfter;
};

// Builds a bay whose screws and wire agree with its slots: a placed part has its screws out, any
// other slot has them tight. Only screws the chosen art has are set. The wire depends on the
// engine slot alone and is off just when the engine is placed.
BayWork Complete(const std::array<int, kBaySlotCount>& slots, bool dos) {
    BayWork work;
    work.slots = slots;
    for (int slot = 0; slot < kBaySlotCount; ++slot)
        for (int i = 0; i < BayScrewCount(slot, dos); ++i)
            work.screws[static_cast<std::size_t>(BayScrewOfSlot(slot, i))] =
                slots[static_cast<std::size_t>(slot)] == kBayPlaced ? kScrewOut : kScrewTight;
    work.wireAttached = slots[0] != kBayPlaced;
    return work;
}

// Checks that the last fastening, whichever it is, decides the follow-up. A screw click costs 29
// ticks and a wire click 59. The click that frees a part also adds its work time, so an engine
// freed by its wire costs 59 + 900 = 959. Fastening a placed part ends in Finish with no time
// added.
TEST(BayWorkTest, ClickSequences) {
    using F = BayFollowUp;
    const std::array<int, 5> fitted{0, 0, 0, 0, 0};
    const Sequence sequences[] = {
        {"engine: screw twice, then the wire",
         false,
         fitted,
         {{'s', 0, 29, F::None}, {'s', 0, 29, F::None}, {'w', 0, 59 + 900, F::Remove}},
         {1, 0, 0, 0, 0},
         false},
        {"engine: the wire first, then the screw",
         false,
         fitted,
         {{'w', 0, 59, F::None}, {'s', 0, 29, F::None}, {'s', 0, 29 + 900, F::Remove}},
         {1, 0, 0, 0, 0},
         false},
        {"the wire alone twice puts it back",
         false,
         fitted,
         {{'w', 0, 59, F::None}, {'w', 0, 59, F::None}},
         {1, 0, 0, 0, 0},
         true},
        {"an out screw clicked again costs and changes nothing",
         false,
         fitted,
         {{'s', 0, 29, F::None}, {'s', 0, 29, F::None}, {'s', 0, 29, F::None}},
         {1, 0, 0, 0, 0},
         true},
        {"manifold: both screws out",
         false,
         fitted,
         {{'s', 1, 29, F::None}, {'s', 1, 29, F::None}, {'s', 2, 29, F::None}, {'s', 2, 29 + 450, F::Remove}},
         {0, 1, 0, 0, 0},
         true},
        {"Amiga carburettor: one screw",
         false,
         fitted,
         {{'s', 4, 29, F::None}, {'s', 4, 29 + 225, F::Remove}},
         {0, 0, 0, 1, 0},
         true},
        {"DOS carburettor: two screws",
         true,
         fitted,
         {{'s', 5, 29, F::None}, {'s', 5, 29, F::None}, {'s', 8, 29, F::None}, {'s', 8, 29 + 225, F::Remove}},
         {0, 0, 0, 0, 1},
         true},
        {"empty slot: its screws do nothing and cost nothing",
         false,
         {2, 2, 2, 2, 2},
         {{'s', 0, 0, F::None}, {'w', 0, 0, F::None}},
         {2, 2, 2, 2, 2},
         true},
        {"lowering: a screw costs but does nothing",
         false,
         {0, 3, 2, 2, 2},
         {{'s', 1, 29, F::None}},
         {0, 3, 2, 2, 2},
         true},
        {"placed engine: screw in twice, then the wire",
         false,
         {4, 2, 2, 2, 2},
         {{'s', 0, 29, F::None}, {'s', 0, 29, F::None}, {'w', 0, 59, F::Finish}},
         {4, 2, 2, 2, 2},
         true},
        {"placed engine: the wire first, then the screw",
         false,
         {4, 2, 2, 2, 2},
         {{'w', 0, 59, F::None}, {'s', 0, 29, F::None}, {'s', 0, 29, F::Finish}},
         {4, 2, 2, 2, 2},
         true},
        {"placed DOS carburettor: two screws, two clicks each",
         true,
         {0, 0, 4, 2, 2},
         {{'s', 3, 29, F::None}, {'s', 3, 29, F::None}, {'s', 6, 29, F::None}, {'s', 6, 29, F::Finish}},
         {0, 0, 4, 2, 2},
         true},
    };
    for (const Sequence& seq : sequences) {
        SCOPED_TRACE(seq.name);
        // The bay is built once per sequence and carries over from click to click, so a wrong
        // early step can make later ones fail too. The first failing index is the one to look at.
        BayWork work = Complete(seq.slots, seq.dos);
        for (std::size_t i = 0; i < seq.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = seq.steps[i];
            const BayClick click =
                step.what == 'w' ? ClickBayWire(work, seq.dos) : ClickBayScrew(work, step.screw, seq.dos);
            EXPECT_EQ(click.ticks, step.ticks);
            EXPECT_EQ(click.followUp, step.followUp);
        }
        EXPECT_EQ(work.slots, seq.slotsAfter);
        EXPECT_EQ(work.wireAttached, seq.wireAfter);
    }
}

// Uses one of the manifold's two screws and leaves the other tight, so the part never comes free
// and only the screw's own states are seen: tight, half out, out. The screw falls on the click
// that takes it out, not on the first.
TEST(BayWorkTest, ScrewStatesAndFalls) {
    BayWork work = Complete({0, 0, 0, 0, 0}, false);
    BayClick click = ClickBayScrew(work, 1, false);
    EXPECT_EQ(work.screws[1], kScrewHalfOut);
    EXPECT_TRUE(click.turned);
    EXPECT_FALSE(click.screwFalls);
    click = ClickBayScrew(work, 1, false);
    EXPECT_EQ(work.screws[1], kScrewOut);
    EXPECT_TRUE(click.screwFalls);
    // Clicked again while out it turns and falls again (the ratchet plays).
    click = ClickBayScrew(work, 1, false);
    EXPECT_TRUE(click.turned);
    EXPECT_TRUE(click.screwFalls);
    // Screw numbers that don't exist must cost nothing, even though BaySlotOfScrew gives slot 1
    // for both.
    EXPECT_EQ(ClickBayScrew(work, 9, false).ticks, 0);
    EXPECT_EQ(ClickBayScrew(work, -1, false).ticks, 0);
}

// Parts go in from the bottom up: engine, manifold, carburettors. The part below must be fitted
// (state 0); an engine that is missing, being removed or merely placed gives NeedEngine alike. A
// slot that isn't empty, lies past the manifold's carburettor places or doesn't exist gives None.
TEST(BayWorkTest, PartClicksAndTheFirstEmptySlot) {
    struct Case {
        std::array<int, 5> slots;
        int slot;
        int carburetorSlots;
        BayPartAction action;
    };
    using A = BayPartAction;
    const Case cases[] = {
        {{2, 2, 2, 2, 2}, 0, 1, A::OpenList},     {{2, 2, 2, 2, 2}, 1, 1, A::NeedEngine},
        {{1, 2, 2, 2, 2}, 1, 1, A::NeedEngine},   {{4, 2, 2, 2, 2}, 1, 1, A::NeedEngine},
        {{0, 2, 2, 2, 2}, 1, 1, A::OpenList},     {{0, 2, 2, 2, 2}, 2, 1, A::NeedManifold},
        {{0, 1, 2, 2, 2}, 2, 1, A::NeedManifold}, {{0, 0, 2, 2, 2}, 2, 1, A::OpenList},
        {{0, 0, 2, 2, 2}, 3, 1, A::None},         {{0, 0, 0, 2, 2}, 3, 2, A::OpenList},
        {{0, 0, 0, 0, 0}, 0, 3, A::None},         {{3, 0, 0, 0, 0}, 0, 3, A::None},
        {{0, 0, 0, 0, 0}, 7, 3, A::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.slots) + " slot " + std::to_string(c.slot));
        BayWork work;
        work.slots = c.slots;
        EXPECT_EQ(ClickBayPart(work, c.slot, c.carburetorSlots), c.action);
    }
    BayWork work;
    // Slots 3 and 4 are both empty, so the result depends only on the number of carburettor
    // places: with two places, slots 2 and 3 count and the answer is 3.
    work.slots = {0, 0, 0, 2, 2};
    // A single-carburettor manifold has no place 3 or 4 to fill.
    EXPECT_EQ(FirstEmptyBaySlot(work, 1), -1);
    EXPECT_EQ(FirstEmptyBaySlot(work, 2), 3);
    work.slots = {0, 2, 2, 2, 2};
    EXPECT_EQ(FirstEmptyBaySlot(work, 1), 1);
}

// A pending part replaces the given one only where its slot is being lowered (3) or placed (4).
// Slot 2 is fitted and slot 3 empty, so their pending kind 2 must not appear and the given 0
// stays; slot 4 is placed and shows its pending kind 1.
TEST(BayWorkTest, PendingPartsShowInTheirSlots) {
    BayWork work;
    work.slots = {3, 4, 0, 2, 4};
    work.pendingEngine.type = 7;
    work.pendingManifold.type = 5;
    work.pendingCarburetors = {Part(0, 0, 4, 325, 2), Part(0, 0, 4, 325, 2), Part(0, 0, 4, 325, 1)};
    const BayParts shown = BayPartsShown(work, {3, 0, {0, 0, 0}});
    EXPECT_EQ(shown, (BayParts{7, 5, {0, 0, 1}}));
    // These are the times that the click sequences add to the click that frees a part; all three
    // carburettor slots share one value.
    for (int slot : {0, 1, 2, 3, 4})
        EXPECT_EQ(BayWorkTime(slot), slot == 0 ? 900 : slot == 1 ? 450 : 225);
}

} // namespace
