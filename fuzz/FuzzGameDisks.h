#pragma once
// The generated Amiga disks of a game, for the targets that start a whole game from them: the
// files are made once per game and handed out as copies to patch, then written as the two disk
// images of a folder the start reads.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct FuzzGameFiles {
    using Files = std::vector<std::pair<std::string, std::vector<unsigned char>>>;
    Files disk1, disk2; // in the order they go onto the disks
};

// Readies the process for a game start in `folder` on its first call (offscreen video, the dummy
// audio driver, settings kept in the folder, never the player's), and quiets the start's log,
// whose refusals would otherwise fill the output on every input.
void ReadyFuzzGameStart(const std::filesystem::path& folder);

// Game 1 or 2's generated files.
const FuzzGameFiles& GeneratedGameFiles(int game);

// Writes `files` as the game's two disk images into `folder`. False, with nothing written,
// when a file has grown past its disk.
bool WriteFuzzGameDisks(const std::filesystem::path& folder, int game, const FuzzGameFiles& files);

// Removes the two disk images WriteFuzzGameDisks wrote.
void RemoveFuzzGameDisks(const std::filesystem::path& folder, int game);
