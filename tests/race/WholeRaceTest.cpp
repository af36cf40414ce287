// Whole races from the diner's challenge to the next scene, driven through the race's input
// seam by a simple driver. With the program's random engine seeded, a race is the same race
// every time: the same frames, the same finish, in one process and in another.
#include "race/Driving.h"

#include "game/Car.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "race/CarState.h"
#include "race/RaceResult.h"
#include "race/RaceSim.h"
#include "race/Racing.h"
#include "support/Process.h"
#include "support/MemoryLimit.h"
#include "support/RaceDriver.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace F = vlrace::RaceEndFlags;
using testsupport::SceneHarness;

Driving& TheDriving() {
    return *GetState().GetDriving();
}

// Two cars, the first current, no spare tyres.
std::vector<std::shared_ptr<Car>> TwoCars(State& state) {
    auto& owned = state.GetOwnedCars();
    EXPECT_GE(owned.size(), 2u);
    owned.resize(2);
    for (auto& car : owned) {
        car->SetFuelTenths(100);
        car->FitNewTires(car->GetTireClass());
    }
    state.SetCurrentCar(owned[0]);
    state.GetSpareTires().clear();
    return owned;
}

struct WholeRace {
    int type;
    int ticks; // clock time the race costs
    int fuel;  // tenths the race burns
};
constexpr WholeRace kWholeDrag{RACE_DRAG, 600, 5};
constexpr WholeRace kWholeRoad{RACE_ROAD, 1050, 15};

// What a race left: a checksum of every frame of both cars and of the settlement, the frames
// it took and how it ended.
struct WholeRaceResult {
    std::uint64_t trace = 1469598103934665603ull;
    int frames = 0;
    vlrace::RaceEndContext end;
    int bankroll = 0;
    int scene = -1;

    void Add(std::int64_t value) {
        for (int i = 0; i < 8; ++i) {
            trace ^= static_cast<std::uint64_t>(value >> (8 * i)) & 0xFF;
            trace *= 1099511628211ull;
        }
    }
};

WholeRaceResult RunWholeRace(int game, const WholeRace& c, std::uint32_t seed = 1) {
    SCOPED_TRACE(::testing::Message() << "game " << game << " race type " << c.type);
    WholeRaceResult result;
    SceneHarness harness({game, false, false, seed});
    State& state = harness.GetState();
    auto cars = TwoCars(state);
    state.SetBankroll(1000);
    harness.Enter(SCENE_DINER);
    const int engineWear = cars[0]->GetEngine().wear;
    const int tireWear = cars[0]->GetTires().wear;
    state.SetPendingRace(c.type, 25, false);
    const int clock = state.GetElapsedTicks();
    state.SetScene(SCENE_DRIVING);
    EXPECT_EQ(state.GetElapsedTicks() - clock, c.ticks);
    EXPECT_EQ(cars[0]->GetFuelTenths(), 98) << "the move to the race";

    Racing* racing = TheDriving().GetRacing();
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    racing->SetKeyboardStateForTesting(keys.data());
    int frame = 0;
    for (; frame < 20000 && !TheDriving().IsRaceOver(); ++frame) {
        const vlrace::RaceSim& sim = racing->GetSim();
        const vlrace::CarState& player = sim.Player();
        testsupport::HoldDriverKeys(sim, frame, keys.data());
        harness.Step();
        const vlrace::CarState& opponent = sim.Opponent();
        for (std::int64_t v : {std::int64_t{player.segment}, std::int64_t{player.speed}, std::int64_t{player.lateral},
                               std::int64_t{player.rpm}, std::int64_t{player.gear}, std::int64_t{opponent.segment},
                               std::int64_t{opponent.speed}, std::int64_t{opponent.lateral}})
            result.Add(v);
    }
    racing->SetKeyboardStateForTesting(nullptr);
    result.frames = frame;
    EXPECT_TRUE(TheDriving().IsRaceOver()) << "the race ends";
    if (!TheDriving().IsRaceOver())
        return result;
    const vlrace::RaceEndContext end = TheDriving().GetEndContext();
    result.end = end;
    for (int i = 0; i < 150 && TheDriving().IsEndScreenPending(); ++i)
        harness.Step();
    harness.Step(260);
    harness.Key(SDLK_SPACE);
    if (TheDriving().GetWreckDialog())
        harness.Key(SDLK_RETURN);
    EXPECT_NE(state.GetSceneId(), SCENE_DRIVING);

    int bankroll = 1000;
    if (RaceCounts(end))
        bankroll += end.won ? 25 : -25;
    if (state.GetOwnedCars().size() == 2 && !TheDriving().GetWreckDialog() && !end.tiresBlown &&
        !(end.endFlags & F::Busted)) {
        EXPECT_EQ(state.GetBankroll(), bankroll);
    }
    EXPECT_EQ(state.GetSceneId(), TheDriving().CarNeedsTheGarage() ? SCENE_GARAGE : SCENE_DINER);
    if (state.GetOwnedCars().size() == 2) {
        EXPECT_EQ(cars[0]->GetFuelTenths(), 98 - c.fuel - 2);
        EXPECT_GE(cars[0]->GetEngine().wear, engineWear);
        const int tires = cars[0]->GetTires().wear - tireWear;
        if (!end.tiresBlown && racing->GetPlayerSegment() > 200) {
            EXPECT_GE(tires, 200);
            EXPECT_LE(tires, 999);
        }
        result.Add(cars[0]->GetEngine().wear);
        result.Add(cars[0]->GetGearbox().wear);
        result.Add(cars[0]->GetTires().wear);
        result.Add(cars[0]->GetGame2Tune());
    }
    result.bankroll = state.GetBankroll();
    result.scene = state.GetSceneId();
    result.Add(result.bankroll);
    result.Add(result.scene);
    result.Add(end.endFlags);
    result.Add(state.GetOwnedCars().size());
    return result;
}

struct TracedRace {
    const char* name;
    int game;
    WholeRace race;
};
const TracedRace kTracedRaces[] = {
    {"game-1-drag", 1, kWholeDrag}, {"game-1-road", 1, kWholeRoad}, {"game-2-road", 2, kWholeRoad}};

std::string TraceLine(const TracedRace& race, const WholeRaceResult& r) {
    char line[160];
    std::snprintf(line, sizeof line, "trace %s %016llx frames=%d flags=%d won=%d\n", race.name,
                  static_cast<unsigned long long>(r.trace), r.frames, static_cast<int>(r.end.endFlags),
                  r.end.won ? 1 : 0);
    return line;
}

} // namespace

TEST(Driving, WholeRacesFromTheChallengeToTheNextScene) {
    for (int game : {1, 2})
        for (const WholeRace& c : {kWholeDrag, kWholeRoad}) {
            // Game 2's road race has a test of its own, so the two long races run side by side.
            if (game == 2 && c.type == RACE_ROAD)
                continue;
            // Sanitized builds run many times slower: one drag race there.
            if (testsupport::UnderAddressSanitizer() && (game == 2 || c.type == RACE_ROAD))
                continue;
            RunWholeRace(game, c);
        }
}

TEST(Driving, WholeGame2RoadRace) {
    if (testsupport::UnderAddressSanitizer())
        GTEST_SKIP() << "minutes of play: too slow with the sanitizers";
    const WholeRaceResult r = RunWholeRace(2, kWholeRoad);
    // The seeded race the driver above drives: it reaches the finish ahead and wins the bet.
    EXPECT_TRUE(r.end.won);
    EXPECT_EQ(r.end.endFlags, 0);
    EXPECT_EQ(r.bankroll, 1025);
    EXPECT_EQ(r.scene, SCENE_DINER);
}

// Run by the tests below in a process of their own: prints the trace of the seeded race named
// by the environment.
TEST(SeededWholeRace, PrintsItsTraces) {
    const char* wanted = std::getenv("QUILL_PRINT_RACE_TRACES");
    if (!wanted)
        GTEST_SKIP() << "started by SeededWholeRace/Repeats";
    for (const TracedRace& race : kTracedRaces)
        if (std::string(wanted) == race.name)
            std::fputs(TraceLine(race, RunWholeRace(race.game, race.race, 5)).c_str(), stdout);
    std::fflush(stdout);
}

// One test per race, so the three long races run side by side.
class SeededWholeRaceRepeats : public ::testing::TestWithParam<int> {};

TEST_P(SeededWholeRaceRepeats, InThisProcessAndInAnother) {
    if (testsupport::UnderAddressSanitizer())
        GTEST_SKIP() << "minutes of play: too slow with the sanitizers";
    const TracedRace& race = kTracedRaces[GetParam()];
    const WholeRaceResult first = RunWholeRace(race.game, race.race, 5);
    const WholeRaceResult second = RunWholeRace(race.game, race.race, 5);
    const std::string here = TraceLine(race, first);
    EXPECT_EQ(here, TraceLine(race, second));
    testsupport::ProcessOptions options;
    options.args = {"--gtest_filter=SeededWholeRace.PrintsItsTraces"};
    options.env["QUILL_PRINT_RACE_TRACES"] = race.name;
    options.timeout = 2 * testsupport::kHangLimit; // a whole race of minutes of play
    const testsupport::ProcessResult other =
        testsupport::RunProcess(std::filesystem::read_symlink("/proc/self/exe").string(), options);
    ASSERT_TRUE(other.exited) << other.output;
    EXPECT_EQ(other.exitStatus, 0) << other.output;
    const std::size_t at = other.output.find("trace ");
    ASSERT_NE(at, std::string::npos) << other.output;
    EXPECT_EQ(other.output.substr(at, other.output.find('\n', at) - at + 1), here);
}

INSTANTIATE_TEST_SUITE_P(SeededWholeRace, SeededWholeRaceRepeats, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = kTracedRaces[info.param].name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
