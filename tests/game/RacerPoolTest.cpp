/*
 * Checks the pool of 21 opponents: how it is built from the car specs, who is picked to race, and
 * what a race does to a driver. Build deals the drivers into three tiers of seven by weight class,
 * PickOpponent marks its choice with state 1, and OnPlayerWon or OnPlayerLost then frees or
 * retires him. Building draws from the shared random engine, so the pools here are made through a
 * helper that seeds it first. Driver and spec indexes may come from a damaged save, and bad ones
 * must do no harm.
 */
#include "game/RacerPool.h"

#include "data/DosArtMode.h"
#include "game/PartTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Packs the fields as the raw record holds them, high byte first: a value of 1000 (0x3E8) becomes
// 0x03 in raw[0] and 0xE8 in raw[1], and the part word fills raw[4] and raw[5] the same way. The
// weight class is the single byte raw[2].
VlCarSpecEntry Spec(unsigned value, int weight, unsigned partWord = 0) {
    VlCarSpecEntry s;
    s.raw[0] = static_cast<uint8_t>(value >> 8);
    s.raw[1] = static_cast<uint8_t>(value);
    s.raw[2] = static_cast<uint8_t>(weight);
    s.raw[4] = static_cast<uint8_t>(partWord >> 8);
    s.raw[5] = static_cast<uint8_t>(partWord);
    return s;
}

// Eight light, eight middle and eight heavy cars, one slot without a car between them.
std::vector<VlCarSpecEntry> FullSpecs() {
    std::vector<VlCarSpecEntry> specs;
    for (int i = 0; i < 24; ++i)
        specs.push_back(Spec(1000 + i, (i / 8) * 3 + i % 3, static_cast<unsigned>(i % 3)));
    // The weight classes run 0 to 2, 3 to 5 and 6 to 8 over the three groups. The empty slot makes
    // 25 specs and moves each car from the sixth on up by one, so a spec index is not the car's
    // number in the loop.
    specs.insert(specs.begin() + 5, Spec(0, 0));
    return specs;
}

RacerPool BuiltPool(const std::vector<VlCarSpecEntry>& specs, std::uint32_t seed = 7) {
    // Must come before Build, which draws from this engine. The picks a test makes afterwards go
    // on from the same stream and so repeat too.
    SeedRandomEngine(seed);
    RacerPool pool;
    pool.Build(specs, std::vector<std::uint8_t>(specs.size(), 3));
    return pool;
}

TEST(RacerPool, BuildMakesThreeTiersOfSeven) {
    const std::vector<VlCarSpecEntry> specs = FullSpecs();
    RacerPool pool = BuiltPool(specs);
    const auto& entries = pool.GetEntries();
    ASSERT_EQ(entries.size(), 21u);
    for (int i = 0; i < 21; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].driver, i);
        EXPECT_EQ(entries[i].state, 0);
        EXPECT_LE(entries[i].paint, 12);
        const VlCarSpecEntry& spec = specs[entries[i].car_spec];
        EXPECT_TRUE(spec.HasModel()) << "the empty slot never races";
        // Three weight classes make a tier, with everything from 6 up in the last: class 4 gives 4
        // / 3 = 1, the tier of drivers 7 to 13.
        EXPECT_EQ(std::min(2, spec.raw[2] / 3), i / 7) << "tier by weight class";
        // The engine-class bit follows the car spec; the decal tier is 0 to 8.
        EXPECT_EQ((entries[i].flags & 8) != 0, spec.PartBits0() == 2);
        EXPECT_LE(entries[i].flags >> 4, 8);
    }
    EXPECT_EQ(pool.CountActive(), 21);

    // The same seed builds the same pool.
    RacerPool again = BuiltPool(specs);
    // This holds only because the helper seeds the engine again; a second Build on the running
    // stream would start from other draws.
    EXPECT_EQ(again.GetEntries(), entries);
}

TEST(RacerPool, ShortTierRepeatsSpecZeroAndDosArtLimitsPaints) {
    // Only two light cars: the light tier's other five drive spec 0; nobody else has a car.
    const std::vector<VlCarSpecEntry> specs = {Spec(0, 0), Spec(900, 1), Spec(800, 2)};
    // The flag matters while Build draws the paints, so it is on just for that call. There is no
    // fixture here to reset it, and left on it would reach the other tests.
    DosArtChosen = true;
    RacerPool pool = BuiltPool(specs);
    DosArtChosen = false;
    const auto& entries = pool.GetEntries();
    ASSERT_EQ(entries.size(), 21u);
    std::multiset<int> light;
    for (int i = 0; i < 7; ++i)
        light.insert(entries[i].car_spec);
    // A multiset, because which driver gets which car is left to the draw; only the seven specs as
    // a group are fixed.
    EXPECT_EQ(light, (std::multiset<int>{0, 0, 0, 0, 0, 1, 2}));
    for (int i = 7; i < 21; ++i)
        EXPECT_EQ(entries[i].car_spec, 0) << i;
    // Under the DOS art the paints stop at 5, not at 12.
    for (const RacerEntry& e : entries)
        EXPECT_LE(e.paint, 5);
}

TEST(RacerPool, PickSkipsRetiredAndAvoidsTheLastChallenger) {
    RacerPool pool = BuiltPool(FullSpecs());
    auto& entries = pool.GetEntries();
    for (int i = 0; i < 21; ++i)
        if (i != 4 && i != 9)
            entries[i].state = kRacerRetired;
    EXPECT_EQ(pool.CountActive(), 2);
    for (int round = 0; round < 30; ++round) {
        // The last argument is the previous challenger. Driver 9 wins each round although he
        // already has state 1 from the first, so only retirement takes a driver out of the draw.
        const int picked = pool.PickOpponent(pool.GetRating(9), 4, 4);
        EXPECT_EQ(picked, 9) << "the last challenger comes back only when nobody else is left";
        EXPECT_EQ(entries[9].state, 1);
    }
    entries[9].state = kRacerRetired;
    EXPECT_EQ(pool.PickOpponent(100, 4, 4), 4) << "the sole candidate, even though he raced last";
    entries[4].state = kRacerRetired;
    // With everybody retired there is no driver to return, and the caller gets -1, which is not a
    // usable index.
    EXPECT_EQ(pool.PickOpponent(100, 4, -1), -1);
}

TEST(RacerPool, PickPrefersCloseRatings) {
    RacerPool pool = BuiltPool(FullSpecs());
    std::vector<int> byDistance(21);
    for (int i = 0; i < 21; ++i)
        byDistance[i] = i;
    const int target = pool.GetRating(10);
    // The sort is stable, so drivers equally far from the target stay in index order, and a tie
    // for the ninth place goes to the lower index. Driver 10 is in the list himself, at distance
    // 0.
    std::stable_sort(byDistance.begin(), byDistance.end(), [&](int a, int b) {
        return std::abs(target - pool.GetRating(a)) < std::abs(target - pool.GetRating(b));
    });
    const std::set<int> closest(byDistance.begin(), byDistance.begin() + 9);
    for (int round = 0; round < 50; ++round) {
        const int picked = pool.PickOpponent(target, 4, -1);
        EXPECT_TRUE(closest.count(picked)) << picked;
    }
}

TEST(RacerPool, BadIndexesFromSavesAreHarmless) {
    const std::vector<VlCarSpecEntry> specs = FullSpecs();
    RacerPool pool = BuiltPool(specs);
    auto& entries = pool.GetEntries();
    // A copy, not a reference: the calls below get indexes of no driver, and the comparison after
    // the loop shows that none of them wrote to a real entry.
    const std::vector<RacerEntry> before = entries;
    for (int bad : {-1, 21, 1000, -2147483647}) {
        SCOPED_TRACE(bad);
        // Bad indexes read as neutral values: the middling rating 70, no standing, and retired, so
        // that nobody would race them.
        EXPECT_EQ(pool.GetRating(bad), 70);
        EXPECT_EQ(pool.GetStanding(bad), 0);
        EXPECT_TRUE(pool.IsRetired(bad));
        pool.RecordRace(bad, true);
        pool.OnPlayerWon(bad, true);
        pool.OnPlayerLost(bad);
        pool.RollUpgrade(bad);
        pool.SetEntrySpec(bad, 3);
        EXPECT_EQ(pool.FindEntrySpec(bad), nullptr);
    }
    EXPECT_EQ(entries, before);

    // An entry whose car spec a save set out of range: neutral rating, no upgrade, and a
    // lost pink slip retires him (no lesser car can be found).
    for (int badSpec : {-5, static_cast<int>(specs.size()), 70000}) {
        SCOPED_TRACE(badSpec);
        pool.SetEntrySpec(2, badSpec);
        entries[2].state = 1;
        EXPECT_EQ(pool.GetRating(2), 70);
        const std::uint8_t flags = entries[2].flags;
        entries[2].races = 20;
        pool.RollUpgrade(2);
        EXPECT_EQ(entries[2].flags, flags);
        // One broken entry must not stop the draw; somebody is still found.
        const int picked = pool.PickOpponent(70, 4, -1);
        EXPECT_GE(picked, 0);
        pool.OnPlayerWon(2, true);
        EXPECT_EQ(entries[2].state, kRacerRetired);
        entries[2].state = 0;
        // Cleared for the next bad spec: a driver already given a second car retires on a lost
        // pink slip anyway, and the check would no longer show that the bad spec was the cause.
        entries[2].recarred = 0;
    }
}

TEST(RacerPool, FatesAfterRaces) {
    const std::vector<VlCarSpecEntry> specs = FullSpecs();
    RacerPool pool = BuiltPool(specs);
    auto& entries = pool.GetEntries();

    // Counters stop at 255.
    entries[0].races = 254;
    entries[0].wins = 254;
    // The first call brings both counters from 254 to 255; the second must leave them there, where
    // a plain byte would wrap to 0.
    pool.RecordRace(0, true);
    pool.RecordRace(0, true);
    EXPECT_EQ(entries[0].races, 255);
    EXPECT_EQ(entries[0].wins, 255);
    pool.RecordRace(0, false);
    EXPECT_EQ(entries[0].races, 255);
    EXPECT_EQ(pool.GetStanding(0), 255);

    // A heavy driver who loses his pink slip comes back once in a lighter car.
    const int heavy = 20;
    const int weight = specs[entries[heavy].car_spec].raw[2];
    entries[heavy].state = 1;
    entries[heavy].races = 9;
    entries[heavy].wins = 3;
    pool.OnPlayerWon(heavy, true);
    EXPECT_EQ(entries[heavy].state, 0);
    EXPECT_EQ(entries[heavy].recarred, 1);
    EXPECT_EQ(entries[heavy].races, 0);
    EXPECT_EQ(entries[heavy].wins, 0);
    EXPECT_LT(specs[entries[heavy].car_spec].raw[2], weight);
    EXPECT_TRUE(specs[entries[heavy].car_spec].HasModel());
    // The comeback is granted once: with recarred set, the next lost pink slip retires him, which
    // leaves 20 of the 21.
    pool.OnPlayerWon(heavy, true);
    EXPECT_EQ(entries[heavy].state, kRacerRetired);
    EXPECT_EQ(pool.CountActive(), 20);

    // The lightest car has nothing lighter: retired at once. A plain win or a loss frees him.
    int lightest = 0;
    for (int i = 0; i < 21; ++i)
        if (specs[entries[i].car_spec].raw[2] == 0)
            lightest = i;
    // The search leaves index 0 if it finds nobody, so this makes sure that a driver of class 0
    // was really found.
    ASSERT_EQ(specs[entries[lightest].car_spec].raw[2], 0);
    // Worked on a copy so that the retirement does not touch the pool used below. The entries
    // reference still belongs to the first pool, so the copy is read through its own GetEntries.
    RacerPool copy = pool;
    copy.OnPlayerWon(lightest, true);
    EXPECT_EQ(copy.GetEntries()[lightest].state, kRacerRetired);
    entries[3].state = 1;
    pool.OnPlayerWon(3, false);
    EXPECT_EQ(entries[3].state, 0);
    entries[3].state = 1;
    pool.OnPlayerLost(3);
    EXPECT_EQ(entries[3].state, 0);
}

TEST(RacerPool, SpecRatingUsesThePartClasses) {
    // Better parts never rate lower; no rating passes 130.
    const int plain = GetSpecRating(Spec(1000, 4, 0));
    // The part classes sit in one word, in fields starting at bits 0, 3, 6, 8 and 10: 2 + 24 + 128
    // + 768 + 2048 = 2970, or 0xB9A. Value and weight match the plain car, so only the parts can
    // move the rating.
    const int tuned = GetSpecRating(Spec(1000, 4, 2 | (3 << 3) | (2 << 6) | (3 << 8) | (2 << 10)));
    EXPECT_GE(tuned, plain);
    EXPECT_LE(tuned, 130);
}

} // namespace
