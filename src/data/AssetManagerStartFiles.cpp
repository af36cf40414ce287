// The files of disk 1 that only the intro and game 2's ending read: checked at the start with
// the scenes' own readers, so that a damaged one is told once, in the report, and not by a
// scene that happens to open it.
#include "data/AssetManager.h"

#include "data/AdfReader.h"
#include "data/DosArtMode.h"
#include "data/GameTable.h"
#include "data/LibStart.h"
#include "data/Vl2EndScript.h"

#include <SDL.h>

void AssetManager::NoteDisk1Loss(const GameData& data, const std::string& file, const std::string& reason,
                                 const std::string& loss) {
    leftOut_.NoteMember(file + " on " + data.disk1Name, reason, data.disk1File, loss);
}

void AssetManager::ReadVl2End(GameId game, GameData& data) {
    std::string why;
    std::optional<std::vector<unsigned char>> end = ReadAdfFile(data.disk1Image, "VL2_end", why);
    // Only the game started plays its ending; a disk may lack the file, as today's line says.
    if (game == game_ && (end || why != kAdfNoSuchFile)) {
        Vl2EndScript script;
        if (!end || !ParseVl2EndScript(*end, script, &why))
            NoteDisk1Loss(data, "VL2_end", why, "ending");
    } else if (!end) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s: VL2_end cannot be read from %s: %s, no ending",
                    GetGameTableEntry(game).title, data.disk1Name.c_str(), why.c_str());
    }
    if (end)
        data.vl2End = std::move(*end);
}

void AssetManager::CheckStartFiles() {
    if (!IsGameLoaded(game_) || IsDosArt())
        return;
    const GameData& data = FindGameData(game_);
    LibStartLoss loss;
    if (!data.libStartRefused.empty()) {
        loss.reason = data.libStartRefused;
        loss.losses = {"intro pictures"};
        if (game_ == kGame2)
            loss.losses.emplace_back("ending");
    } else {
        loss = CheckLibStart(data.libStart, game_ == kGame2);
    }
    for (const std::string& what : loss.losses)
        NoteDisk1Loss(data, "libstart.p", loss.reason, what);
}
