// The paint dialog and the garage's paint can: the can shows the colour being chosen, "Go
// ahead" repaints the car for $20 and takes its sticker off.
#include "garage/Garage.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/VlLibColor.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/PaintRamps.h"
#include "game/State.h"
#include "garage/GarageRules.h"
#include "garage/PaintCan.h"
#include "garage/WorkshopRules.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "ui/Dialog.h"

#include <algorithm>

namespace {

constexpr SDL_Color kBlue{0, 111, 239, 255};
constexpr int kDosCanColorIndex = 12;

// Without an asset manager the answer is false, so the non-DOS colour count applies.
bool UsesDosColors() {
    AssetManager* assets = GetState().GetAssetManager();
    return assets && assets->UsesDosArt();
}

} // namespace

// Redraws the can in paintColor_, the colour being tried, which may differ from the car's own.
// Other art gets a can surface made for the game; DOS art gets a 320 x 190 overlay that is
// transparent except for the can. On the DOS path each failure returns before SetSurface, so the
// can keeps its last picture.
void Garage::RefreshPaintCan() {
    if (!paintCan_)
        return;
    if (!IsDosArt()) {
        CreatePaintCanSurface(*paintCan_, paintColor_, GarageIsGame2());
        return;
    }
    // The DOS can is part of the garage picture: every pixel of its colour 12, recoloured.
    AssetManager* assets = GetState().GetAssetManager();
    if (!assets)
        return;
    int w = 0;
    int h = 0;
    const std::vector<uint8_t> indices = assets->GetDosPictureIndices(IsGame2DosArt() ? 1018 : 1032, w, h);
    // The loop below reads entries up to w * h, so a shorter list must not get through.
    if (indices.empty() || w <= 0 || h <= 0 || indices.size() < static_cast<std::size_t>(w) * h)
        return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 190, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surface)
        return;
    const Palette12 ramp = GetPaintRamp(paintColor_);
    // The third ramp entry colours the whole can, which is drawn in one flat shade; a ramp of
    // fewer than three entries falls back to colour value 0.
    const VlLibColor color = Rgb12ToColor(ramp.size() > 2 ? ramp[2] : Rgb12{0});
    const Uint32 paint = SDL_MapRGBA(surface->format, color.r, color.g, color.b, 255);
    const Uint32 clear = SDL_MapRGBA(surface->format, 0, 0, 0, 0);
    SDL_FillRect(surface, nullptr, clear);
    SDL_LockSurface(surface);
    for (int y = 0; y < std::min(h, 190); ++y) {
        // Source rows are w entries apart, surface rows pitch bytes apart, so the two need not
        // have the same width: with w 320, pixel (10, 2) is entry 650. A larger picture is cut at
        // 320 x 190, and a smaller one leaves the rest transparent.
        auto* line = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < std::min(w, 320); ++x)
            if (indices[static_cast<std::size_t>(w) * y + x] == kDosCanColorIndex)
                line[x] = paint;
    }
    SDL_UnlockSurface(surface);
    paintCan_->SetSurface(surface);
    paintCan_->SetSize(320, 190);
    paintCan_->SetSourceRect({0, 0, 320, 190});
    paintCan_->SetPosition(0, 0);
    paintCan_->SetVisible(true);
    dosPaintCanColor_ = paintColor_;
}

void Garage::ShowPaintDialog() {
    if (RefuseWithoutCarPicture())
        return;
    // carBitmap_ is used without a check, relying on the refusal above to end the call when there
    // is no picture. The copy keeps the starting colour for "Forget it" to restore.
    paintColor_ = paintColorCopy_ = carBitmap_->GetPaint();
    HideBubble(garage::kBubblePaintNoMoney);
    RefreshPaintCan();

    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {0, 0, 320, 200};
    // Alpha 0 keeps the garage and its can visible behind the buttons.
    config.fillColor = {0, 0, 0, 0};
    config.borderColor = kBlue;
    auto button = [&config](int id, const char* text, int x, int y, bool isDefault, bool isCancel) {
        ButtonConfig b;
        b.rect = {x, y, 78, 16};
        b.text = text;
        b.id = id;
        b.isDefault = isDefault;
        b.isCancel = isCancel;
        config.buttons.push_back(std::move(b));
    };
    button(0, "Next color", 149, 127, false, false);
    button(1, "Previous color", 233, 127, false, false);
    button(2, "Go ahead", 149, 145, true, false);
    button(3, "Forget it", 233, 145, false, true);
    config.onButtonPressed = [this](int id) { OnPaintButton(id); };
    paintDialog_ = std::make_unique<Dialog>(std::move(config));
    ShowDialog(paintDialog_.get());
}

void Garage::OnPaintButton(int id) {
    State& state = GetState();
    // Only hides the dialog, since this runs inside its own button handler and destroying it would
    // destroy that handler too.
    auto close = [this] {
        HideBubble(garage::kBubblePaintNoMoney);
        if (paintDialog_)
            paintDialog_->Hide();
        ShowDialog(nullptr);
    };
    switch (id) {
    case 0:
    case 1:
        // The number of colours depends on the art in use, so the count is asked for at each step.
        paintColor_ =
            garage::StepPaintColor(paintColor_, id == 0 ? 1 : -1, garage::PaintColorCount(UsesDosColors()));
        RefreshPaintCan();
        HideBubble(garage::kBubblePaintNoMoney);
        break;
    case 2: {
        // A refusal leaves the dialog open with the bubble showing; a bankroll equal to the price
        // is enough.
        if (state.GetBankroll() < garage::kPaintPrice) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Not enough money! Need $20");
            ShowBubble(garage::kBubblePaintNoMoney);
            return;
        }
        const std::shared_ptr<Car> car = state.GetCurrentCarShared();
        // Nothing to paint: nothing is charged (the zone refuses without a car, a car may
        // still leave while the dialog is open in a script or a test).
        if (!car) {
            close();
            return;
        }
        state.SetBankroll(state.GetBankroll() - garage::kPaintPrice);
        car->SetColor(paintColor_);
        // Colour and stickers are set on the car before its picture is loaded again below, so that
        // the reload works from the new state.
        car->SetDecal(kNoDecal);
        car->SetCustomDecalPath({});
        if (ShowsCurrentCar()) {
            carBitmap_->Repaint(paintColor_);
            RefreshPaintCan();
        }
        if (CarBitmap* picture = GetCarPicture(car))
            picture->Load(car, nullptr, car->GetColor());
        state.AddTicks(garage::kPaintTicks);
        if (audio_)
            audio_->PlaySound(garage::kPaintSound, 1.0f, 0);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Car painted for $20");
        close();
        break;
    }
    case 3:
        // Browsing changes only paintColor_ and the can, never the car, so putting the saved
        // colour back and redrawing the can undoes it all.
        paintColor_ = paintColorCopy_;
        RefreshPaintCan();
        close();
        break;
    default:
        break;
    }
}
