#pragma once
// Finding the player's game folder and telling which games and versions it holds.
//
// A folder is a game folder when it holds the Amiga disks of game 1 or game 2; the DOS version of
// a game is always played together with that game's Amiga disks. Every file name is looked up
// without regard to case.
#include "data/GameId.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One place the game folder may be, with where it comes from for the log.
struct GameSearchPath {
    std::filesystem::path path;
    const char* label;
};

// The candidates in search order: current folder and two above it, the program's folder and three
// above it, then "VORLANCE_DATA". Nothing is checked for existence here.
std::vector<GameSearchPath> GetGameSearchPaths();
// The same list from given parts: a missing current folder (gone or unreadable) drops the first
// three, a missing program folder the next four, a missing variable the last.
std::vector<GameSearchPath> BuildGameSearchPaths(const std::optional<std::filesystem::path>& currentFolder,
                                                 const std::optional<std::filesystem::path>& programFolder,
                                                 const std::optional<std::string>& dataVariable);

// The saved "game_path" when it is still valid, else the first valid candidate (which is then
// saved). Throws AssetLoadError when there is none; the program then shows the setup screen.
std::filesystem::path FindGameDirectory();
std::filesystem::path FindGameDirectory(const std::vector<GameSearchPath>& candidates);

// The same search, writing nothing: `save` tells that the folder is a candidate's, for the
// caller to save (`SaveGamePath`) once it goes on with it.
struct FoundGameDirectory {
    std::filesystem::path path;
    bool save = false;
};
FoundGameDirectory LocateGameDirectory();
FoundGameDirectory LocateGameDirectory(const std::vector<GameSearchPath>& candidates);

// True when the folder holds the Amiga data of game 1 or of game 2 (logs an error when not).
bool ValidateGamePath(const std::filesystem::path& folder);
// Both Amiga disk images of the game, loose or in the game's zip. Only their presence counts.
bool HasAmigaGame(const std::filesystem::path& folder, GameId game);
// The game's Amiga data and its DOS data ("LIB1" and the data file, or the DOS zip).
bool HasDosGame(const std::filesystem::path& folder, GameId game);
// The game's DOS data alone, whether its Amiga data is there or not.
bool HasDosFiles(const std::filesystem::path& folder, GameId game);
// Where the folder holds no game, a warning for each Amiga zip there that cannot be opened, by
// the name the folder gives it and the game lost with it: without it the zip the player sees
// there would seem to count for nothing. Once a run for each zip, however often it is called.
void TellUnopenedAmigaZips(const std::filesystem::path& folder);
