// The classified pages: reading the car and part ads, drawing them all into one tall
// picture, and showing it a page at a time through the window between the page strips.
#include "scenes/Newspaper.h"

#include "data/AssetManager.h"
#include "data/GameDataFile.h"
#include "game/CarCatalog.h"
#include "game/State.h"
#include "gfx/Label.h"
#include "gfx/SFont/SFont.h"

#include <SDL.h>

#include <algorithm>

namespace {

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// A null rect makes SDL fill the whole surface. Alpha is set to 255 so that the paper stays opaque
// wherever the surface is blended.
void FillShade(SDL_Surface* surface, const SDL_Rect* rect) {
    const Uint8 shade = static_cast<Uint8>(PaperShade());
    SDL_FillRect(surface, rect, SDL_MapRGBA(surface->format, shade, shade, shade, 255));
}

} // namespace

// Reads both ad lists afresh and makes a first estimate of the page counts from the number of ads.
// The three car vectors grow together, so one index gives an ad, its model id and its car.
// CreateAllAdsSurface has to run after this: it draws from these lists and replaces the page
// counts with ones measured from the layout.
void Newspaper::LoadClassifieds() {
    carAds_.clear();
    modelIds_.clear();
    classifiedCarIndex_.clear();
    partAds_.clear();
    State& state = GetState();
    AssetManager* assets = Assets();
    const bool dosArt = assets && assets->UsesDosArt();
    const GameId game = assets ? assets->GetGame() : kGame1;

    const std::vector<std::int32_t>& ids = state.GetCarSpecModelIds();
    // The place the next spec with ad text takes in the State's cars for sale. It advances before
    // the title check below, so a spec the paper leaves out still uses up its place. If the first
    // spec has text but no title and the second has both, the first car ad printed gets car index
    // 1, not 0.
    int carsForSale = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int id = ids[i];
        if (id < 0)
            continue;
        CarMetadata_t metadata = GetCarMetadata(state.GetCarCatalog(), id);
        // The State offers a car for every spec whose ad has text.
        const int carIndex = metadata.ad.text.empty() ? -1 : carsForSale++;
        // The DOS version of game 1 sells this car for less than its ad in the data says.
        if (dosArt && game == kGame1 && id == 236 && metadata.ad.amount == 575) {
            // The amount is what the buyer is charged and the text is what is printed, so both
            // have to change together. Just the first "$575" in the text is replaced; if the text
            // has none, the charge alone drops.
            metadata.ad.amount = 475;
            patchedDescription_ = metadata.ad.text;
            if (const auto at = patchedDescription_.find("$575"); at != std::string::npos)
                patchedDescription_.replace(at, 4, "$475");
            metadata.ad.text = patchedDescription_;
        }
        if (metadata.ad.title.empty())
            continue;
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Classified %d: %s - %s - $%d", static_cast<int>(i),
                    metadata.ad.title.c_str(),
                    metadata.ad.text.empty() ? "No description" : metadata.ad.text.c_str(),
                    metadata.ad.amount);
        carAds_.push_back(std::move(metadata));
        modelIds_.push_back(id);
        classifiedCarIndex_.push_back(carIndex);
    }
    // Rounded up, so a part-filled page counts as a page: 13 ads at 6 a page give (13 + 5) / 6 =
    // 3.
    carPages_ = (static_cast<int>(carAds_.size()) + kAdsPerPage - 1) / kAdsPerPage;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loaded %zu classifieds entries, %d pages", carAds_.size(),
                carPages_);

    // Part ads are taken all or nothing. Ad i is assumed to sell what catalogue row i describes,
    // and PartPurchaseChoice hands out the part by that index, so a list of another length would
    // sell the wrong parts. On a mismatch partAds_ stays empty and the paper has no parts to sell.
    const int expected = PartCatalogueSize();
    std::vector<ClassifiedAd> ads;
    if (assets)
        ads = ReadClassifiedAds(assets->GetCurrentAmigaExe(), game);
    // Ads that cannot be read were told at the start, in the executable's line.
    if (!ads.empty() && static_cast<int>(ads.size()) == expected)
        partAds_ = std::move(ads);
    else
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "WARNING: expected %d AUTO PARTS classifieds, got %d",
                    expected, static_cast<int>(ads.size()));
    partsPages_ = (static_cast<int>(partAds_.size()) + kAdsPerPage - 1) / kAdsPerPage;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loaded %zu parts classifieds, %d pages", partAds_.size(),
                partsPages_);
}

void Newspaper::InitPageAds() {
    adsArea_.SetSurface(
        SDL_CreateRGBSurface(0, kViewWidth, kPageHeight, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000));
    if (SDL_Surface* surface = adsArea_.GetSurface())
        FillShade(surface, nullptr);
    adsArea_.UpdateTexture();
    adsArea_.SetSourceRect({0, 0, kViewWidth, kPageHeight});
    adsArea_.SetSize(kViewWidth, kPageHeight);
    adsArea_.SetPosition(kAdsX, 0);
    adsArea_.SetVisible(false);
    // The zone is looked up first so that calling this again renews the window surface without
    // adding a second click zone.
    if (!FindZone("ads_area")) {
        zones_.emplace_back("ads_area", "Click on an ad to view details", kAdsX, 0, kViewWidth, kPageHeight,
                            true);
        zones_.back().onClick = [this] { OnAdAreaClicked(); };
    }
}

// Lays out and draws both sections into allAds_, and fills in the heights, page counts and ad
// positions that RefreshAdsView and AdAtY work from. The positions and the total height are
// cleared first, so leaving early gives a state in which nothing is shown and no click finds an
// ad.
void Newspaper::CreateAllAdsSurface() {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "CreateAllAdsSurface: Starting with %zu car metadata entries, %zu part entries",
                carAds_.size(), partAds_.size());
    adPositions_.clear();
    totalHeight_ = 0;
    AssetManager* assets = Assets();
    SFont_Font* font = assets ? assets->GetMainFont() : nullptr;
    // Without a font every measure is 0; the layout still runs, and the function leaves further
    // down, before any text is drawn.
    const int lineHeight = font ? SFont_TextHeight(font) : 0;
    auto width = [font](const std::string& text) { return font ? SFont_TextWidth(font, text.c_str()) : 0; };

    // Laid out before drawing, so the picture is as tall as what is drawn on it: no ad,
    // however long, falls off its end.
    std::vector<AdCopy> parts;
    for (const ClassifiedAd& ad : partAds_)
        parts.push_back({ad.title, ad.text});
    std::vector<AdCopy> cars;
    for (const CarMetadata_t& metadata : carAds_)
        cars.push_back({metadata.ad.title, metadata.ad.text});
    const AdsLayout layout = LayoutAds(parts, cars, lineHeight, width);
    const int height = std::max(layout.total_height, 1);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "CreateAllAdsSurface: Calculated total height: %d", height);

    allAds_.SetSurface(
        SDL_CreateRGBSurface(0, kViewWidth, height, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000));
    SDL_Surface* surface = allAds_.GetSurface();
    if (!surface) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                     "ERROR: Failed to create allAdsSurface - GetSurface() returned NULL");
        return;
    }
    allAds_.SetSize(kViewWidth, height);
    allAds_.SetSourceRect({0, 0, kViewWidth, height});
    FillShade(surface, nullptr);
    // Leaving here keeps totalHeight_ at 0, which makes RefreshAdsView return at once, and the
    // page counts stay at the estimate from LoadClassifieds.
    if (!font) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "ERROR: GetMainFont() returned NULL");
        return;
    }

    const char* headers[2] = {"------------ PARTS ------------", "---------- USED CARS ----------"};
    for (std::size_t h = 0; h < layout.header_y.size() && h < 2; ++h) {
        Label header;
        header.Init(font, 0, 0, 0x202020);
        header.SetText(headers[h], false, 184);
        if (SDL_Surface* picture = header.GetSurface()) {
            // Centres the header by its measured width. The blit may write the clipped rectangle
            // back into its target, so each header gets a fresh one.
            SDL_Rect to{(kViewWidth - width(headers[h])) / 2, layout.header_y[h], picture->w, picture->h};
            SDL_BlitSurface(picture, nullptr, surface, &to);
        }
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    h == 0 ? "Rendered PARTS header at Y=%d" : "Rendered USED CARS header at Y=%d",
                    layout.header_y[h]);
    }
    // The colour mod multiplies the glyph pixels, so 0 turns them black. It is a setting of the
    // font's own surface, which other users of the main font share, and so it has to go back to
    // 255 once the ads are written.
    SDL_SetSurfaceColorMod(font->surface, 0, 0, 0);
    const Uint32 black = SDL_MapRGBA(surface->format, 0, 0, 0, 255);
    for (int y : layout.separator_y) {
        SDL_Rect line{0, y, kViewWidth, 1};
        SDL_FillRect(surface, &line, black);
    }
    for (const AdText& text : layout.texts)
        if (!text.text.empty())
            SFont_Write(surface, font, text.x, text.y, text.text.c_str());
    SDL_SetSurfaceColorMod(font->surface, 255, 255, 255);
    // Parts come first and cars after them, and ad_index starts again at 0 for the cars. An index
    // into adPositions_ is therefore not an ad number; is_car tells which list ad_index belongs
    // to.
    for (const AdPlacement& ad : layout.ads)
        adPositions_.push_back({ad.index, ad.top, ad.bottom, ad.is_car});

    partsHeight_ = layout.parts_height;
    const int carsHeight = layout.total_height - partsHeight_;
    // From here on a page is a window's height of the picture and no longer six ads, so an ad can
    // run across a page break.
    partsPages_ = PaperPagesFor(partsHeight_);
    carPages_ = PaperPagesFor(carsHeight);
    totalHeight_ = layout.total_height;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Real content: parts %dpx (%d pages), cars %dpx (%d pages), total %dpx", partsHeight_,
                partsPages_, carsHeight, carPages_, totalHeight_);
    // Has to follow the last drawing call, as the texture is made from the surface's pixels.
    allAds_.UpdateTexture();

    // This count goes to the log and nothing else depends on it. The pitch is in bytes, so each
    // row is found through a byte pointer before it is read as 32-bit pixels.
    int coloured = 0;
    if (SDL_LockSurface(surface) == 0) {
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch);
            for (int x = 0; x < surface->w; ++x) {
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(row[x], surface->format, &r, &g, &b);
                if (r != 255 || g != 255 || b != 255)
                    ++coloured;
            }
        }
        SDL_UnlockSurface(surface);
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Surface format: %dx%d, %d bpp, %s", surface->w, surface->h,
                surface->format->BitsPerPixel, SDL_GetPixelFormatName(surface->format->format));
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Surface has %d non-white pixels out of %d total", coloured,
                surface->w * surface->h);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Created all ads surface: %dx%d", kViewWidth, totalHeight_);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Total ads rendered: %zu", adPositions_.size());
}

void Newspaper::SaveAllAdsSurfacePng() const {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Saving all ads surface to PNG...");
    allAds_.SaveSpritePng(999);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Saved all ads surface to sprite_999.png");
}

// Copies the part of allAds_ that belongs to page_ and scroll_ into the window. Pages 1 to
// partsPages_ show the parts and later ones the cars; page 0 falls in neither branch and leaves
// the view at the top. A scroll that would leave the section is corrected in scroll_ itself, so
// the next scroll step starts from what is really shown.
void Newspaper::RefreshAdsView() {
    SDL_Surface* all = allAds_.GetSurface();
    SDL_Surface* area = adsArea_.GetSurface();
    if (totalHeight_ <= 0 || !all || !area)
        return;
    int top = 0;
    if (page_ >= 1 && page_ <= partsPages_) {
        const int base = (page_ - 1) * kPageHeight;
        top = base + scroll_;
        const int bound = std::max(0, partsHeight_ - kPageHeight);
        // The last page is pulled up until it is full, which can make scroll_ negative. If a page
        // were 200 high and the parts 500, page 3 would start at 400, be held at 300 and leave
        // scroll_ at -100.
        if (top > bound) {
            top = bound;
            scroll_ = top - base;
        }
        if (top < 0) {
            top = 0;
            scroll_ = 0;
        }
    } else if (page_ > partsPages_) {
        const int base = (page_ - partsPages_ - 1) * kPageHeight;
        top = partsHeight_ + base + scroll_;
        if (top > totalHeight_ - kPageHeight) {
            top = totalHeight_ - kPageHeight;
            scroll_ = top - partsHeight_ - base;
        }
        // Comes after the check against the end so that it wins when the used cars are shorter
        // than a window: the view then starts at their header and does not reach back into the
        // parts.
        if (top < partsHeight_) {
            top = partsHeight_;
            scroll_ = 0;
        }
    }
    viewRect_ = {0, top, kViewWidth, kPageHeight};

    // The window can reach past the end of the picture. SDL clips the copy there, and this fill is
    // what shows below it.
    FillShade(area, nullptr);
    if (top < totalHeight_) {
        SDL_Rect from = viewRect_;
        SDL_Rect to{0, 0, kViewWidth, kPageHeight};
        // Blending is turned off to copy the pixels as they are, and the picture's own mode is put
        // back afterwards.
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        SDL_GetSurfaceBlendMode(all, &mode);
        SDL_SetSurfaceBlendMode(all, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(all, &from, area, &to);
        SDL_SetSurfaceBlendMode(all, mode);
    }
    adsArea_.UpdateTexture();
}

// Turns a height in the window into an index into adPositions_. The headers and the six-pixel gaps
// between ads belong to no ad and give -1.
int Newspaper::AdAtY(int y) const {
    const int at = viewRect_.y + y;
    for (std::size_t i = 0; i < adPositions_.size(); ++i)
        if (adPositions_[i].top <= at && at < adPositions_[i].bottom)
            return static_cast<int>(i);
    return -1;
}

void Newspaper::OnAdAreaClicked() {
    // The zone's callback carries no coordinates, so the stored press position decides which ad is
    // meant. The window starts at y 0, which is why y goes to AdAtY unshifted.
    const int x = lastDownX_;
    const int y = lastDownY_;
    if (x < kAdsX || x > 255 || y < 0 || y > 189)
        return;
    const int entry = AdAtY(y);
    if (entry >= 0)
        OnAdClicked(entry);
}

void Newspaper::OnAdClicked(int entry) {
    if (entry < 0 || entry >= static_cast<int>(adPositions_.size()))
        return;
    const AdPosition& position = adPositions_[static_cast<std::size_t>(entry)];
    const int ad = position.ad_index;
    if (!position.is_car) {
        if (ad >= 0 && ad < static_cast<int>(partAds_.size()))
            ShowPartPurchaseDialog(ad);
        return;
    }
    if (ad < 0 || ad >= static_cast<int>(carAds_.size()))
        return;
    if (std::shared_ptr<Car>* slot = ClassifiedCarOf(ad)) {
        // An empty slot is a car already sold: its ad stays in the paper, but clicking it does
        // nothing.
        if (!*slot)
            return;
        // Forgets the paint of the previous ad. This is done here and not in ShowCarPurchaseDialog
        // because CarViewClosed calls that function too, and the colour just looked at has to
        // survive the way back.
        chosenPaint_ = -1;
        ShowCarPurchaseDialog(ad);
    } else {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "Newspaper: ad %d has no classified car (%zu ads, %zu cars)", ad, carAds_.size(),
                    GetState().GetClassifiedCars().size());
    }
}

// There are two ways to have no car: nullptr when none stands behind the ad, and a pointer to an
// empty slot when it has been sold. The result points into the State's own vector, so it must not
// be kept across anything that changes that vector's size.
std::shared_ptr<Car>* Newspaper::ClassifiedCarOf(int ad) {
    if (ad < 0 || ad >= static_cast<int>(classifiedCarIndex_.size()))
        return nullptr;
    const int index = classifiedCarIndex_[static_cast<std::size_t>(ad)];
    auto& cars = GetState().GetClassifiedCars();
    if (index < 0 || index >= static_cast<int>(cars.size()))
        return nullptr;
    return &cars[static_cast<std::size_t>(index)];
}
