// The tire change on the garage floor: the jack rolls in and pumps the car up, the old wheels
// roll out to the left, the chosen set rolls in, the car comes down, and only then does the car
// wear the new tires. Every phase runs on its own seconds, and a frame ends at most one phase.
#include "garage/Garage.h"

#include "audio/AudioManager.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "gfx/AnimatedBitmap.h"

#include <SDL.h>

#include <algorithm>
#include <random>

namespace {

constexpr float kJackMoveSeconds = 0.5f;
constexpr float kPumpSeconds = 0.51f;
// The part of a pump in which the jack animates; the car rises when it ends.
constexpr float kPumpStrokeSeconds = 0.36f;
constexpr float kPumpsSeconds = 3.57f;
constexpr int kLastPump = 6;
constexpr float kWheelDropSeconds = 0.3f;
constexpr float kWheelSpeed = 100.0f;
constexpr float kWheelGoneX = -31.0f;
constexpr float kJackUpY = 123.0f;
constexpr float kGame2JackRestY = 157.0f;
constexpr int kFullLift = 7;
constexpr int kTireChangeTicks = 600;

constexpr int kPumpSound = 10;
constexpr int kGame1PumpSound = 8;
constexpr int kWheelOffSound = 19;
constexpr int kWheelOnSound = 20;
constexpr int kLastWheelOnSound = 21;
constexpr float kPumpVolume = 0.8125f;
constexpr float kScrewVolume = 0.140625f;
constexpr int kChipClock = 3579545;

float Clamp01(float s) {
    return std::clamp(s, 0.0f, 1.0f);
}

float Lerp(float a, float b, float s) {
    return a + (b - a) * s;
}

// How far a wheel has rolled after t seconds of a roll lasting d: a wheel that starts at or
// left of the place it rolls to has no way to go and is there at once.
float RollProgress(float t, float d) {
    return d <= 0.0f ? 1.0f : Clamp01(t / d);
}

// The seconds a wheel whose place starts at x takes to roll out of the picture.
float RollSeconds(const SDL_Rect& home) {
    return (static_cast<float>(home.x) - kWheelGoneX) / kWheelSpeed;
}

// Tires of an unknown kind roll on the plain wheels.
int WheelClassOfTires(const Part& tires) {
    return tires.type == 1 || tires.type == 2 ? tires.type : 0;
}

} // namespace

bool Garage::StartTireChange(const Part& tires) {
    State& state = GetState();
    Car* car = state.GetCurrentCar();
    if (tireChangePhase_ != 0) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "Garage::StartTireChange: a tire change is already running");
        return false;
    }
    if (!carBitmap_ || !car || carBitmap_->GetCar() != car) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "Garage::StartTireChange: no car picture on show, the tires stay where they are");
        return false;
    }
    // The chosen set leaves the spares only now that the change runs, and the car's old set
    // takes its place; a set that is no longer among the spares is not conjured up.
    if (!state.TakeSpare(kPartTires, tires)) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "Garage::StartTireChange: the chosen set is no longer among the spares");
        return false;
    }
    state.AddSpareTires(car->GetTires());

    tireBeingFitted_ = tires;
    tireChangePhase_ = 1;
    tireChangeTime_ = 0.0f;
    wheelHome_[0] = carBitmap_->GetWheelRect1();
    wheelHome_[1] = carBitmap_->GetWheelRect2();
    for (int i = 0; i < 2; ++i) {
        wheelX_[i] = static_cast<float>(wheelHome_[i].x);
        wheelY_[i] = static_cast<float>(wheelHome_[i].y);
    }
    carLift_ = 0;
    jackTargetY_ = GarageIsGame2() ? kGame2JackRestY : static_cast<float>(wheelHome_[1].y + wheelHome_[1].h);
    jackY_ = jackTargetY_;
    carBitmap_->SetWheelsDrawn(false);
    carBitmap_->SetWheelsVisible(true);
    carBitmap_->ResetWheelFrame();
    if (jack_) {
        jack_->SetFrame(0);
        jack_->Stop();
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage: tire change started (kind %d, wear %d)", tires.type,
                tires.wear);
    return true;
}

void Garage::SetTireChangeLoop(bool on) {
    if (!audio_ || on == tireChangeSound_)
        return;
    if (on)
        audio_->StartTireChangeLoop();
    else
        audio_->StopTireChangeLoop();
    tireChangeSound_ = on;
}

void Garage::PlayPumpSound(bool up, int pump) {
    if (!audio_)
        return;
    const int period = up ? 390 - 4 * pump : 362 + 4 * pump;
    audio_->PlaySound(kPumpSound, kPumpVolume, kChipClock / period);
}

void Garage::PlayTireChangeSound(int sound) {
    if (audio_)
        audio_->PlaySound(sound, 1.0f, 0);
}

// One pump of the jack, raising or lowering: its sound as a stroke begins, its frame, and the
// car's lift, which changes by a pixel as each stroke ends.
void Garage::PumpJack(bool up) {
    const float t = tireChangeTime_;
    const int periods = static_cast<int>(t / kPumpSeconds);
    const int n = std::min(periods, kLastPump);
    const float f = t - static_cast<float>(periods) * kPumpSeconds;
    const bool stroke = f < kPumpStrokeSeconds;
    if (n != tireChangeMarker_ && stroke) {
        if (GarageIsGame2())
            PlayPumpSound(up, n);
        else
            PlayTireChangeSound(kGame1PumpSound);
        tireChangeMarker_ = n;
    }
    const int last = std::max(jackFrameCount_ - 1, 0);
    int frame = 0;
    if (stroke) {
        frame =
            std::min(static_cast<int>(static_cast<float>(jackFrameCount_) * f / kPumpStrokeSeconds), last);
        carLift_ = up ? n : kFullLift - n;
    } else {
        frame = up ? last : 0;
        carLift_ = up ? n + 1 : kFullLift - 1 - n;
    }
    if (jack_)
        jack_->SetFrame(frame);
}

void Garage::NextTirePhase(int phase) {
    wheelX_[0] = static_cast<float>(wheelHome_[0].x);
    wheelY_[0] = static_cast<float>(wheelHome_[0].y - carLift_);
    tireChangeTime_ = 0.0f;
    tireChangePhase_ = phase;
    PlayTireChangeSound(kWheelOffSound);
}

void Garage::UpdateTireChange(double seconds) {
    if (tireChangePhase_ == 0)
        return;
    tireChangeTime_ += static_cast<float>(seconds);
    const float t = tireChangeTime_;
    const bool game2 = GarageIsGame2();
    const SDL_Rect& w1 = wheelHome_[0];
    const SDL_Rect& w2 = wheelHome_[1];
    const float x[2] = {static_cast<float>(w1.x), static_cast<float>(w2.x)};
    const float y[2] = {static_cast<float>(w1.y), static_cast<float>(w2.y)};
    const float d[2] = {RollSeconds(w1), RollSeconds(w2)};
    const float lift = static_cast<float>(carLift_);

    // Phases 3 and 4: wheel i drops to the floor and rolls out.
    auto wheelOff = [&](int i) {
        if (t < kWheelDropSeconds) {
            wheelY_[i] = Lerp(y[i] - lift, y[i], Clamp01(t / kWheelDropSeconds));
            return;
        }
        wheelY_[i] = y[i];
        wheelX_[i] = Lerp(x[i], kWheelGoneX, RollProgress(t - kWheelDropSeconds, d[i]));
        if (game2)
            SetTireChangeLoop(true);
    };
    // Phases 5 and 6: the new wheel i rolls in and rises to the car.
    auto wheelOn = [&](int i) {
        if (t < d[i]) {
            wheelX_[i] = Lerp(kWheelGoneX, x[i], RollProgress(t, d[i]));
            wheelY_[i] = y[i];
            if (game2)
                SetTireChangeLoop(true);
            return;
        }
        if (game2)
            SetTireChangeLoop(false);
        if (carBitmap_)
            carBitmap_->ResetWheelFrame();
        wheelX_[i] = x[i];
        wheelY_[i] = Lerp(y[i], y[i] - lift, Clamp01((t - d[i]) / kWheelDropSeconds));
    };

    switch (tireChangePhase_) {
    case 1:
        jackY_ = Lerp(jackTargetY_, kJackUpY, Clamp01(t / kJackMoveSeconds));
        if (jack_)
            jack_->SetFrame(0);
        if (t >= kJackMoveSeconds) {
            jackY_ = kJackUpY;
            tireChangePhase_ = 2;
            tireChangeTime_ = 0.0f;
            tireChangeMarker_ = -1;
        }
        break;
    case 2:
        PumpJack(true);
        if (t >= kPumpsSeconds) {
            carLift_ = kFullLift;
            wheelX_[1] = x[1];
            wheelY_[1] = y[1] - static_cast<float>(kFullLift);
            NextTirePhase(3);
        }
        break;
    case 3:
        wheelOff(1);
        if (t >= d[1] + kWheelDropSeconds) {
            if (game2)
                SetTireChangeLoop(false);
            NextTirePhase(4);
        }
        break;
    case 4:
        wheelOff(0);
        if (t >= d[0] + kWheelDropSeconds) {
            if (game2)
                SetTireChangeLoop(false);
            if (carBitmap_)
                carBitmap_->ReloadWheels(WheelClassOfTires(tireBeingFitted_));
            wheelX_[1] = kWheelGoneX;
            wheelY_[1] = y[1];
            tireChangePhase_ = 5;
            tireChangeTime_ = 0.0f;
            PlayTireChangeSound(kWheelOnSound);
        }
        break;
    case 5:
        wheelOn(1);
        if (t >= d[1] + kWheelDropSeconds) {
            if (game2)
                PlayBaySound(true);
            wheelX_[1] = x[1];
            wheelY_[1] = y[1] - lift;
            wheelX_[0] = kWheelGoneX;
            wheelY_[0] = y[0];
            tireChangePhase_ = 6;
            tireChangeTime_ = 0.0f;
            PlayTireChangeSound(kWheelOnSound);
        }
        break;
    case 6:
        wheelOn(0);
        if (t >= d[0] + kWheelDropSeconds) {
            if (game2)
                PlayBaySound(false);
            if (carBitmap_)
                carBitmap_->SetWheelsVisible(false);
            for (int i = 0; i < 2; ++i) {
                wheelX_[i] = x[i];
                wheelY_[i] = y[i] - lift;
            }
            tireChangePhase_ = 7;
            tireChangeTime_ = 0.0f;
            PlayTireChangeSound(kLastWheelOnSound);
            if (jack_)
                jack_->SetFrame(0);
            tireChangeMarker_ = -1;
        }
        break;
    case 7:
        PumpJack(false);
        for (int i = 0; i < 2; ++i)
            wheelY_[i] = y[i] - static_cast<float>(carLift_);
        if (t >= kPumpsSeconds) {
            carLift_ = 0;
            jackY_ = kJackUpY;
            tireChangePhase_ = 8;
            tireChangeTime_ = 0.0f;
        }
        break;
    default:
        jackY_ = Lerp(kJackUpY, jackTargetY_, Clamp01(t / kJackMoveSeconds));
        for (int i = 0; i < 2; ++i)
            wheelY_[i] = y[i];
        if (t >= kJackMoveSeconds)
            FinishTireChange();
        break;
    }
}

void Garage::FinishTireChange() {
    State& state = GetState();
    if (GarageIsGame2() && audio_) {
        // The wheel nuts' last turns.
        for (int i = 0; i < 2; ++i) {
            const int period = 150 + std::uniform_int_distribution<int>(0, 49)(GetRandomEngine());
            audio_->PlaySound(kPumpSound, kScrewVolume, kChipClock / period);
        }
    }
    if (Car* car = state.GetCurrentCar())
        car->SetTires(tireBeingFitted_);
    else
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Garage: tire change ended without a car, no tires fitted");
    state.AddTicks(kTireChangeTicks);
    if (carBitmap_)
        carBitmap_->SetWheelsDrawn(true);
    carLift_ = 0;
    tireChangePhase_ = 0;
}
