/*
 * Checks that a saved game comes back unchanged. BuildSelfTestState fills the live game state with
 * chosen values, DumpStateText turns that state into text, and RunSaveSelfTest compares the text
 * from before saving with the text from after loading. All three work on the one state from
 * GetState, so a run overwrites the game in progress. The file is written to a temporary folder
 * made for the run.
 */
#include "game/SaveSelfTest.h"

#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "game/TomlSave.h"

#include <SDL.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

// Each part is written as type, wear, cost and name, ended by a semicolon, so a missing or
// reordered part changes the text.
void AppendParts(std::string& out, const char* label, const std::vector<Part>& parts) {
    out += "\n  ";
    out += label;
    out += '=';
    for (const Part& p : parts)
        out += std::to_string(p.type) + "," + std::to_string(p.wear) + "," + std::to_string(p.cost) + "," +
               p.name + ";";
}

// A folder of our own in the system's temporary folder: in a shared temporary folder a fixed
// file name could be a link someone else put there.
fs::path MakePrivateFolder() {
    std::string pattern = (fs::temp_directory_path() / "quillvane_selftest.XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer with its own
    // terminating zero rather than the string's constant data.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // errno is read straight after the failed call, before anything else can overwrite it.
    if (!::mkdtemp(buffer.data()))
        throw std::system_error(errno, std::generic_category(), "selftest: cannot make a temporary folder");
    return fs::path(buffer.data());
}

} // namespace

// The counters all differ from one another, so two values swapped by saving or loading show up in
// the dump as well as a lost one.
void BuildSelfTestState() {
    State& state = GetState();
    state.SetPlayerName("SELFTEST");
    state.SetBankroll(4242);
    state.SetElapsedTicks(90000);
    Reputation& rep = state.GetReputation();
    rep.drag_rep = 5;
    rep.road_rep = 2;
    rep.races_completed = 9;
    rep.drag_wins = 6;
    rep.road_wins = 1;

    if (Car* car = state.GetCurrentCar()) {
        car->SetTuneLevel(12);
        car->SetFuelTenths(77);
        car->SetColor(3);
        car->SetRoofChopped(true);
        car->FitTires(2, 3317, 210);
        Part gearbox = MakeTransmissionPart(12);
        // Wear, cost and name are replaced after the part is made, so the gearbox carries values
        // of its own and not just those that follow from its type.
        gearbox.wear = 1737;
        gearbox.cost = 555;
        gearbox.name = "Trnsmsn 4-spd. Ford.";
        car->SetGearbox(gearbox);
        car->SetEngine(EnginePart(8, 1183, 800, 1, 291));
    }

    state.AddSpareTires(Part(407, 60, 2, TirePictureId(1), 1));
    state.AddSpareEngine(EnginePart(8, 1183, 800, 1, 291));

    RacerPool& pool = state.GetRacerPool();
    // An unbuilt pool is left alone. A built one must hold at least six entries, since 5 is the
    // highest index used here.
    if (!pool.Empty()) {
        std::vector<RacerEntry>& entries = pool.GetEntries();
        for (int k : {2, 5})
            if (Opponent* opponent = state.GetOpponentForPoolEntry(entries[static_cast<std::size_t>(k)]))
                state.MarkOpponentKnown(*opponent);
        entries[3].state = kRacerRetired;
        entries[4].recarred = 1;
        entries[5].races = 12;
        entries[5].wins = 7;
    }
}

// Only what is printed here gets compared, so a new saved field is tested only once it is added to
// this text. Lists are written in their stored order, which makes a changed order count as a
// difference.
std::string DumpStateText() {
    State& state = GetState();
    const Reputation& rep = state.GetReputation();
    std::string out = "name=" + state.GetPlayerName() + " bankroll=" + std::to_string(state.GetBankroll()) +
                      " ticks=" + std::to_string(state.GetElapsedTicks()) + " date=" + state.GetDateString();
    out += " rep=" + std::to_string(rep.drag_rep) + "/" + std::to_string(rep.road_rep) + "/" +
           std::to_string(rep.races_completed) + "/" + std::to_string(rep.drag_wins) + "/" +
           std::to_string(rep.road_wins);
    for (const std::shared_ptr<Car>& car : state.GetOwnedCars()) {
        if (!car)
            continue;
        const EnginePart engine = car->GetEngine();
        const Part gearbox = car->GetGearbox();
        const Part tires = car->GetTires();
        out += "\n  car model=" + std::to_string(car->GetModelRef().model_index);
        out += " color=" + std::to_string(car->GetColor());
        out += " decal=" + std::to_string(car->GetDecal());
        out += " tune=" + std::to_string(car->GetTuneLevel());
        out += " fuel=" + std::to_string(car->GetFuelTenths());
        out += " weight=" + std::to_string(car->GetWeightClass());
        out += " specE=" + std::to_string(car->GetSpecEngineClass());
        out += " specM=" + std::to_string(car->GetSpecManifoldClass());
        out += " roof=" + std::to_string(car->IsRoofChopped() ? 1 : 0);
        out += " bumpers=" + std::to_string(car->AreBumpersStripped() ? 1 : 0);
        out += " decalpath=" + car->GetCustomDecalPath();
        out += " top=" + std::to_string(car->GetRating());
        out += " eng=" + std::to_string(engine.type) + "," + std::to_string(engine.wear) + "," +
               std::to_string(engine.cost) + "," + std::to_string(engine.vendor);
        out += " trans=" + std::to_string(gearbox.type) + "," + std::to_string(gearbox.wear) + "," +
               std::to_string(gearbox.cost);
        out += " manif=" + std::to_string(car->GetManifold().type);
        out += " carb=" + std::to_string(car->GetCarburetor().type);
        out += " tires=" + std::to_string(tires.type) + "," + std::to_string(tires.wear) + "," +
               std::to_string(tires.cost);
        out += " name=" + gearbox.name;
    }
    const Car* current = state.GetCurrentCar();
    // -1 stands for having no current car.
    out += "\n  current=" + std::to_string(current ? current->GetModelRef().model_index : -1);
    AppendParts(out, "tires", state.GetSpareTires());
    AppendParts(out, "trans", state.GetSpareTransmissions());
    AppendParts(out, "manif", state.GetSpareManifolds());
    AppendParts(out, "carbs", state.GetSpareCarburetors());
    out += "\n  engines=";
    for (const EnginePart& e : state.GetSpareEngines())
        out += std::to_string(e.type) + "," + std::to_string(e.wear) + "," + std::to_string(e.cost) + "," +
               e.name + ";";
    out += "\n  known=";
    for (const std::string& name : state.GetKnownOpponents())
        out += name + ";";
    out += "\n  pool=";
    // The state is printed as a signed byte, so a retired driver's 255 appears as -1.
    for (const RacerEntry& e : state.GetRacerPool().GetEntries())
        out += std::to_string(e.driver) + "/" + std::to_string(e.car_spec) + "/" +
               std::to_string(static_cast<std::int8_t>(e.state)) + "/" + std::to_string(e.paint) + "/" +
               std::to_string(e.flags) + "/" + std::to_string(e.recarred) + "/" + std::to_string(e.races) +
               "/" + std::to_string(e.wins) + ";";
    return out;
}

// Returns true only when saving, loading and the comparison all succeed. Failure to make the
// temporary folder is thrown as an exception instead of returned.
bool RunSaveSelfTest() {
    State& state = GetState();
    BuildSelfTestState();
    // Taken before the save, so a change that saving itself makes to the state is also caught.
    const std::string before = DumpStateText();

    const fs::path folder = MakePrivateFolder();
    const fs::path path = folder / "quillvane_selftest.toml";
    std::error_code ec;
    if (!SaveGameToml(state, path)) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "selftest: save FAILED");
        // remove deletes only an empty folder, so if the failed save left a file behind, the
        // folder stays; ec takes the error and keeps it from throwing.
        fs::remove(folder, ec);
        return false;
    }
    // Only the load may bring the known opponents back.
    state.RestoreKnownOpponents({});
    // On a failed load the file is left on disk and its path logged, so it can be examined.
    if (!state.LoadGameToml(path)) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "selftest: load FAILED");
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "selftest: the save is kept at %s", path.string().c_str());
        return false;
    }
    const std::string after = DumpStateText();
    // The file has to go first, because remove can't delete a folder that still has something in
    // it. Errors here don't affect the result.
    fs::remove(path, ec);
    fs::remove(folder, ec);

    if (before == after) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "selftest: save/load round trip OK (%d cars)",
                    static_cast<int>(state.GetOwnedCars().size()));
        return true;
    }
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "selftest: round trip MISMATCH");
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "--- before ---\n%s", before.c_str());
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "--- after  ---\n%s", after.c_str());
    return false;
}
