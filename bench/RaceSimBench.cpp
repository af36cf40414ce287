// One simulation tick mid-course, and a whole course build, per game.
#include "race/CourseBuilder.h"
#include "race/RaceSettings.h"
#include "race/RaceSim.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// One generator serves the scattering first and the hazards last, so the hazards depend on how
// many numbers the scattering drew. Swapping the steps would give another course for the same
// seed.
void BuildCourse(RoadArrays& road, bool game2, uint32_t seed, int density) {
    vlrace::Rng rng;
    rng.Seed(seed);
    ScatterRoadsideObjects(road, rng, density, game2);
    LayCourse(road, 3, game2, density);
    PlaceHazards(road, rng, game2);
}

void BM_RaceStep(benchmark::State& state) {
    const bool game2 = state.range(0) == 2;
    auto road = std::make_unique<RoadArrays>();
    BuildCourse(*road, game2, 0x5EED, 1);
    vlrace::RaceSim sim;
    sim.Init(road.get(), game2 ? vlrace::kSimRoadGame2 : vlrace::kSimRoadGame1, kDefaultCarProfile,
             kDefaultCarProfile, 1, false);
    sim.SetInvulnerable(true); // keeps the race running whatever the road does
    // An empty sink swallows the crash messages, so writing them does not count in the timing; it
    // is taken out again after the loop.
    vlrace::SetCrashLogSink([](const std::string&) {});
    const int from = 600;
    sim.PlacePlayer(from, 0, 0, 2560, 0);
    sim.MutablePlayer().gear = 3;
    sim.MutablePlayer().rpm = 4000;
    int tick = 0;
    for (auto _ : state) {
        // Throttle is held throughout, and Left for eight ticks out of sixteen: off for ticks 0 to
        // 7, on for 8 to 15.
        sim.Step(vlrace::RaceInputBit::Throttle | ((tick & 8) ? vlrace::RaceInputBit::Left : 0), 1.0f);
        // Every 64 ticks the car is put back, with gear and revs restored, so the run stays
        // mid-course however long it lasts. The start moves on by one each time: 601 at tick 64,
        // 799 at tick 12736, then 600 again at tick 12800.
        if (++tick % 64 == 0) {
            sim.PlacePlayer(from + (tick / 64) % 200, 0, 0, 2560, 0);
            sim.MutablePlayer().gear = 3;
            sim.MutablePlayer().rpm = 4000;
        }
    }
    benchmark::DoNotOptimize(sim.Player());
    vlrace::SetCrashLogSink(nullptr);
}
BENCHMARK(BM_RaceStep)->Arg(1)->Arg(2)->ArgName("game");

void BM_CourseBuild(benchmark::State& state) {
    const bool game2 = state.range(0) == 2;
    const int density = static_cast<int>(state.range(1));
    auto road = std::make_unique<RoadArrays>();
    uint32_t seed = 1;
    for (auto _ : state) {
        // A new seed for each pass, from 1 upwards, so the time is an average over different
        // courses and not that of a single layout.
        BuildCourse(*road, game2, seed++, density);
        benchmark::DoNotOptimize(road->flags[500]);
    }
    ResetCourseTables();
}
BENCHMARK(BM_CourseBuild)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->ArgNames({"game", "density"});

} // namespace
