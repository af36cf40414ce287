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
#include "race/RaceTables.h"

#include <algorithm>

namespace {

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

bool CarSetOfGame(int carSet, GameId game) {
    const auto& defs = GetCarSetDefs();
    return carSet >= 0 && static_cast<std::size_t>(carSet) < defs.size() &&
           defs[static_cast<std::size_t>(carSet)].game == game;
}

std::pair<int, int> Anchor(int w, int h, int angle, int anchorX) {
    const AnchorOffset a = TiltAnchor(w, h, angle, anchorX);
    return {a.x, a.y};
}

} // namespace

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
    useGame1OpponentPictures = false;
    const bool game1InGame2Dos = IsGame2DosArt() && model.dos && CarSetOfGame(model.car_set, kGame1);

    if (IsGame1DosArt() || game1InGame2Dos) {
        std::vector<unsigned char> data;
        if (assets) {
            if (game1InGame2Dos)
                data = assets->GetGame1HotData();
            else if (!model.dos && model.car_set != 0)
                data = assets->GetCarSetData(model.car_set);
            else
                data = assets->GetDosDataFile();
        }
        dosOpponentScale = 2;
        const auto refs = ReadExtraSpriteRefs(data);
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const std::size_t at = 656 + 10 * i;
            if (refs[i].body == model.body_sprite && at < data.size())
                dosOpponentScale = ClampInt(data[at], 0, 4);
        }
        opponentCarType = 0;
        if (game1InGame2Dos)
            opponentVariant = model.model_index % 4 + 1;
        LoadOpponentSprites();
        if (game1InGame2Dos)
            LoadGame1DosOpponentSprites(false);
        return;
    }

    const bool king = state.IsKing(opponent);
    if (assets && assets->GetGame() == kGame2) {
        const bool game2Car = CarSetOfGame(model.car_set, kGame2);
        // Game 1's library is loaded only for a game-1 car that needs its pictures.
        if (game2Car || king || (!assets->IsGameLoaded(kGame1) && !assets->LoadGameData(kGame1, nullptr))) {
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
    const int key = model.car_set != 0 ? model.model_index : model.body_sprite;
    opponentCarType = CarTypeFromBodyPicture(key);
    if (opponentCarType == -1)
        opponentCarType = model.maker == 0 ? 1 : 0;
    LoadOpponentSprites();
}

bool Racing::UsesGame2DosOpponentSprites() const {
    return IsGame2DosArt() && !useGame1OpponentPictures;
}

void Racing::LoadOpponentSprites() {
    const AssetManager* assets = Assets();
    if (IsGame1DosArt()) {
        LoadGame1DosOpponentSprites(true);
        return;
    }
    if (UsesGame2DosOpponentSprites()) {
        LoadGame2DosOpponentSprites();
        BuildRotatedOpponentViews(true);
        return;
    }
    if (assets && assets->GetGame() == kGame2 && !useGame1OpponentPictures) {
        BuildGame2OpponentViews();
        return;
    }
    if (opponentCarType < 0 || opponentCarType > 6)
        opponentCarType = 0;
    OpponentSpriteSet& set = opponentSprites[static_cast<std::size_t>(opponentCarType)];
    for (int v = 0; v < kOpponentViews; ++v)
        set.sprites[static_cast<std::size_t>(v)] =
            MakeTintedGame1Picture(OpponentPictureNumber(opponentCarType, v));
    if (useGame1OpponentPictures)
        BuildRotatedOpponentViews(false);
}

std::unique_ptr<Bitmap> Racing::MakeTintedGame1Picture(int picture) const {
    AssetManager* assets = Assets();
    if (!assets)
        return nullptr;
    AssetManager::GameData& data = assets->GetGameData(kGame1);
    const Palette12 palette = SelectLibPPalette(1, picture, kGame1, data.paletteTable);
    return MakeBlackKeyedSprite(DecodeTintedPicture(data.libP, data.library, picture, palette, {0x0F0C},
                                                    PaintSwatchColor(opponentColor), kGame1));
}

ColorImage Racing::DecodeTintedGame2Picture(int picture) {
    AssetManager* assets = Assets();
    if (!assets)
        return {};
    AssetManager::GameData& data = assets->GetGameData(kGame2);
    if (picture < 0 || static_cast<std::size_t>(picture) >= data.library.entries.size())
        return {};
    if (!game2PalettesRead_) {
        game2Palettes_ = ReadExePaletteTable(data.amigaExe);
        game2PalettesRead_ = !data.amigaExe.empty();
    }
    if (game2Palettes_.size() < 2)
        return {};
    return DecodeTintedPicture(data.libP, data.library, picture, game2Palettes_[1], {0x0F0C, 0x0B0A},
                               PaintSwatchColor(opponentColor), kGame2);
}

void Racing::SetChannelSprites(OpponentViewGrid& grid, bool alphaFromColours) {
    for (std::size_t r = 0; r < kOpponentViews; ++r)
        for (std::size_t a = 0; a < kTiltFrames; ++a) {
            const bool wanted = r > 1 || a == kUprightFrame;
            const ColorImage& image = grid.images[r][a];
            opponentChannelSprites[r][a] = !wanted            ? nullptr
                                           : alphaFromColours ? MakeSpriteFromColors(image)
                                                              : MakeBlackKeyedSprite(image);
            opponentChannelDx[r][a] = grid.dx[r][a];
            opponentChannelDy[r][a] = grid.dy[r][a];
        }
}

void Racing::BuildGame2OpponentViews() {
    OpponentViewGrid grid = BuildGame2ViewGrid(
        ClampInt(opponentVariant, 0, 4), [this](int picture) { return DecodeTintedGame2Picture(picture); },
        Anchor);
    SetChannelSprites(grid, false);
}

void Racing::BuildRotatedOpponentViews(bool fromDos) {
    std::array<ColorImage, kOpponentViews> upright;
    const int type = ClampInt(opponentCarType, 0, 6);
    for (std::size_t r = 0; r < kOpponentViews; ++r) {
        const Bitmap* source = fromDos ? dosOpponentSprites[opponentCarType == 2 ? 1 : 0][r].get()
                                       : opponentSprites[static_cast<std::size_t>(type)].sprites[r].get();
        upright[r] = ColorImageOf(source);
    }
    OpponentViewGrid grid = BuildRotatedViewGrid(upright, Sine, Anchor);
    SetChannelSprites(grid, true);
}

Bitmap* Racing::OpponentSprite(int v) const {
    if (v < 0 || v >= kOpponentViews)
        return nullptr;
    const auto i = static_cast<std::size_t>(v);
    const AssetManager* assets = Assets();
    const bool game2 = assets && assets->GetGame() == kGame2;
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

// The DOS art's opponent pictures come with its own scenery; until then the DOS sets stay
// empty and the opponent is not drawn in DOS art.
void Racing::LoadGame1DosOpponentSprites(bool) {}

void Racing::LoadGame2DosOpponentSprites() {}
