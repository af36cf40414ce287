/*
 * Finds the pictures a car is drawn from and hands them out as pointers the asset manager owns.
 * Each loader first asks whether the model uses a sprite library (LIB2 or its set's own) or the
 * lib.p of its set's game, since the same part has different picture numbers in each. Painted
 * parts take a colour ramp, while wheels and driver faces are fetched unpainted. The functions at
 * the end work on surfaces directly: they search a column for its first visible pixel, convert
 * 12-bit colours and build paint samples.
 */
#include "game/CarSprites.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "game/CarSets.h"
#include "game/Opponent.h"
#include "game/PaintRamps.h"
#include "game/State.h"
#include "game/WheelAnimation.h"
#include "gfx/AnimatedBitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kLibPSource = 1;

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

bool SetOfGame1(const CarModel& model) {
    return CarSetOfModel(model).game == kGame1;
}

// The wheel sheet of a tire class in a game's lib.p.
int WheelSheetPicture(GameId game, int tireClass) {
    // Classes 1 and 2 take the first and second sheet, any other class the third: class 2 in game
    // 1 is picture 322.
    const int offset = tireClass == 1 ? 0 : tireClass == 2 ? 1 : 2;
    return (game == kGame2 ? 135 : 321) + offset;
}

Bitmap* PaintedLibPPicture(GameId game, int picture, const Palette12& ramp) {
    AssetManager* assets = Assets();
    // A car of one game can appear while the other is running, so its lib.p may not be loaded;
    // callers then get null.
    if (!assets || !assets->IsGameLoaded(game))
        return nullptr;
    return assets->GetPaintedAsset(assets->GetLibP(game), Asset{kAssetPlain, kLibPSource, picture, game},
                                   ramp);
}

} // namespace

const CarSetDef& CarSetOfModel(const CarModel& model) {
    const std::vector<CarSetDef>& defs = GetCarSetDefs();
    if (model.car_set >= 0 && static_cast<std::size_t>(model.car_set) < defs.size())
        return defs[static_cast<std::size_t>(model.car_set)];
    return defs.front();
}

bool UsesCarSetSprites(const CarModel& model) {
    // The model's own flag counts as well as the set's format, because a car of an Amiga set may
    // have been given DOS pictures.
    return model.dos || CarSetOfModel(model).dos_format == 1;
}

int WheelSpriteBase(const CarModel& model, int tireClass) {
    // Only DOS pictures of a game 2 car use this numbering; game 1 cars shown from LIB2 share the
    // numbers of the car-set libraries. Class 2 covers sprites 84 to 87 here and 106 to 109 below.
    if (model.dos && !SetOfGame1(model))
        return tireClass == 1 ? 14 : tireClass == 2 ? 84 : 50;
    return tireClass == 1 ? 28 : tireClass == 2 ? 106 : 65;
}

Bitmap* LoadCarSetSprite(const CarModel& model, int sprite, const Palette12& ramp) {
    AssetManager* assets = Assets();
    if (!assets)
        return nullptr;
    // This must come before the car-set calls: a DOS model's sprite numbers refer to LIB2,
    // whatever its set index says. The last argument is true only for a game 1 car while game 2's
    // DOS art is in use.
    if (model.dos)
        return assets->GetDosLib2Picture(sprite, ramp, IsGame2DosArt() && SetOfGame1(model));
    if (ramp.empty())
        return assets->GetCarSetSprite(model.car_set, sprite);
    return assets->GetCarSetSpritePainted(model.car_set, sprite, ramp);
}

Bitmap* LoadCarSprite(const CarModel& model, int sprite, const Palette12& ramp) {
    // The model's sprite fields hold -1 for a part it does not have, so callers can pass them on
    // unchecked.
    if (sprite < 0)
        return nullptr;
    if (UsesCarSetSprites(model))
        return LoadCarSetSprite(model, sprite, ramp);
    return PaintedLibPPicture(CarSetOfModel(model).game, sprite, ramp);
}

Bitmap* LoadWheelWellPicture(const CarModel& model, const Palette12& ramp) {
    if (UsesCarSetSprites(model))
        return LoadCarSetSprite(model, model.dos && !SetOfGame1(model) ? 148 : 223, ramp);
    const GameId game = CarSetOfModel(model).game;
    return PaintedLibPPicture(game, game == kGame2 ? 111 : 287, ramp);
}

Bitmap* LoadDriverFace(const Opponent& opponent) {
    AssetManager* assets = Assets();
    // A driver the data file gives no face (a stored 0) has none to show.
    if (!assets || opponent.face < 0)
        return nullptr;
    const std::vector<CarSetDef>& defs = GetCarSetDefs();
    // An index outside the table falls back to set 0, as for models. Only the set's game matters
    // here, since the face number is looked up in that game's lib.p.
    const std::size_t set = opponent.car_set >= 0 && static_cast<std::size_t>(opponent.car_set) < defs.size()
                                ? static_cast<std::size_t>(opponent.car_set)
                                : std::size_t{0};
    return assets->GetAsset(Asset{kAssetPlain, kLibPSource, opponent.face, defs[set].game});
}

void LoadWheelAnimation(const CarModel& model, int tireClass, WheelAnimation& wheels) {
    if (UsesCarSetSprites(model)) {
        const int base = WheelSpriteBase(model, tireClass);
        // The frames are gathered first and handed over only when all four exist, so the early
        // return below leaves the wheels with their previous frames instead of a partial
        // animation.
        std::vector<Bitmap*> frames;
        for (int k = 0; k < 4; ++k) {
            Bitmap* sprite = LoadCarSetSprite(model, base + k, {});
            if (!sprite) {
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Car set wheel sprite %d missing, wheel not loaded",
                            base + k);
                return;
            }
            frames.push_back(sprite);
        }
        wheels.SetFrames(std::move(frames));
        return;
    }
    AssetManager* assets = Assets();
    const GameId game = CarSetOfModel(model).game;
    if (!assets || !assets->IsGameLoaded(game))
        return;
    const Asset request{kAssetAnimated, kLibPSource, WheelSheetPicture(game, tireClass), game};
    // The cast also covers a null or non-animated asset, in which case the wheels stay unchanged.
    if (auto* sheet = dynamic_cast<AnimatedBitmap*>(assets->GetAsset(request)))
        wheels.SetSheet(*sheet, 31, 31);
}

Bitmap* LoadWheelSprite(const CarModel& model, int tireClass, int frame, SDL_Rect* rect, SDL_Point* size) {
    if (rect)
        *rect = {0, 0, 0, 0};
    if (size)
        *size = {31, 31};
    if (UsesCarSetSprites(model)) {
        // The double remainder keeps the frame within 0 to 3 for negative numbers too: -1 % 4 is
        // -1 in C++, and adding 4 gives frame 3.
        Bitmap* sprite =
            LoadCarSetSprite(model, WheelSpriteBase(model, tireClass) + ((frame % 4) + 4) % 4, {});
        if (sprite && size)
            *size = {sprite->GetRect().w, sprite->GetRect().h};
        return sprite;
    }
    AssetManager* assets = Assets();
    const GameId game = CarSetOfModel(model).game;
    if (!assets || !assets->IsGameLoaded(game))
        return nullptr;
    Bitmap* picture =
        assets->GetAsset(Asset{kAssetAnimated, kLibPSource, WheelSheetPicture(game, tireClass), game});
    if (!picture)
        return nullptr;
    const auto* sheet = dynamic_cast<const AnimatedBitmap*>(picture);
    // The whole sheet is returned, so the caller needs the rectangle to cut out one cell of the
    // top row. In a sheet 124 wide with 4 columns, frame 5 wraps to column 1 and starts at x 31.
    // If the cells cannot be worked out, the rectangle stays all zero.
    if (sheet && rect && sheet->GetCellColumns() >= 1 && sheet->GetCellRows() >= 1 && picture->GetSurface()) {
        const int columns = sheet->GetCellColumns();
        const int cellW = picture->GetSurface()->w / columns;
        const int cellH = picture->GetSurface()->h / sheet->GetCellRows();
        *rect = {((frame % columns) + columns) % columns * cellW, 0, cellW, cellH};
    }
    return picture;
}

int FirstOpaqueRow(const SDL_Surface* surface, int column) {
    if (!surface)
        return 0;
    // Without an alpha mask no pixel can be told apart as clear, so the answer is the height, the
    // same as for a column with nothing in it.
    if (column < 0 || column >= surface->w || !surface->format->Amask)
        return surface->h;
    const int bpp = surface->format->BytesPerPixel;
    if (bpp < 1 || bpp > 4)
        return surface->h;
    // Some surfaces, such as RLE ones, have valid pixels only while locked. SDL takes a non-const
    // pointer for this, hence the cast; the pixels themselves are only read.
    const bool lock = SDL_MUSTLOCK(surface);
    if (lock)
        SDL_LockSurface(const_cast<SDL_Surface*>(surface));
    int result = surface->h;
    for (int y = 0; y < surface->h; ++y) {
        // Rows are stepped by pitch, which counts bytes and may include padding beyond width times
        // pixel size.
        const auto* at = static_cast<const Uint8*>(surface->pixels) +
                         static_cast<std::ptrdiff_t>(y) * surface->pitch +
                         static_cast<std::ptrdiff_t>(column) * bpp;
        Uint32 pixel = 0;
        if (bpp == 4)
            std::memcpy(&pixel, at, 4);
        else if (bpp == 2) {
            Uint16 p16 = 0;
            std::memcpy(&p16, at, 2);
            // Three-byte pixels have no matching integer type, so they are put together in the
            // machine's byte order to line up with the format's masks.
            pixel = p16;
        } else if (bpp == 1)
            pixel = *at;
        else
            pixel = SDL_BYTEORDER == SDL_BIG_ENDIAN
                        ? (Uint32{at[0]} << 16 | Uint32{at[1]} << 8 | at[2])
                        : (Uint32{at[0]} | Uint32{at[1]} << 8 | Uint32{at[2]} << 16);
        // Partly transparent pixels count too: one set alpha bit is enough.
        if (pixel & surface->format->Amask) {
            result = y;
            break;
        }
    }
    if (lock)
        SDL_UnlockSurface(const_cast<SDL_Surface*>(surface));
    return result;
}

Uint32 MapRgb12(const SDL_PixelFormat* format, Rgb12 color) {
    // 17 spreads a nibble over the full byte range, 0 to 0 and 15 to 255: 0xF80 becomes 255, 136,
    // 0.
    return SDL_MapRGBA(format, static_cast<Uint8>(((color >> 8) & 0xF) * 17),
                       static_cast<Uint8>(((color >> 4) & 0xF) * 17), static_cast<Uint8>((color & 0xF) * 17),
                       255);
}

SDL_Surface* MakePaintSwatch(int paint, int w, int h) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surface)
        return nullptr;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
    const Palette12 ramp = GetPaintRamp(paint);
    // The condition also protects the division below: at width 2 or less the body never runs, so w
    // - 2 is at least 1.
    for (int i = 0; i + 2 < w; ++i) {
        // At width 18 there are 16 inner columns, two for each shade: columns 0 and 1 get shade 1,
        // columns 14 and 15 shade 8.
        const int shade = std::min(i * 8 / (w - 2) + 1, 8);
        // A shade the ramp lacks leaves its column white.
        if (static_cast<std::size_t>(shade) >= ramp.size())
            continue;
        const VlLibColor c = Rgb12ToColor(ramp[static_cast<std::size_t>(shade)]);
        SDL_Rect column{i + 1, 1, 1, h - 2};
        SDL_FillRect(surface, &column, SDL_MapRGB(surface->format, c.r, c.g, c.b));
    }
    return surface;
}
