// The pictures the diner builds from its background on entry: the strip of background and the
// window frame drawn again in front of the car, the sign of game 2's DOS art, and the jail bars.
#include "scenes/Diner.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "gfx/Bitmap.h"
#include "scenes/DinerInternal.h"
#include "scenes/SceneSurfaces.h"

#include <utility>
#include <vector>

using namespace diner;

// Draws the sign into the background itself, then copies the strip out of it. An occluder built
// afterwards therefore picks up the sign's pixels wherever its mask selects them.
void Diner::BuildStrip() {
    const bool game2 = IsGame2();
    const bool dos = IsDosArt();
    if (game2)
        stripRect_ = dos ? SDL_Rect{0, 161, 320, 8} : SDL_Rect{0, 162, 320, 28};
    else
        stripRect_ = dos ? SDL_Rect{0, 156, 320, 8} : SDL_Rect{0, 155, 320, 10};
    stripTarget_ = {0, 0, stripRect_.w, stripRect_.h};

    auto* background = dynamic_cast<Bitmap*>(background_);
    AssetManager* assets = Assets();
    if (background && background->HasSurface() && assets && IsGame2DosArt()) {
        if (Bitmap* sign = assets->GetDosLib2Picture(149, Palette12{}, false); sign && sign->HasSurface()) {
            // The const overload is used where pixels are only read; the background is written to,
            // so its texture is updated after the copy.
            SDL_Surface* s = std::as_const(*sign).GetSurface();
            CopyPixels(s, SDL_Rect{0, 0, s->w, s->h}, background->GetSurface(), 288, 87);
            background->UpdateTexture();
        }
    }
    SDL_FreeSurface(stripSurface_);
    stripSurface_ = NewSurface(stripRect_.w, stripRect_.h);
    // If the background isn't a Bitmap or is too small for the whole strip, nothing is copied and
    // the strip stays as NewSurface made it.
    if (const Bitmap* shown = background; shown && Inside(shown->GetSurface(), stripRect_))
        CopyPixels(shown->GetSurface(), stripRect_, stripSurface_, 0, 0);
    stripTexture_.Renew();
}

// Cuts the parts that belong in front of the car out of the background, using a mask that depends
// on the game and art. The old surface and texture go first, so a return before NewSurface leaves
// no occluder, as with game 2 without DOS art.
void Diner::BuildOccluder() {
    auto* background = dynamic_cast<Bitmap*>(background_);
    AssetManager* assets = Assets();
    SDL_FreeSurface(occluderSurface_);
    occluderSurface_ = nullptr;
    occluderTexture_.Release();
    if (!background || !background->GetSurface() || !assets)
        return;
    SDL_Surface* picture = background->GetSurface();
    if (IsGame2()) {
        if (!IsGame2DosArt())
            return;
        occluderRect_ = {0, 82, 320, 52};
        const std::vector<bool> mask = assets->GetLib2Mask(112);
        occluderSurface_ = NewSurface(320, 52);
        // A mask of the wrong size copies nothing.
        if (occluderSurface_ && mask.size() == 320u * 52u && Inside(picture, occluderRect_))
            background->CopyRegionWithMask([&mask](int x, int y) { return mask[x + 320 * y]; },
                                           occluderSurface_, 0, 82, 320, 52);
    } else {
        occluderRect_ = {0, 68, 256, 41};
        occluderSurface_ = NewSurface(256, 41);
        if (!occluderSurface_ || !Inside(picture, occluderRect_))
            return;
        if (IsGame1DosArt()) {
            const std::vector<bool> mask = assets->GetLib2Mask(140);
            // Here a longer mask is accepted too, as only the first 256 * 41 = 10496 entries are
            // read.
            if (mask.size() >= 256u * 41u)
                background->CopyRegionWithMask([&mask](int x, int y) { return mask[x + 256 * y]; },
                                               occluderSurface_, 0, 68, 256, 41);
        } else if (Bitmap* cut = assets->GetAsset(Asset{kAssetOpaque, 1, 334, 0}); cut && cut->GetSurface()) {
            // The conversion makes a new surface that this function owns and frees; the asset's
            // own surface is left as it is.
            SDL_Surface* mask = SDL_ConvertSurfaceFormat(cut->GetSurface(), SDL_PIXELFORMAT_ARGB8888, 0);
            if (mask) {
                background->CreateMask(mask, occluderSurface_, 0, 68, 256, 41);
                SDL_FreeSurface(mask);
            }
        }
    }
    occluderTexture_.Renew();
}

// jailBars_ owns nothing: it points either into composedBars_ or to a picture from the asset
// manager. It is cleared first so that it never points to a destroyed bitmap, and it stays null
// for game 2 without DOS art.
void Diner::BuildJailBarsFor() {
    jailBars_ = nullptr;
    composedBars_.reset();
    AssetManager* assets = Assets();
    if (!assets)
        return;
    if (IsGame2DosArt())
        BuildJailBars(154, 155, 153);
    else if (IsGame1DosArt())
        BuildJailBars(256, 257, 255);
    else if (!IsGame2())
        jailBars_ = assets->GetAsset(Asset{kAssetPlain, 1, 368, 0});
    if (jailBars_) {
        jailBars_->SetPosition(0, 0);
        jailBars_->SetVisible(true);
    }
}

// Puts the bars together from three pictures and sets jailBars_ only at the end, so a failure
// leaves it null as BuildJailBarsFor set it.
void Diner::BuildJailBars(int first, int second, int third) {
    AssetManager* assets = Assets();
    SDL_Surface* bars = NewSurface(320, 190);
    if (!assets || !bars) {
        SDL_FreeSurface(bars);
        return;
    }
    SDL_SetSurfaceBlendMode(bars, SDL_BLENDMODE_BLEND);
    struct Copy {
        int picture;
        SDL_Rect from;
        int x, y;
    };
    // The top piece fills rows 0 to 4 and the bottom piece rows 154 to 189, and the uprights of
    // 149 rows fit exactly between them. The five inner bars stand 56 pixels apart, from 40 to
    // 264, with a side piece at each edge.
    const Copy copies[] = {
        {first, {0, 0, 320, 5}, 0, 0},     {first, {0, 5, 320, 36}, 0, 154},
        {second, {0, 0, 16, 149}, 40, 5},  {second, {0, 0, 16, 149}, 96, 5},
        {second, {0, 0, 16, 149}, 152, 5}, {second, {0, 0, 16, 149}, 208, 5},
        {second, {0, 0, 16, 149}, 264, 5}, {third, {0, 0, 32, 149}, 0, 5},
        {third, {32, 0, 32, 149}, 288, 5},
    };
    for (const Copy& c : copies) {
        Bitmap* picture = assets->GetDosLib2Picture(c.picture, Palette12{}, false);
        // A missing picture leaves out only its own pieces; the others are still drawn.
        if (!picture || !picture->HasSurface())
            continue;
        // SDL clips a source rectangle larger than the picture.
        CopyPixels(std::as_const(*picture).GetSurface(), c.from, bars, c.x, c.y);
    }
    composedBars_ = std::make_unique<Bitmap>();
    composedBars_->LoadFromSurface(bars);
    composedBars_->SetSize(320, 190);
    SDL_FreeSurface(bars);
    jailBars_ = composedBars_.get();
}
