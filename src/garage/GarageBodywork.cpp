// Bodywork on the car on show: stripping and restoring the bumpers, chopping and restoring
// the roof, each offered in a small priced dialog.
#include "garage/Garage.h"

#include "audio/AudioManager.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/GarageRules.h"
#include "garage/WorkshopRules.h"
#include "gfx/AssetLookups.h"
#include "ui/Dialog.h"

#include <utility>

namespace {

constexpr SDL_Color kGreen{0, 208, 0, 255};
constexpr SDL_Color kBlue{0, 111, 239, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};

} // namespace

void Garage::HideBubble(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < bubbles_.size())
        bubbles_[static_cast<std::size_t>(index)]->SetVisible(false);
}

bool Garage::ShowsCurrentCar() const {
    const std::shared_ptr<Car>& car = GetState().GetCurrentCarShared();
    return car && carBitmap_ && shownCar_ == car;
}

bool Garage::RefuseWithoutCarPicture() {
    // The state a job acts on is read from the picture, so without it there is nothing to offer.
    if (ShowsCurrentCar())
        return false;
    ShowBubble(garage::kBubbleNoCar);
    return true;
}

void Garage::ShowBumperDialog(bool front) {
    HideBubble(garage::kBubbleBodyworkNoMoney);
    if (RefuseWithoutCarPicture())
        return;
    const bool stripped = front ? carBitmap_->IsFrontBumperStripped() : carBitmap_->IsRearBumperStripped();
    const CarModel& model = GetState().GetCurrentCar()->GetModelRef();
    const int overlay = front ? model.front_bumper_sprite : model.rear_bumper_sprite;
    // A patch named by the car data but missing from the pictures strips nothing: the picture
    // would only flag it, and the car would stay as it was.
    const Bitmap& patch = front ? carBitmap_->GetFrontBumperPatch() : carBitmap_->GetRearBumperPatch();
    if (!stripped && (overlay < 0 || !patch.GetSurface())) {
        ShowBubble(garage::kBubbleNoBumperOverlay);
        return;
    }
    const int price = garage::BumperPrice(GarageIsGame2());
    const std::string text = garage::BumperOffer(stripped, price);
    std::unique_ptr<Dialog>& slot = front ? frontBumperDialog_ : rearBumperDialog_;
    ShowModificationDialog(
        text.c_str(), price,
        [this, front, stripped] {
            if (!ShowsCurrentCar())
                return false;
            if (audio_)
                audio_->PlaySound(garage::kBodyworkSound, 1.0f, 0);
            const char* side = front ? "Front" : "Rear";
            if (stripped) {
                front ? carBitmap_->RestoreFrontBumper() : carBitmap_->RestoreRearBumper();
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%s bumper restored", side);
            } else {
                front ? carBitmap_->StripFrontBumper() : carBitmap_->StripRearBumper();
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%s bumper stripped", side);
            }
            GetState().AddTicks(garage::kBumperTicks);
            return true;
        },
        slot);
}

void Garage::ShowRoofDialog() {
    HideBubble(garage::kBubbleBodyworkNoMoney);
    if (RefuseWithoutCarPicture())
        return;
    const bool chopped = carBitmap_->IsRoofChopped();
    // The picture refuses to chop a body it has no chopped roof for (by the model's id as well
    // as its pictures), so such a car is told so instead of being charged for nothing.
    const CarModel& model = GetState().GetCurrentCar()->GetModelRef();
    if (!chopped && (!model.HasChoppedBody() || !HasChoppedBodyPicture(model.model_index))) {
        ShowBubble(garage::kBubbleNoChoppedBody);
        return;
    }
    const std::string text = garage::RoofOffer(chopped);
    ShowModificationDialog(
        text.c_str(), garage::kRoofPrice,
        [this, chopped] {
            if (!ShowsCurrentCar())
                return false;
            if (audio_)
                audio_->PlaySound(garage::kBodyworkSound, 1.0f, 0);
            if (chopped) {
                carBitmap_->RestoreRoof();
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Roof restored for $70");
            } else {
                carBitmap_->ChopRoof();
                if (!carBitmap_->IsRoofChopped())
                    return false;
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Roof chopped for $70");
            }
            GetState().AddTicks(garage::kRoofTicks);
            return true;
        },
        roofDialog_);
}

void Garage::ShowModificationDialog(const char* text, int price, std::function<bool()> job,
                                    std::unique_ptr<Dialog>& slot) {
    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {82, 50, 156, 36};
    config.fillColor = kGreen;
    config.borderColor = kBlue;
    config.panels = {config.rect};
    config.texts.push_back({{85, 53, 156, 10}, text ? text : "", kWhite, true});
    config.fills.push_back({85, 64, 150, 1});
    ButtonConfig ok;
    ok.rect = {86, 68, 70, 14};
    ok.text = "OK";
    ok.id = 0;
    ok.isDefault = true;
    ButtonConfig forget;
    forget.rect = {160, 68, 70, 14};
    forget.text = "Forget it";
    forget.id = 1;
    forget.isCancel = true;
    config.buttons = {ok, forget};
    auto close = [this, &slot] {
        HideBubble(garage::kBubbleBodyworkNoMoney);
        if (slot)
            slot->Hide();
        ShowDialog(nullptr);
    };
    config.onButtonPressed = [this, price, job = std::move(job), close](int id) {
        if (id == 0) {
            State& state = GetState();
            if (state.GetBankroll() < price) {
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Not enough money! Need $%d", price);
                ShowBubble(garage::kBubbleBodyworkNoMoney);
                return;
            }
            // Charged only for a job that ran: the car may have gone from view meanwhile.
            if (job())
                state.SetBankroll(state.GetBankroll() - price);
            close();
        } else if (id == 1) {
            close();
        }
    };
    slot = std::make_unique<Dialog>(std::move(config));
    ShowDialog(slot.get());
}
