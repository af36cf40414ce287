// Game 2's King on the aqueduct, from the diner's challenge to the scene after the race, driven
// through the race's input seam by the script runner's aqueduct driver: the blocks let a car
// through only beside the left wall, the King starts beside the player, and beating him for his
// pink slip there ends the game.
#include "race/Driving.h"

#include "game/Car.h"
#include "game/PartTables.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "race/AqueductChannel.h"
#include "race/CarState.h"
#include "race/RaceSim.h"
#include "race/Racing.h"
#include "scenes/Diner.h"
#include "support/MemoryLimit.h"
#include "support/RaceDriver.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

namespace {

TEST(WholeAqueductRace, TheDriverTakesEveryBlockBesideTheWallAndBeatsTheKing) {
    if (testsupport::UnderAddressSanitizer())
        GTEST_SKIP() << "a minute of play: too slow with the sanitizers";
    testsupport::SceneHarness harness({2, true, false, 1});
    State& state = harness.GetState();
    // The player drives a car of the King's own make.
    auto& owned = state.GetOwnedCars();
    owned.clear();
    std::shared_ptr<Car> car = state.MakeCarForSpec(KingSpecIndex(kGame2));
    ASSERT_NE(car, nullptr);
    car->SetFuelTenths(100);
    state.AddOwnedCar(car);
    state.SetCurrentCar(car);
    // A career that has earned the King: he stops at the diner instead of driving past.
    Reputation& rep = state.GetReputation();
    rep.road_rep = rep.aqueduct_rep = 8;
    rep.grudge_won = 1;
    rep.king_stage = 2;
    Opponent* king = state.MakeKingOpponent();
    ASSERT_NE(king, nullptr);
    state.SetCurrentOpponent(king);
    harness.Enter(SCENE_DINER);
    auto* diner = dynamic_cast<Diner*>(harness.CurrentScene());
    ASSERT_NE(diner, nullptr);
    for (int i = 0; i < 1000 && !diner->IsOpponentReady(); ++i)
        harness.Step();
    ASSERT_TRUE(state.IsKing(diner->GetCurrentOpponent())) << diner->GetCurrentOpponent()->name;
    state.SetPendingRace(RACE_AQUEDUCT, 0, true);
    state.SetScene(SCENE_DRIVING);

    Driving& driving = *state.GetDriving();
    Racing* racing = driving.GetRacing();
    const AqueductChannel& channel = racing->GetChannel();
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    racing->SetKeyboardStateForTesting(keys.data());
    // The player's lateral as each block comes within two segments, where the race holds a car
    // that it would hit.
    std::map<int, int> atBlock;
    for (int frame = 0; frame < 6000 && !driving.IsRaceOver(); ++frame) {
        const vlrace::RaceSim& sim = racing->GetSim();
        testsupport::HoldAqueductDriverKeys(sim, frame, keys.data(), channel);
        harness.Step();
        const vlrace::CarState& player = sim.Player();
        for (int ahead = 0; ahead <= 2; ++ahead)
            if ((channel.At(player.segment + ahead) & ChannelFlag::block) && player.segment + ahead < sim.FinishSegment())
                atBlock.emplace(player.segment + ahead, player.lateral);
    }
    racing->SetKeyboardStateForTesting(nullptr);
    ASSERT_TRUE(driving.IsRaceOver());
    const vlrace::RaceEndContext end = driving.GetEndContext();
    EXPECT_TRUE(end.won);
    EXPECT_EQ(end.endFlags, 0) << "no block, panel, rim or King in the way";
    EXPECT_GT(racing->GetSim().Player().segment, racing->GetSim().FinishSegment());
    ASSERT_EQ(atBlock.size(), 3u) << "the blocks at 76, 220 and 316";
    for (const auto& [segment, lateral] : atBlock) {
        SCOPED_TRACE(segment);
        EXPECT_GE(lateral, 1461);
        EXPECT_LE(lateral, 1575);
    }

    for (int i = 0; i < 150 && driving.IsEndScreenPending(); ++i)
        harness.Step();
    harness.Step(260);
    harness.Key(SDLK_SPACE);
    harness.FinishFade();
    EXPECT_EQ(state.GetSceneId(), SCENE_ENDING) << "the King beaten on the aqueduct ends the game";
    EXPECT_EQ(state.GetOwnedCars().size(), 2u) << "his car is the player's";
}

} // namespace
