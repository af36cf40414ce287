// Whether an opponent takes the player's bet.
#include "game/Bets.h"

#include "game/Car.h"
#include "game/State.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Bets : public ::testing::Test {
  protected:
    void SetUp() override { saved = GetBetTables(); }
    void TearDown() override { SetBetTablesForTesting(saved); }
    BetTables saved;
};

// The largest threshold the opponent still accepts: the sum the decision adds up.
int AcceptedUpTo(const BetContext& c, int kind) {
    int t = -1000;
    while (t < 1000 && OpponentAcceptsBet(c, kind, t + 1))
        ++t;
    return t;
}

TEST_F(Bets, TablesLoadFromADataFileOfAtLeast1892Bytes) {
    std::vector<unsigned char> data(1892, 0);
    for (std::size_t i = 0; i < 30; ++i) {
        data[1832 + 2 * i] = static_cast<unsigned char>(i);
        data[1833 + 2 * i] = static_cast<unsigned char>(0x80 + i);
    }
    LoadBetTables(data);
    const BetTables& t = GetBetTables();
    EXPECT_EQ(t.car[0], 0x0080);
    EXPECT_EQ(t.car[8], 0x0888);
    EXPECT_EQ(t.temper[0], 0x0989) << "unsigned 16-bit, big-endian";
    EXPECT_EQ(t.stake[11], 0x1D9D);

    // One byte short: the tables stay as they were.
    std::vector<unsigned char> shorter(1891, 0xFF);
    LoadBetTables(shorter);
    EXPECT_EQ(GetBetTables().stake[11], 0x1D9D);
    LoadBetTables({});
    EXPECT_EQ(GetBetTables().car[8], 0x0888);
}

TEST_F(Bets, StakeDecalAndStandingAddUp) {
    BetTables t;
    t.stake[1 * 3 + 1] = 20; // kind 1, evenly matched (every car strength 0)
    t.stake[2 * 3 + 1] = 2;
    SetBetTablesForTesting(t);
    BetContext c;
    c.standing = -3;
    c.decal_code = 2;
    // 6 + (20 x -3 / 4 = -15) + 20 = 11.
    EXPECT_TRUE(OpponentAcceptsBet(c, 1, 11));
    EXPECT_FALSE(OpponentAcceptsBet(c, 1, 12));

    struct Case {
        int kind;
        int standing;
        int decal;
        int sum;
    };
    const Case cases[] = {
        {2, -1, 0, 2},  // 2 x -1 / 4 truncates to 0
        {2, -2, 0, 1},  // -4 / 4
        {2, 5, 0, 4},   // 10 / 4 = 2
        {1, 0, 1, 24},  // an odd code (a picture of the player's own) adds 4
        {1, 0, 16, 26}, // an even one 6
        {0, 7, 0, 0},   // no stake, no standing term
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.kind << " " << k.standing << " " << k.decal);
        c.standing = k.standing;
        c.decal_code = k.decal;
        EXPECT_EQ(AcceptedUpTo(c, k.kind), k.sum);
    }
}

TEST_F(Bets, WeightBandsEngineClassesAndTheMatch) {
    // Car strength 50 at one place of the table, 0 elsewhere; the player's car scores it only
    // when band and class pick that place, and then outmatches the opponent (match 0).
    BetTables t;
    for (int m = 0; m < 3; ++m)
        t.stake[static_cast<std::size_t>(3 + m)] = 10 * (m + 1); // kind 1: 10, 20, 30 by match
    struct Case {
        int weight;
        int engine;
        int index;
    };
    const Case cases[] = {{2, 0, 0}, {0, 1, 1}, {3, 0, 3}, {6, 2, 5}, {7, 0, 6}, {9, 5, 8}, {4, -3, 3}};
    BetContext c;
    c.opponent_weight_class = 0;
    c.opponent_engine_class = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "weight " << k.weight << " engine " << k.engine);
        for (int place = 1; place < 9; ++place) {
            t.car = {};
            t.car[static_cast<std::size_t>(place)] = 50;
            SetBetTablesForTesting(t);
            c.player_weight_class = k.weight;
            c.player_engine_class = k.engine;
            EXPECT_EQ(AcceptedUpTo(c, 1), place == k.index ? 10 : 20) << "place " << place;
        }
    }
    // The opponent stronger: match 2; the temper makes up for a weaker car: match 1.
    t.car = {};
    t.car[3] = 50;
    t.car[0] = 40;
    t.temper[2 * 3 + 1] = 15;
    SetBetTablesForTesting(t);
    c.player_weight_class = 0;
    c.player_engine_class = 0;
    c.opponent_weight_class = 4;
    EXPECT_EQ(AcceptedUpTo(c, 1), 30);
    c.player_weight_class = 4;
    c.opponent_weight_class = 0;
    EXPECT_EQ(AcceptedUpTo(c, 1), 10);
    c.opponent_temper = 7; // clamped to 2
    EXPECT_EQ(AcceptedUpTo(c, 1), 20);
}

TEST(BetContextOfState, PlayerOpponentAndStanding) {
    State state;
    VlCarSpecEntry spec;
    spec.raw[2] = 7;    // weight class
    spec.raw[5] = 0x0E; // part word bits 0-2: engine class 6
    VlDriverData driver;
    driver.raw[0] = 2;
    state.SetMergedTablesForTesting({spec}, {-1}, {driver});
    state.GetRacerPool().GetEntries() = {RacerEntry{0, 0, 0, 0, 0, 0, 5, 4}};

    EXPECT_EQ(state.GetBetContext().player_weight_class, 4) << "no car: the defaults";
    EXPECT_EQ(state.GetBetContext().decal_code, 0);

    auto car = std::make_shared<Car>(CarModel{});
    car->SetWeightClass(3);
    car->SetDecal(kCustomDecal);
    state.SetCurrentCar(car);
    BetContext c = state.GetBetContext();
    EXPECT_EQ(c.player_weight_class, 3);
    EXPECT_EQ(c.player_engine_class, car->GetEngineClass());
    EXPECT_EQ(c.decal_code, 1);
    EXPECT_EQ(c.opponent_weight_class, 3) << "no opponent yet: the player's own car";
    EXPECT_EQ(c.standing, 0);
    car->SetDecal(kNoDecal);
    EXPECT_EQ(state.GetBetContext().decal_code, 0);
    car->SetDecal(4);
    EXPECT_EQ(state.GetBetContext().decal_code, 5);

    // Pool entry 0 challenged last: its spec, its driver's temper, its record.
    state.SetCurrentOpponent(nullptr);
    Opponent opponent;
    opponent.driver_index = 0;
    state.SetCurrentOpponent(&opponent);
    ASSERT_EQ(state.GetLastChallenger(), 0);
    c = state.GetBetContext();
    EXPECT_EQ(c.opponent_weight_class, 7);
    EXPECT_EQ(c.opponent_engine_class, 6);
    EXPECT_EQ(c.opponent_temper, 2);
    EXPECT_EQ(c.standing, 3);
}

} // namespace
