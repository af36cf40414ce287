// The garage's hot spots: what each one checks, refuses and opens, the car list and the
// callbacks of the game-1 engine bay.
#include "garage/Garage.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/GameCalendar.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/State.h"
#include "garage/EngineBay.h"
#include "garage/GarageRules.h"
#include "gfx/AssetLookups.h"
#include "scenes/GrudgeNight.h"
#include "ui/ListDialog.h"

#include <algorithm>
#include <functional>

namespace {

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// Takes a fresh snapshot on each call, so the refusal rules judge the state at the moment of the
// click. Without a car it reports incomplete and no fuel.
garage::CarCheck CurrentCarCheck() {
    State& state = GetState();
    garage::CarCheck check;
    const Car* car = state.GetCurrentCar();
    check.hasCar = car != nullptr;
    check.complete = car && car->IsComplete();
    check.fuelTenths = car ? car->GetFuelTenths() : 0;
    check.bankroll = state.GetBankroll();
    // Negative ticks are raised to 0 first, because the cast would turn -1 into 4294967295 and
    // give an absurd day.
    check.day = GameDayFromTicks(static_cast<std::uint32_t>(std::max(0, state.GetElapsedTicks())));
    return check;
}

} // namespace

void Garage::BindZoneActions() {
    // Every action first waits for the garage to take clicks.
    auto bind = [this](const char* id, bool optional, std::function<void()> action) {
        // Optional zones are looked up by pointer and skipped when absent; required ones go
        // through GetZone, which returns a reference.
        Zone* zone = optional ? FindZone(id) : &GetZone(id);
        if (!zone)
            return;
        zone->onClick = [this, action = std::move(action)] {
            if (AcceptsZoneClicks())
                action();
        };
    };
    // Wraps an action so that it shows the no-car bubble instead of running. The car is looked up
    // on each click, not when binding, so one binding serves however often the car changes.
    auto needsCar = [this](std::function<void()> action) {
        return [this, action = std::move(action)] {
            if (!GetState().GetCurrentCar()) {
                ShowBubble(garage::kBubbleNoCar);
                return;
            }
            action();
        };
    };

    bind("drink", true, [this] { ShowBubble(0); });
    bind("newspaper", false, [this] {
        // Goes to the newspaper without Depart, so ChargeDepartureTime isn't called here;
        // returnTime_ is set directly instead.
        returnTime_ = garage::kDepartureTicks;
        GetState().SetScene(SCENE_NEWSPAPER);
    });
    bind("tires", false, needsCar([this] {
             // The car check in needsCar comes first, so with neither car nor spare tires the
             // player is told about the car.
             if (GetState().GetSpareTires().empty()) {
                 ShowBubble(2);
                 return;
             }
             ShowTireDialog();
         }));
    bind("paint_job", false, needsCar([this] { ShowPaintDialog(); }));
    bind("gas_can", false, [this] {
        AssetManager* assets = Assets();
        // The fuel limit depends on the game and the art; without an asset manager the art counts
        // as not DOS.
        const int limit = garage::GasCanFuelLimit(GarageIsGame2(), assets && assets->UsesDosArt());
        // Any result other than kGo is itself the number of the bubble to show. The diner and
        // grudge night use the same pattern.
        const int refusal = garage::GasCanRefusal(CurrentCarCheck(), limit);
        if (refusal != garage::kGo) {
            ShowBubble(refusal);
            return;
        }
        Depart(SCENE_GAS_STATION);
    });
    bind("car_info", false, needsCar([this] { ShowCarInfoDialog(); }));
    bind("calendar", false, [this] { ShowCalendarDialog(); });
    bind("music", false, [this] { ToggleMusic(); });
    bind("stickers", true, needsCar([this] {
             // Each opening starts at the top of the stickers, wherever the last visit ended.
             stickerScroll_ = 0;
             ShowStickerDialog();
         }));
    bind("sell_parts", false, [this] {
        // Needs no car, only something in the spare list.
        if (BuildSpareList().empty()) {
            ShowBubble(1);
            return;
        }
        ShowSparePartsDialog();
    });
    bind("menu", false, [this] { ShowDialog(gameMenu_.get()); });
    bind("select_car", false, [this] { OpenCarList(); });
    bind("goto_diner", false, [this] {
        const int refusal = garage::DinerRefusal(CurrentCarCheck());
        if (refusal != garage::kGo) {
            ShowBubble(refusal);
            return;
        }
        Depart(SCENE_DINER);
    });
    bind("grudge_night", true, [this] {
        const int refusal = garage::GrudgeNightRefusal(CurrentCarCheck());
        if (refusal != garage::kGo) {
            ShowBubble(refusal);
            return;
        }
        // The field is set up before the scene changes, and only once the visit is no longer
        // refused.
        if (GrudgeNight* night = GetState().GetGrudgeNight())
            night->SetupField();
        Depart(SCENE_GRUDGE_NIGHT);
    });
    bind("under_car", true, needsCar([this] {
             // Clicks during a running view are dropped, so it can't be started twice.
             if (!IsUnderCarViewBusy())
                 StartUnderCarView();
         }));
    // Work on the car's body needs the car: with none, its zones are empty and refuse.
    bind("rear_bumper", false, needsCar([this] { ShowBumperDialog(false); }));
    bind("front_bumper", false, needsCar([this] { ShowBumperDialog(true); }));
    bind("roof", false, needsCar([this] { ShowRoofDialog(); }));
    bind("transmission", false, needsCar([this] { ShowTransmissionInstallDialog(); }));
    bind("engine", false, needsCar([this] {
             if (GarageIsGame2()) {
                 OpenVl2Bay();
                 return;
             }
             if (engineBay_) {
                 // The game-1 bay keeps its state between visits, so it is put back to the
                 // overview before being shown.
                 engineBay_->ResetToOverview();
                 ShowDialog(engineBay_->CurrentDialog());
             }
         }));
}

// The time is charged while the garage is still the scene being left. Refusals must be checked
// before calling, as nothing here can stop the trip.
void Garage::Depart(int sceneId) {
    ChargeDepartureTime();
    GetState().SetScene(sceneId);
}

void Garage::ToggleMusic() {
    AssetManager* assets = Assets();
    AudioManager* audio = assets ? assets->GetAudio() : nullptr;
    if (!audio)
        return;
    // This is the new state, the opposite of the current one, and the text below is chosen by it:
    // muting gives "Catch some tunes", unmuting "Squelsh it !".
    const bool muted = !audio->IsMusicMuted();
    audio->SetMusicMuted(muted);
    const std::string text = muted ? "Catch some tunes" : "Squelsh it !";
    SetZoneText("music", text);
    // The HUD otherwise takes a zone's text only on hover, so it would go on showing the old words
    // after the click.
    if (hud_)
        hud_->SetText(text);
    // Saved last, so that the settings are written after the mute has changed.
    assets->SaveSettings();
}

// Builds the dialog and its fixed layout. The items put in here are in the order of ownership;
// OpenCarList replaces them with sorted ones on each opening. It must run before OpenCarList,
// which uses carList_ without a check.
void Garage::BuildCarList() {
    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {36, 26, 260, 136};
    config.fillColor = {0, 208, 0, 255};
    config.borderColor = {0, 111, 239, 255};
    struct ButtonRow {
        const char* text;
        int x;
        int code;
    };
    // The last number is the code OnCarListButton switches on: 0 is the default button and 2 the
    // cancel button.
    for (const ButtonRow& b :
         {ButtonRow{"Switch it", 50, 0}, ButtonRow{"Sell it", 126, 1}, ButtonRow{"Forget it", 201, 2}}) {
        ButtonConfig button;
        button.rect = {b.x, 138, 66, 16};
        button.text = b.text;
        button.id = b.code;
        button.isDefault = b.code == 0;
        button.isCancel = b.code == 2;
        config.buttons.push_back(button);
    }
    config.texts.push_back({{39, 30, 240, 10}, "Your cars", {255, 255, 255, 255}, true});
    config.panels = {{37, 27, 246, 95}, {37, 123, 246, 40}};
    config.fills = {{40, 39, 240, 1}};
    // These zones lie exactly on the buttons and the list's scroll buttons and give the HUD its
    // text on hover. If a rectangle moves, its twin in the buttons or in the list config must move
    // too.
    config.zones = {
        Zone("switch_it", "Switch it", 50, 138, 66, 16, true),
        Zone("sell_it", "Sell it", 126, 138, 66, 16, true),
        Zone("car_forget_it", "Forget it", 201, 138, 66, 16, true),
        Zone("scroll_top", "\\", 285, 41, 15, 15, true),
        Zone("scroll_down", "]", 285, 91, 15, 15, true),
        Zone("scroll_up", "[", 285, 57, 15, 15, true),
        Zone("scroll_bottom", "^", 285, 107, 15, 15, true),
    };
    config.onZoneHover = [this](Zone& zone) {
        if (hud_)
            hud_->SetText(zone.GetText());
    };
    config.onButtonPressed = [this](int code) { OnCarListButton(code); };

    ListDialogConfig list;
    for (const auto& car : GetState().GetOwnedCars())
        if (car)
            list.items.push_back(car->GetModelRef().name);
    list.onSelect = [this](int index) { ListDialog(index); };
    list.listRect = {40, 40, 242, 80};
    list.selectionRect = {39, 127, 242, 12};
    list.topButtonRect = {285, 41, 15, 15};
    list.upButtonRect = {285, 57, 15, 15};
    list.downButtonRect = {285, 91, 15, 15};
    list.bottomButtonRect = {285, 107, 15, 15};
    list.rowHeight = 0;
    list.selectOnClick = false;
    // The leading :: is needed because the plain name would find the method Garage::ListDialog
    // instead of the class.
    carList_ = std::make_unique<::ListDialog>(std::move(config), std::move(list));
}

// Entries, names and swatches are built in one order, so a row number from the dialog is also an
// index into carListEntries_. OnCarListButton and the selection callback rely on this.
void Garage::OpenCarList() {
    carListEntries_.clear();
    for (const auto& car : GetState().GetOwnedCars())
        if (car)
            carListEntries_.push_back(car);
    // Stable, so cars of one model keep the order they are owned in.
    std::stable_sort(carListEntries_.begin(), carListEntries_.end(),
                     [](const std::shared_ptr<Car>& a, const std::shared_ptr<Car>& b) {
                         return a->GetModelRef().name < b->GetModelRef().name;
                     });
    // Swatches of the last opening go first; otherwise the new ones would be added behind them and
    // no longer match their rows.
    ClearCarListSwatches();
    std::vector<std::string> names;
    for (const auto& car : carListEntries_) {
        names.push_back(car->GetModelRef().name);
        carListSwatches_.push_back(MakeCarListSwatch(car->GetColor()));
    }
    carList_->SetItems(std::move(names), carListSwatches_);
    ShowDialog(carList_.get());
}

// With a car in the garage, the new one only waits in pendingCar_ while the current one is
// animated; it isn't made current here. In an empty garage it becomes current at once.
void Garage::SwitchToChosenCar(const std::shared_ptr<Car>& car) {
    State& state = GetState();
    if (state.GetCurrentCar()) {
        pendingCar_ = car;
        StartAnimateCar(state.GetCurrentCarShared(), 0, 2);
        return;
    }
    // Set first, so that whatever the following calls read from the state is the new car.
    state.SetCurrentCar(car);
    ArmDriveIn();
    UpdateSign();
    SyncBay();
    StartAnimateCar(car, 0, 1);
}

void Garage::OnCarListButton(int code) {
    State& state = GetState();
    const int row = carList_->GetSelectedIndex();
    // The row may be negative or past the end, for example when no car is owned, so it is checked
    // before being used as an index.
    const bool inEntries = row >= 0 && static_cast<std::size_t>(row) < carListEntries_.size();
    switch (code) {
    case 0:
        // Choosing the car already in the garage changes neither paint nor car; the list just
        // closes.
        if (inEntries && carListEntries_[static_cast<std::size_t>(row)] != state.GetCurrentCarShared()) {
            const std::shared_ptr<Car> car = carListEntries_[static_cast<std::size_t>(row)];
            // Both colours are set together so that the paint can starts from the chosen car's own
            // paint, with no leftover choice from the last one.
            paintColor_ = paintColorCopy_ = car->GetColor();
            RefreshPaintCan();
            SwitchToChosenCar(car);
        }
        carList_->Hide();
        break;
    case 1:
        carList_->Hide();
        // The list is already hidden here, so without a valid row the current dialog is cleared
        // instead of starting a sale.
        if (inEntries)
            StartSellCar(carListEntries_[static_cast<std::size_t>(row)]);
        else
            ShowDialog(nullptr);
        break;
    case 2:
        carList_->Hide();
        break;
    default:
        break;
    }
}

// Runs when the list reports a selection and switches cars without the button. Unlike the button,
// it also refreshes the paint can when the current car is picked, and then leaves the list open.
void Garage::ListDialog(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= carListEntries_.size())
        return;
    State& state = GetState();
    const std::shared_ptr<Car> car = carListEntries_[static_cast<std::size_t>(index)];
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage::ListDialog: Selected index=%d, car=%s (ptr: %p)",
                index, car->GetModelRef().name.c_str(), static_cast<void*>(car.get()));
    paintColor_ = paintColorCopy_ = car->GetColor();
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Car list: Updating paint can to color %d for selected car",
                paintColor_);
    RefreshPaintCan();
    if (car == state.GetCurrentCarShared()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage::ListDialog: Same car selected, ignoring");
        return;
    }
    // In an empty garage SwitchToChosenCar makes the car current directly. Otherwise the lines
    // below do the same as its first branch: remember the new car and animate the old one.
    if (!state.GetCurrentCar()) {
        SwitchToChosenCar(car);
        carList_->Hide();
        return;
    }
    pendingCar_ = car;
    carList_->Hide();
    StartAnimateCar(state.GetCurrentCarShared(), 0, 2);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Garage::ListDialog: Switching from current car (ptr: %p) to pending car (ptr: %p)",
                static_cast<void*>(state.GetCurrentCar()), static_cast<void*>(pendingCar_.get()));
}

void Garage::OnBayButton(int code) {
    if (!engineBay_)
        return;
    switch (code) {
    case 0:
        // Code 0 toggles between the overview, state 0, and state 1. Only going to state 1 needs a
        // complete car; the way back is always open. A refusal returns early and leaves the state
        // as it was.
        if (engineBay_->GetState() == 0) {
            const Car* car = GetState().GetCurrentCar();
            if (!car || !car->IsComplete()) {
                ShowBayMessage(GetGameText(27));
                return;
            }
            engineBay_->SwitchToState(1);
        } else {
            engineBay_->SwitchToState(0);
        }
        ShowDialog(engineBay_->CurrentDialog());
        break;
    case 1:
        OpenFirstEmptyBaySlot();
        break;
    case 2:
        // The bay's dialog is hidden before the garage's current dialog is cleared, as the bay may
        // have none to hide.
        if (Dialog* bay = engineBay_->CurrentDialog())
            bay->Hide();
        ShowDialog(nullptr);
        break;
    // Shows the bay's current dialog again without changing its state.
    case 99:
        ShowDialog(engineBay_->CurrentDialog());
        break;
    default:
        break;
    }
}
