// The car standing in the garage: its pictures, the drive-in and back-out, the switch from one
// car to another, the car's hot spots and the sign with its model name.
#include "garage/Garage.h"

#include "data/AssetManager.h"
#include "data/CarIdle.h"
#include "data/DosArtMode.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/CarCatalog.h"
#include "game/State.h"
#include "garage/GarageRules.h"
#include "garage/UnderCarParts.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/AssetLookups.h"
#include "gfx/SFont/SFont.h"

#include <algorithm>

namespace {

// The car's hot spots, in the order of the model's click boxes.
constexpr const char* kCarZones[5] = {"rear_bumper", "front_bumper", "roof", "transmission", "engine"};

// A missing asset manager counts the same as game 1 and gives 0; 1 means game 2. CarIdleY takes
// this number to place the car.
int RunningGame() {
    AssetManager* assets = GetState().GetAssetManager();
    return assets && assets->GetGame() == kGame2 ? 1 : 0;
}

} // namespace

std::pair<int, int> Garage::GetIdlePosition() {
    const Car* car = GetState().GetCurrentCar();
    if (!car)
        return {0, 0};
    const CarModel& model = car->GetModelRef();
    return {CarIdleX(SCENE_GARAGE, model.body_width),
            CarIdleY(SCENE_GARAGE, model.body_height, RunningGame())};
}

// Builds a car's picture the first time it is asked for and hands out the same one afterwards. The
// garage keeps ownership, in carBitmap_ or in carPictures_, so callers must not delete the
// pointer.
CarBitmap* Garage::GetCarPicture(const std::shared_ptr<Car>& car) {
    if (!car)
        return nullptr;
    // The picture on show has been moved out of the map and its slot is empty. Without this check
    // the lookup below would build a second picture of the same car.
    if (carBitmap_ && shownCar_ == car)
        return carBitmap_.get();
    std::unique_ptr<CarBitmap>& slot = carPictures_[car];
    if (!slot)
        slot = std::make_unique<CarBitmap>(car, nullptr, car->GetColor());
    return slot.get();
}

// Swaps the picture on show. A null car ends with nothing on show, because the old picture is put
// away before the new one is looked up.
void Garage::ShowCarPicture(const std::shared_ptr<Car>& car) {
    if (carBitmap_ && shownCar_ == car)
        return;
    ForgetCarPicture();
    if (!GetCarPicture(car))
        return;
    // GetCarPicture has just made sure this slot is filled. The move leaves the key behind with an
    // empty pointer, which is how PruneCarPictures still comes across the car on show.
    carBitmap_ = std::move(carPictures_[car]);
    shownCar_ = car;
}

void Garage::ForgetCarPicture() {
    // The picture goes back to the garage's pictures; the car scene never destroys it.
    if (carBitmap_ && shownCar_)
        carPictures_[shownCar_] = std::move(carBitmap_);
    carBitmap_.reset();
    shownCar_.reset();
}

bool Garage::ShowsCarPicture() const {
    return carBitmap_ != nullptr;
}

// The picture comes from the state's current car; the car argument is only logged and passed to
// the base class, so the current car must be set first. Nothing starts without a current car, or
// while animatingCar is set with a picture on show.
void Garage::StartAnimateCar(std::shared_ptr<Car> car, const Opponent* driver, int kind) {
    State& state = GetState();
    if ((animatingCar && carBitmap_) || !state.GetCurrentCar())
        return;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage::StartAnimateCar - car=%p, type=%d",
                static_cast<void*>(car.get()), kind);
    ShowCarPicture(state.GetCurrentCarShared());
    carY_ = CarIdleY(state.GetSceneId(), state.GetCurrentCar()->GetModelRef().body_height, RunningGame());
    if (kind == kDriveOffLeft) {
        carX_ = GetIdlePosition().first;
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Garage::StartAnimateCar - Reverse animation, car at idle x=%d", carX_);
    } else {
        // One 320-pixel screen width to the left, so a car no wider than the screen starts out of
        // sight.
        carX_ = -320;
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Garage::StartAnimateCar - Drive in animation, car off-screen x=%d", carX_);
    }
    if (carBitmap_)
        carBitmap_->SetPosition(carX_, carY_);
    CarScene::StartAnimateCar(std::move(car), driver, kind);
    UpdateSign();
    type_ = kind;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage::StartAnimateCar - Animation started");
}

// With a car pending, the end of one animation leads into the next: that car becomes the current
// one and drives in. The paint can and the hot spots are then brought up to date from whichever
// picture is on show.
void Garage::OnCarAnimationComplete() {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage::OnCarAnimationComplete - Entry point");
    CarScene::OnCarAnimationComplete();
    if (pendingCar_) {
        State& state = GetState();
        // Has to come before StartAnimateCar, which shows the state's current car and not the one
        // passed to it.
        state.SetCurrentCar(pendingCar_);
        UpdateSign();
        SyncBay();
        ArmDriveIn();
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Garage::OnCarAnimationComplete - Starting drive-in animation for new car");
        const std::shared_ptr<Car> car = pendingCar_;
        StartAnimateCar(car, nullptr, kArriveAndStay);
        // Cleared so that the end of this drive-in does not start another one.
        pendingCar_.reset();
    }
    if (carBitmap_) {
        const int color = carBitmap_->GetPaint();
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "OnCarAnimationComplete: carBitmap color is %d, updating paint can", color);
        paintColor_ = paintColorCopy_ = color;
        RefreshPaintCan();
    }
    UpdateCarZones();
}

void Garage::ArmDriveIn() {
    readyForCar_ = true;
}

// Drops the pictures of cars that are not among the owned ones. The car list's swatches and
// entries are emptied even when no picture had to go.
void Garage::PruneCarPictures() {
    const auto& owned = GetState().GetOwnedCars();
    for (auto it = carPictures_.begin(); it != carPictures_.end();) {
        if (std::find(owned.begin(), owned.end(), it->first) != owned.end()) {
            ++it;
            continue;
        }
        // The shown picture is held outside the map, so erasing the entry alone would leave a car
        // that is no longer owned on show, with its hot spots still answering.
        if (shownCar_ == it->first) {
            carBitmap_.reset();
            shownCar_.reset();
            ClearCarZones();
        }
        it = carPictures_.erase(it);
    }
    ClearCarListSwatches();
    carListEntries_.clear();
}

// The swatches are raw surfaces that must be freed by hand; emptying the list afterwards keeps a
// second call from freeing them twice.
void Garage::ClearCarListSwatches() {
    for (SDL_Surface* swatch : carListSwatches_)
        SDL_FreeSurface(swatch);
    carListSwatches_.clear();
}

void Garage::ClearCarZones() {
    for (const char* id : kCarZones)
        SetZoneRect(id, 0, 0, 0, 0);
}

// Click boxes are measured from the car's position: with carX_ at 60, a box at x 10 lands on 70.
// Boxes and kCarZones are paired by index, so their orders must match. The lift during a tire
// change is not counted.
void Garage::MoveCarZones() {
    const Car* car = carBitmap_ ? carBitmap_->GetCar() : nullptr;
    if (!car) {
        ClearCarZones();
        return;
    }
    const CarMetadata_t metadata = GetCarMetadata(GetState().GetCarCatalog(), car->GetModelRef().model_index);
    for (std::size_t i = 0; i < 5; ++i) {
        const ClickBox& box = metadata.click_boxes[i];
        SetZoneRect(kCarZones[i], carX_ + box.x, carY_ + box.y, box.width, box.height);
    }
}

void Garage::UpdateCarZones() {
    if (!carBitmap_) {
        // No car on show: its hot spots must not answer where it stood.
        ClearCarZones();
        return;
    }
    carBitmap_->SetPosition(carX_, carY_);
    MoveCarZones();
}

void Garage::UpdateSign() {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage::UpdateSign");
    const Car* car = GetState().GetCurrentCar();
    signText_ = car ? garage::SignText(car->GetModelRef().name) : std::string();
    if (!signSurface_)
        return;
    // Wiping the whole surface to transparent removes the previous name, and leaves the sign blank
    // when there is no car or no font.
    SDL_FillRect(signSurface_, nullptr, SDL_MapRGBA(signSurface_->format, 0, 0, 0, 0));
    SFont_Font* font = LookUpMainFont();
    if (font && !signText_.empty()) {
        const int x = garage::SignTextX(signRect_.x, signRect_.w, SFont_TextWidth(font, signText_.c_str()));
        const int y = IsGame1DosArt() ? signRect_.y : signRect_.y + 1;
        SFont_Write(signSurface_, font, x, y, signText_.c_str());
    }
    signTexture_.Renew();
}

// Returns false when there is no current car. The car that was here at the last exit is put
// straight on its idle spot; a different one drives in.
bool Garage::BringCarIn() {
    entryPending_ = false;
    UpdateSign();
    State& state = GetState();
    if (!state.GetCurrentCar())
        return false;
    if (state.GetCurrentCarShared() == carAtLastExit_) {
        ShowCarPicture(state.GetCurrentCarShared());
        const auto [x, y] = GetIdlePosition();
        carX_ = x;
        carY_ = y;
        x_ = x;
        if (carBitmap_)
            carBitmap_->SetPosition(carX_, carY_);
        UpdateSign();
        return true;
    }
    ArmDriveIn();
    StartAnimateCar(state.GetCurrentCarShared(), nullptr, kArriveAndStay);
    return true;
}

void Garage::DrawCar(double delta) {
    if (!carBitmap_) {
        ClearCarZones();
        return;
    }
    // Screen y grows downwards, so a lift of 4 with carY_ at 100 draws the car at 96. The shadow
    // is then offset by the same 4.
    carBitmap_->SetPosition(carX_, carY_ - carLift_);
    if (carLift_ > 0)
        carBitmap_->OffsetShadowY(carLift_);
    if (carBitmap_->IsStripeEffectActive())
        carBitmap_->UpdateStripeEffect(delta);
    carBitmap_->Draw();

    if (tireChangePhase_ != 0) {
        if (jack_) {
            const SDL_Rect w1 = carBitmap_->GetWheelRect1();
            const SDL_Rect w2 = carBitmap_->GetWheelRect2();
            // Outside game 2 the jack goes halfway between the left edges of the two wheels: 40
            // and 120 give 80.
            const int x = GarageIsGame2() ? UnderCarOverlayX() : (w2.x + w1.x) / 2;
            jack_->SetPosition(x, static_cast<int>(jackY_));
            jack_->SetVisible(true);
            jack_->Draw();
        }
        auto wheel = [this](int i, bool moving, bool backwards, bool lifted) {
            const int x = static_cast<int>(wheelX_[i]);
            const int y = static_cast<int>(wheelY_[i]) - (lifted ? carLift_ : 0);
            carBitmap_->DrawSpinningWheels(x, y, moving, backwards);
        };
        // Compares whole pixels: with its home at 57, a wheel at 57.8 counts as being there and is
        // drawn without spinning.
        auto away = [this](int i) { return static_cast<int>(wheelX_[i]) != wheelHome_[i].x; };
        // Phases 1 and 2 draw both wheels raised with the car; later phases draw them at their own
        // height. Phase 4 leaves out wheel 1 and phase 5 leaves out wheel 0. A rolling wheel turns
        // backwards in 3 and 4, forwards in 5 and 6.
        switch (tireChangePhase_) {
        case 1:
        case 2:
            wheel(1, false, false, true);
            wheel(0, false, false, true);
            break;
        case 3:
            wheel(1, away(1), true, false);
            wheel(0, false, false, false);
            break;
        case 4:
            wheel(0, away(0), true, false);
            break;
        case 5:
            wheel(1, away(1), false, false);
            break;
        case 6:
            wheel(1, false, false, false);
            wheel(0, away(0), false, false);
            break;
        default:
            wheel(1, false, false, false);
            wheel(0, false, false, false);
            break;
        }
    }
    MoveCarZones();
}
