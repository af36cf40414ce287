// Buying from the paper: the purchase dialogs of a car ad and a part ad, the look at a car
// before buying it, and what a bought car or part does to the game.
#include "scenes/Newspaper.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/CarShadow.h"
#include "game/CarSprites.h"
#include "game/PaintRamps.h"
#include "game/PartTables.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "garage/UnderCarParts.h"
#include "gfx/DosColors.h"
#include "race/CarPerformance.h"
#include "ui/Dialog.h"

#include <array>

namespace {

constexpr SDL_Rect kPurchaseFrame{34, 97, 252, 46};

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// Plain integer division rounds towards zero, so negative values need their own branch to go down:
// 12 gives 8, -1 gives -8 and -8 stays -8.
int FloorToEight(int v) {
    return v >= 0 ? v / 8 * 8 : -((-v + 7) / 8 * 8);
}

SDL_Color Opaque(SDL_Color color) {
    color.a = 255;
    return color;
}

} // namespace

// The dialog is hidden but not destroyed; its unique_ptr keeps it until the next one takes the
// slot. That matters because this runs from inside the dialog's own button callback.
void Newspaper::CloseDialog(Dialog* dialog) {
    if (dialog)
        dialog->Hide();
    dialog_ = nullptr;
}

// Builds the dialog for a car or a part and leaves its ownership in the given slot, while
// ShowDialog gets a plain pointer. The new dialog replaces the one held there before.
void Newspaper::ShowPurchaseDialog(std::unique_ptr<Dialog>& slot, const std::string& title, int price,
                                   bool car) {
    AssetManager* assets = Assets();
    DialogConfig config;
    config.font = assets ? assets->GetMainFont() : nullptr;
    config.rect = kPurchaseFrame;
    config.fillColor = {144, 144, 144, 255};
    config.borderColor = {255, 255, 255, 255};
    config.colorScheme = 1;
    config.panels = {kPurchaseFrame};
    const std::string shown = title.empty() ? (car ? "Unknown Car" : "Unknown Part") : title;
    config.texts.push_back({{38, 101, 248, 10}, shown, {255, 255, 255, 255}, true});
    config.texts.push_back({{38, 111, 248, 10},
                            "You want to buy it for $" + std::to_string(price) + " ?",
                            {255, 255, 255, 255},
                            true});
    struct Choice {
        const char* text;
        int x;
        int value;
        bool isDefault;
        bool isCancel;
    };
    // The numbers are what the choice functions receive, and they differ between the two kinds: 1
    // is "Yeah" for a car but "Forget it" for a part. Changing one here means changing
    // CarPurchaseChoice or PartPurchaseChoice with it.
    const std::vector<Choice> choices =
        car ? std::vector<Choice>{{"See it", 50, 0, false, false},
                                  {"Yeah", 127, 1, true, false},
                                  {"Forget it", 206, 2, false, true}}
            : std::vector<Choice>{{"Yeah", 88, 0, true, false}, {"Forget it", 166, 1, false, true}};
    for (const Choice& choice : choices) {
        ButtonConfig button;
        button.rect = {choice.x, 123, 66, 16};
        button.text = choice.text;
        button.id = choice.value;
        button.isDefault = choice.isDefault;
        button.isCancel = choice.isCancel;
        button.textColor = {0, 0, 0, 255};
        button.faceColor = {144, 144, 144, 255};
        button.borderColor = {0, 0, 0, 255};
        button.font = config.font;
        config.buttons.push_back(button);
    }
    if (car)
        config.onButtonPressed = [this](int value) { CarPurchaseChoice(value); };
    else
        config.onButtonPressed = [this](int value) { PartPurchaseChoice(value); };
    slot = std::make_unique<Dialog>(std::move(config));
    ShowDialog(slot.get());
}

void Newspaper::ShowCarPurchaseDialog(int ad) {
    if (ad < 0 || ad >= static_cast<int>(carAds_.size()))
        return;
    const ClassifiedAd& copy = carAds_[static_cast<std::size_t>(ad)].ad;
    // The button callback passes just the button's value, so the ad and its price are kept here
    // for CarPurchaseChoice. CarViewClosed also needs the ad to open this dialog again.
    carDialogAd_ = ad;
    carDialogPrice_ = copy.amount;
    ShowPurchaseDialog(carPurchaseDialog_, copy.title, copy.amount, true);
}

void Newspaper::ShowPartPurchaseDialog(int ad) {
    if (ad < 0 || ad >= static_cast<int>(partAds_.size()))
        return;
    const ClassifiedAd& copy = partAds_[static_cast<std::size_t>(ad)];
    partDialogAd_ = ad;
    partDialogPrice_ = copy.amount;
    ShowPurchaseDialog(partPurchaseDialog_, copy.title, copy.amount, false);
}

void Newspaper::ShowShortfall(int price) {
    const int bankroll = GetState().GetBankroll();
    // The text tells how much is missing: at a price of 475 with 300 in the bank it is made with
    // 175. It is stored even when there is no bubble to show it.
    bubbleText_ = "  " + GetGameTextWithNumber(1, price - bankroll);
    if (bubble_) {
        bubble_->SetText(bubbleText_);
        bubble_->SetVisible(true);
    }
}

void Newspaper::CarPurchaseChoice(int value) {
    const int ad = carDialogAd_;
    const int price = carDialogPrice_;
    State& state = GetState();
    // Looking at the car costs nothing and leaves carDialogAd_ set, so closing the view can lead
    // back to this question.
    if (value == 0) {
        ShowCarViewDialog(ad);
        return;
    }
    if (value != 1) {
        CloseDialog(carPurchaseDialog_.get());
        return;
    }
    const int bankroll = state.GetBankroll();
    // Money and car are both checked before anything changes, so a refused purchase leaves the
    // bankroll, the clock and the cars as they were. Having exactly the price is enough.
    if (bankroll < price) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Not enough money to buy car %d (need $%d, have $%d)", ad,
                    price, bankroll);
        ShowShortfall(price);
        CloseDialog(carPurchaseDialog_.get());
        return;
    }
    std::shared_ptr<Car>* slot = ClassifiedCarOf(ad);
    if (!slot || !*slot) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Car %d already sold", ad);
        CloseDialog(carPurchaseDialog_.get());
        return;
    }
    // This second reference keeps the car alive when its slot is emptied below.
    std::shared_ptr<Car> car = *slot;
    state.SetBankroll(bankroll - price);
    state.AddTicks(600);
    // -1 means the buyer never looked at the car, so its paint is drawn now. After a look the car
    // already has the colour that was shown and keeps it.
    if (chosenPaint_ == -1)
        car->SetColor(RandomPaintIndex());
    AssetManager* assets = Assets();
    if (assets && assets->UsesDosArt() && assets->GetGame() == kGame2) {
        // The remainder runs from 0 to 8, so the step lies between -5 and 3.
        const std::uint32_t r = GetRandomEngine()();
        car->SetGame2Tune(TuneLevelFromStep(static_cast<int>(r % 9u) - 5));
    }
    state.AddOwnedCar(car);
    state.SetCurrentCar(car);
    // The slot is emptied but not erased. Erasing it would shift the later cars and make the
    // indices in classifiedCarIndex_ point at the wrong ones.
    slot->reset();
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Bought car %d (%s) for $%d, bankroll now $%d, owned cars: %zu",
                ad, car->GetModelRef().name.c_str(), price, state.GetBankroll(), state.GetOwnedCars().size());
    CloseDialog(carPurchaseDialog_.get());
    state.SetScene(SCENE_GARAGE);
}

// Shows the car of an ad with its wheels and shadow, put together from separate pictures. Closing
// it leads through CarViewClosed back to the purchase dialog.
void Newspaper::ShowCarViewDialog(int ad) {
    if (ad < 0 || ad >= static_cast<int>(carAds_.size()))
        return;
    if (carPurchaseDialog_ && carPurchaseDialog_->IsOpen())
        carPurchaseDialog_->Hide();
    std::shared_ptr<Car>* slot = ClassifiedCarOf(ad);
    if (!slot || !*slot)
        return;
    Car& car = **slot;
    // The paint is drawn at the first look and put on the car itself, so a second look and the
    // purchase both show the same colour. It has to be set before the body sprite is loaded, which
    // takes its paint ramp from the car.
    if (chosenPaint_ == -1) {
        chosenPaint_ = RandomPaintIndex();
        car.SetColor(chosenPaint_);
    }
    const bool dos = IsDosArt();
    const CarModel& model = car.GetModelRef();
    Bitmap* body = LoadCarSprite(model, model.body_sprite, GetPaintRamp(car.GetColor()));
    SDL_Rect wheelSource{0, 0, 0, 0};
    SDL_Point wheelSize{0, 0};
    Bitmap* wheel = LoadWheelSprite(model, car.GetTireClass(), 1, &wheelSource, &wheelSize);

    const SDL_Rect frame = dos ? SDL_Rect{0, 65, 320, 70} : SDL_Rect{0, 63, 320, 82};
    const int baseLine = dos ? 134 : 135;
    const SDL_Color hudBackground = Opaque(hud_ ? hud_->GetBackgroundColor() : SDL_Color{0, 0, 0, 255});
    const SDL_Color hudText = Opaque(hud_ ? hud_->GetTextColor() : SDL_Color{255, 255, 255, 255});

    DialogConfig config;
    AssetManager* assets = Assets();
    config.font = assets ? assets->GetMainFont() : nullptr;
    config.rect = frame;
    config.panels = {frame};
    if (dos) {
        // The dialog's image entry holds a plain pointer, so the band, like the shadow below, is
        // owned by the scene to outlive this function.
        carViewBand_ = std::make_unique<Bitmap>(320, 10, 32);
        if (SDL_Surface* band = carViewBand_->GetSurface())
            SDL_FillRect(band, nullptr,
                         SDL_MapRGBA(band->format, hudBackground.r, hudBackground.g, hudBackground.b, 255));
        carViewBand_->UpdateTexture();
        config.images["band"] = DialogImage{carViewBand_.get(), {0, 135, 320, 10}, -2, {0, 0, 0, 0}};
    }
    if (body && body->GetSurface()) {
        const int w = body->GetSurface()->w;
        const int h = body->GetSurface()->h;
        // Both ways centre the body on a grid. For a width of 150, DOS takes 85 + 4 = 89 and goes
        // down to 88; the other takes (20 - 162 / 16) / 2 = 5 columns of 16 and adds 2, giving 82.
        const int x = dos ? FloorToEight((320 - w) / 2 + 4) : ((20 - (w + 12) / 16) / 2) * 16 + 2;
        const int y = dos ? 135 - h : 134 - h;
        config.images["car_body"] = DialogImage{body, {x, y, w, h}, 1, {0, 0, 0, 0}};
        int shadowLine = baseLine - 5;
        if (wheel) {
            // The wheel offsets count from the body's top left corner: entry 12 is the height both
            // wheels share, entries 0 and 1 are the rear and front x.
            const int wheelY = y + model.sprite_offsets[12];
            config.images["rear_wheel"] = DialogImage{
                wheel, {x + model.sprite_offsets[0], wheelY, wheelSize.x, wheelSize.y}, 0, wheelSource};
            config.images["front_wheel"] = DialogImage{
                wheel, {x + model.sprite_offsets[1], wheelY, wheelSize.x, wheelSize.y}, 0, wheelSource};
            // With DOS art the shadow follows the wheels and starts three pixels above their lower
            // edge; otherwise, or without a wheel picture, it keeps its fixed line.
            if (dos)
                shadowLine = wheelY + wheelSize.y - 3;
        }
        carViewShadow_ = std::make_unique<CarShadow>(w);
        config.images["shadow"] = DialogImage{carViewShadow_.get(), {x, shadowLine, w, 4}, -1, {0, 0, 0, 0}};
    }
    const std::string& title = carAds_[static_cast<std::size_t>(ad)].ad.title;
    config.texts.push_back({{0, 136, 320, 10}, title.empty() ? "Unknown Car" : title, hudText, true});

    SDL_Color colour = dos ? GetPaletteColor(3) : hudBackground;
    // Palette entries by paint index, so paint 1 gives entry 8. The range check below guards the
    // lookup, and other paints keep the ordinary background.
    constexpr std::array<int, 6> kGame2DosPaintColours = {5, 8, 2, 2, 12, 8};
    const int paint = car.GetColor();
    if (IsGame2DosArt() && paint >= 0 && paint <= 5)
        colour = GetPaletteColor(kGame2DosPaintColours[static_cast<std::size_t>(paint)]);
    config.fillColor = Opaque(colour);
    config.borderColor = Opaque(colour);
    config.onClose = [this] { CarViewClosed(); };
    carViewDialog_ = std::make_unique<Dialog>(std::move(config));
    ShowDialog(carViewDialog_.get());
}

void Newspaper::CarViewClosed() {
    if (carViewDialog_)
        carViewDialog_->Hide();
    dialog_ = nullptr;
    // Asks about the same ad again without passing through OnAdClicked, which would reset
    // chosenPaint_ and give the car a new colour.
    ShowCarPurchaseDialog(carDialogAd_);
}

void Newspaper::PartPurchaseChoice(int value) {
    if (value != 0) {
        CloseDialog(partPurchaseDialog_.get());
        return;
    }
    const int ad = partDialogAd_;
    const int price = partDialogPrice_;
    State& state = GetState();
    const int bankroll = state.GetBankroll();
    if (bankroll < price) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Not enough money to buy part %d (need $%d, have $%d)", ad,
                    price, bankroll);
        ShowShortfall(price);
        CloseDialog(partPurchaseDialog_.get());
        return;
    }
    const std::vector<PartCatalogueRow>& rows = PartCatalogueRows();
    // The index must fit both lists, as the row says what the part is and the ad gives its name.
    // This is checked before any money is taken.
    if (ad < 0 || ad >= static_cast<int>(rows.size()) || ad >= static_cast<int>(partAds_.size())) {
        CloseDialog(partPurchaseDialog_.get());
        return;
    }
    state.SetBankroll(bankroll - price);
    state.AddTicks(300);
    const std::string& title = partAds_[static_cast<std::size_t>(ad)].title;
    const std::string name = title.empty() ? "Unknown Part" : title;
    const PartCatalogueRow& row = rows[static_cast<std::size_t>(ad)];
    // The Make functions know the kind of part but not this sale, so wear, price and the ad's
    // title are filled in afterwards. The part is taken by value and returned changed.
    auto finish = [&](Part part) {
        part.wear = 0;
        part.cost = price;
        part.name = name;
        return part;
    };
    switch (row.category) {
    case kPartEngine: {
        // Engines have a type of their own and a separate spares call, so the name is set by hand
        // instead of through finish.
        EnginePart engine(row.engine_kind, 0, price, row.maker, row.engine_kind);
        engine.name = name;
        state.AddSpareEngine(engine);
        break;
    }
    case kPartTransmission:
        state.AddSpareTransmission(finish(MakeTransmissionPart(row.transmission_kind)));
        break;
    case kPartCarburetor:
        state.AddSpareCarburetor(finish(MakeCarburetorPart(row.carburetor_kind)));
        break;
    case kPartManifold:
        state.AddSpareManifold(finish(MakeManifoldPart(row.manifold_kind, row.maker)));
        break;
    case kPartTires:
        state.AddSpareTires(finish(Part(0, price, row.maker, TirePictureId(row.tire_kind), row.tire_kind)));
        break;
    // Exhausts, mufflers and differentials end here, and the category picks the spares list they
    // join. The catalogue of game 1 has no such rows.
    default: {
        Part part;
        MakeUnderCarPart(part, row.category, row.under_car_kind, row.maker);
        state.GetUnderCarSpares(row.category).push_back(finish(part));
        break;
    }
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Bought part %d (%s) for $%d, bankroll now $%d", ad,
                name.c_str(), price, state.GetBankroll());
    // The scene stays on the paper and the ad is left in place, so the same part can be bought
    // again.
    CloseDialog(partPurchaseDialog_.get());
}
