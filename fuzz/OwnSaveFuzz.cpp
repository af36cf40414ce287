// The save files the games themselves wrote: parsed, then loaded into a game started from a
// generated folder. Loading must fail exactly when parsing does, and a save that loads is
// saved again in the program's own format and must load back to the same game, so a player
// who goes on with an old save loses nothing on the next save.
#include "FuzzSupport.h"

#include "game/SaveSelfTest.h"
#include "game/State.h"
#include "game/TomlSave.h"
#include "game/save_loader.h"
#include "support/GameFolderWriter.h"
#include "support/OwnSaveWriter.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;
using testsupport::OwnSave;
using testsupport::OwnSaveCar;
using testsupport::OwnSavePart;

namespace {

const fs::path& Folder() {
    static const fs::path& folder = []() -> const fs::path& {
        const fs::path& f = FuzzWorkFolder("ownsave");
        fs::create_directories(f / "home");
        return f;
    }();
    return folder;
}

// The global state on a generated game 1 folder, as the program has it after start.
State& ReadyState() {
    static State& state = []() -> State& {
        setenv("XDG_DATA_HOME", (Folder() / "home").c_str(), 1);
        setenv("HOME", (Folder() / "home").c_str(), 1);
        testsupport::WriteGameFolder(Folder() / "game", {1, false, false, 300});
        fs::create_directories(Folder() / "game" / "stickers");
        GetState().Init(false, (Folder() / "game").string(), true, 0, false);
        return GetState();
    }();
    return state;
}

void Write(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A car with a part in every slot; part codes: engines 0-8, gearboxes 9-21, carburettors
// 22-24, manifolds 25-39, tires 40-42.
OwnSaveCar FullCar(int spec) {
    OwnSaveCar car;
    car.value = 4321;
    car.specIndex = spec;
    car.paint = 7;
    car.tune = 3;
    car.fuel = 120;
    car.flags = 0x37;
    car.parts[0] = {{300, 1200, 18}};
    car.parts[1] = {{900, 2500, 4}, {1, 1, 1}};
    car.parts[2] = {{70, 5, 31}};
    car.parts[3] = {{40, 0, 23}};
    car.parts[4] = {{40, 0, 24}};
    car.parts[5] = {{41, 0, 22}};
    car.parts[6] = {{150, 800, 42}};
    return car;
}

// The state's text without the maker of each fitted engine. A game's own save gives a fitted
// engine the car's maker, the program's saves take it from the engine type; nothing in play
// reads it, so that change on the next save loses nothing.
std::string DumpWithoutEngineMakers() {
    static const std::regex maker(R"((eng=-?\d+,-?\d+,-?\d+),-?\d+)");
    return std::regex_replace(DumpStateText(), maker, "$1");
}

// The player's name as the program's saves keep it. A name from the games' 8-bit files that is
// not UTF-8 is written with each stray byte read as Latin-1, the same for a part's name: once,
// since the result is UTF-8 and stays as it is.
void KeepNameAsSaved(State& state) {
    Part part;
    part.name = state.GetPlayerName();
    if (!part.name.empty())
        state.SetPlayerName(toml::find<std::string>(WritePartTable(part, 0), "name"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    State& state = ReadyState();
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    const std::vector<uint8_t> bytes(data, data + size);
    bool parsed = true;
    try {
        ParseSaveFile(bytes);
    } catch (const SaveLoadError&) {
        parsed = false;
    }
    if (size > kMaxOwnSaveBytes)
        return 0; // refused before it is read
    const fs::path path = Folder() / "SAVE1";
    Write(path, data, size);
    if (LoadSaveGame(state, path) != parsed)
        std::abort(); // loading and parsing disagree on this file
    if (!parsed)
        return 0;
    KeepNameAsSaved(state);
    const std::string loaded = DumpWithoutEngineMakers();
    const fs::path again = Folder() / "again.toml";
    if (!SaveGameToml(state, again) || !state.LoadGameToml(again)) {
        std::fprintf(stderr, "the loaded game could not be saved and loaded again\n");
        std::abort();
    }
    const std::string reloaded = DumpWithoutEngineMakers();
    if (reloaded != loaded) {
        std::fprintf(
            stderr,
            "the loaded game changed on its next save:\n--- loaded\n%s\n--- saved and loaded again\n%s\n",
            loaded.c_str(), reloaded.c_str());
        std::abort();
    }
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    ReadyState();
    OwnSave full;
    full.name = "ABCD  ";
    full.bankroll = 123456;
    full.cars = {FullCar(2), OwnSaveCar{}, FullCar(24)};
    full.cars[1].specIndex = 5;
    full.spares = {{10, 20, 4}, {11, 0, 12}, {12, 0, 23}, {13, 0, 30}, {14, 5, 41}, {15, 0, 99}};
    full.racesCompleted = 12;
    full.roadRep = 0xFFFF;
    full.dragRep = 7;
    full.kingFlag = 1;
    full.poolSpecs[0] = 9;
    full.poolSpecs[4] = 3;
    full.known[4] = true;
    full.known[21] = true;
    full.ticks = 7300;
    full.trackVariant = -3;

    OwnSave empty;
    empty.name = "Z";
    OwnSave padded;
    padded.name = "PADDED";
    padded.cars = {FullCar(30)};
    padded.padding = 40;
    OwnSave miscounted = full;
    miscounted.carCount = 2;
    return {testsupport::MakeOwnSave(full), testsupport::MakeOwnSave(empty), testsupport::MakeOwnSave(padded),
            testsupport::MakeOwnSave(miscounted)};
}
