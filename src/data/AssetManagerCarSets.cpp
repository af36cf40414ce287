// The car sets: which are available and enabled in the running game, and the DOS sets'
// sprites, plain and painted.
#include "data/AssetManager.h"

#include "data/DosArtMode.h"
#include "data/GameFolder.h"
#include "game/CarSets.h"
#include "gfx/Bitmap.h"

#include <SDL.h>

namespace fs = std::filesystem;

namespace {

constexpr int kPaintSlotA = 7;
constexpr int kPaintSlotB = 6;

// Zip members carry their path inside the zip while the loose copy lies straight in the set's
// folder: "VL1/VL.EXE" gives "VL.EXE", and a name without a slash comes back whole.
std::string LastComponent(const std::string& member) {
    const auto slash = member.find_last_of('/');
    return slash == std::string::npos ? member : member.substr(slash + 1);
}

} // namespace

// The definitions and carSets_ are matched by position, so an index must lie within both before
// either is touched.
bool AssetManager::ValidCarSet(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < carSets_.size() &&
           static_cast<std::size_t>(i) < GetCarSetDefs().size();
}

// A DOS set keeps its sprite library and car data together: when a later step fails, what was read
// before it is released, and IsCarSetAvailable then sees the empty vectors and turns the set down.
void AssetManager::LoadCarSets() {
    const auto& defs = GetCarSetDefs();
    for (std::size_t i = 0; i < defs.size() && i < carSets_.size(); ++i) {
        const CarSetDef& def = defs[i];
        CarSetAssets& set = carSets_[i];
        if (!CarSetUsableInGame(def, game_))
            continue;
        // No zip means no DOS files of the set's own: its cars come with the data of the game it
        // belongs to.
        if (def.zip.empty()) {
            if (IsBuiltInCarSetOf(def, game_)) {
                set.enabled = true;
                continue;
            }
            // Another game's cars come from its Amiga disks; its zip that cannot be opened, or
            // its disk image that gives nothing, costs the set where this art would offer it
            // (game 2's DOS art with game 1's DOS cars).
            const bool offered = !IsGame2DosArt() || HasDosFiles(gameFolder_, def.game);
            if (offered)
                AmigaZipLost(def.game, {def.name + " car set"});
            // The load stands first in the condition so that it runs even where the set is not
            // offered; only the note about the loss depends on that.
            if (!LoadGameData(def.game, nullptr) && offered)
                NoteDiskLoss(def.game, def.name + " car set", false);
            continue;
        }
        const fs::path zip = gameFolder_ / def.zip;
        const fs::path folder = gameFolder_ / def.folder;
        const fs::path looseLibrary = folder / LastComponent(def.picture_library);
        const fs::path looseData = folder / LastComponent(def.data_file);
        const MemberSource source = GameFileSource(looseLibrary, def.zip, def.picture_library);
        const MemberSource dataSource = GameFileSource(looseData, def.zip, def.data_file);
        const std::string lost = def.name + " car set";
        if (!decalLibrary_.empty() && DosSourceOf(decalIndex_).name == source.name) {
            // The DOS decals were read from this library: the set takes those bytes over
            // rather than reading the file again.
            set.spriteLibrary = std::move(decalLibrary_);
            // A moved-from vector is not guaranteed to be empty, and the test above relies on
            // emptiness when the next set comes round.
            ReleaseBytes(decalLibrary_);
            // The account goes by the address of the vector holding the bytes, so after the move
            // they need an entry under their new holder.
            keptMemberFiles_[&set.spriteLibrary] = source.file;
        } else {
            KeepFileBytes(set.spriteLibrary,
                          ReadFolderFile(looseLibrary, zip, def.picture_library, def.name, {lost}),
                          KeptKind::kGame1Library, source, nullptr, lost);
        }
        // Without pictures the set cannot be used, so its car data is not read at all.
        if (set.spriteLibrary.empty())
            continue;
        KeepFileBytes(set.carData, ReadFolderFile(looseData, zip, def.data_file, def.name, {lost}),
                      KeptKind::kData, dataSource, nullptr, lost);
        // The set's cars are read in game 1's DOS layout.
        LeaveOutShortCarData(set.carData, dataSource, kGame1, lost);
        if (set.carData.empty()) {
            ReleaseBytes(set.spriteLibrary);
            continue;
        }
        const std::string instead = "car set '" + def.id + "' is left out";
        // The index is what sprites are looked up by; if it cannot be read, both files go, though
        // each was read successfully.
        if (!ReadDosIndex(set.spriteLibrary, false, set.spriteIndex, source, instead.c_str())) {
            ReleaseBytes(set.spriteLibrary);
            ReleaseBytes(set.carData);
            continue;
        }
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Car set '%s': %d sprites, %zu bytes of car data",
                    def.id.c_str(), set.spriteIndex.count, set.carData.size());
    }
}

// Tells whether the set's data is there, whatever the player's switch or the art mode says;
// IsCarSetEnabled adds those two.
bool AssetManager::IsCarSetAvailable(int i) const {
    if (!ValidCarSet(i))
        return false;
    const CarSetDef& def = GetCarSetDefs()[static_cast<std::size_t>(i)];
    if (!CarSetUsableInGame(def, game_))
        return false;
    if (def.zip.empty())
        return IsGameLoaded(def.game);
    const CarSetAssets& set = carSets_[static_cast<std::size_t>(i)];
    return !set.spriteLibrary.empty() && !set.carData.empty();
}

// Takes the index unchecked, so the caller must have validated it, as IsCarSetEnabled does first.
bool AssetManager::IsCarSetUsableInArtMode(int i) const {
    if (!IsGame2DosArt())
        return true;
    const CarSetDef& def = GetCarSetDefs()[static_cast<std::size_t>(i)];
    // Only game 1's set with dos_format 0 goes on to the last test: under game 2's DOS art it
    // depends on game 1's DOS cars. A game 1 set with dos_format 1 is accepted here.
    if (def.dos_format != 0 || def.game != kGame1)
        return true;
    return HasGame1DosCars();
}

bool AssetManager::IsCarSetEnabled(int i) const {
    if (!ValidCarSet(i))
        return false;
    if (IsBuiltInCarSetOf(GetCarSetDefs()[static_cast<std::size_t>(i)], game_))
        return true;
    // The switch may be on for a set whose files are missing, so it counts only together with the
    // other two tests.
    return carSets_[static_cast<std::size_t>(i)].enabled && IsCarSetAvailable(i) &&
           IsCarSetUsableInArtMode(i);
}

// The running state and the settings are changed together so that they agree. A built-in set
// cannot be switched, and availability is not checked here. The settings' list may be shorter than
// carSets_, hence its own bounds test.
void AssetManager::SetCarSetEnabled(int i, bool enabled) {
    if (!ValidCarSet(i) || IsBuiltInCarSetOf(GetCarSetDefs()[static_cast<std::size_t>(i)], game_))
        return;
    carSets_[static_cast<std::size_t>(i)].enabled = enabled;
    if (static_cast<std::size_t>(i) < settings_.carSets.size())
        settings_.carSets[static_cast<std::size_t>(i)].enabled = enabled;
}

// The result is a reference, so a bad index needs an object that outlives the call: the static
// empty vector. A set without a zip also gives empty data, as LoadCarSets fills none for it.
const std::vector<unsigned char>& AssetManager::GetCarSetData(int i) const {
    static const std::vector<unsigned char> empty;
    return ValidCarSet(i) ? carSets_[static_cast<std::size_t>(i)].carData : empty;
}

void AssetManager::NoteCarSetDataLoss(int i, const std::string& why, const std::string& loss) {
    if (!ValidCarSet(i))
        return;
    const CarSetDef& def = GetCarSetDefs()[static_cast<std::size_t>(i)];
    if (def.zip.empty()) {
        NoteDataFileLoss(def.game, why, loss);
        return;
    }
    // Built from the same parts as in LoadCarSets, so that the loss is noted under the same file
    // as those found while loading.
    const MemberSource source =
        GameFileSource(gameFolder_ / def.folder / LastComponent(def.data_file), def.zip, def.data_file);
    leftOut_.NoteMember(source.name, why, source.file, loss);
}

const DosBitmapLibrary& AssetManager::GetCarSetSpriteIndex(int i) const {
    static const DosBitmapLibrary empty;
    return ValidCarSet(i) ? carSets_[static_cast<std::size_t>(i)].spriteIndex : empty;
}

// Makes the picture afresh and stores it without looking in the caches. Callers must validate the
// index and search the cache first, since storing over an existing entry would destroy a bitmap
// whose pointer was already given out.
Bitmap* AssetManager::MakeCarSetSprite(int i, int sprite, const Palette12* ramp) {
    CarSetAssets& set = carSets_[static_cast<std::size_t>(i)];
    if (!DosPictureFits(set.spriteIndex, sprite))
        return nullptr;
    std::unique_ptr<Bitmap> picture =
        MakeKeptDosPicture(set.spriteLibrary, set.spriteIndex, sprite, ramp, false, nullptr);
    if (!picture) {
        // One its library left out is in that file's line already.
        if (!refusedDosPictures_.count({&set.spriteIndex, sprite}))
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Car set '%s': sprite %d out of range (%d entries)",
                        GetCarSetDefs()[static_cast<std::size_t>(i)].id.c_str(), sprite,
                        set.spriteIndex.count);
        // Nothing is cached for a failure, so the next request for this sprite tries again.
        return nullptr;
    }
    const DOSBitmapEntry_t& entry = set.spriteIndex.entries[static_cast<std::size_t>(sprite)];
    picture->SetSize(entry.width, entry.height);
    // Taken before the move, which leaves the local pointer null. The cache owns the bitmap;
    // callers only borrow it.
    Bitmap* out = picture.get();
    if (ramp)
        set.paintedCache[PaintVariantKey{sprite, HashPalette(*ramp), 0}] = std::move(picture);
    else
        set.spriteCache[sprite] = std::move(picture);
    return out;
}

Bitmap* AssetManager::GetCarSetSprite(int i, int sprite) {
    if (!ValidCarSet(i))
        return nullptr;
    CarSetAssets& set = carSets_[static_cast<std::size_t>(i)];
    if (auto it = set.spriteCache.find(sprite); it != set.spriteCache.end())
        return it->second.get();
    return MakeCarSetSprite(i, sprite, nullptr);
}

Bitmap* AssetManager::GetCarSetSpritePainted(int i, int sprite, const Palette12& ramp) {
    if (!ValidCarSet(i))
        return nullptr;
    // An empty ramp has nothing to paint with, so the plain picture and its cache serve.
    if (ramp.empty())
        return GetCarSetSprite(i, sprite);
    CarSetAssets& set = carSets_[static_cast<std::size_t>(i)];
    // The key must be built exactly as MakeCarSetSprite builds it when storing, or each call would
    // miss and make the picture again.
    if (auto it = set.paintedCache.find(PaintVariantKey{sprite, HashPalette(ramp), 0});
        it != set.paintedCache.end())
        return it->second.get();
    return MakeCarSetSprite(i, sprite, &ramp);
}
