// Game 2's engine bay rules over plain state: the screws of each slot in both arts, the order
// parts come off and go on, clicks on screws and the wire, which slot the Parts button opens,
// what a fitted spare costs, the DOS data's re-tune and the spare lists' row names.
#include "garage/Vl2BayRules.h"

#include "game/PartTables.h"
#include "race/CarPerformance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace garage;

// One letter for each state, so that five of them read as a bay from the engine in slot 0, through
// the manifold in slot 1, to the carburettors in slots 2 to 4. A Loosening part still counts as
// the car's; a Placed one is a spare laid in the slot but not yet on the car.
constexpr int F = kVl2Fitted;
constexpr int L = kVl2Loosening;
constexpr int E = kVl2Empty;
constexpr int P = kVl2Placed;

TEST(Vl2BayRules, ScrewsOfEachSlotInBothArts) {
    struct Row {
        int slot;
        bool dos;
        int manifoldRow;
        int first, count;
    };
    // DOS art has six screws in a row, two of them for the manifold. Amiga art gives the engine
    // none, the manifold four, or six on manifold row 8, and each carburettor two. The first screw
    // of a slot does not move with the manifold: carburettor 0 starts at 6 even when screws 4 and
    // 5 are not in use. An unknown slot has no screws.
    const Row rows[] = {
        {0, true, 0, 0, 1},  {1, true, 0, 1, 2},  {1, true, 8, 1, 2},   {2, true, 0, 3, 1},
        {3, true, 0, 4, 1},  {4, true, 0, 5, 1},  {0, false, 0, 0, 0},  {0, false, 8, 0, 0},
        {1, false, 0, 0, 4}, {1, false, 7, 0, 4}, {1, false, 8, 0, 6},  {1, false, -3, 0, 4},
        {2, false, 8, 6, 2}, {3, false, 0, 8, 2}, {4, false, 0, 10, 2}, {5, false, 0, 0, 0},
        {-1, true, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("slot " + std::to_string(r.slot) + (r.dos ? " DOS" : " Amiga") + " row " +
                     std::to_string(r.manifoldRow));
        EXPECT_EQ(Vl2BayFirstScrew(r.slot, r.dos), r.first);
        EXPECT_EQ(Vl2BayScrewCount(r.slot, r.dos, r.manifoldRow), r.count);
    }

    // Every screw of a slot leads back to it; screws beyond the art's slots belong to none.
    for (bool dos : {false, true})
        for (int slot = 0; slot < kVl2SlotCount; ++slot)
            for (int i = 0; i < Vl2BayScrewCount(slot, dos, 8); ++i)
                EXPECT_EQ(Vl2BaySlotOfScrew(Vl2BayFirstScrew(slot, dos) + i, dos), slot) << dos << slot << i;
    // The reverse lookup takes no manifold row, so Amiga screws 4 and 5 lead to slot 1 even for a
    // four-screw manifold.
    const std::vector<int> amiga = {1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4};
    // DOS art ends at screw 5; the rest of the shared array of twelve belongs to no slot.
    const std::vector<int> dosSlots = {0, 1, 1, 2, 3, 4, -1, -1, -1, -1, -1, -1};
    for (int n = 0; n < kVl2ScrewCount; ++n) {
        EXPECT_EQ(Vl2BaySlotOfScrew(n, false), amiga[static_cast<std::size_t>(n)]) << n;
        EXPECT_EQ(Vl2BaySlotOfScrew(n, true), dosSlots[static_cast<std::size_t>(n)]) << n;
    }
    for (int n : {-1, 12, 1000})
        EXPECT_EQ(Vl2BaySlotOfScrew(n, false), -1) << n;
}

// A screw is 0 when fully in, 1 halfway and 2 when out. A short list leaves the remaining screws
// at 0, so the defaults describe a bay with its wire on and its screws tight.
Vl2BayState Bay(std::array<int, 5> slots, bool wire = true, std::array<int, 12> screws = {}) {
    Vl2BayState bay;
    bay.slots = slots;
    bay.screws = screws;
    bay.wireAttached = wire;
    return bay;
}

TEST(Vl2BayRules, PartsAboveAndAllScrews) {
    // Just the slots with higher numbers count, and any state but Empty is in the way, whether
    // Placed or Loosening. Slot 4 has nothing above it, so the answer there is true even when the
    // bay is full.
    EXPECT_TRUE(Vl2BayPartsAboveRemoved(Bay({F, F, E, E, E}), 1));
    EXPECT_FALSE(Vl2BayPartsAboveRemoved(Bay({F, F, E, E, P}), 1));
    EXPECT_FALSE(Vl2BayPartsAboveRemoved(Bay({F, L, E, E, E}), 0));
    EXPECT_TRUE(Vl2BayPartsAboveRemoved(Bay({F, F, F, F, F}), 4));

    // The Amiga engine: the wire alone.
    EXPECT_TRUE(Vl2BayAllScrewsOut(Bay({L, E, E, E, E}, false), 0, false, 0));
    // With no engine screws in Amiga art the wire decides by itself, in both directions: the check
    // below passes with twelve screws out because none of them is the engine's.
    EXPECT_FALSE(Vl2BayAllScrewsOut(Bay({L, E, E, E, E}, true), 0, false, 0));
    EXPECT_TRUE(
        Vl2BayAllScrewsIn(Bay({P, E, E, E, E}, true, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}), 0, false, 0));
    // The DOS engine: screw 0 and the wire.
    EXPECT_FALSE(Vl2BayAllScrewsOut(Bay({L, E, E, E, E}, false), 0, true, 0));
    EXPECT_TRUE(Vl2BayAllScrewsOut(Bay({L, E, E, E, E}, false, {2}), 0, true, 0));
    // The six-screw manifold also needs screws 4 and 5.
    const Vl2BayState four = Bay({F, L, E, E, E}, true, {2, 2, 2, 2, 0, 0});
    // The same screws give two answers: manifold row 0 asks for screws 0 to 3, which are out,
    // while row 8 also asks for 4 and 5, which are still in.
    EXPECT_TRUE(Vl2BayAllScrewsOut(four, 1, false, 0));
    EXPECT_FALSE(Vl2BayAllScrewsOut(four, 1, false, 8));
    // A slot that does not exist answers false, though having no screws it could pass for one with
    // none left in.
    EXPECT_FALSE(Vl2BayAllScrewsOut(four, 7, false, 0));
}

// A click turns a screw one step, outwards on a fitted or loosening part and inwards on a placed
// one. The first turn makes a fitted part Loosening. A part still in a higher slot blocks the
// click and nothing changes. When the last screw or the wire is done, the click reports TakeOff or
// PutOn.
TEST(Vl2BayRules, ClicksTakePartsOffTopDownAndPutThemOnBottomUp) {
    // -1 is the wire.
    constexpr int W = -1;
    using Follow = Vl2FollowUp;
    struct Case {
        const char* name;
        bool dos;
        int manifoldRow;
        Vl2BayState before;
        std::vector<int> clicks;
        // The state after the clicks still shows Loosening or Placed even when the last click
        // asked for TakeOff or PutOn: the rules report what is due, and the slot changes when the
        // caller carries it out.
        Vl2BayState after;
        Vl2Click last;
        // Kept for each click, so that a TakeOff reported too early shows as well: the six-screw
        // manifold must stay silent at its eighth click and report at the twelfth.
        std::vector<Follow> followUps; // of every click
    };
    // Used for the placed Amiga engine: PutOn must come from the wire although no screw of the
    // array is in.
    const std::array<int, 12> allOut = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    // Points to watch: a manifold is blocked by a carburettor that is merely placed; a third click
    // on an out screw leaves it at 2 and does not complete the other three; the DOS engine needs
    // its screw turned twice and the wire off, in either order, and reports with whichever comes
    // last.
    const Case cases[] = {
        {"carburettor 0 under carburettor 1",
         false,
         0,
         Bay({F, F, F, F, E}),
         {6},
         Bay({F, F, F, F, E}),
         {true, false, false, Follow::None},
         {Follow::None}},
        {"manifold under a placed carburettor",
         false,
         0,
         Bay({F, F, P, E, E}, true, {0, 0, 0, 0, 0, 0, 2, 2}),
         {0},
         Bay({F, F, P, E, E}, true, {0, 0, 0, 0, 0, 0, 2, 2}),
         {true, false, false, Follow::None},
         {Follow::None}},
        {"top carburettor comes off after both screws",
         false,
         0,
         Bay({F, F, F, F, E}),
         {8, 8, 9, 9},
         Bay({F, F, F, L, E}, true, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2}),
         {false, true, true, Follow::TakeOff},
         {Follow::None, Follow::None, Follow::None, Follow::TakeOff}},
        {"an out screw still turns and stays out",
         false,
         0,
         Bay({F, F, E, E, E}),
         {0, 0, 0},
         Bay({F, L, E, E, E}, true, {2}),
         {false, true, true, Follow::None},
         {Follow::None, Follow::None, Follow::None}},
        {"four-screw manifold",
         false,
         0,
         Bay({F, F, E, E, E}),
         {0, 0, 1, 1, 2, 2, 3, 3},
         Bay({F, L, E, E, E}, true, {2, 2, 2, 2}),
         {false, true, true, Follow::TakeOff},
         {Follow::None, Follow::None, Follow::None, Follow::None, Follow::None, Follow::None, Follow::None,
          Follow::TakeOff}},
        {"six-screw manifold",
         false,
         8,
         Bay({F, F, E, E, E}),
         {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5},
         Bay({F, L, E, E, E}, true, {2, 2, 2, 2, 2, 2}),
         {false, true, true, Follow::TakeOff},
         {Follow::None, Follow::None, Follow::None, Follow::None, Follow::None, Follow::None, Follow::None,
          Follow::None, Follow::None, Follow::None, Follow::None, Follow::TakeOff}},
        {"Amiga engine by the wire alone",
         false,
         0,
         Bay({F, E, E, E, E}),
         {W},
         Bay({L, E, E, E, E}, false),
         {false, true, true, Follow::TakeOff},
         {Follow::TakeOff}},
        {"Amiga engine under its manifold",
         false,
         0,
         Bay({F, F, E, E, E}),
         {W},
         Bay({F, F, E, E, E}),
         {true, false, false, Follow::None},
         {Follow::None}},
        {"placed Amiga engine goes on with the wire",
         false,
         0,
         Bay({P, E, E, E, E}, false, allOut),
         {W},
         Bay({P, E, E, E, E}, true, allOut),
         {false, true, true, Follow::PutOn},
         {Follow::PutOn}},
        {"DOS engine: wire then screw",
         true,
         0,
         Bay({F, E, E, E, E}),
         {W, 0, 0},
         Bay({L, E, E, E, E}, false, {2}),
         {false, true, true, Follow::TakeOff},
         {Follow::None, Follow::None, Follow::TakeOff}},
        {"DOS engine: screw then wire",
         true,
         0,
         Bay({F, E, E, E, E}),
         {0, 0, W},
         Bay({L, E, E, E, E}, false, {2}),
         {false, true, true, Follow::TakeOff},
         {Follow::None, Follow::None, Follow::TakeOff}},
        {"placed carburettor screws in, one step a click",
         true,
         0,
         Bay({F, F, P, E, E}, true, {0, 0, 0, 2}),
         {3, 3},
         Bay({F, F, P, E, E}, true, {0, 0, 0, 0}),
         {false, true, true, Follow::PutOn},
         {Follow::None, Follow::PutOn}},
        {"screw of an empty slot",
         false,
         0,
         Bay({F, F, E, E, E}),
         {10},
         Bay({F, F, E, E, E}),
         {false, false, true, Follow::None},
         {Follow::None}},
        {"wire of an empty engine slot",
         false,
         0,
         Bay({E, E, E, E, E}, false),
         {W},
         Bay({E, E, E, E, E}, false),
         {false, false, false, Follow::None},
         {Follow::None}},
        {"a screw of no slot",
         true,
         0,
         Bay({F, F, F, F, F}),
         {7},
         Bay({F, F, F, F, F}),
         {false, false, false, Follow::None},
         {Follow::None}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vl2BayState bay = c.before;
        Vl2Click click;
        std::vector<Follow> follows;
        for (int n : c.clicks) {
            // Both calls change the bay in place, so each click starts from what the one before
            // left. After the loop, click holds the result of the last.
            click = n == W ? Vl2ClickWire(bay, c.dos, c.manifoldRow)
                           : Vl2ClickScrew(bay, n, c.dos, c.manifoldRow);
            follows.push_back(click.followUp);
        }
        EXPECT_EQ(bay.slots, c.after.slots);
        EXPECT_EQ(bay.screws, c.after.screws);
        EXPECT_EQ(bay.wireAttached, c.after.wireAttached);
        EXPECT_EQ(click.blocked, c.last.blocked);
        EXPECT_EQ(click.turned, c.last.turned);
        EXPECT_EQ(click.rebuild, c.last.rebuild);
        EXPECT_EQ(follows, c.followUps);
    }
}

// Vl2SyncSlots brings the bay in line with the parts the car has. A present part becomes Fitted
// with its screws at 0, a missing one Empty with its screws at 2, and the wire follows the engine.
// The exception is a Placed spare on the same car, which keeps its state and screws, because the
// car does not have that part yet.
TEST(Vl2BayRules, SlotsFollowTheCarButAPlacedSpareStaysForTheSameCar) {
    const std::array<bool, 5> all = {true, true, true, true, true};
    // A car with its engine but no manifold, so a manifold in the bay can only be a placed spare.
    const std::array<bool, 5> bare = {true, false, false, false, false};
    struct Case {
        const char* name;
        bool dos;
        bool sameCar;
        std::array<bool, 5> present;
        Vl2BayState before;
        Vl2BayState after;
    };
    // Uneven on purpose: with screws at 1, 2 and 0, a sync that reset them to one value would be
    // noticed.
    const std::array<int, 12> placedManifold = {1, 2, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    // In the half-loosened case all six manifold screws return to 0 while those of the empty
    // carburettor slots stay at 2. In the DOS case screws 0 to 5 are set, and 6 and 7 keep their
    // old 2 because no slot owns them.
    const Case cases[] = {
        {"half-loosened manifold is fitted again",
         false,
         true,
         {true, true, false, false, false},
         Bay({F, L, E, E, E}, true, {1, 2, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2}),
         Bay({F, F, E, E, E}, true, {0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2})},
        {"same car keeps the placed manifold", false, true, bare, Bay({F, P, E, E, E}, true, placedManifold),
         Bay({F, P, E, E, E}, true, placedManifold)},
        {"another car drops it", false, false, bare, Bay({F, P, E, E, E}, true, placedManifold),
         Bay({F, E, E, E, E}, true, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2})},
        {"placed engine keeps its wire",
         true,
         true,
         {false, false, false, false, false},
         Bay({P, E, E, E, E}, true, {1, 2, 2, 2, 2, 2}),
         Bay({P, E, E, E, E}, true, {1, 2, 2, 2, 2, 2})},
        {"a complete car in DOS art", true, false, all, Bay({E, E, E, E, E}, false, {2, 2, 2, 2, 2, 2, 2, 2}),
         Bay({F, F, F, F, F}, true, {0, 0, 0, 0, 0, 0, 2, 2})},
        {"an empty car",
         false,
         false,
         {false, false, false, false, false},
         Bay({F, F, F, F, F}),
         Bay({E, E, E, E, E}, false, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vl2BayState bay = c.before;
        Vl2SyncSlots(bay, c.present, c.sameCar, c.dos);
        // Whole states are compared, so a stray change to a screw or the wire fails the case too.
        EXPECT_EQ(bay, c.after);
    }
}

// The search goes from the engine upwards and stops at the first empty slot. A spare may go there
// if the part below is Fitted; one that is Placed or Loosening gives -1, as nothing can rest on it
// yet.
TEST(Vl2BayRules, PartsOpensTheFirstEmptySlotThatMayTakeASpare) {
    struct Case {
        std::array<int, 5> slots;
        int carburetorSlots;
        int opens;
    };
    // The carburettor count closes the upper slots: with 2, slots 2 and 3 are in use and slot 4 is
    // passed over, with 3 it opens, and with 0 a bare manifold opens nothing. A count of -1 sets
    // no limit.
    const Case cases[] = {
        {{E, E, E, E, E}, 2, 0},  {{F, E, E, E, E}, 2, 1},  {{F, F, E, E, E}, 2, 2},
        {{F, F, F, E, E}, 2, 3},  {{F, F, F, F, E}, 2, -1}, {{F, F, F, F, E}, 3, 4},
        {{F, F, F, F, F}, 3, -1}, {{F, P, E, E, E}, 2, -1}, {{F, F, P, E, E}, 2, -1},
        {{L, E, E, E, E}, 1, -1}, {{F, F, E, E, E}, 0, -1}, {{F, F, F, F, E}, -1, 4},
        {{F, L, E, E, E}, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.slots) + " slots " + std::to_string(c.carburetorSlots));
        EXPECT_EQ(Vl2PickEmptySlot(Bay(c.slots), c.carburetorSlots), c.opens);
    }
}

TEST(Vl2BayRules, FittingASpareByMakerAndKind) {
    // A manifold takes half the engine's ticks and a carburettor a quarter. Passing true cuts each
    // to three quarters, as from 1200 to 900.
    EXPECT_EQ(Vl2FitTicks(0, true), 900);
    EXPECT_EQ(Vl2FitTicks(0, false), 1200);
    EXPECT_EQ(Vl2FitTicks(1, true), 450);
    EXPECT_EQ(Vl2FitTicks(1, false), 600);
    for (int slot : {2, 3, 4}) {
        EXPECT_EQ(Vl2FitTicks(slot, true), 225);
        EXPECT_EQ(Vl2FitTicks(slot, false), 300);
    }
    // Makers 3 and 4 fit everything, on either side.
    for (int vendor = 0; vendor <= 4; ++vendor)
        for (int maker = 0; maker <= 4; ++maker) {
            // The rule is the same seen from the part or from the car: a part of maker 0 fits a
            // car of maker 3, and a part of maker 3 fits a car of maker 0, but 0 and 1 do not go
            // together.
            const bool makerFits = vendor == maker || vendor >= 3 || maker >= 3;
            EXPECT_EQ(Vl2EngineFits(EnginePart(0, 0, 0, vendor, 289), maker), makerFits) << vendor << maker;
            Part manifold(0, 0, vendor, 0, 0);
            EXPECT_EQ(Vl2ManifoldFits(manifold, maker, 0), makerFits) << vendor << maker;
            Part carburetor(0, 0, vendor, 0, 0);
            EXPECT_EQ(Vl2CarburetorFits(carburetor, maker, 0), makerFits) << vendor << maker;
        }
    // Kinds follow what the engine type and the manifold are offered.
    for (int engineType = 0; engineType <= 8; ++engineType)
        for (int kind = 0; kind <= 9; ++kind)
            EXPECT_EQ(Vl2ManifoldFits(Part(0, 0, 4, 0, kind), 4, engineType),
                      IsManifoldKindOffered(kind, engineType))
                << engineType << " " << kind;
    // Vendor and maker are both 4 here, so the maker test passes and the kind alone decides. Kinds
    // -1 and 3 lie outside the three named carburettors, and the answer must still agree with the
    // offer table.
    for (int manifold = 0; manifold <= 8; ++manifold)
        for (int kind = -1; kind <= 3; ++kind)
            EXPECT_EQ(Vl2CarburetorFits(Part(0, 0, 4, 0, kind), 4, manifold),
                      IsCarburetorKindOffered(kind, manifold))
                << manifold << " " << kind;
}

TEST(Vl2BayRules, DosReTuneDrawsAStepFromMinusFiveToThree) {
    // Eighteen draws are two full rounds of the nine steps: draw 0 gives -5, draw 8 gives 3 and
    // draw 9 starts again at -5.
    for (std::uint32_t draw = 0; draw < 18; ++draw) {
        const int tune = Vl2RandomTune(draw);
        EXPECT_EQ(TuneStepFromLevel(tune), static_cast<int>(draw % 9) - 5) << draw;
        EXPECT_EQ(tune, TuneLevelFromStep(static_cast<int>(draw % 9) - 5));
    }
    // Unsigned: the largest draw is 3 mod 9, step -2.
    EXPECT_EQ(TuneStepFromLevel(Vl2RandomTune(0xffffffffu)), -2);
}

TEST(Vl2BayRules, SpareRowNames) {
    // Stands in for the newspaper's list of names: it knows kind 1 of maker 2 and answers with an
    // empty string otherwise, which must send the caller on to the built-in name.
    auto paper = [](int kind, int maker) {
        return kind == 1 && maker == 2 ? std::string("Paper's name") : std::string();
    };
    EnginePart named(0, 0, 0, 2, 289);
    named.name = "Own engine";
    // The order of preference is the part's own name, then the paper's, then the built-in one. The
    // lookup may be left out, as in the last engine check, and the built-in name is used.
    EXPECT_EQ(Vl2SpareEngineName(named, paper), "Own engine");
    EXPECT_EQ(Vl2SpareEngineName(EnginePart(1, 0, 0, 2, 289), paper), "Paper's name");
    EXPECT_EQ(Vl2SpareEngineName(EnginePart(1, 0, 0, 1, 289), paper), EnginePart(1, 0, 0, 1, 289).GetName());
    EXPECT_EQ(Vl2SpareEngineName(EnginePart(1, 0, 0, 2, 289)), EnginePart(1, 0, 0, 2, 289).GetName());

    Part manifold(0, 0, 2, 0, 1);
    EXPECT_EQ(Vl2SpareManifoldName(manifold, paper), "Paper's name");
    // With the vendor changed the paper no longer knows the part, and a manifold's built-in name
    // is the same plain word for whatever kind, even 77.
    manifold.vendor = 0;
    EXPECT_EQ(Vl2SpareManifoldName(manifold, paper), "Manifold");
    EXPECT_EQ(Vl2SpareManifoldName(Part(0, 0, 2, 0, 77)), "Manifold");
    manifold.name = "Own manifold";
    EXPECT_EQ(Vl2SpareManifoldName(manifold, paper), "Own manifold");

    // Indexed by kind; the last entry is the fallback for kinds outside 0 to 2, such as 3 and -1.
    const char* carburetors[] = {"2-brl carb. Fits all models.", "4-brl carb. Fits all models.",
                                 "4-brl racing carb. Fits all models.", "Carburetor"};
    for (int kind = 0; kind <= 3; ++kind)
        EXPECT_EQ(Vl2SpareCarburetorName(Part(0, 0, 4, 0, kind)), carburetors[kind]);
    EXPECT_EQ(Vl2SpareCarburetorName(Part(0, 0, 4, 0, -1)), "Carburetor");
    Part ownCarb(0, 0, 4, 0, 1);
    ownCarb.name = "Own carb";
    EXPECT_EQ(Vl2SpareCarburetorName(ownCarb), "Own carb");

    // Wear counts hundredths of a percent and the fraction is dropped: 99 is below one percent and
    // still reads as new, 5050 gives 50. Values past the end are held at 100, and a negative wear
    // reads as new.
    EXPECT_EQ(Vl2SpareWearLabel(0), "(new)");
    EXPECT_EQ(Vl2SpareWearLabel(99), "(new)");
    EXPECT_EQ(Vl2SpareWearLabel(100), "(1% worn)");
    EXPECT_EQ(Vl2SpareWearLabel(5050), "(50% worn)");
    EXPECT_EQ(Vl2SpareWearLabel(99999), "(100% worn)");
    EXPECT_EQ(Vl2SpareWearLabel(-5), "(new)");
}

} // namespace
