#pragma once
#include "data/AssetLoadError.h"

#include <filesystem>
#include <string>
#include <vector>

// Owner of everything the running game takes from the player's copy of a game.
class AssetManager {
  public:
    AssetManager() = default;
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    const std::filesystem::path& GetGameFolder() const { return gameFolder_; }

    // An optional data file: the plain file wins over the same member of the zip; either
    // path is looked up without regard to the case of its file name. Empty when neither
    // holds it; `label` names the data in the log ("DOS art", "SE decals", ...).
    static std::vector<unsigned char> ReadGameFile(const std::filesystem::path& file,
                                                   const std::filesystem::path& zip,
                                                   const std::string& member, const std::string& label);

  private:
    std::filesystem::path gameFolder_;
};
