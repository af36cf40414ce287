// The opponent's car: it drives up, stands in front of the diner with its zones placed on it,
// and after a refusal or a while left alone starts its engine and rolls off.
#include "scenes/Diner.h"

#include "audio/AudioManager.h"
#include "data/CarIdle.h"
#include "data/DosArtMode.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/CarCatalog.h"
#include "game/State.h"

#include <algorithm>

namespace {

constexpr int kEngineLoop = 0;
constexpr float kEngineLoopVolume = 0.8f;
constexpr int kEngineStartSound = 1;
constexpr float kEngineStartVolume = 0.6f;
// About 0.71, compared with seconds in UpdateCarAnimation: the time between the start sound and
// the car rolling off.
constexpr double kEngineStartLength = 7827.0 / 11025.0;

} // namespace

// Without an opponent's car a fixed point is returned. Otherwise x follows from the body width and
// y from the body height and the game.
std::pair<int, int> Diner::GetIdlePosition() {
    if (!opponent_ || !opponent_->car)
        return {80, 95};
    const CarModel& model = opponent_->car->GetModelRef();
    return {CarIdleX(SCENE_DINER, model.body_width),
            CarIdleY(SCENE_DINER, model.body_height, IsGame2() ? kGame2 : kGame1)};
}

std::string Diner::OpponentCaption() const {
    if (!opponent_)
        return "";
    std::string caption = opponent_->name + "    ";
    if (opponent_->car)
        caption += opponent_->car->GetModelRef().name;
    return caption;
}

// shownCar_ is the cache key, so it has to name the car of the present picture until the move is
// done. A picture without a key is simply destroyed by the reset.
void Diner::ReleaseCarBitmap() {
    // The picture goes back to the cache for the opponent's next visit.
    if (carBitmap_ && shownCar_)
        pictures_[shownCar_] = std::move(carBitmap_);
    carBitmap_.reset();
    shownCar_ = nullptr;
}

// The arguments are ignored: the opponent comes from the state. The order is to choose him, put
// the old picture away, fetch or draw the new one, place the zones, reset the departure fields and
// then let the base class start the drive.
void Diner::StartAnimateCar(std::shared_ptr<Car>, const Opponent*, int) {
    // A call while a car is still driving must not pick another opponent.
    if (carBitmap_ && animatingCar)
        return;
    State& state = GetState();
    state.PickNextOpponent();
    Opponent* opponent = state.NextRosterOpponent();
    if (!opponent || !opponent->car) {
        opponent_ = nullptr;
        return;
    }
    // Must come before shownCar_ changes and before the cache lookup below. If the same car comes
    // back, its picture is then already in the cache and is not drawn again.
    ReleaseCarBitmap();
    opponent_ = opponent;
    state.MarkOpponentKnown(*opponent);
    driveBy_ = state.IsKing(opponent) && state.OpponentWillChallenge();

    const std::string caption = OpponentCaption();
    if (hud_)
        hud_->SetText(caption);
    SetZoneText("background", caption);

    Car* car = opponent->car.get();
    std::unique_ptr<CarBitmap>& cached = pictures_[car];
    if (!cached)
        cached = std::make_unique<CarBitmap>(opponent->car, opponent, car->GetColor());
    // The picture is moved out, so carBitmap_ is its only owner while it is shown. Erasing the
    // empty entry ends the life of the reference cached, which must not be used after that.
    carBitmap_ = std::move(cached);
    pictures_.erase(car);
    shownCar_ = car;

    const auto [idleX, idleY] = GetIdlePosition();
    const CarModel& model = car->GetModelRef();
    // The zone is placed where the car will stand, not where it is now. With idleX 80 and an
    // offset of 100 the left edge is 80 + 100 - 24 = 156.
    SetZoneRect("pop_hood", idleX + model.sprite_offsets[5] - 24, idleY + model.sprite_offsets[6] - 4, 64,
                26);
    if (IsDosArt())
        PlaceDosZones(idleX, idleY);

    hoodPopped_ = false;
    leaving_ = false;
    departureIdle_ = 0.0;
    engineSoundStarted_ = false;
    // Any negative value means that no departure is counting down; 0 or more is the time since the
    // start sound.
    departureCountdown_ = -1.0;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Diner::StartAnimateCar - Reset state: exitingCar=%d, "
                "debugWaitTimer=%d, engineSoundStarted=%d",
                0, 0, 0);
    readyForCar_ = true;
    CarScene::StartAnimateCar(opponent->car, opponent, kArriveAndCycle);
}

// Lays the three zones out so that they don't overlap on the car: the challenge zone comes first,
// and the other two give way to it.
void Diner::PlaceDosZones(int idleX, int idleY) {
    const Car* car = opponent_ ? opponent_->car.get() : nullptr;
    if (!car)
        return;
    const CarMetadata_t meta = GetCarMetadata(GetState().GetCarCatalog(), car->GetModelRef().model_index);
    const ClickBox& box3 = meta.click_boxes[2];
    const ClickBox& box5 = meta.click_boxes[4];
    const bool game2 = IsGame2();
    const int bottom = game2 ? 160 : 157;
    // Sizes are clamped at 0: they also serve as gamepad targets.
    const int cx = idleX + box3.x;
    const int cy = idleY + box3.y;
    const int cw = std::max(0, static_cast<int>(box3.width));
    SetZoneRect("challenge_opponent", cx, cy, cw, std::max(0, bottom - cy));
    // The call zone ends where the challenge zone begins. With cy 110 its height is min(33, 23) =
    // 23, and with cy 80 the negative result becomes 0.
    if (game2)
        SetZoneRect("call", 296, 87, 25, std::max(0, std::min(33, cy - 87)));
    else
        SetZoneRect("call", 194, 73, 22, std::max(0, std::min(46, cy - 73)));
    // The left edge moves right past the challenge zone while the right edge stays. If the box
    // spans 150 to 210 and the challenge zone ends at 170, the hood zone is 170 to 210.
    const int x0 = std::max(idleX + box5.x, cx + cw);
    SetZoneRect("pop_hood", x0, idleY + box5.y, std::max(0, idleX + box5.x + box5.width - x0),
                std::max(0, static_cast<int>(box5.height)));
}

// The arrival ends in one of two ways: a drive-by starts the engine loop and the exit at once,
// while a car that stays has its loop stopped.
void Diner::OnCarAnimationComplete() {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Diner::OnCarAnimationComplete - Opponent car reached idle position, stopping drive-in "
                "engine sound");
    if (driveBy_) {
        // The King only drives past.
        lastEnginePeriod_ = -1;
        SetEngineSound(false, false);
        if (audio_)
            audio_->StartLoop(kEngineLoop, kEngineLoopVolume);
        engineSoundStarted_ = true;
        StartCarExit();
        return;
    }
    if (audio_)
        audio_->StopLoop(kEngineLoop);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Diner::OnCarAnimationComplete - Drive-in engine sound stopped");
}

// Clearing leaving_ also lets the next UpdateCarAnimation reset engineSoundStarted_, so the loop
// can start again for a later departure.
void Diner::OnCarExitComplete() {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Diner::OnCarExitComplete - Opponent car exit animation completed");
    if (hud_)
        hud_->SetText("");
    SetZoneText("background", "");
    leaving_ = false;
    driveBy_ = false;
}

// UpdateCarAnimation uses this to hold the idle count at zero during a challenge or while the hood
// view is open.
bool Diner::CanInteractWithCar() {
    return !challenge_.IsBusy() && !IsHoodViewOpen();
}

// The countdown test makes the opponent unavailable from the moment his start sound plays, before
// the car moves.
bool Diner::IsOpponentReady() const {
    return carBitmap_ && opponent_ && !animatingCar && !exiting_ && !leaving_ && departureCountdown_ < 0.0;
}

// Plays the start sound and begins the countdown; UpdateCarAnimation sets leaving_ when it runs
// out. Calls made during the countdown or the departure do nothing, so the sound isn't repeated.
void Diner::SendOpponentAway() {
    if (!carBitmap_ || leaving_ || departureCountdown_ >= 0.0)
        return;
    if (audio_)
        audio_->PlaySound(kEngineStartSound, kEngineStartVolume, 0);
    departureCountdown_ = 0.0;
    departureIdle_ = 0.0;
}

// Takes a standing car through its departure: idle count, countdown after the start sound, then
// leaving_, which in turn starts the engine loop.
void Diner::UpdateCarAnimation(double seconds) {
    // The idle count stops once the car rolls off (a drive-by, or after its start sound).
    const bool wasExiting = exiting_;
    CarScene::UpdateCarAnimation(seconds);
    const bool standing = type_ == kArriveAndCycle && !animatingCar && !leaving_ && carBitmap_;
    if (standing) {
        if (departureCountdown_ < 0.0) {
            if (wasExiting)
                departureIdle_ = 0.0;
            else
                departureIdle_ += seconds;
            // The count restarts from zero, so the player gets the full wait again after closing a
            // dialog.
            if (!CanInteractWithCar())
                departureIdle_ = 0.0;
            if (departureIdle_ >= kDepartureIdle) {
                SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION,
                             "Diner::UpdateCarAnimation - Manual exit trigger after 3 seconds");
                SendOpponentAway();
            }
        } else {
            // Counting begins on the update after SendOpponentAway. At 60 updates a second the
            // limit is reached on the 43rd.
            departureCountdown_ += seconds;
            if (departureCountdown_ >= kEngineStartLength) {
                departureCountdown_ = -1.0;
                leaving_ = true;
            }
        }
    }
    // The flag makes this run once per departure. It also covers leaving_ being set directly by
    // OnCallListButton.
    if (leaving_ && !engineSoundStarted_) {
        lastEnginePeriod_ = -1;
        SetEngineSound(false, false);
        if (audio_)
            audio_->StartLoop(kEngineLoop, kEngineLoopVolume);
        engineSoundStarted_ = true;
    } else if (!leaving_ && engineSoundStarted_) {
        engineSoundStarted_ = false;
        SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION,
                     "Diner::UpdateCarAnimation - Exit animation completed, resetting engine sound flag");
    }
    if (leaving_ != lastLeaving_)
        SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION, "Diner::UpdateCarAnimation - exitingCar changed: %d -> %d",
                     lastLeaving_ ? 1 : 0, leaving_ ? 1 : 0);
    if (animatingCar != lastDriving_)
        SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION,
                     "Diner::UpdateCarAnimation - animatingCar changed: %d -> %d", lastDriving_ ? 1 : 0,
                     animatingCar ? 1 : 0);
    // Stored after the comparisons above, which log only changes.
    lastLeaving_ = leaving_;
    lastDriving_ = animatingCar;
    if (leaving_) {
        exitLogTimer_ += seconds;
        // Limits this message to about one a second.
        if (exitLogTimer_ >= 1.0) {
            exitLogTimer_ = 0.0;
            SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION,
                         "Diner::UpdateCarAnimation - In exit state: exitingCar=%d, animatingCar=%d", 1,
                         animatingCar ? 1 : 0);
        }
    }
}

void Diner::UpdateZones() {
    const bool ready = IsOpponentReady();
    SetZoneEnabled("pop_hood", ready);
    SetZoneEnabled("challenge_opponent", ready);
    // With no opponent ready the call zone gets its full height, 46 or 33, the same upper limits
    // that PlaceDosZones uses.
    if (!ready) {
        if (IsGame1DosArt())
            SetZoneRect("call", 194, 73, 22, 46);
        else if (IsGame2DosArt())
            SetZoneRect("call", 296, 87, 25, 33);
    }
}
