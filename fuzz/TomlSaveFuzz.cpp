// The program's own saved games (TOML): the slot summary the save list shows, and loading into
// a game started from a generated folder. A save that loads is saved again and must load back
// to the same game, so that nothing a player loaded is lost on the next save.
#include "FuzzSupport.h"

#include "game/SaveSelfTest.h"
#include "game/State.h"
#include "game/TomlSave.h"
#include "support/GameFolderWriter.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static const fs::path& folder = []() -> const fs::path& {
        const fs::path& f = FuzzWorkFolder("save");
        fs::create_directories(f / "home");
        return f;
    }();
    return folder;
}

// The global state on a generated game 1 folder, as the program has it after start.
State& ReadyState() {
    static State& state = [&]() -> State& {
        setenv("XDG_DATA_HOME", (Folder() / "home").c_str(), 1);
        setenv("HOME", (Folder() / "home").c_str(), 1);
        testsupport::WriteGameFolder(Folder() / "game", {1, false, false, 300});
        fs::create_directories(Folder() / "game" / "stickers");
        GetState().Init(false, (Folder() / "game").string(), true, 0, false);
        return GetState();
    }();
    return state;
}

void Write(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    State& state = ReadyState();
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        ReadSaveSummaryText(text);
    } catch (const SaveLoadError&) {
    }
    const fs::path path = Folder() / "slot.toml";
    Write(path, text);
    if (!state.LoadGameToml(path))
        return 0;
    const std::string loaded = DumpStateText();
    const fs::path again = Folder() / "again.toml";
    if (!SaveGameToml(state, again) || !state.LoadGameToml(again) || DumpStateText() != loaded)
        std::abort(); // the game as loaded did not survive its next save
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    ReadyState();
    BuildSelfTestState();
    const fs::path path = Folder() / "seed.toml";
    SaveGameToml(GetState(), path);
    const std::string written = Read(path);
    auto bytes = [](std::string_view s) { return FuzzBytes(s.begin(), s.end()); };
    return {bytes(written), bytes("version = 1\ngame = \"vl1\"\nname = \"Z\"\nbankroll = 5\n"),
            bytes("version = 1\ngame = \"vl2\"\n")};
}
