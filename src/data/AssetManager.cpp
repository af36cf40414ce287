/*
 * Turns the game's disk images into pictures, fonts and palettes, and notes what a damaged file
 * costs the player. Load opens the folder, where ReadGameDisks fills a GameData that LoadGameData
 * parses and stores, and ReadAssets then decodes from it, so Load comes first. Decoded pictures go
 * into assetCache_ and painted ones into paintedCache_, and both count towards one pixel total per
 * game. A picture that is refused or not found is remembered in a set, so that later requests stay
 * quiet, while the lines for the player gather in leftOut_ until ReportLeftOut. Loading problems
 * that end the start are thrown as AssetLoadError.
 */
#include "data/AssetManager.h"

#include "data/Counted.h"
#include "game/PaintRamps.h"

#include "audio/AudioManager.h"
#include "data/AdfReader.h"
#include "data/BuiltinPalettes.h"
#include "data/DosArtMode.h"
#include "data/ExeFont.h"
#include "data/ExeTables.h"
#include "data/GameDataFile.h"
#include "data/GameFiles.h"
#include "data/GameTable.h"
#include "data/GameTexts.h"
#include "data/LibPRules.h"
#include "data/PlanarPicture.h"
#include "data/ZipReader.h"
#include "game/CarSets.h"
#include "game/PaintRamps.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/Bitmap.h"
#include "gfx/EmbeddedImages.h"
#include "gfx/SFont/SFont.h"
#include "race/RaceSettings.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The source number that marks a request as a picture of lib.p. GetAsset decodes nothing for
// another source and seeks no DOS picture for it: such a request is answered from assetCache_ or
// not at all.
constexpr int kLibPSource = 1;

std::vector<BitmapColor> ToBitmapColors(const std::vector<VlLibColor>& colors) {
    std::vector<BitmapColor> out(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i)
        out[i] = BitmapColor{colors[i].r, colors[i].g, colors[i].b, colors[i].a};
    return out;
}

// A font made from one of the program's own pictures, owned by the caller.
SFont_Font* LoadEmbeddedFontCopy(EmbeddedImage image, const char* loadError, const char* initError) {
    SDL_Surface* surface = LoadEmbeddedImage(image);
    if (!surface)
        throw AssetLoadError(loadError);
    SFont_Font* font = SFont_InitFont(surface);
    if (!font) {
        // Without a font nobody else holds the surface, so it goes here before the throw. Once a
        // font is made the surface belongs to it and must not be freed by this function.
        SDL_FreeSurface(surface);
        throw AssetLoadError(initError);
    }
    return font;
}

} // namespace

// Folds a ramp into one number for the key of paintedCache_. Each step mixes in the shifted hash
// so far, so the order of the colours counts as well as their values. The added constant makes
// even a zero colour change the start value: a first colour of 0x000 gives 0x9E3779B9, and one of
// 0x00F gives 0x9E3779C8.
uint32_t HashPalette(const Palette12& palette) {
    uint32_t h = 0;
    for (Rgb12 c : palette)
        h ^= static_cast<uint32_t>(c) + 0x9E3779B9u + (h << 6) + (h >> 2);
    return h;
}

void NoteAmigaPictureInDosMode(const Asset& request, const char* label) {
    // Lives as long as the program, so a picture is logged once per game and number. The label is
    // not part of the key: a picture first noted as "plain" is not noted again as "car paint".
    static std::set<std::pair<int, int>> noted;
    if (!IsDosArt() || request.source != kLibPSource)
        return;
    if (noted.insert({request.game, request.id}).second)
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "DOS mode, Amiga picture: game %d id %d (%s)", request.game,
                    request.id, label);
}

AssetManager::AssetManager() {
    // One slot for each definition, so that a set has the same index in both lists. FillCarSetRows
    // and LoadSettings pair them by that index.
    carSets_.resize(GetCarSetDefs().size());
}

AssetManager::~AssetManager() {
    // The fonts are raw pointers owned by this class. mainFont_ may have been made from the debug
    // font's picture, but LoadAmigaExeFont makes a separate font for it, so no font is freed twice
    // here.
    SFont_FreeFont(mainFont_);
    SFont_FreeFont(debugFont_);
    SFont_FreeFont(newspaperFont_);
}

void AssetManager::Init(const fs::path& folder, bool muted, GameId game, bool useDosArt) {
    Load(folder, muted, game, useDosArt);
    // Nothing is made with the AudioManager yet: one that did not start goes at once.
    const std::unique_ptr<AudioManager> dropped = OpenSound(true);
}

// The order of the steps matters. game_ is set first because OpenFolder loads that game, and the
// texts and the main font need the executable that OpenFolder reads. When a step throws, the
// members already set keep their new values, so a failed Load does not bring back the state before
// it.
void AssetManager::Load(const fs::path& folder, bool muted, GameId game, bool useDosArt) {
    try {
        game_ = game;
        useDosArt_ = useDosArt;
        DosArtChosen = useDosArt;
        OpenFolder(folder);
        NoteGameTextLosses();
        LoadAmigaExeFont();
        InitStockPalettes();
        ReadSounds(muted);
        LoadSettings();
    } catch (const AssetLoadError& e) {
        // The start's error tells the reason; this says only where it came from.
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to initialize asset manager: %s", e.what());
        throw;
    }
}

// The executable's texts, and what a damaged one costs the scenes that show them: the messages,
// the format strings and the newspaper's auto parts ads, whose titles are also the parts' names.
void AssetManager::NoteGameTextLosses() {
    const std::vector<unsigned char>& exe = GetCurrentAmigaExe();
    const bool game2 = game_ == kGame2;
    LoadGameTexts(exe, game2);
    for (const std::string& loss : GameTextLosses(exe, game2))
        NoteAmigaExeLoss(loss);
    // The ads are read here just to learn whether they can be read; the result itself is dropped.
    if (ReadClassifiedAds(exe, game_).empty())
        NoteAmigaExeLoss("auto parts ads and part names");
}

void AssetManager::ReadAssets() {
    try {
        GameData& data = GetGameData(game_);
        // Goes by index over the whole library. A refused picture makes UpdateAsset return early
        // without throwing, so one bad record does not stop the rest.
        for (int i = 0; i < static_cast<int>(data.library.entries.size()); ++i)
            UpdateAssetUnpainted(data.libP, i, game_);
        LoadDosArt();
        CheckDosShapes();
        CheckStartFiles();
        LoadCarDecals();
        LoadIconStrips();
        LoadDosDecals();
        LoadCarSets();
        // The other game's zip, or disk image, is told even where this start takes nothing from
        // it: it is why that game is not offered.
        for (GameId other : {kGame1, kGame2}) {
            // The game being started has told its losses already, and one that is loaded has
            // nothing to tell.
            if (other == game_ || IsGameLoaded(other))
                continue;
            const std::string loss = std::string(GetGameTableEntry(other).title) + " to play";
            // A zip that does not open is noted by AmigaZipLost itself. Otherwise NoteDiskLoss
            // tries the disks, and it adds a line just when something is there but faulty: a
            // player who simply does not have the other game is told nothing.
            if (!AmigaZipLost(other, {loss}))
                NoteDiskLoss(other, loss, true);
        }
        CheckBorrowedPictures();
    } catch (const std::exception& e) {
        // A picture its library refused may be what ends the start (the decal sheet).
        ReportLeftOut();
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to read assets: %s", e.what());
        throw;
    }
}

// A linear search that gives the first match. The pointer is borrowed, and it stays good while the
// cache grows, because the cache holds the pictures through owning pointers.
Bitmap* AssetManager::FindCached(const Asset& request) const {
    for (const auto& [key, picture] : assetCache_)
        if (key == request)
            return picture.get();
    return nullptr;
}

// Drops the remembered misses. LoadGameData calls this because a picture that could not be had
// before may be there once another game's library is loaded.
void AssetManager::ForgetMissingPictures() {
    missingAssets_.clear();
    missingLib2Pictures_.clear();
}

// Answers in a fixed order: a remembered miss, the DOS picture, the cache, then a decode from
// lib.p. HasPictureFor and LeftOutPictureSize look in the DOS art before lib.p too, so a change of
// that order belongs in all three. The result is borrowed, and null when there is no picture.
Bitmap* AssetManager::GetAsset(const Asset& request) {
    // The art mode is part of the key, since a picture missing with one kind of art may be there
    // with another.
    const auto missKey = std::tuple{GetDosArtMode(), request.kind, request.source, request.id, request.game};
    if (missingAssets_.count(missKey))
        return nullptr;
    bool substituteLeftOut = false;
    if (DosArtStandsIn(request))
        if (Bitmap* substitute = GetDosSubstitute(request, &substituteLeftOut))
            return substitute;
    NoteAmigaPictureInDosMode(request, "plain");
    if (Bitmap* found = FindCached(request))
        return found;
    // A picture is always decoded under its own kind, so a request naming another kind can
    // never be answered by decoding; doing it anyway would append a copy on every call.
    if (request.source == kLibPSource && IsGameLoaded(request.game) &&
        request.kind == LibPAssetKind(request.source, request.id, request.game)) {
        UpdateAssetUnpainted(GetLibP(request.game), request.id, request.game);
        if (Bitmap* found = FindCached(request))
            return found;
    }
    // A picture a file left out, its DOS picture or its lib.p one, is in that file's warning
    // already, with the true reason.
    const bool leftOut =
        substituteLeftOut || (request.source == kLibPSource &&
                              (refusedPictures_.count({request.game, request.id}) ||
                               wrongKindPictures_.count({request.game, request.id, request.kind})));
    if (!leftOut)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Warning: Asset not found (wrong type of asset?): %d",
                     request.id);
    // Remembering the miss keeps a scene that asks again and again from repeating the search and
    // the warning. UpdateAsset and ForgetMissingPictures clear these entries when new pictures may
    // answer them.
    missingAssets_.insert(missKey);
    return nullptr;
}

// Unpacks the planar data, picks the palette, turns planes into colours and fills a bitmap. The
// index is used unchecked, and the size a record claims is taken as it is, so callers test both
// first, as UpdateAsset and CreateAndCachePaletteVariant do. With withCells false, even an
// animated picture comes out as a plain Bitmap.
std::unique_ptr<Bitmap> AssetManager::DecodePicture(const std::vector<unsigned char>& libP, int source,
                                                    int index, GameId game,
                                                    const std::vector<VlLibColor>& paint,
                                                    bool withCells) const {
    const BitmapLibrary& library = FindGameData(game).library;
    const BitmapEntry_t& entry = library.entries[static_cast<std::size_t>(index)];
    const std::vector<unsigned char> planar = DecodeLibPEntry(libP, entry, library.count);
    const Palette12 palette = SelectLibPPalette(source, index, game, FindGameData(game).paletteTable);
    const std::vector<VlLibColor> colors = MakeColorTable(palette, true);
    const std::vector<VlLibColor> pixels =
        PlanarToColors(planar, entry.width, entry.height, entry.depth, colors, paint, index, game);
    const int kind = LibPAssetKind(source, index, game);
    const bool opaque = kind == kAssetOpaque;
    const bool keepBlack = LibPKeepsBlack(source, index, game);

    std::unique_ptr<Bitmap> picture;
    if (kind == kAssetAnimated && withCells)
        picture = std::make_unique<AnimatedBitmap>();
    else
        picture = std::make_unique<Bitmap>();
    picture->LoadFromColors(ToBitmapColors(pixels), entry.width, entry.height, opaque, keepBlack, false);
    picture->SetSize(entry.width, entry.height);
    // Must stay the same condition as the one that made the AnimatedBitmap above, because the
    // static_cast below relies on it. A grid without rows or columns leaves the cells unset.
    if (kind == kAssetAnimated && withCells) {
        const AnimationGrid grid = LibPAnimationFrames(source, index, game);
        if (grid.rows > 0 && grid.columns > 0)
            static_cast<AnimatedBitmap*>(picture.get())->SetCellGrid(grid.rows, grid.columns);
    }
    return picture;
}

// Decodes one picture and appends it to assetCache_ without looking for an earlier copy, which is
// why GetAsset and LibPPictureLeftOut call FindCached before they come here. Nothing is returned:
// callers learn the outcome from the cache or from refusedPictures_.
void AssetManager::UpdateAsset(const std::vector<unsigned char>& libP, int index,
                               const std::vector<VlLibColor>& paint, GameId game) {
    // For a game that is not loaded FindGameData gives an empty library, so the count is 0 and
    // every index is turned away by the test below.
    const std::size_t count = FindGameData(game).library.entries.size();
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        if (!refusedPictures_.count({game, index}))
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "UpdateAsset: index %d outside lib.p (%zu entries)",
                         index, count);
        return;
    }
    // A damaged record may claim a picture of any size for 28 bytes; such a picture, and
    // any picture past the library's total, is refused on its own and the others load.
    GameData& data = GetGameData(game);
    const BitmapEntry_t& entry = data.library.entries[static_cast<std::size_t>(index)];
    // Widened before the multiplication: sides of 65535 by 65535 make 4294836225 pixels, more than
    // a 32-bit int holds.
    const uint64_t pixels = uint64_t{entry.width} * entry.height;
    const bool real = PictureSizeIsReal(entry);
    // A picture that lands exactly on the total is still taken. The size test is kept in a
    // variable because it also chooses the reason that the player reads.
    if (!real || data.decodedPixels + pixels > kMaxLibraryPixels) {
        refusedPictures_.insert({game, index});
        NoteLeftOut(game, index, real ? LeftOutReason::PastTotal : LeftOutReason::PastSize);
        return;
    }
    Asset key;
    key.kind = LibPAssetKind(kLibPSource, index, game);
    key.source = kLibPSource;
    key.id = index;
    key.game = game;
    assetCache_.emplace_back(key, DecodePicture(libP, kLibPSource, index, game, paint, true));
    // Counted after the decode, so a picture whose decoding throws takes nothing from the total.
    data.decodedPixels += pixels;
    // The new picture may be the answer to a request that failed before, so the remembered misses
    // are dropped.
    missingAssets_.clear();
}

void AssetManager::UpdateAssetUnpainted(const std::vector<unsigned char>& libP, int index, GameId game) {
    UpdateAsset(libP, index, {}, game);
}

// Called to fill the cache: the copy stays in paintedCache_ for later calls of GetPaintedAsset,
// and the pointer returned here is not needed.
void AssetManager::UpdateAssetPainted(const std::vector<unsigned char>& libP, int index, int paint,
                                      GameId game) {
    // The painted pictures are the cars', drawn as plain pictures.
    GetPaintedAsset(libP, Asset{kAssetPlain, 1, index, game}, GetPaintRamp(paint));
}

Bitmap* AssetManager::GetPaintedAsset(const std::vector<unsigned char>& libP, const Asset& request,
                                      const Palette12& ramp) {
    // As in GetAsset, a picture lib.p holds as another kind is not the one asked for: painted, it
    // would show that other picture in the car's place. The painted copies are kept by number
    // alone, so this comes before they are looked in.
    if (request.source == kLibPSource && request.id >= 0 &&
        static_cast<std::size_t>(request.id) < FindGameData(request.game).library.entries.size() &&
        request.kind != LibPAssetKind(kLibPSource, request.id, request.game)) {
        // The set makes the warning appear once for each game, number and kind asked for. GetAsset
        // reads the same set and then leaves out its own warning.
        if (wrongKindPictures_.insert({request.game, request.id, request.kind}).second)
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Warning: Asset not found (wrong type of asset?): %d",
                         request.id);
        return nullptr;
    }
    // Keyed by the colours of the ramp and not by a paint number, so two paints with the same ramp
    // share one copy. The game is part of the key because both libraries number their pictures
    // from 0.
    const PaintVariantKey key{request.id, HashPalette(ramp), request.game};
    if (auto it = paintedCache_.find(key); it != paintedCache_.end())
        return it->second.get();
    NoteAmigaPictureInDosMode(request, "car paint");
    CreateAndCachePaletteVariant(libP, request, ramp, key);
    // When the copy was refused, this lookup adds an empty entry under the key. The next call
    // finds that entry and returns null at once, without another try or another note.
    return paintedCache_[key].get();
}

// Writes to paintedCache_ only when the copy could be made; on each early return GetPaintedAsset
// is left to deal with the missing entry.
void AssetManager::CreateAndCachePaletteVariant(const std::vector<unsigned char>& libP, const Asset& request,
                                                const Palette12& ramp, const PaintVariantKey& key) {
    const int index = request.id;
    const std::size_t count = FindGameData(request.game).library.entries.size();
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        if (!refusedPictures_.count({request.game, index}))
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                         "CreateAndCachePaletteVariant: index %d outside lib.p (%zu entries)", index, count);
        return;
    }
    GameData& data = GetGameData(request.game);
    const BitmapEntry_t& entry = data.library.entries[static_cast<std::size_t>(index)];
    if (!PictureSizeIsReal(entry)) {
        NoteLeftOut(request.game, index, LeftOutReason::PastSize);
        return;
    }
    // A painted copy is one more decoded picture of the library: it counts towards the same
    // total, or a damaged library would take a picture's worth for every paint of every car.
    const uint64_t pixels = uint64_t{entry.width} * entry.height;
    // Only the painted copy is given up here. The number is not put in refusedPictures_, so the
    // unpainted picture can still be shown.
    if (data.decodedPixels + pixels > kMaxLibraryPixels) {
        NoteLeftOut(request.game, index, LeftOutReason::PaintedPastTotal);
        return;
    }
    // The ramp goes in as the paint table that UpdateAssetUnpainted leaves empty. The false asks
    // for a plain Bitmap without animation cells.
    paintedCache_[key] =
        DecodePicture(libP, request.source, index, request.game, MakePaintColorTable(ramp), false);
    data.decodedPixels += pixels;
}

void AssetManager::NoteLeftOut(GameId game, int index, LeftOutReason reason) {
    // Starts uninitialised, so a new reason needs a case of its own that fills it. The longest
    // phrase below takes 79 characters with a 20-digit number, well within the 128.
    char why[128];
    switch (reason) {
    case LeftOutReason::PastSize:
        std::snprintf(why, sizeof why, "claim more than %u x %u x %u", kMaxPictureSide, kMaxPictureSide,
                      kMaxPictureDepth);
        break;
    case LeftOutReason::PastTotal:
        std::snprintf(why, sizeof why, "would take the library's pictures past %llu pixels",
                      static_cast<unsigned long long>(kMaxLibraryPixels));
        break;
    case LeftOutReason::PaintedPastTotal:
        std::snprintf(why, sizeof why, "would take the library's pictures past %llu pixels once painted",
                      static_cast<unsigned long long>(kMaxLibraryPixels));
        break;
    }
    const GameData& data = FindGameData(game);
    leftOut_.Note("lib.p on " + data.disk2Name, static_cast<int>(data.library.entries.size()), index, why,
                  data.disk2File);
}

// Gives the size that a refused picture claims in its record, which is not a size that was ever
// decoded. A picture that was not refused gives nullopt, so a result also means that the picture
// was left out.
std::optional<std::pair<int, int>> AssetManager::LeftOutPictureSize(const Asset& request) const {
    if (request.source != kLibPSource)
        return std::nullopt;
    // As GetAsset looks: the DOS art's own picture first, then lib.p's.
    if (const auto standIn = DosStandIn(request)) {
        const auto [index, picture] = *standIn;
        if (refusedDosPictures_.count({index, picture})) {
            const DOSBitmapEntry_t& entry = index->entries[static_cast<std::size_t>(picture)];
            return std::pair<int, int>{entry.width, entry.height};
        }
    }
    // Numbers outside lib.p are told as refused too, but have no record.
    const auto& entries = FindGameData(request.game).library.entries;
    if (request.id < 0 || static_cast<std::size_t>(request.id) >= entries.size() ||
        !refusedPictures_.count({request.game, request.id}))
        return std::nullopt;
    const BitmapEntry_t& entry = entries[static_cast<std::size_t>(request.id)];
    return std::pair<int, int>{entry.width, entry.height};
}

// Game 2's DOS art stands in for the lib.p pictures of either game, while game 1's does so for
// game 1 alone.
bool AssetManager::DosArtStandsIn(const Asset& request) const {
    return request.source == kLibPSource && ((IsGame1DosArt() && request.game == kGame1) || IsGame2DosArt());
}

// Finds the library and the place in it of the DOS picture for a request, without decoding
// anything. The library pointer is borrowed. A negative number from DosSubstituteId means that
// there is no counterpart.
std::optional<std::pair<const DosBitmapLibrary*, int>> AssetManager::DosStandIn(const Asset& request) const {
    if (!DosArtStandsIn(request))
        return std::nullopt;
    bool fromGame1 = false;
    const int id = DosSubstituteId(request, fromGame1);
    if (id < 0)
        return std::nullopt;
    const DosBitmapLibrary* index = SelectDosLibrary(id, fromGame1).second;
    // SelectDosLibrary is given the whole number to choose the library, and the last three digits
    // are the place in it: 1023 is picture 23. The test that follows turns away a place past the
    // end of that library.
    const int picture = id % 1000;
    if (static_cast<std::size_t>(picture) >= index->entries.size())
        return std::nullopt;
    return std::pair{index, picture};
}

// Tells whether a record exists, without decoding it. True is no promise that GetAsset gives a
// picture, since neither the kind asked for nor the size limits are looked at.
bool AssetManager::HasPictureFor(const Asset& request) const {
    if (request.source != kLibPSource)
        return false;
    // As GetAsset looks: the DOS art's own picture first, then lib.p's.
    if (DosStandIn(request))
        return true;
    return IsGameLoaded(request.game) && request.id >= 0 &&
           static_cast<std::size_t>(request.id) < FindGameData(request.game).library.entries.size();
}

// Whether a picture is refused shows only when it is decoded, so one that was not tried yet is
// decoded here. That can add to assetCache_ and to the game's pixel total. An index outside the
// library, or a game that is not loaded, gives false.
bool AssetManager::LibPPictureLeftOut(GameId game, int index) {
    if (!IsGameLoaded(game) || index < 0 ||
        static_cast<std::size_t>(index) >= FindGameData(game).library.entries.size())
        return false;
    // The kind comes from the library, the same way UpdateAsset sets it, so the search finds the
    // copy that UpdateAsset stores.
    const Asset request{LibPAssetKind(kLibPSource, index, game), kLibPSource, index, game};
    if (!refusedPictures_.count({game, index}) && !FindCached(request))
        UpdateAssetUnpainted(GetLibP(game), index, game);
    return refusedPictures_.count({game, index}) > 0;
}

void AssetManager::NoteLibPLoss(GameId game, const std::string& loss) {
    const GameData& data = FindGameData(game);
    leftOut_.NoteMember("lib.p on " + data.disk2Name, {}, data.disk2File, loss);
}

void AssetManager::ReportLeftOut() {
    leftOut_.Flush();
}

// Makes the same choice of palette as DecodePicture, so for a lib.p picture these are the colours
// it was decoded with.
Palette12 AssetManager::GetAssetPalette(const Asset& request) const {
    return SelectLibPPalette(request.source, request.id, request.game,
                             FindGameData(request.game).paletteTable);
}

void AssetManager::LoadEmbeddedFonts() {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loading fonts from embedded resources");
    SFont_Font* newspaper =
        LoadEmbeddedFontCopy(EmbeddedImage::BeeFont, "Failed to load embedded newspaper font",
                             "Failed to initialize newspaper font");
    SFont_Font* debug = nullptr;
    try {
        debug = LoadEmbeddedFontCopy(EmbeddedImage::DebugFont, "Failed to load embedded debug font",
                                     "Failed to initialize debug font");
    } catch (...) {
        // The newspaper font has no owner but this function yet, so it is freed before the error
        // goes on.
        SFont_FreeFont(newspaper);
        throw;
    }
    // The old fonts go only after both new ones exist: a throw above leaves the members pointing
    // at fonts that still work.
    SFont_FreeFont(newspaperFont_);
    SFont_FreeFont(debugFont_);
    newspaperFont_ = newspaper;
    debugFont_ = debug;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Newspaper and debug fonts loaded from embedded resources");
}

void AssetManager::LoadAmigaExeFont() {
    // The leading :: calls the free function; without it the name would mean this method. The
    // current main font is freed only when a new one has been made.
    if (SFont_Font* font = ::LoadAmigaExeFont(GetCurrentAmigaExe(), game_ == kGame2)) {
        SFont_FreeFont(mainFont_);
        mainFont_ = font;
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Main font loaded from Amiga Vorlance executable");
        return;
    }
    // A font from an earlier load is kept when this executable gives none.
    if (mainFont_)
        return;
    // Without a font of the game's own every text would vanish; the debug font's picture
    // keeps them readable.
    try {
        mainFont_ = LoadEmbeddedFontCopy(EmbeddedImage::DebugFont, "Failed to load embedded debug font",
                                         "Failed to initialize debug font");
        NoteAmigaExeLoss("Amiga font (using the debug font)");
    } catch (const AssetLoadError& e) {
        // Having no main font at all is logged and does not end the start, so mainFont_ can still
        // be null after this method.
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "No main font: %s", e.what());
    }
}

void AssetManager::InitStockPalettes() {
    // Just these three numbers exist. GetStockPalette answers another one with palette 0: asking
    // for 2 logs an error and gives the colours of 0.
    for (int n : {0, 1, 4})
        stockPalettes_[n] = MakeColorTable(GetBuiltinPalette(n), true);
}

std::vector<VlLibColor> AssetManager::GetStockPalette(int number) const {
    auto it = stockPalettes_.find(number);
    if (it != stockPalettes_.end())
        return it->second;
    SDL_LogError(SDL_LOG_CATEGORY_ERROR, "GetStockPalette: palette %d not found", number);
    auto zero = stockPalettes_.find(0);
    // Before InitStockPalettes has run there is no palette 0 either, and the caller gets an empty
    // table.
    return zero != stockPalettes_.end() ? zero->second : std::vector<VlLibColor>{};
}

SettingsLinks AssetManager::MakeSettingsLinks() {
    SettingsLinks links;
    // Borrowed from audio_, so the links must not be kept longer than the AudioManager lives.
    links.audio = audio_.get();
    links.game = game_;
    links.dos = useDosArt_;
    links.setUncapTopSpeed = SetUncapTopSpeed;
    links.setVl2FixBugs = SetVl2FixBugs;
    links.setRaceSpeed = SetRaceSpeed;
    links.getRaceSpeed = GetRaceSpeed;
    return links;
}

// Rebuilds the rows from carSets_, which holds the state in force. Taking the smaller of the two
// sizes keeps the index within both lists.
void AssetManager::FillCarSetRows() {
    const auto& defs = GetCarSetDefs();
    settings_.carSets.resize(std::min(defs.size(), carSets_.size()));
    for (std::size_t i = 0; i < settings_.carSets.size(); ++i)
        settings_.carSets[i] =
            CarSetSetting{defs[i].id, IsBuiltInCarSetOf(defs[i], game_), carSets_[i].enabled};
}

void AssetManager::LoadSettings() {
    FillCarSetRows();
    SettingsLinks links = MakeSettingsLinks();
    // The sound settings reach the AudioManager once it has its sounds (OpenSound).
    links.audio = nullptr;
    LoadGameSettings(settings_, links);
    // Built-in sets are passed over: they keep their own state whatever the settings say.
    for (std::size_t i = 0; i < settings_.carSets.size(); ++i)
        if (!settings_.carSets[i].builtIn)
            carSets_[i].enabled = settings_.carSets[i].enabled;
}
void AssetManager::SaveSettings() {
    // The sets may have been switched since the settings were loaded, so the rows are brought up
    // to date before they are written.
    FillCarSetRows();
    SaveGameSettings(settings_, MakeSettingsLinks());
}

void AssetManager::OpenFolder(const fs::path& folder) {
    gameFolder_ = folder;
    folderCopy_ = gameFolder_;
    // These results belong to the folder used before. Left in place, they would make NoteDiskLoss
    // report the old folder's faults.
    diskChecks_.clear();
    LoadEmbeddedFonts();
    std::string error;
    if (!LoadGameData(game_, &error))
        throw AssetLoadError(error);
}

void AssetManager::SetGameDirectory(const std::string& folder) {
    // Checked before anything changes, so a folder that will not do throws while the present one
    // stays in use.
    if (!ValidateGamePath(folder))
        throw AssetLoadError("Selected folder does not contain required game files");
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Using game directory: %s", folder.c_str());
    OpenFolder(folder);
    LoadAmigaExeFont();
    InitStockPalettes();
}

// The path returned is spelled as the folder has it, which matters where the file system tells
// upper from lower case. The error names the path as it was asked for.
fs::path AssetManager::RequireGameFile(const std::string& name) const {
    const fs::path path = gameFolder_ / name;
    const fs::path found = FindFileNoCase(gameFolder_, name);
    if (found.empty())
        throw AssetLoadError("Required game file not found: " + path.string());
    return found;
}

// Never adds an entry. A game that is not loaded gets one shared empty GameData, so callers see a
// library of 0 entries and need no null test.
const AssetManager::GameData& AssetManager::FindGameData(GameId game) const {
    static const GameData empty;
    auto it = gameData_.find(game);
    return it != gameData_.end() ? it->second : empty;
}

bool AssetManager::LoadGameData(GameId game, std::string* error) {
    if (IsGameLoaded(game))
        return true;
    const GameTableEntry& entry = GetGameTableEntry(game);
    // Filled on the side and moved into gameData_ at the end, so a failed read leaves no
    // half-loaded game behind.
    GameData data;
    std::string failure;
    bool told = false;
    if (!ReadGameDisks(game, data, failure, told, false)) {
        // Logged only when no other report covers it: told is set once a fault is recorded or the
        // zip's own line has been noted.
        if (!told)
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%s", failure.c_str());
        if (error)
            *error = std::move(failure);
        return false;
    }
    if (game == kGame2)
        ReadVl2End(game, data);
    data.library = ReadBitmapLibrary(data.libP);
    if (game == kGame2)
        data.paletteTable = ReadExePaletteTable(data.amigaExe);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loaded %s: %d lib.p assets", entry.title,
                static_cast<int>(data.library.entries.size()));
    gameData_[game] = std::move(data);
    // Has to come after the move, because NoteAmigaExeLoss takes the disk's name and the
    // executable's size from gameData_.
    if (game == kGame2 && gameData_[game].paletteTable.empty())
        NoteAmigaExeLoss(game, "palette table (using Vorlance's)");
    ForgetMissingPictures();
    return true;
}

// Reads both disk images, as loose files if both are there and otherwise from the zip, and takes
// the game's files out of them. On false, error holds the text and data may be partly filled, so
// callers discard it. A recorded fault means that something is there but unusable; a failure
// without one can mean that the game is simply not in the folder.
bool AssetManager::ReadGameDisks(GameId game, GameData& data, std::string& error, bool& told, bool quiet) {
    const GameTableEntry& entry = GetGameTableEntry(game);
    const fs::path zip = ResolveNoCase(gameFolder_ / entry.zipName);
    // Creates the entry even when all goes well, which is how NoteDiskLoss knows that this game
    // was checked. The reset drops the fault of an earlier try.
    std::optional<DiskFault>& fault = diskChecks_[game];
    fault.reset();

    auto fail = [&](const std::string& message) {
        error = std::string(entry.title) + ": " + message;
        told = told || fault.has_value();
        return false;
    };
    // One disk image, and the file the game reads from it first: what an image that gives
    // nothing costs first.
    struct Disk {
        int32_t index = 0;
        const char* first = nullptr;
        std::vector<unsigned char>* bytes = nullptr;
        std::string member = {};
        fs::path path = {};
        std::string name = {};
        std::string file = {};
    };
    Disk disks[] = {
        {.index = entry.disk1Image, .first = "Vorlance", .bytes = &data.disk1Image},
        {.index = entry.disk2Image, .first = "lib.p", .bytes = &data.disk2Image},
    };
    for (Disk& disk : disks) {
        disk.member = GetDiskImageName(disk.index);
        disk.path = ResolveNoCase(gameFolder_ / disk.member);
    }
    auto refuse = [&](const Disk& disk, const std::string& file, const std::string& cause) {
        // The same cause is kept twice: in the fault, where the disk is named apart for the
        // player's report, and in the error, where the disk is part of the sentence, as in "lib.p
        // cannot be read from" the disk ": it is empty".
        fault = DiskFault{disk.name, disk.file, file + " cannot be read from it: " + cause};
        return fail(file + " cannot be read from " + disk.name + ": " + cause);
    };

    std::error_code ec;
    // Both loose images are needed. With only one of them the zip is tried instead.
    if (fs::exists(disks[0].path, ec) && fs::exists(disks[1].path, ec)) {
        for (Disk& disk : disks)
            disk.name = disk.file = disk.path.filename().string();
        // An image of the wrong size is refused before it is hashed or read: the file may be
        // anything, gigabytes included.
        for (const Disk& disk : disks) {
            // If the size cannot be had, ec is set and both tests are passed over.
            const uint64_t size = fs::file_size(disk.path, ec);
            if (!ec && size == 0)
                return refuse(disk, disk.first, "it is empty");
            if (!ec && !IsAdfImageSize(size))
                return refuse(disk, disk.first, AdfSizeProblem(size));
        }
        for (const Disk& disk : disks) {
            // An image with no expected hash on record skips this check.
            const std::optional<uint32_t> expected = GetExpectedDiskImageHash(disk.index);
            if (expected && CheckFileSignature(disk.path, *expected) != 0) {
                fault = DiskFault{disk.name, disk.file, "it is corrupted (checksum mismatch)"};
                return fail(disk.member + " is corrupted (checksum mismatch)");
            }
        }
        if (!quiet)
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loading %s from ADF files in %s", entry.title,
                        gameFolder_.string().c_str());
        for (const Disk& disk : disks) {
            std::string why;
            *disk.bytes = ReadWholeFile(disk.path, &why);
            if (disk.bytes->empty())
                return refuse(disk, disk.first, "it " + why);
        }
    } else if (ZipLost(zip, {})) {
        // The zip's one line in the report tells it, with what the start could not take from it.
        told = true;
        return fail(zip.filename().string() + " cannot be opened");
    } else if (fs::exists(zip, ec)) {
        if (!quiet)
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loading %s from %s in %s", entry.title, entry.zipName,
                        gameFolder_.string().c_str());
        // ZipLost is false for a missing zip as well as for one that opens, so the test for
        // existence is what separates the two, and here the zip is known to open.
        const std::string zipName = zip.filename().string();
        for (Disk& disk : disks) {
            disk.name = disk.member + " in " + zipName;
            disk.file = zipName;
            if (!ZipContains(zip, disk.member)) {
                fault = DiskFault{zipName, zipName, "it holds no " + disk.member};
                return fail(zipName + " holds no " + disk.member);
            }
            std::string why;
            *disk.bytes = ZipExtractToMemory(zip, disk.member, kAdfHdImageBytes, &why);
            // The zip's reason names the member ("its VL1AMIGA_DISK2.adf is damaged"), which the
            // line names already.
            const std::string its = "its " + disk.member + " ";
            // A search from position 0 backwards can match only at the very start, so this tests
            // for a prefix. The prefix ends in a space, which is why "it " brings its own.
            if (why.rfind(its, 0) == 0)
                why = "it " + why.substr(its.size());
            if (disk.bytes->empty())
                return refuse(disk, disk.first, why.empty() ? "it is empty" : why);
            // The limit given above stops only what is too large; a member that is too small is
            // caught here.
            if (!IsAdfImageSize(disk.bytes->size()))
                return refuse(disk, disk.first, AdfSizeProblem(disk.bytes->size()));
        }
    } else {
        // No fault is recorded, since having neither images nor a zip is not damage. NoteDiskLoss
        // then stays silent about this game.
        return fail("no " + disks[0].member + " / " + disks[1].member + " and no " + entry.zipName + " in " +
                    gameFolder_.string());
    }

    struct Take {
        const Disk& disk;
        const char* name;
        std::vector<unsigned char>& into;
    };
    for (const Take& take :
         {Take{disks[0], "Vorlance", data.amigaExe}, Take{disks[0], "libstart.p", data.libStart},
          Take{disks[1], "lib.p", data.libP}, Take{disks[1], entry.dataFileName, data.dataFile}}) {
        std::string why;
        std::optional<std::vector<unsigned char>> bytes = ReadAdfFile(*take.disk.bytes, take.name, why);
        // The game plays on without the intro's and the ending's pictures: a damaged libstart.p
        // is told with that loss once the start knows it goes on (CheckStartFiles).
        if (!bytes && &take.into == &data.libStart && why != kAdfNoSuchFile) {
            data.libStartRefused = why;
            continue;
        }
        if (!bytes)
            return refuse(take.disk, take.name, why);
        take.into = std::move(*bytes);
    }
    // The start decodes every picture of lib.p: one it cannot find in the file would end the
    // start later in the words of the reader.
    if (const std::string why = LibraryUnusable(data.libP); !why.empty()) {
        fault = DiskFault{disks[1].name, disks[1].file, "lib.p on it cannot be used: " + why};
        return fail("lib.p on " + disks[1].name + " cannot be used: " + why);
    }
    // Stored with the data because the notes made later, such as those of NoteLeftOut and
    // NoteAmigaExeLoss, name the disk long after the local list is gone.
    data.disk1Name = disks[0].name;
    data.disk1File = disks[0].file;
    data.disk2Name = disks[1].name;
    data.disk2File = disks[1].file;
    return true;
}

// Adds a loss to the line of a disk that was found faulty. No entry in diskChecks_ means that the
// game was never checked, and an entry without a fault that nothing there is damaged enough to
// tell. With check set, a game not yet checked is read once, quietly, into a GameData that is
// thrown away.
void AssetManager::NoteDiskLoss(GameId game, const std::string& loss, bool check) {
    auto checked = diskChecks_.find(game);
    if (checked == diskChecks_.end() && check) {
        GameData scratch;
        std::string error;
        bool told = false;
        ReadGameDisks(game, scratch, error, told, true);
        // Looked up again because ReadGameDisks has added the entry since the first search.
        checked = diskChecks_.find(game);
    }
    if (checked == diskChecks_.end() || !checked->second)
        return;
    const DiskFault& fault = *checked->second;
    leftOut_.NoteMember(fault.image, fault.why, fault.file, loss);
}

// Works on a game already in gameData_: its disk name and the byte count in the reason come from
// there.
void AssetManager::NoteAmigaExeLoss(GameId game, const std::string& loss) {
    const GameData& data = FindGameData(game);
    leftOut_.NoteMember("Vorlance on " + data.disk1Name,
                        "it is cut short or damaged (" + Counted(data.amigaExe.size(), "byte", "bytes") + ")",
                        data.disk1File, loss);
}

namespace {

std::string DataFileOnDisk(GameId game, const std::string& disk2Name) {
    return std::string(GetGameTableEntry(game).dataFileName) + " on " + disk2Name;
}

} // namespace

std::string AssetManager::DescribeUnusableDataFile(GameId game, const std::string& why) const {
    return std::string(GetGameTableEntry(game).title) + ": " +
           DataFileOnDisk(game, FindGameData(game).disk2Name) + " cannot be used: " + why;
}

void AssetManager::NoteDataFileLoss(GameId game, const std::string& why, const std::string& loss,
                                    bool alsoWhy) {
    const GameData& data = FindGameData(game);
    leftOut_.NoteMember(DataFileOnDisk(game, data.disk2Name), why, data.disk2File, loss, alsoWhy);
}

// Looks without regard to case, and an error while looking counts as not there. A folder of that
// name counts as there, so ReadGameFile tests for a regular file itself.
bool AssetManager::LooseFileThere(const fs::path& file) {
    std::error_code ec;
    return fs::exists(ResolveNoCase(file), ec);
}

// A loose file goes before the zip, and one that cannot be read is not replaced by the zip's copy.
// With why given, the reason for a loose file goes to the caller unlogged; without it, failures
// are logged here and the result is empty.
std::vector<unsigned char> AssetManager::ReadGameFile(const fs::path& file, const fs::path& zip,
                                                      const std::string& member, const std::string& label,
                                                      std::string* why) {
    std::error_code ec;
    const fs::path plain = ResolveNoCase(file);
    if (LooseFileThere(file)) {
        if (why) {
            std::vector<unsigned char> bytes = ReadWholeFile(plain, why);
            if (bytes.empty())
                *why = "it " + *why;
            return bytes;
        }
        const std::string where = file.string();
        if (!fs::is_regular_file(plain, ec) || !std::ifstream(plain, std::ios::binary)) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to open %s at %s", label.c_str(),
                        where.c_str());
            return {};
        }
        std::vector<unsigned char> bytes = ReadWholeFile(plain);
        const auto size = fs::file_size(plain, ec);
        // An empty result has two meanings. A file of 0 bytes was read correctly and is returned
        // as it is, while no bytes from a larger file, or from one whose size cannot be had, is a
        // failed read.
        if (bytes.empty() && (ec || size != 0)) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to read %s at %s", label.c_str(),
                        where.c_str());
            return {};
        }
        return bytes;
    }
    return ReadZipMember(file, zip, member, label, why);
}

// True only for an archive that is there and does not open; a missing one gives false, like a good
// one.
bool AssetManager::ZipLost(const fs::path& zip, const std::vector<std::string>& losses) {
    const fs::path archive = ResolveNoCase(zip);
    std::error_code ec;
    if (!fs::exists(archive, ec) || ZipOpens(archive))
        return false;
    // Named as the folder has it: a player looking for "vl1pc.zip" among "VL1PC.ZIP" would not find it.
    const std::string name = archive.filename().string();
    // Noted once without a loss, so the archive is reported even when the caller names none.
    // ReadGameDisks counts on this when it passes an empty list.
    leftOut_.NoteUnopened(name, {});
    for (const std::string& loss : losses)
        leftOut_.NoteUnopened(name, loss);
    return true;
}

bool AssetManager::AmigaZipLost(GameId game, const std::vector<std::string>& losses) {
    const GameTableEntry& entry = GetGameTableEntry(game);
    // With both images loose, ReadGameDisks never turns to the zip, so a broken zip costs nothing.
    if (LooseFileThere(gameFolder_ / GetDiskImageName(entry.disk1Image)) &&
        LooseFileThere(gameFolder_ / GetDiskImageName(entry.disk2Image)))
        return false;
    return ZipLost(gameFolder_ / entry.zipName, losses);
}

std::vector<unsigned char> AssetManager::ReadFolderFile(const fs::path& file, const fs::path& zip,
                                                        const std::string& member, const std::string& label,
                                                        const std::vector<std::string>& losses,
                                                        std::string* why) {
    // A broken zip is blamed only where there is no loose file to read instead. In that case why
    // is not written, because the losses are already noted.
    if (!LooseFileThere(file) && ZipLost(zip, losses))
        return {};
    std::string reason;
    std::vector<unsigned char> bytes = ReadGameFile(file, zip, member, label, &reason);
    if (why)
        *why = reason;
    else if (!reason.empty())
        NoteUnread(GameFileSource(file, zip.filename().string(), member), reason, losses);
    return bytes;
}

void AssetManager::NoteUnread(const MemberSource& source, const std::string& why,
                              const std::vector<std::string>& losses) {
    // The first note has no loss, so that the file is reported even when the list is empty.
    leftOut_.NoteMember(source.name, why, source.file);
    for (const std::string& loss : losses)
        leftOut_.NoteMember(source.name, why, source.file, loss);
}

// With why given, a member that is present but gives no bytes always leaves a reason, while one
// that is not there leaves why untouched. ReadFolderFile tells damage from absence by this.
std::vector<unsigned char> AssetManager::ReadZipMember(const fs::path& file, const fs::path& zip,
                                                       const std::string& member, const std::string& label,
                                                       std::string* why) {
    std::error_code ec;
    const fs::path archive = ResolveNoCase(zip);
    // A member that is there but does not read: its reason, for the caller's line, which names
    // the member ("its MVL.SND is damaged" becomes "it is damaged").
    if (why && ZipContains(archive, member)) {
        std::vector<unsigned char> bytes = ZipExtractToMemory(archive, member, kMaxGameFileBytes, why);
        const std::string its = "its " + member + " ";
        if (why->rfind(its, 0) == 0)
            *why = "it " + why->substr(its.size());
        // Without this, an empty member would look the same to the caller as one that is missing.
        if (bytes.empty() && why->empty())
            *why = "it is empty";
        return bytes;
    }
    // Reached when the caller wants no reason or the archive does not list the member. The log
    // line then tells an archive without the member from no archive at all.
    if (fs::exists(archive, ec)) {
        std::vector<unsigned char> bytes = ZipExtractToMemory(archive, member);
        if (bytes.empty())
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%s found but %s not inside, %s unavailable",
                        zip.filename().string().c_str(), member.c_str(), label.c_str());
        return bytes;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "No %s or %s found, %s unavailable",
                file.filename().string().c_str(), zip.filename().string().c_str(), label.c_str());
    return {};
}
