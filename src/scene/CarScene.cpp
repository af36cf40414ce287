/*
 * Moves a car's picture through arrival, waiting and departure, and keeps the engine sound in step
 * with it. StartAnimateCar sets up an arrival or a drive-off to the left, StartCarExit or the idle
 * timer begins an exit to the right, and UpdateCarAnimation advances whichever is running. The
 * flags animatingCar, exiting_ and readyForCar_ hold the state between frames. x_ is the position
 * the steps add to, and carX_ is the whole pixel that is drawn.
 */
#include "scene/CarScene.h"

#include "audio/AudioManager.h"
#include "audio/EngineSound.h"
#include "data/AssetManager.h"
#include "data/CarIdle.h"
#include "data/DosArtMode.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/PartTables.h"
#include "game/State.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>

namespace {

constexpr int kEngineLoop = 0;
constexpr float kEngineLoopVolume = 0.8f;
constexpr int kEngineStartSound = 1;
constexpr float kEngineStartVolume = 0.6f;
// Where an arriving car starts, and past which an exiting car is gone.
constexpr int kOffLeft = -320;
constexpr int kOffRight = 369;

// The limits are fractions of the way and the first match wins, so a value equal to a limit
// already takes the next speed.
double SpeedOf(double f, double first, double second, double slow, double middle, double fast) {
    return f < first ? slow : f < second ? middle : fast;
}

double Fraction(double part, double span) {
    return span > 0 ? std::clamp(part / span, 0.0, 1.0) : 0.0;
}

} // namespace

CarScene::CarScene(const Asset& background, int hudMode) : Scene(background, hudMode) {}

CarScene::CarScene(const std::string& imagePath) : Scene(imagePath) {}

// The picture is dropped directly, since a virtual ReleaseCarBitmap call made here would not reach
// a subclass's override. CarBitmap must be a complete type at this point for the unique_ptr to
// delete it.
CarScene::~CarScene() {
    carBitmap_.reset();
}

void CarScene::Init(bool debug) {
    Scene::Init(debug);
}

void CarScene::OnFadeComplete() {
    Scene::OnFadeComplete();
}

bool CarScene::HandleEvent(const SDL_Event& event) {
    return Scene::HandleEvent(event);
}

void CarScene::UpdateDebugInfo() {
    if (overlayShown_)
        Scene::UpdateDebugInfo();
}

void CarScene::DrawOverlay() {
    DrawForeground();
}

void CarScene::ReleaseCarBitmap() {
    carBitmap_.reset();
}

void CarScene::StartAnimateCar(std::shared_ptr<Car> car, const Opponent* driver, int type) {
    type_ = type;
    if (audio_) {
        audio_->StopLoop(kEngineLoop);
        audio_->SetMufflerRemoved(car ? car->IsMufflerRemoved() : false);
        // No real period equals -1 here, so the next SetEngineSound call passes its period on even
        // if it matches the previous car's. The base has to be drawn before that call because the
        // period is worked out from it.
        lastEnginePeriod_ = -1;
        engineBase_ = 600 + std::uniform_int_distribution<int>(0, 9)(GetRandomEngine());
        engineStartPending_ = false;
        engineStartTimer_ = 0.0;
        if (type == kArriveAndCycle || type == kArriveAndStay) {
            SetEngineSound(true, false);
            audio_->StartLoop(kEngineLoop, kEngineLoopVolume);
        } else if (type == kDriveOffLeft) {
            audio_->PlaySound(kEngineStartSound, kEngineStartVolume, 0);
            // The loop waits until the start sound has run, 7827 / 11025 or about 0.71 seconds.
            // UpdateCarAnimation counts that time and starts the loop.
            engineStartPending_ = true;
            engineStartTimer_ = 0.0;
            SetEngineSound(false, false);
        }
    }
    // A car already on screen drives off from where it stands. This comes before the readyForCar_
    // test, which would refuse it because the flag is cleared when a car is brought in.
    if (type == kDriveOffLeft && carBitmap_) {
        x_ = carX_;
        stepAccumulator_ = 0.0;
        animatingCar = true;
        return;
    }
    if (!car || !readyForCar_)
        return;
    if (!carBitmap_)
        carBitmap_ = std::make_unique<CarBitmap>(car, driver, car->GetColor());
    // A drive-off without a picture begins at the idle position; arrivals begin off the left edge.
    const int start = type == kDriveOffLeft ? GetIdlePosition().first : kOffLeft;
    x_ = start;
    carX_ = start;
    stepAccumulator_ = 0.0;
    const AssetManager* assets = GetState().GetAssetManager();
    carY_ = CarIdleY(GetState().GetSceneId(), car->GetModelRef().body_height,
                     assets ? assets->GetGame() : kGame1);
    carBitmap_->SetPosition(carX_, carY_);
    animatingCar = true;
    idleTimer_ = 0.0;
    // Blocks a second arrival until a cycling car has finished its exit or the scene is left.
    readyForCar_ = false;
}

void CarScene::StartCarExit() {
    if (exiting_ || !carBitmap_)
        return;
    exiting_ = true;
    idleTimer_ = 0.0;
    x_ = carX_;
    stepAccumulator_ = 0.0;
}

bool CarScene::IsReady() const {
    return fadeState_ == FADE_SHOWN && !animatingCar;
}

// The speed is rounded to whole pixels per tick, so movement does not depend on the frame rate. At
// 35 ticks a second, speed 140 is 4 pixels a tick: 0.05 seconds gives one tick and 4 pixels, and
// the remaining 0.021 seconds count toward the next call.
int CarScene::AdvanceFixedSteps(double seconds, double speed) {
    const double tick = IsDosArt() ? 1.0 / 70.0 : 1.0 / 35.0;
    const int perTick = static_cast<int>(std::lround(speed * tick));
    int pixels = 0;
    stepAccumulator_ += seconds;
    while (stepAccumulator_ >= tick) {
        stepAccumulator_ -= tick;
        pixels += perTick;
    }
    return pixels;
}

// The period is sent only when it changes, so this can be called every frame.
void CarScene::SetEngineSound(bool arriving, bool late) {
    const auto [period, volume] = EngineSound::DrivePeriod(engineBase_, arriving, late);
    if (audio_ && period != lastEnginePeriod_) {
        audio_->SetEnginePeriod(period, volume);
        lastEnginePeriod_ = static_cast<std::int16_t>(period);
    }
}

// An exit is handled ahead of an arrival or drive-off, so only one of them moves the car in a
// frame. The idle part at the end runs in the same frame that a movement finishes.
void CarScene::UpdateCarAnimation(double seconds) {
    if (engineStartPending_) {
        engineStartTimer_ += seconds;
        if (engineStartTimer_ >= engineStartDelay_) {
            engineStartPending_ = false;
            if (audio_)
                audio_->StartLoop(kEngineLoop, kEngineLoopVolume);
        }
    }
    const auto [ix, iy] = GetIdlePosition();
    (void)iy;
    const double span = ix + 320.0;
    auto placePicture = [this, ix = ix] {
        if (carBitmap_) {
            carBitmap_->SetWheelFrame(carX_);
            carBitmap_->SetPosition(carX_, carY_);
        }
        if (audio_)
            audio_->SetLoopSpeed(carX_ - ix);
    };

    bool done = false;
    if (exiting_) {
        // The car pulls away slowly and speeds up. With an idle x of 0 the span is 320, so it
        // moves at 70 up to x 64, at 140 up to 240 and at 280 beyond.
        const double f = Fraction(x_ - ix, span);
        x_ += AdvanceFixedSteps(seconds, SpeedOf(f, 0.2, 0.75, 70, 140, 280));
        carX_ = static_cast<int>(x_);
        SetEngineSound(false, f >= 0.2);
        placePicture();
        if (carX_ > kOffRight) {
            exiting_ = false;
            ReleaseCarBitmap();
            if (audio_)
                audio_->StopLoop(kEngineLoop);
            // The picture has been released before this callback, and readyForCar_ is set only
            // after it, so an arrival requested from inside the callback is still refused for a
            // cycling car.
            OnCarExitComplete();
            if (type_ == kArriveAndCycle) {
                idleTimer_ = 0.0;
                readyForCar_ = true;
            }
        }
    } else if (animatingCar && (type_ == kArriveAndCycle || type_ == kArriveAndStay)) {
        // The arrival brakes instead: with an idle x of 0 it runs at 280 until x -240, at 140
        // until -64, then at 70. A step that overshoots is pulled back to the idle position below.
        const double f = Fraction(x_ + 320.0, span);
        x_ += AdvanceFixedSteps(seconds, SpeedOf(f, 0.25, 0.8, 280, 140, 70));
        carX_ = static_cast<int>(x_);
        SetEngineSound(true, f >= 0.8);
        if (carX_ >= ix) {
            carX_ = ix;
            done = true;
        }
        placePicture();
    } else if (animatingCar && type_ == kDriveOffLeft) {
        const double f = Fraction(ix - x_, span);
        x_ -= AdvanceFixedSteps(seconds, SpeedOf(f, 0.2, 0.75, 70, 140, 280));
        carX_ = static_cast<int>(x_);
        done = carX_ < kOffLeft + 1;
        placePicture();
    }
    if (done) {
        // Cleared before the callback so that a subclass can start the next animation from it
        // without the flag being wiped afterwards.
        animatingCar = false;
        if (audio_)
            audio_->StopLoop(kEngineLoop);
        OnCarAnimationComplete();
        if (type_ == kArriveAndCycle)
            idleTimer_ = 0.0;
    }

    if (type_ != kArriveAndCycle || animatingCar || exiting_)
        return;
    if (carBitmap_) {
        // The wait counts only while the car can be interacted with; otherwise it starts over, so
        // the full idle time follows.
        if (CanInteractWithCar()) {
            idleTimer_ += seconds;
            if (idleTimer_ >= idleTimeBeforeExit_) {
                exiting_ = true;
                idleTimer_ = 0.0;
            }
        } else {
            idleTimer_ = 0.0;
        }
    } else {
        idleTimer_ += seconds;
        if (idleTimer_ >= arrivalDelay_) {
            // Reset even when there is no current car, so the lookup is repeated after each
            // arrival delay rather than every frame.
            idleTimer_ = 0.0;
            // With no current car nothing comes, and no engine is heard for it.
            if (std::shared_ptr<Car> car = GetState().GetCurrentCarShared())
                StartAnimateCar(std::move(car), nullptr, kArriveAndCycle);
        }
    }
}

// Puts the state back to that of an empty scene, ready for an arrival at the next entry, before
// the base class does its own exit work.
void CarScene::OnSceneExit() {
    idleTimer_ = 0.0;
    exiting_ = false;
    readyForCar_ = true;
    animatingCar = false;
    ReleaseCarBitmap();
    entryPending_ = true;
    // A drive-off left before its start sound has played must not start the engine later in
    // a scene without a car.
    engineStartPending_ = false;
    engineStartTimer_ = 0.0;
    if (audio_)
        audio_->StopLoop(kEngineLoop);
    Scene::OnSceneExit();
}
