/*
 * Picks the folder the games are read from by testing an ordered list of candidates for game
 * files, and tells the log why when none passes. Three small helpers read the working folder, the
 * program's folder and the environment and give nothing on failure, so building the list depends
 * on its arguments alone. The test looks up one row of file names per game and accepts loose disk
 * images or a zip with both. The saved folder is tried before the list, and a folder taken from
 * the list is handed back marked for saving.
 */
#include "data/GameFolder.h"

#include "data/AssetLoadError.h"
#include "data/GameFiles.h"
#include "data/GameTable.h"
#include "data/Settings.h"
#include "data/ZipReader.h"

#include <SDL.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The Amiga names come from the game table; the DOS version is marked by these.
struct GameFolderNames {
    const char* disk1;
    const char* disk2;
    const char* amigaZip;
    const char* dosDataFile;
    const char* dosZip;
    // Path inside dosZip, folder included where the zip has one. Finding this one member is enough
    // to count the zip as the DOS version.
    const char* dosZipMember;
};

// Null for any value other than the two games, so a caller that takes its GameId from outside must
// test the result.
const GameFolderNames* NamesOf(GameId game) {
    if (game != kGame1 && game != kGame2)
        return nullptr;
    // Indexed by the GameId itself, so the rows must stay in the order kGame1, kGame2. Being
    // local, the table is filled on the first call and not during program start.
    static const GameFolderNames names[] = {
        {GetDiskImageName(GetGameTableEntry(kGame1).disk1Image),
         GetDiskImageName(GetGameTableEntry(kGame1).disk2Image), GetGameTableEntry(kGame1).zipName,
         "HOT_DATA", "vl1pc.zip", "VL1/HOT_DATA"},
        {GetDiskImageName(GetGameTableEntry(kGame2).disk1Image),
         GetDiskImageName(GetGameTableEntry(kGame2).disk2Image), GetGameTableEntry(kGame2).zipName,
         "VL2_DATA", "vl2pc.zip", "VL2_DATA"},
    };
    return &names[game];
}

// A folder of that name counts too, since the lookup only asks whether the entry exists.
bool Has(const fs::path& folder, const char* name) {
    return !FindFileNoCase(folder, name).empty();
}

std::optional<fs::path> CurrentFolder() {
    // The folder the program was started in may have been removed since; that only costs the
    // candidates under it.
    std::error_code ec;
    fs::path folder = fs::current_path(ec);
    if (ec)
        return std::nullopt;
    return folder;
}

std::optional<fs::path> ProgramFolder() {
    char* base = SDL_GetBasePath();
    if (!base)
        return std::nullopt;
    // SDL hands over ownership of the string, so the path takes its copy before the free.
    fs::path folder(base);
    SDL_free(base);
    return folder;
}

std::optional<std::string> DataVariable() {
    const char* value = std::getenv("VORLANCE_DATA");
    // Unset gives no candidate at all. Set but empty gives a candidate with an empty path, which
    // HasAmigaGame turns down.
    if (!value)
        return std::nullopt;
    return std::string(value);
}

} // namespace

std::vector<GameSearchPath> BuildGameSearchPaths(const std::optional<fs::path>& currentFolder,
                                                 const std::optional<fs::path>& programFolder,
                                                 const std::optional<std::string>& dataVariable) {
    std::vector<GameSearchPath> paths;
    if (currentFolder) {
        paths.push_back({*currentFolder, "current directory"});
        paths.push_back({*currentFolder / "..", "parent directory"});
        paths.push_back({*currentFolder / ".." / "..", "grandparent directory"});
    }
    if (programFolder) {
        paths.push_back({*programFolder, "executable directory"});
        // Appending ".." works with a trailing separator, where parent_path() would only strip it:
        // "/opt/vl/bin/" becomes "/opt/vl/bin/..", which is "/opt/vl".
        paths.push_back({*programFolder / "..", "executable parent"});
        paths.push_back({*programFolder / ".." / "..", "executable grandparent"});
        paths.push_back({*programFolder / ".." / ".." / "..", "beside the app bundle"});
    }
    if (dataVariable)
        paths.push_back({fs::path(*dataVariable), "VORLANCE_DATA env var"});
    return paths;
}

std::vector<GameSearchPath> GetGameSearchPaths() {
    return BuildGameSearchPaths(CurrentFolder(), ProgramFolder(), DataVariable());
}

fs::path FindGameDirectory() {
    return FindGameDirectory(GetGameSearchPaths());
}

fs::path FindGameDirectory(const std::vector<GameSearchPath>& candidates) {
    const FoundGameDirectory found = LocateGameDirectory(candidates);
    // Reached only with a valid folder, because a failed search throws; the saved setting is then
    // left as it was.
    if (found.save)
        SaveGamePath(found.path);
    return found.path;
}

FoundGameDirectory LocateGameDirectory() {
    return LocateGameDirectory(GetGameSearchPaths());
}

FoundGameDirectory LocateGameDirectory(const std::vector<GameSearchPath>& candidates) {
    const fs::path saved = GetSavedGamePath();
    // The empty check comes first because ValidateGamePath logs an error for each folder it
    // rejects, an empty one included.
    if (!saved.empty() && ValidateGamePath(saved)) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Game data: %s (saved config)", saved.string().c_str());
        return {saved, false};
    }
    for (const GameSearchPath& candidate : candidates) {
        if (ValidateGamePath(candidate.path)) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Game data: %s (found via %s)",
                        candidate.path.string().c_str(), candidate.label);
            return {candidate.path, true};
        }
    }
    // No folder holds a game: an Amiga zip the player sees in one of them is why.
    TellUnopenedAmigaZips(saved);
    for (const GameSearchPath& candidate : candidates)
        TellUnopenedAmigaZips(candidate.path);
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "No valid game directory found in search paths:");
    for (const GameSearchPath& candidate : candidates)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "  checked %s: %s", candidate.label,
                     candidate.path.string().c_str());
    throw AssetLoadError(
        "Could not find game data directory. Please set VORLANCE_DATA environment variable.");
}

bool ValidateGamePath(const fs::path& folder) {
    if (HasAmigaGame(folder, kGame1) || HasAmigaGame(folder, kGame2))
        return true;
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "ValidateGamePath: no valid game files in %s",
                 folder.string().c_str());
    return false;
}

bool HasAmigaGame(const fs::path& folder, GameId game) {
    const GameFolderNames* names = NamesOf(game);
    if (!names || folder.empty())
        return false;
    if (Has(folder, names->disk1) && Has(folder, names->disk2))
        return true;
    // The two disks must come from the same place: one loose image and the other in the zip do not
    // add up to a game.
    const fs::path zip = FindFileNoCase(folder, names->amigaZip);
    if (zip.empty())
        return false;
    return ZipContains(zip, names->disk1) && ZipContains(zip, names->disk2);
}

void TellUnopenedAmigaZips(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<fs::path> told;
    // Either game is enough to stay silent, even if the other game's zip is damaged.
    if (folder.empty() || HasAmigaGame(folder, kGame1) || HasAmigaGame(folder, kGame2))
        return;
    for (GameId game : {kGame1, kGame2}) {
        const fs::path zip = FindFileNoCase(folder, NamesOf(game)->amigaZip);
        // A zip that opens but lacks a disk image is passed over without a warning.
        if (zip.empty() || ZipOpens(zip))
            continue;
        // One folder is named in several ways ("a/b/.." and "a"), and the search and the setup
        // screen check the same folders.
        std::error_code ec;
        fs::path key = fs::weakly_canonical(zip, ec);
        if (ec)
            key = zip.lexically_normal();
        // The lock covers just the set; the slower zip checks run outside it. Two threads may test
        // the same zip at once, but only one insert succeeds, so one warning is logged.
        const std::lock_guard<std::mutex> lock(mutex);
        if (told.insert(key).second)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s: the zip cannot be opened; no %s to play",
                        zip.filename().string().c_str(), GetGameTableEntry(game).title);
    }
}

bool HasDosGame(const fs::path& folder, GameId game) {
    // Both halves must be of the same game: game 2's disks beside game 1's DOS files give false
    // for either game.
    return HasAmigaGame(folder, game) && HasDosFiles(folder, game);
}

bool HasDosFiles(const fs::path& folder, GameId game) {
    const GameFolderNames* names = NamesOf(game);
    if (!names || folder.empty())
        return false;
    // LIB1 is looked for under the same name for both games, so the data file is what tells them
    // apart.
    if (Has(folder, "LIB1") && Has(folder, names->dosDataFile))
        return true;
    const fs::path zip = FindFileNoCase(folder, names->dosZip);
    return !zip.empty() && ZipContains(zip, names->dosZipMember);
}
