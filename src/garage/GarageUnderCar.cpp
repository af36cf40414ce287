// Game 2's car lift: "Under the car" raises the car, and at the top a view of its underside
// offers the differential, the muffler and the exhaust manifold. A chosen spare goes on at once
// when it fits the car's maker and the part it replaces joins the spares; the muffler can also
// come off for nothing. Only the car's value changes: the work takes no time, no money and
// makes no sound.
#include "garage/Garage.h"

#include "data/AssetManager.h"
#include "data/BitmapLibrary.h"
#include "data/DosArtMode.h"
#include "data/DosLibrary.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/UnderCarParts.h"
#include "garage/UnderCarView.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/HUD.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

#include <optional>

using namespace garage;

namespace {

constexpr int kUnderCarBubble = 21;
constexpr int kMisfitBubble = 12;
constexpr SDL_Rect kJackCell{32, 0, 32, 29};
constexpr int kJackY = 157;

Asset Game2Picture(int id) {
    return Asset{kAssetPlain, 1, id, kGame2};
}

int KindUnder(const Car& car, int category) {
    return category == kPartExhaust   ? car.GetExhaust()
           : category == kPartMuffler ? car.GetMuffler()
                                      : car.GetDifferential();
}

// The picture of a row's part at the top-left corner of its zone, in its own size; nothing
// when the picture is missing.
DialogImage UnderCarImage(const Car& car, const UnderCarRow& row, bool game2Dos) {
    const SDL_Rect& zone = game2Dos ? row.game2Dos : row.amiga;
    const int id =
        UnderCarPictureId(row.category, KindUnder(car, row.category), car.IsMufflerRemoved(), game2Dos);
    AssetManager* assets = GetState().GetAssetManager();
    Bitmap* picture = id >= 0 && assets ? assets->GetAsset(Game2Picture(id)) : nullptr;
    const SDL_Rect size = picture ? picture->GetRect() : SDL_Rect{0, 0, 0, 0};
    return DialogImage{picture, {zone.x, zone.y, size.w, size.h}, 1, {0, 0, 0, 0}};
}

// A record's size where it could be a picture of the screen; nothing for a damaged one.
std::optional<SDL_Point> ScreenSize(int width, int height) {
    if (width <= 0 || height <= 0 || width > 320 || height > 200)
        return std::nullopt;
    return SDL_Point{width, height};
}

// The backdrop's size: its picture's, or where the start left it out, that of the record it
// would be drawn from (the DOS art's own, then lib.p's). With no usable record the view spans
// its zones and its button, so they stay where they are.
SDL_Point UnderCarBackdropSize(AssetManager* assets, const Bitmap* backdrop, bool dos, SDL_Point at) {
    if (backdrop) {
        const SDL_Rect r = backdrop->GetRect();
        return {r.w, r.h};
    }
    if (assets && dos) {
        const int id = DosIdForGame2Picture(kUnderCarBackground);
        const auto& entries = assets->GetLib2Index().entries;
        if (id >= 1000 && id < 2000 && static_cast<std::size_t>(id % 1000) < entries.size()) {
            const DOSBitmapEntry_t& entry = entries[static_cast<std::size_t>(id % 1000)];
            if (const auto size = ScreenSize(entry.width, entry.height))
                return *size;
        }
    }
    if (assets) {
        const auto& entries = assets->GetLibrary(kGame2).entries;
        if (static_cast<std::size_t>(kUnderCarBackground) < entries.size()) {
            const BitmapEntry_t& entry = entries[static_cast<std::size_t>(kUnderCarBackground)];
            if (const auto size = ScreenSize(entry.width, entry.height))
                return *size;
        }
    }
    SDL_Rect span = UnderCarDoneButton(dos);
    for (const UnderCarRow& row : UnderCarRows())
        SDL_UnionRect(&span, dos ? &row.game2Dos : &row.amiga, &span);
    return {span.x + span.w - at.x, span.y + span.h - at.y};
}

// Fit is judged by the car's own maker; a model of any maker takes its body's.
int MakerOf(const Car& car) {
    const CarModel& model = car.GetModelRef();
    return model.maker == kMakerAny ? MakerOfBody(model.model_index) : model.maker;
}

} // namespace

void Garage::StartUnderCarView() {
    lift_ = LiftMotion{kLiftRaising, 0, 0.0};
}

void Garage::UpdateUnderCarView(double seconds) {
    if (!StepLift(lift_, seconds))
        return;
    ShowUnderCarDialog();
    // With no car left to show the view stays shut; a lift left up would stand in front of the car for good
    // and "Under the car" would never answer again.
    if (!underCarDialog_ || dialog_ != underCarDialog_.get())
        lift_ = LiftMotion{kLiftLowering, kLiftTopOffset, 0.0};
}

void Garage::DrawLift(SDL_Point at) {
    liftPicture_->SetPosition(at.x, at.y);
    liftPicture_->SetVisible(true);
    liftPicture_->Draw();
}

void Garage::DrawUnderCarView(int layer) {
    if (!GarageIsGame2())
        return;
    if (!liftPictureFetched_) {
        liftPictureFetched_ = true;
        if (AssetManager* assets = GetState().GetAssetManager())
            liftPicture_ = assets->GetAsset(Game2Picture(kLiftPicture));
    }
    const bool tireChange = tireChangePhase_ != 0;
    const SDL_Rect jackAt{UnderCarOverlayX(), kJackY, kJackCell.w, kJackCell.h};
    if (layer == 0) {
        // The jack stands by the lift while no tire change has it under the car.
        if (jack_ && !tireChange)
            jack_->DrawRegion(kJackCell, jackAt);
        if (liftPicture_ && lift_.raise == kLiftDown)
            DrawLift(kLiftDownPosition);
        return;
    }
    if (!liftPicture_ || lift_.raise == kLiftDown)
        return;
    // Off the floor the lift is in front of the car, and so is the jack beside it.
    DrawLift(LiftPosition(lift_.offset));
    if (!jack_)
        return;
    if (!tireChange)
        jack_->DrawRegion(kJackCell, jackAt);
    else if (jackMaskFrame_.w > 0)
        jack_->DrawRegion(jackMaskFrame_, {jackAt.x, kJackY, jackMaskFrame_.w, jackMaskFrame_.h});
}

void Garage::ShowUnderCarDialog() {
    State& state = GetState();
    const Car* car = state.GetCurrentCar();
    AssetManager* assets = state.GetAssetManager();
    Bitmap* background = assets ? assets->GetAsset(Game2Picture(kUnderCarBackground)) : nullptr;
    // A backdrop the start left out costs its own picture only: the view opens on black.
    if (!car)
        return;
    const bool dos = IsGame2DosArt();
    const SDL_Point at{24, 21};
    const SDL_Point size = UnderCarBackdropSize(assets, background, dos, at);
    const SDL_Rect rect{at.x, at.y, size.x, size.y};

    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = rect;
    config.fillColor = {0, 0, 0, 255};
    config.borderColor = {0, 0, 0, 0};
    config.panels = {rect};
    config.images["background"] = DialogImage{background, rect, 0, {0, 0, 0, 0}};
    for (const UnderCarRow& row : UnderCarRows()) {
        const SDL_Rect& r = dos ? row.game2Dos : row.amiga;
        config.zones.emplace_back(row.id, row.text, r.x, r.y, r.w, r.h, true);
        config.images[row.id] = UnderCarImage(*car, row, dos);
    }
    ButtonConfig done;
    done.rect = UnderCarDoneButton(dos);
    done.text = "Done";
    done.id = 0;
    done.isCancel = true;
    done.transparent = true;
    config.buttons.push_back(done);
    config.onZoneHover = HoverHelp();
    config.onZoneClick = [this](Zone& zone) {
        if (const UnderCarRow* row = FindUnderCarRow(zone.GetId()))
            ShowUnderCarPicker(row->category);
    };
    config.onButtonPressed = [this](int) {
        if (underCarDialog_)
            underCarDialog_->Hide();
        ShowDialog(nullptr);
        if (lift_.raise != kLiftDown)
            lift_ = LiftMotion{kLiftLowering, kLiftTopOffset, 0.0};
    };

    // The old dialog may be on show: it must not be drawn once it is gone.
    if (dialog_ && dialog_ == underCarDialog_.get())
        ShowDialog(nullptr);
    underCarDialog_ = std::make_unique<Dialog>(std::move(config));
    ShowDialog(underCarDialog_.get());
}

void Garage::RefreshUnderCarPictures() {
    const Car* car = GetState().GetCurrentCar();
    if (!car || !underCarDialog_)
        return;
    const bool dos = IsGame2DosArt();
    for (const UnderCarRow& row : UnderCarRows())
        if (DialogImage* image = underCarDialog_->FindImage(row.id)) {
            *image = UnderCarImage(*car, row, dos);
            if (image->bitmap)
                image->bitmap->SetVisible(true);
        }
}

void Garage::ShowUnderCarPicker(int category) {
    State& state = GetState();
    const Car* car = state.GetCurrentCar();
    const UnderCarRow* table = FindUnderCarRow(category);
    if (!car || !table)
        return;
    underCarCategory_ = category;
    offerMufflerRemoval_ = category == kPartMuffler && !car->IsMufflerRemoved();
    std::vector<std::string> rows =
        UnderCarPickerRows(category, state.GetUnderCarSpares(category), offerMufflerRemoval_);
    if (rows.empty()) {
        bubbles_[kUnderCarBubble]->SetText(GetGameText(table->emptyText));
        ShowBubble(kUnderCarBubble);
        return;
    }

    // The layout of game 2's spare lists in the engine bay.
    const SDL_Rect change{59, 127, 66, 16};
    const SDL_Rect forget{160, 127, 66, 16};
    const SDL_Rect top{254, 32, 15, 15};
    const SDL_Rect up{254, 48, 15, 15};
    const SDL_Rect down{254, 82, 15, 15};
    const SDL_Rect bottom{254, 98, 15, 15};
    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {20, 17, 245, 136};
    config.fillColor = {0, 208, 0, 255};
    config.borderColor = {0, 111, 239, 255};
    config.panels = {{21, 18, 231, 95}, {21, 113, 231, 40}};
    config.fills = {{24, 116, 239, 1}};
    config.texts.push_back({{23, 21, 239, 10}, "Spare parts", {255, 255, 255, 255}, true});
    for (int id : {0, 1}) {
        ButtonConfig button;
        button.rect = id == 0 ? change : forget;
        button.text = id == 0 ? "Change" : "Forget it";
        button.id = id;
        button.isDefault = id == 0;
        button.isCancel = id == 1;
        config.buttons.push_back(button);
    }
    auto zone = [](const char* id, const char* text, const SDL_Rect& r) {
        return Zone(id, text, r.x, r.y, r.w, r.h, true);
    };
    config.zones = {zone("under_change", "Change", change), zone("under_forget_it", "Forget it", forget),
                    zone("under_scroll_top", "\\", top),    zone("under_scroll_down", "]", down),
                    zone("under_scroll_up", "[", up),       zone("under_scroll_bottom", "^", bottom)};
    config.onZoneHover = HoverHelp();
    config.onButtonPressed = [this](int id) {
        ::ListDialog* picker = underCarPicker_.get();
        const int selected = picker ? picker->GetSelectedIndex() : -1;
        if (picker)
            picker->Hide();
        ShowDialog(underCarDialog_.get());
        if (id == 0 && selected >= 0)
            FitUnderCarPart(selected);
    };

    ListDialogConfig list;
    list.items = std::move(rows);
    list.onSelect = [](int) {};
    list.listRect = {24, 31, 227, 80};
    list.selectionRect = {23, 117, 227, 12};
    list.topButtonRect = top;
    list.upButtonRect = up;
    list.downButtonRect = down;
    list.bottomButtonRect = bottom;

    if (dialog_ && dialog_ == underCarPicker_.get())
        ShowDialog(nullptr);
    underCarPicker_ = std::make_unique<::ListDialog>(std::move(config), std::move(list));
    if (underCarDialog_)
        underCarDialog_->Hide();
    ShowDialog(underCarPicker_.get());
}

void Garage::FitUnderCarPart(int row) {
    State& state = GetState();
    Car* car = state.GetCurrentCar();
    if (!car)
        return;
    const int category = underCarCategory_;
    UnderCarCar under{car->GetExhaust(),       car->GetMuffler(), car->GetDifferential(),
                      car->IsMufflerRemoved(), car->GetValue(),   MakerOf(*car)};
    switch (FitUnderCarRow(under, state.GetUnderCarSpares(category), category, row, offerMufflerRemoval_)) {
    case UnderCarFit::kNothing:
        return;
    case UnderCarFit::kRefused:
        ShowBubble(kMisfitBubble);
        return;
    case UnderCarFit::kMufflerRemoved:
    case UnderCarFit::kFitted:
        break;
    }
    car->SetUnderCarParts(under.exhaust, under.muffler, under.differential);
    car->SetMufflerRemoved(under.mufflerRemoved);
    car->SetValue(under.value);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Garage::FitUnderCarPart - exhaust %d, muffler %d%s, differential %d, value %d",
                under.exhaust, under.muffler, under.mufflerRemoved ? " (removed)" : "", under.differential,
                under.value);
    RefreshUnderCarPictures();
}
