// One frame of the race view mid-race, as the driving scene asks for it each frame: the road
// (or game 2's aqueduct channel), the scenery, the opponent, the door mirror, the gear text and
// both needles, in the Amiga and the DOS art.
#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/CarCatalog.h"
#include "game/CarSets.h"
#include "game/Opponent.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "race/Racing.h"
#include "support/DrawFixtures.h"
#include "support/GameFolderWriter.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace {

void RaceFrame(benchmark::State& bench, int game, bool dos = false, bool aqueduct = false) {
    // Overwrite is 0 here, so a driver already chosen in the environment wins. The two home
    // variables below use 1, so they point at the temporary directory whatever the caller had set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testsupport::TempDir home("quill-home");
    testsupport::TempDir folder("quill-game");
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    testsupport::WriteGameFolder(folder.path(), {game, dos, false, 391});
    // A fixed seed set before Init, so any draw from this engine during the setup starts from the
    // same point in each run.
    SeedRandomEngine(7);
    // Games are numbered 1 and 2 in this benchmark but 0 and 1 in the state and the car sets,
    // hence game - 1 both here and in the search below.
    GetState().Init(false, folder.path().string(), true, game - 1, dos);
    GetState().SetPendingRace(1, 50, false);

    Opponent opponent;
    // Takes the first model whose car set belongs to this game; once a car is set, the remaining
    // models are passed over. The set index is checked against both ends of the table before it is
    // used to look anything up.
    for (const auto& [id, m] : GetState().GetCarCatalog().GetModels())
        if (!opponent.car && m.car_set >= 0 && static_cast<std::size_t>(m.car_set) < GetCarSetDefs().size() &&
            GetCarSetDefs()[static_cast<std::size_t>(m.car_set)].game == game - 1)
            opponent.car = std::make_shared<Car>(m);
    GetState().SetCurrentOpponent(&opponent);
    GetState().GetRoster().NextOpponent();

    testsupport::SoftwareCanvas canvas;
    // All zero, so no key is held during the frames. Declared before the race object, so the array
    // outlives it.
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    auto racing = std::make_unique<Racing>(nullptr);
    racing->SetSeedSourceForTesting([] { return 99u; });
    racing->SetKeyboardStateForTesting(keys.data());
    racing->SetupOpponent();
    racing->SetAqueduct(aqueduct);
    racing->SetRaceKindAndReset(0);
    // Mid-race: both cars running, the opponent a few segments ahead (in the channel, on its
    // wall).
    const int at = aqueduct ? 200 : 500;
    // The opponent stands four places ahead of the player: 500 and 504 on the road, 200 and 204 in
    // the channel.
    racing->GetMutableSim().StartCruiseAt(at);
    racing->GetMutableSim().PlacePlayer(at, 3, 20, 2300, 0);
    racing->GetMutableSim().PlaceOpponent(at + 4, aqueduct ? 3350 : 2700);
    racing->GetMutableSim().SetOpponentViewForTesting(4, 4);
    racing->GetMutableSim().MutablePlayer().speed = 80;
    racing->GetMutableSim().MutablePlayer().rpm = 4200;

    for (auto _ : bench) {
        racing->Tick(0.0f);
        racing->DrawTachometer(canvas.Renderer());
        racing->DrawSpeedometer(canvas.Renderer());
        benchmark::DoNotOptimize(racing->GetSurface()->pixels);
    }
    // The race goes first, while the opponent is still alive. The shared state holds a plain
    // pointer to that local object, so it must be cleared before this function returns and the
    // next benchmark uses the same state.
    racing.reset();
    GetState().SetCurrentOpponent(nullptr);
}

void BM_Game1RoadFrame(benchmark::State& bench) {
    RaceFrame(bench, 1);
}
void BM_Game2RoadFrame(benchmark::State& bench) {
    RaceFrame(bench, 2);
}

void BM_Game2AqueductFrame(benchmark::State& bench) {
    RaceFrame(bench, 2, false, true);
}
void BM_Game1DosRoadFrame(benchmark::State& bench) {
    RaceFrame(bench, 1, true);
}
void BM_Game2DosRoadFrame(benchmark::State& bench) {
    RaceFrame(bench, 2, true);
}

// Each benchmark runs five times and only the aggregates, such as mean and median, are printed.
// RaceFrame does its whole setup again on every run, outside the timed loop.
BENCHMARK(BM_Game1RoadFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Game2RoadFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Game2AqueductFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Game1DosRoadFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Game2DosRoadFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
