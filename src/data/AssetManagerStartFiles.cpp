// The files of disk 1 that only the intro and game 2's ending read: checked at the start with
// the scenes' own readers, so that a damaged one is told once, in the report, and not by a
// scene that happens to open it. And game 1's disks, which game 2's Amiga art borrows
// pictures from: told once at the start when they are not there, not by each scene.
#include "data/AssetManager.h"

#include "data/AdfReader.h"
#include "data/DosArtMode.h"
#include "data/GameTable.h"
#include "data/LibStart.h"
#include "data/Vl2EndScript.h"
#include "gfx/Asset.h"

#include <SDL.h>

#include <string>

namespace {

// Game 1's lib.p pictures that game 2's Amiga art shows: the speech bubbles (0-2), the signs of
// the cruise's destinations (15-17), the garage calendar's date mark (279) and pages (319, 320),
// the transmission view (281-286), the hall of fame (296), the save screen and its buttons
// (300, 302-304) and the new-game screen (318).
constexpr int kBorrowedGame1Pictures[] = {0,   1,   2,   15,  16,  17,  279, 281, 282, 283, 284,
                                          285, 286, 296, 300, 302, 303, 304, 318, 319, 320};
constexpr const char* kBorrowedGame1Loss =
    "Vorlance's pictures of the new-game screen, speech bubbles, cruise signs, garage calendar, "
    "transmission view, save screen and hall of fame";

} // namespace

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

void AssetManager::CheckBorrowedPictures() {
    if (game_ != kGame2 || IsDosArt() || IsGameLoaded(kGame1))
        return;
    // The car sets have asked for game 1's disks already; read them here only if they have not.
    if (!diskChecks_.count(kGame1) && LoadGameData(kGame1, nullptr))
        return;
    for (const int picture : kBorrowedGame1Pictures)
        NotePictureOutsideLibP(kGame1, picture);
    // Disks that are there but give nothing are told by their own line, with this loss.
    if (AmigaZipLost(kGame1, {kBorrowedGame1Loss}))
        return;
    const auto checked = diskChecks_.find(kGame1);
    if (checked != diskChecks_.end() && checked->second) {
        NoteDiskLoss(kGame1, kBorrowedGame1Loss, false);
        return;
    }
    const GameTableEntry& entry = GetGameTableEntry(kGame1);
    const std::string disk1 = GetDiskImageName(entry.disk1Image);
    const std::string disk2 = GetDiskImageName(entry.disk2Image);
    // One image there alone is no game: the other is what is missing.
    const bool has1 = LooseFileThere(gameFolder_ / disk1);
    const bool has2 = LooseFileThere(gameFolder_ / disk2);
    const std::string images = has1   ? disk2 + " beside " + disk1
                               : has2 ? disk1 + " beside " + disk2
                                      : disk1 + " and " + disk2;
    const std::string title = entry.title;
    borrowedPicturesLine_ = "AssetManager: " + title + "'s disks are not in the game folder (" +
                            entry.zipName + ", or " + images + "); no " + title + " car set or " +
                            kBorrowedGame1Loss;
}

void AssetManager::ReportBorrowedPicturesMissing() {
    if (borrowedPicturesLine_.empty())
        return;
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", borrowedPicturesLine_.c_str());
    borrowedPicturesLine_.clear();
}
