// The sticker dialog: a scrolling grid of the game's stickers, the DOS version's and the
// player's own PNG files from the game folder's "stickers" folder. A click buys one for the car.
#include "garage/Garage.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/State.h"
#include "game/Stickers.h"
#include "garage/WorkshopRules.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/HUD.h"
#include "ui/Dialog.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A page of the grid is built from the scroll row into a new dialog, and a cell gets a picture and
// a click zone whose id says which sticker it is. A click turns the id back into a choice, takes
// the money and puts the sticker on the car. The custom pictures and their paths are two lists
// sharing one index, refilled only when the dialog is built at row 0, so the ids stay good while
// the player scrolls. A scroll button just stores the new row and sets a flag.
constexpr SDL_Color kGrey{42, 42, 42, 255};
constexpr SDL_Color kLightGrey{136, 136, 136, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};

// The decal sheet's captions, then the DOS stickers'.
constexpr std::array<const char*, 16> kCaptions = {
    "Hot Lips",  "Ranger",           "Not Bullet Proof",
    "Hot Rod",   "Destiny Can Wait", "Love Bandit",
    "Big Chief", "I'm Not A Cop",    "USA 1",
    "Eagle",     "Not 4 Sale",       "Veteran",
    "Hell",      "Hawaii",           "Banana Club",
    "Explosive",
};
// Game 1's DOS pictures of the decal sheet's stickers.
constexpr std::array<int, 8> kDosArtStickers = {193, 192, 191, 190, 189, 188, 186, 187};

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// Knows only these two spellings: "a.Png" is passed over, and so is a file named just ".png",
// which has no extension for std::filesystem.
bool IsPngName(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".png" || ext == ".PNG";
}

// A missing picture or an empty source adds no image. The image holds a bare pointer, so the
// bitmap has to outlive its use by the dialog.
void AddSticker(DialogConfig& config, const std::string& name, Bitmap* picture, const SDL_Rect& source,
                const SDL_Rect& cell) {
    if (!picture || source.w <= 0 || source.h <= 0)
        return;
    DialogImage image;
    image.bitmap = picture;
    image.source = source;
    image.dest = garage::FitStickerIntoCell(cell.x, cell.y, source.w, source.h);
    image.layer = 0;
    config.images[name] = image;
}

} // namespace

void Garage::LoadCustomStickers() {
    customStickers_.clear();
    customStickerPaths_.clear();
    AssetManager* assets = Assets();
    const fs::path gameFolder = assets ? assets->GetGameFolder() : fs::path();
    const fs::path folder = gameFolder / "stickers";
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadCustomStickers: looking in %s", folder.string().c_str());
    std::error_code ec;
    if (!assets || !fs::is_directory(folder, ec)) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadCustomStickers: directory not found");
        return;
    }
    std::vector<fs::path> paths;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // An error on one entry skips only that entry, since the increment overwrites the code
        // before the loop tests it.
        if (!it->is_regular_file(ec) || !IsPngName(it->path()))
            continue;
        // Only what a saved car could name again: a link leading out of the folder drops out.
        const fs::path kept = ResolveStickerPath(gameFolder, it->path().filename().string());
        if (!kept.empty())
            paths.push_back(kept);
    }
    // Directory order is unspecified; sorting fixes which files get in when there are more than
    // the limit, and in what order.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        // Counts accepted pictures, so rejected files use up no place.
        if (static_cast<int>(customStickers_.size()) >= garage::kMaxCustomStickers)
            break;
        const std::string text = path.string();
        // The header gives the size before any pixels are decoded, so an oversized picture is
        // dropped without loading it.
        const StickerHeader header = ReadStickerHeader(path);
        if (header.status == StickerHeader::kPictureTooLarge) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Skipping custom sticker %s: %dx%d exceeds 72x25 limit",
                        text.c_str(), header.width, header.height);
            continue;
        }
        auto picture = std::make_unique<Bitmap>();
        // A damaged file still gets a try at loading; the surface test below decides whether
        // anything came of it.
        if (header.status == StickerHeader::kOk || header.status == StickerHeader::kDamaged)
            picture->LoadBitmap(text);
        SDL_Surface* surface = picture->GetSurface();
        if (!surface) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to load custom sticker: %s", text.c_str());
            continue;
        }
        // Checked again on the loaded picture, because a damaged file's header need not match it.
        if (surface->w > kStickerMaxWidth || surface->h > kStickerMaxHeight) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Skipping custom sticker %s: %dx%d exceeds 72x25 limit",
                        text.c_str(), surface->w, surface->h);
            continue;
        }
        // Both lists grow together: index k means the same sticker in each, which the "custom_"
        // ids rely on.
        customStickerPaths_.push_back(text);
        customStickers_.push_back(std::move(picture));
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loaded %zu custom stickers from %s", customStickers_.size(),
                folder.string().c_str());
}

// Builds the dialog anew for the current row. Row 0 reloads the custom stickers, and that includes
// scrolling back to the top, not just opening.
void Garage::ShowStickerDialog() {
    if (stickerScroll_ == 0)
        LoadCustomStickers();
    AssetManager* assets = Assets();
    Bitmap* sheet = assets ? assets->GetCarDecals() : nullptr;
    if (!sheet) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "ShowStickerDialog: DECALS bitmap not loaded");
        return;
    }
    const bool dosStickers = assets->HasDosDecals();
    const int dosCount = dosStickers ? 8 : 0;
    const int customCount = static_cast<int>(customStickers_.size());
    const garage::StickerGrid grid = garage::MakeStickerGrid(dosStickers, customCount);
    stickerScroll_ = std::clamp(stickerScroll_, 0, grid.maxScroll);

    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {23, 11, 281, 70};
    config.fillColor = kGrey;
    config.borderColor = kLightGrey;
    config.panels = {{23, 11, 264, 70}};
    for (int row = 0; row < garage::kStickerRowsShown; ++row) {
        for (int column = 0; column < garage::kStickerColumns; ++column) {
            // Numbers run row by row through the whole grid: 0 to 7 are the sheet's stickers, then
            // come the 8 DOS ones if there are any, then the custom ones. If a row held 3 cells,
            // scroll 2, row 1, column 1 would give (2 + 1) * 3 + 1 = 10.
            const int t = (stickerScroll_ + row) * garage::kStickerColumns + column;
            if (t >= grid.total)
                break;
            const SDL_Rect cell = garage::StickerCell(row, column);
            auto zone = [&config, &cell](const std::string& id, const std::string& text) {
                config.zones.emplace_back(id, text, cell.x, cell.y, cell.w, cell.h, true);
            };
            if (t < 8) {
                const std::string id = "decal_" + std::to_string(t);
                // Here a sticker has a picture of its own instead of a part of the sheet. If it is
                // missing, the cell shows no picture but still gets its zone.
                if (IsGame1DosArt()) {
                    Bitmap* picture = assets->GetDosLib2Picture(kDosArtStickers[static_cast<std::size_t>(t)],
                                                                Palette12{}, false);
                    if (picture && picture->GetSurface())
                        AddSticker(config, id, picture, picture->GetSurfaceRect(), cell);
                } else {
                    // The sheet has four 55 by 25 pictures to a row: t = 6 is column 2, row 1, so
                    // the source starts at (110, 25).
                    AddSticker(config, id, sheet, {(t % 4) * 55, (t / 4) * 25, 55, 25}, cell);
                }
                zone(id, kCaptions[static_cast<std::size_t>(t)]);
            } else if (t < 8 + dosCount) {
                // t = 10 gives d = 2, the id "dos_2" and caption 8 + 2, "Not 4 Sale". Without a
                // picture the cell stays blank and cannot be clicked, while later stickers keep
                // their numbers.
                const int d = t - 8;
                Bitmap* picture = assets->GetDosDecal(d);
                if (!picture || !picture->GetSurface())
                    continue;
                const std::string id = "dos_" + std::to_string(d);
                AddSticker(config, id, picture, picture->GetPictureRect(), cell);
                zone(id, kCaptions[static_cast<std::size_t>(8 + d)]);
            } else {
                // With DOS stickers t = 18 gives k = 2; without them t = 10 does.
                // LoadCustomStickers keeps only pictures with a surface, so there is no test here.
                const int k = t - 8 - dosCount;
                Bitmap* picture = customStickers_[static_cast<std::size_t>(k)].get();
                const std::string id = "custom_" + std::to_string(k);
                AddSticker(config, id, picture, picture->GetSurfaceRect(), cell);
                zone(id, garage::StickerCaption(customStickerPaths_[static_cast<std::size_t>(k)]));
            }
        }
    }
    struct Scroll {
        int id;
        const char* glyph;
        const char* zone;
        int y;
    };
    constexpr Scroll kScrolls[] = {{1, "\\", "sticker_scroll_top", 11},
                                   {2, "[", "sticker_scroll_up", 27},
                                   {3, "]", "sticker_scroll_down", 50},
                                   {4, "^", "sticker_scroll_bottom", 66}};
    for (const Scroll& s : kScrolls) {
        ButtonConfig button;
        button.rect = {289, s.y, 15, 15};
        button.text = s.glyph;
        button.id = s.id;
        button.textColor = kWhite;
        button.faceColor = kGrey;
        button.borderColor = kLightGrey;
        config.buttons.push_back(std::move(button));
    }
    for (const Scroll& s : kScrolls)
        config.zones.emplace_back(s.zone, s.glyph, 289, s.y, 15, 15, true);
    config.onZoneHover = HoverHelp();
    const int maxScroll = grid.maxScroll;
    config.onButtonPressed = [this, maxScroll](int id) { OnStickerButton(id, maxScroll); };
    config.onZoneClick = [this](Zone& zone) { OnStickerZoneClick(zone); };
    config.onClose = [this] { CloseStickerDialog(); };
    stickerDialog_ = std::make_unique<Dialog>(std::move(config));
    ShowDialog(stickerDialog_.get());
}

// Works on a copy of the row, so that a press with no effect, such as down at the last row,
// rebuilds nothing.
void Garage::OnStickerButton(int id, int maxScroll) {
    int scroll = stickerScroll_;
    if (id == 1 && scroll > 0)
        scroll = 0;
    else if (id == 2 && scroll > 0)
        --scroll;
    else if (id == 3 && scroll < maxScroll)
        ++scroll;
    else if (id == 4 && scroll < maxScroll)
        scroll = maxScroll;
    if (scroll == stickerScroll_)
        return;
    // Rebuilt on the next frame, never from inside the dialog's own handler.
    stickerScroll_ = scroll;
    reopenStickerDialog_ = true;
}

// The sale needs a car that takes stickers and at least the price in the bankroll; exactly the
// price is enough. A valid choice closes the dialog whether or not it was sold.
void Garage::OnStickerZoneClick(const Zone& zone) {
    const garage::StickerChoice choice =
        garage::StickerChoiceOfZone(zone.GetId(), static_cast<int>(customStickerPaths_.size()));
    if (!choice.valid)
        return;
    State& state = GetState();
    const std::shared_ptr<Car> car = state.GetCurrentCarShared();
    if (car && car->AcceptsStickers() && state.GetBankroll() >= garage::kStickerPrice) {
        state.SetBankroll(state.GetBankroll() - garage::kStickerPrice);
        state.AddTicks(garage::kStickerTicks);
        car->SetDecal(choice.code);
        // Set for built-in stickers too: the empty path replaces that of a custom sticker bought
        // earlier.
        car->SetCustomDecalPath(choice.custom >= 0
                                    ? customStickerPaths_[static_cast<std::size_t>(choice.custom)]
                                    : std::string());
        if (CarBitmap* picture = GetCarPicture(car)) {
            // Loaded after both setters, so that the picture is made from the car with its new
            // sticker.
            picture->Load(car, nullptr, car->GetColor());
            picture->StartStripeEffect();
        }
        if (audio_)
            audio_->PlaySound(garage::kStickerSound, 1.0f, 0);
    }
    CloseStickerDialog();
}

// Going back to row 0 makes the next opening read the folder again. The dialog is hidden, not
// destroyed, because this runs from its own handlers.
void Garage::CloseStickerDialog() {
    stickerScroll_ = 0;
    if (stickerDialog_)
        stickerDialog_->Hide();
    ShowDialog(nullptr);
}
