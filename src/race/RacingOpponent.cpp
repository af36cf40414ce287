// The opponent's pictures: which set shows the opponent's car, in its paint, at each view
// state and tilt.
#include "race/Racing.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/ExeTables.h"
#include "data/GameDataFile.h"
#include "data/LibPRules.h"
#include "game/Car.h"
#include "game/CarSets.h"
#include "game/Opponent.h"
#include "game/PaintRamps.h"
#include "game/State.h"
#include "race/AqueductGeometry.h"
#include "race/DosScenery.h"
#include "race/RaceTables.h"

#include <algorithm>

namespace {

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// An index outside the car set table, negative ones included, belongs to neither game.
bool CarSetOfGame(int carSet, GameId game) {
    const auto& defs = GetCarSetDefs();
    return carSet >= 0 && static_cast<std::size_t>(carSet) < defs.size() &&
           defs[static_cast<std::size_t>(carSet)].game == game;
}

// Repacks the offset as a pair, the form in which both view grid builders receive it as a
// callback.
std::pair<int, int> Anchor(int w, int h, int angle, int anchorX) {
    const AnchorOffset a = TiltAnchor(w, h, angle, anchorX);
    return {a.x, a.y};
}

} // namespace

// Decides where the opponent's pictures come from and then loads them. Colour, variant, type and
// useGame1OpponentPictures have to be settled before LoadOpponentSprites, which reads them to
// choose its branch. An opponent without a car counts as absent, and the sprites are left alone.
void Racing::SetupOpponent() {
    State& state = GetState();
    AssetManager* assets = Assets();
    const Opponent* opponent = state.GetCurrentOpponent();
    if (!opponent || !opponent->car) {
        opponentPresent = false;
        return;
    }
    opponentPresent = true;
    opponentColor = opponent->car->GetColor();
    const CarModel& model = opponent->car->GetModelRef();
    // Cleared on each setup, so that a choice made for an earlier opponent does not carry over.
    useGame1OpponentPictures = false;
    // A car from game 1 raced under game 2's DOS art needs its views from game 1's DOS data.
    const bool game1InGame2Dos = IsGame2DosArt() && model.dos && CarSetOfGame(model.car_set, kGame1);

    if (IsGame1DosArt() || game1InGame2Dos) {
        // A reference, not a copy: a data file may run to megabytes, and each race would
        // copy it again.
        static const std::vector<unsigned char> noData;
        const std::vector<unsigned char>& data = !assets           ? noData
                                                 : game1InGame2Dos ? assets->GetGame1HotData()
                                                 : !model.dos && model.car_set != 0
                                                     ? assets->GetCarSetData(model.car_set)
                                                     : assets->GetDosDataFile();
        // Scale 2 stands when no entry of the data file matches the car's body sprite.
        dosOpponentScale = 2;
        const auto refs = ReadExtraSpriteRefs(data);
        for (std::size_t i = 0; i < refs.size(); ++i) {
            // The scale byte is found by entry number, ten bytes apart: entry 3 has it at 686. The
            // entries may reach beyond a short file, hence the size test before the read.
            const std::size_t at = 656 + 10 * i;
            if (refs[i].body == model.body_sprite && at < data.size())
                dosOpponentScale = ClampInt(data[at], 0, 4);
        }
        opponentCarType = 0;
        // Gives a variant from 1 to 4 for the game 2 loader that runs next; model index 6 becomes
        // 3.
        if (game1InGame2Dos)
            opponentVariant = model.model_index % 4 + 1;
        // The order matters for a game 1 car in game 2. The first call loads game 2's DOS views
        // and builds the tilted channel views from them; the second then replaces the upright DOS
        // set with game 1's pictures.
        LoadOpponentSprites();
        if (game1InGame2Dos)
            LoadGame1DosOpponentSprites(false);
        return;
    }

    const bool king = state.IsKing(opponent);
    // Under game 2 there are two outcomes. Game 2's own cars and the king use game 2's views, and
    // so does a game 1 car when game 1's library cannot be loaded. Otherwise the code falls
    // through to the picture types of game 1 below.
    if (assets && assets->GetGame() == kGame2) {
        const bool game2Car = CarSetOfGame(model.car_set, kGame2);
        // Game 1's library is loaded only for a game-1 car that needs its pictures.
        if (game2Car || king || (!assets->IsGameLoaded(kGame1) && !assets->LoadGameData(kGame1, nullptr))) {
            // The king keeps its body style unchanged, and a game 2 car keeps one from 1 to 4.
            // Others are spread over the four variants by model index, so index 5 gives variant 2.
            int v = model.body_style;
            if (!king && !(game2Car && v >= 1 && v <= 4))
                v = model.model_index % 4 + 1;
            opponentVariant = v;
            opponentCarType = 0;
            LoadOpponentSprites();
            return;
        }
        useGame1OpponentPictures = true;
    }
    // Cars of set 0 are looked up by body sprite, those of other sets by model index.
    const int key = model.car_set != 0 ? model.model_index : model.body_sprite;
    opponentCarType = CarTypeFromBodyPicture(key);
    // -1 means that the key has no type of its own; the maker then chooses between types 0 and 1.
    if (opponentCarType == -1)
        opponentCarType = model.maker == 0 ? 1 : 0;
    LoadOpponentSprites();
}

bool Racing::UsesGame2DosOpponentSprites() const {
    return IsGame2DosArt() && !useGame1OpponentPictures;
}

// Takes the first source that fits: game 1's DOS art, game 2's DOS art, game 2's library, then
// game 1's library. The colour, type and variant must already be set.
void Racing::LoadOpponentSprites() {
    const AssetManager* assets = Assets();
    if (IsGame1DosArt()) {
        LoadGame1DosOpponentSprites(true);
        return;
    }
    if (UsesGame2DosOpponentSprites()) {
        LoadGame2DosOpponentSprites();
        // Turns the DOS views just loaded, so it has to come after them.
        BuildRotatedOpponentViews(true);
        return;
    }
    if (assets && assets->GetGame() == kGame2 && !useGame1OpponentPictures) {
        BuildGame2OpponentViews();
        return;
    }
    // The type indexes the sprite sets below, so a value outside 0 to 6 becomes 0.
    if (opponentCarType < 0 || opponentCarType > 6)
        opponentCarType = 0;
    OpponentSpriteSet& set = opponentSprites[static_cast<std::size_t>(opponentCarType)];
    for (int v = 0; v < kOpponentViews; ++v)
        set.sprites[static_cast<std::size_t>(v)] =
            MakeTintedGame1Picture(OpponentPictureNumber(opponentCarType, v));
    // A game 1 car in game 2 also needs tilted views, which are turned from the upright sprites
    // made in the loop above.
    if (useGame1OpponentPictures)
        BuildRotatedOpponentViews(false);
}

// Decodes a game 1 picture in the opponent's paint and makes black its transparent colour. The
// caller owns the result, which is null without an asset manager.
std::unique_ptr<Bitmap> Racing::MakeTintedGame1Picture(int picture) const {
    AssetManager* assets = Assets();
    if (!assets)
        return nullptr;
    AssetManager::GameData& data = assets->GetGameData(kGame1);
    const Palette12 palette = SelectLibPPalette(1, picture, kGame1, data.paletteTable);
    return MakeBlackKeyedSprite(DecodeTintedPicture(data.libP, data.library, picture, palette, {0x0F0C},
                                                    PaintSwatchColor(opponentColor), kGame1));
}

// Hands back an empty image when there is no asset manager, the number is not in the library or
// the palettes are missing, so the grid builder can ask for a number without checking it first.
ColorImage Racing::DecodeTintedGame2Picture(int picture) {
    AssetManager* assets = Assets();
    if (!assets)
        return {};
    AssetManager::GameData& data = assets->GetGameData(kGame2);
    if (picture < 0 || static_cast<std::size_t>(picture) >= data.library.entries.size())
        return {};
    // The palette table is kept after the first read. The flag stays false while the executable's
    // data is empty, so a later call tries again.
    if (!game2PalettesRead_) {
        game2Palettes_ = ReadExePaletteTable(data.amigaExe);
        game2PalettesRead_ = !data.amigaExe.empty();
    }
    // The pictures use palette 1, so the table must hold at least two.
    if (game2Palettes_.size() < 2)
        return {};
    return DecodeTintedPicture(data.libP, data.library, picture, game2Palettes_[1], {0x0F0C, 0x0B0A},
                               PaintSwatchColor(opponentColor), kGame2);
}

// Turns a grid of images into the sprites and offsets of the channel views, replacing what an
// earlier opponent left there.
void Racing::SetChannelSprites(OpponentViewGrid& grid, bool alphaFromColours) {
    for (std::size_t r = 0; r < kOpponentViews; ++r)
        for (std::size_t a = 0; a < kTiltFrames; ++a) {
            // Views 0 and 1 get a sprite for the upright frame alone; their tilted cells become
            // null. From view 2 on, each tilt frame has one.
            const bool wanted = r > 1 || a == kUprightFrame;
            const ColorImage& image = grid.images[r][a];
            // The rotated grids take their transparency from the colours, while freshly decoded
            // game 2 pictures have black keyed out.
            opponentChannelSprites[r][a] = !wanted            ? nullptr
                                           : alphaFromColours ? MakeSpriteFromColors(image)
                                                              : MakeBlackKeyedSprite(image);
            opponentChannelDx[r][a] = grid.dx[r][a];
            opponentChannelDy[r][a] = grid.dy[r][a];
        }
}

// The grid builder asks for pictures by number through the callback, which decodes and tints each
// one on demand.
void Racing::BuildGame2OpponentViews() {
    OpponentViewGrid grid = BuildGame2ViewGrid(
        ClampInt(opponentVariant, 0, 4), [this](int picture) { return DecodeTintedGame2Picture(picture); },
        Anchor);
    SetChannelSprites(grid, false);
}

// Makes the tilted views from upright sprites, so those must be loaded first. The source is the
// DOS set or the set of the current type.
void Racing::BuildRotatedOpponentViews(bool fromDos) {
    std::array<ColorImage, kOpponentViews> upright;
    const int type = ClampInt(opponentCarType, 0, 6);
    for (std::size_t r = 0; r < kOpponentViews; ++r) {
        // Type 2 uses the second DOS set, the police one, as OpponentSprite does.
        const Bitmap* source = fromDos ? dosOpponentSprites[opponentCarType == 2 ? 1 : 0][r].get()
                                       : opponentSprites[static_cast<std::size_t>(type)].sprites[r].get();
        upright[r] = ColorImageOf(source);
    }
    OpponentViewGrid grid = BuildRotatedViewGrid(upright, Sine, Anchor);
    SetChannelSprites(grid, true);
}

// Gives the upright sprite of a view. The sprite arrays keep ownership, so the pointer lasts until
// the next load. Null for a view out of range or one that was not loaded.
Bitmap* Racing::OpponentSprite(int v) const {
    if (v < 0 || v >= kOpponentViews)
        return nullptr;
    const auto i = static_cast<std::size_t>(v);
    const AssetManager* assets = Assets();
    const bool game2 = assets && assets->GetGame() == kGame2;
    // On the aqueduct game 2's DOS art does not use its flat DOS set; it goes on to the upright
    // channel sprite below.
    if (IsGame1DosArt() || (IsGame2DosArt() && !aqueduct && !useGame1OpponentPictures))
        return dosOpponentSprites[opponentCarType == 2 ? 1 : 0][i].get();
    if (game2 && !useGame1OpponentPictures) {
        // Game 2 has no police views of its own: the police only come in game 1's races.
        if (opponentCarType == 2)
            return game2PoliceViews[i].get();
        return opponentChannelSprites[i][kUprightFrame].get();
    }
    return opponentSprites[static_cast<std::size_t>(ClampInt(opponentCarType, 0, 6))].sprites[i].get();
}

namespace {

// Game 1's LIB2 pictures of the opponent car by DOS opponent scale: three near views and the
// car seen from the side.
constexpr int kDosOpponentPictures[5][4] = {
    {3, 4, 57, 91}, {10, 12, 11, 239}, {10, 247, 248, 92}, {10, 249, 250, 251}, {10, 253, 252, 254}};

} // namespace

// Fills the thirteen DOS views from four pictures: 0 to 2 and 9 are decoded, the others are
// reduced from them. With forGame1 false the police set is left untouched.
void Racing::LoadGame1DosOpponentSprites(bool forGame1) {
    AssetManager* assets = Assets();
    if (!assets)
        return;
    const Palette12 ramp = GetPaintRamp(opponentColor);
    auto pic = [&](int n, const Palette12& palette) {
        // The picture numbers are offset by 1000 for the asset manager, so 57 is asked for as
        // 1057.
        return assets->MakeDosPictureById(n + 1000, palette, 12, 3, !forGame1);
    };
    // Scale 2 picks 10, 247 and 248 for the near views and 92 for the side.
    const int* refs = kDosOpponentPictures[ClampInt(dosOpponentScale, 0, 4)];
    auto& set = dosOpponentSprites[0];
    set[0] = pic(refs[0], ramp);
    set[1] = pic(refs[1], ramp);
    set[2] = pic(refs[2], ramp);
    // The farther views are the near ones with columns and rows left out.
    set[3] = SubsampleBitmap(set[2].get(), 0x57);
    set[4] = SubsampleBitmap(set[2].get(), 0x25);
    set[5] = SubsampleBitmap(set[2].get(), 0x22);
    // Views 6 to 8 are reduced a second time from view 5, so view 5 has to be made before them.
    set[6] = SubsampleBitmap(set[5].get(), 0xF7);
    set[7] = SubsampleBitmap(set[5].get(), 0x75);
    set[8] = SubsampleBitmap(set[5].get(), 0x52);
    set[9] = pic(refs[3], ramp);
    set[10] = SubsampleBitmap(set[9].get(), 0x75);
    set[11] = SubsampleBitmap(set[9].get(), 0x54);
    set[12] = SubsampleBitmap(set[9].get(), 0x21);
    if (!forGame1)
        return;
    // Nine colours, black except for entries 2 and 6; they replace the paint ramp in the nearest
    // police view.
    Palette12 police(9, 0);
    police[2] = 0xAAA;
    police[6] = 0xFFF;
    auto& cops = dosOpponentSprites[1];
    cops[0] = pic(refs[0], police);
    cops[1] = pic(241, {});
    // Views 2 to 8 are each the same reduction of this one picture, which is freed when the method
    // ends.
    const std::unique_ptr<Bitmap> far = pic(242, {});
    for (std::size_t i = 2; i <= 8; ++i)
        cops[i] = SubsampleBitmap(far.get(), 0x57);
    cops[9] = pic(246, {});
    cops[10] = SubsampleBitmap(cops[9].get(), 0x75);
    cops[11] = SubsampleBitmap(cops[9].get(), 0x54);
    cops[12] = SubsampleBitmap(cops[9].get(), 0x21);
}

void Racing::LoadGame2DosOpponentSprites() {
    AssetManager* assets = Assets();
    if (!assets)
        return;
    const std::vector<unsigned char>& data = assets->GetDosDataFile();
    // The offsets below are read without further checks and rely on this size. A shorter file
    // leaves the sprites as they were.
    if (data.size() < kVl2DosDataBytes)
        return;
    const int i = ClampInt(opponentVariant, 0, 4);
    // Each variant has a block of 14 bytes, so variant 3 starts at 2288. The words used are at 0,
    // 2, 4 and 10.
    const std::size_t base = 2246 + 14 * static_cast<std::size_t>(i);
    // Joins two bytes, low one first: 0x39 and 0x04 give 0x0439.
    auto U = [&](std::size_t o) { return static_cast<int>(data[o] | (data[o + 1] << 8)); };
    // Reads a reduction mask from rows of 22 bytes. Each variant owns three rows in turn, for
    // views 3 to 5, 6 to 8 and 10 to 12. Variant 2 starts at row 6, with its first mask at 1850 +
    // 132 + 9 = 1991.
    auto M = [&](int k, int j) {
        return static_cast<int>(data[1850 + 22 * static_cast<std::size_t>(k) + j]);
    };
    const Palette12 ramp = GetPaintRamp(opponentColor);
    auto pic = [&](int id) { return assets->MakeDosPictureById(id, ramp, 12, 3, false); };
    auto& set = dosOpponentSprites[0];
    set[0] = pic(U(base));
    set[1] = pic(U(base + 2));
    set[2] = pic(U(base + 4));
    for (int j = 0; j < 3; ++j)
        set[static_cast<std::size_t>(3 + j)] = SubsampleBitmap(set[2].get(), M(3 * i, 9 + j));
    // Reduced from view 5, the last one of the loop above, so the two loops cannot change places.
    for (int j = 0; j < 3; ++j)
        set[static_cast<std::size_t>(6 + j)] = SubsampleBitmap(set[5].get(), M(3 * i + 1, 9 + j));
    set[9] = pic(U(base + 10));
    for (int j = 0; j < 3; ++j)
        set[static_cast<std::size_t>(10 + j)] = SubsampleBitmap(set[9].get(), M(3 * i + 2, 9 + j));
}
