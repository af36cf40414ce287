/*
 * Checks how race results turn into reputation, and when reputation and the race count open the
 * way to the King, for both games. Tables of hand-set records go through KingTier, where 0 means
 * the King is unlocked. RecordRace is then driven as a sequence on one record per game, so each
 * expected value depends on the calls before it.
 */
#include "game/Reputation.h"

#include <gtest/gtest.h>

namespace {

// The aqueduct and grudge values come last with a default of 0, so the game 1 table can leave them
// out.
Reputation Rep(int drag, int road, int races, int aqueduct = 0, int grudge = 0) {
    Reputation r;
    r.drag_rep = drag;
    r.road_rep = road;
    r.races_completed = races;
    r.aqueduct_rep = aqueduct;
    r.grudge_won = grudge;
    return r;
}

TEST(Reputation, KingTierGame1) {
    struct Case {
        int drag, road, races, tier;
    };
    // The race count has its edge between 25 and 26: with 6/6 the tier is 0 at 24 and 25 races and
    // back at 3 with 26.
    const Case cases[] = {
        {1, 1, 0, 1}, {2, 2, 0, 2}, {4, 3, 0, 3},   {6, 6, 30, 3}, {6, 6, 24, 0}, {4, 9, 0, 4},
        {9, 4, 0, 5}, {0, 0, 0, 1}, {-5, 20, 0, 4}, {6, 6, 25, 0}, {6, 6, 26, 3}, {3, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.drag << "/" << c.road << " races " << c.races);
        EXPECT_EQ(Rep(c.drag, c.road, c.races).KingTier(21, false), c.tier);
        EXPECT_EQ(Rep(c.drag, c.road, c.races).IsKingUnlocked(21, false), c.tier == 0);
    }
    // Nobody left in the pool: the King is there whatever the reputations.
    EXPECT_EQ(Rep(0, 0, 100).KingTier(0, false), 0);
    EXPECT_EQ(Rep(0, 0, 100).KingTier(0, true), 0);
}

TEST(Reputation, KingTierGame2) {
    struct Case {
        int road, aqueduct, grudge, races, tier;
    };
    const Case cases[] = {
        {1, 1, 0, 0, 1}, {3, 3, 0, 0, 2},  {4, 3, 0, 0, 3},  {6, 3, 1, 0, 6},  {3, 6, 1, 0, 5},
        {6, 6, 0, 0, 4}, {6, 6, 1, 24, 0}, {6, 6, 1, 25, 0}, {6, 6, 1, 26, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.road << "/" << c.aqueduct << " grudge " << c.grudge);
        // Drag is 99 in each row, yet the first six rows still give tiers 1 to 6, so drag
        // reputation alone must not unlock the King in game 2.
        EXPECT_EQ(Rep(99, c.road, c.races, c.aqueduct, c.grudge).KingTier(21, true), c.tier);
    }
}

TEST(Reputation, RecordRace) {
    // Game 1: only staked wins count; a King loss costs reputation, which may go negative.
    Reputation r;
    r.RecordRace(0, true, true, false, false);
    r.RecordRace(1, true, true, false, false);
    r.RecordRace(3, true, true, false, false);
    r.RecordRace(0, true, false, false, false);
    EXPECT_EQ(r.drag_rep, 1);
    EXPECT_EQ(r.drag_wins, 1);
    EXPECT_EQ(r.road_rep, 2);
    EXPECT_EQ(r.road_wins, 2);
    EXPECT_EQ(r.races_completed, 3);
    EXPECT_EQ(r.TotalWins(), 3);
    EXPECT_TRUE(r.last_race_won);
    // The King loss takes 3 from drag (1 to -2) and 2 from road (2 to 0).
    r.RecordRace(1, false, true, true, false);
    EXPECT_EQ(r.drag_rep, -2);
    EXPECT_EQ(r.road_rep, 0);
    EXPECT_FALSE(r.last_race_won);

    // Game 2: drag races are not counted as completed and give no reputation; wins count
    // unstaked too.
    Reputation g;
    g.RecordRace(0, true, true, false, true);
    g.RecordRace(1, true, false, false, true);
    g.RecordRace(2, true, true, false, true);
    EXPECT_EQ(g.races_completed, 1);
    EXPECT_EQ(g.drag_wins, 1);
    EXPECT_EQ(g.drag_rep, 0);
    EXPECT_EQ(g.road_rep, 1);
    EXPECT_EQ(g.road_wins, 1);
    EXPECT_EQ(g.aqueduct_rep, 1);
    // Here the King loss takes 3 from road (1 to -2) and 2 from aqueduct (1 to -1), and the race
    // still counts as completed.
    g.RecordRace(2, false, true, true, true);
    EXPECT_EQ(g.road_rep, -2);
    EXPECT_EQ(g.aqueduct_rep, -1);
    EXPECT_EQ(g.races_completed, 2);

    g.Reset();
    EXPECT_EQ(g, Reputation{});
}

} // namespace
