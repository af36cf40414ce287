// Tuning in game 2's engine bay. The Amiga art slides a tuning machine over the compartment
// and turns the tune with two bolts, silently and for free; the DOS art shows the running
// engine with a gauge, plays the engine while the music pauses, and charges an hour of the
// game clock (300 ticks) when the player is done.
#include "garage/Garage.h"

#include "app/PlayClock.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/PaintRamps.h"
#include "game/State.h"
#include "garage/Vl2TuneRules.h"
#include "gfx/Bitmap.h"
#include "gfx/DosColors.h"
#include "gfx/Renderer.h"
#include "race/CarPerformance.h"
#include "ui/Dialog.h"

#include <SDL.h>

namespace {

using namespace garage;

constexpr int kNotReadyText = 27;
// Milliseconds per frame of the engine and gauge animation, about 18 frames a second.
constexpr int kGaugeFrameMs = 54;

void SetDosColor(SDL_Renderer* renderer, int color) {
    const SDL_Color c = GetPaletteColorForMode(color, 2);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, 255);
}

} // namespace

// The garage:: prefix is needed, because inside the class the plain name finds this method. A
// missing car is passed on as plain false and 0.
bool Garage::CanTuneVl2() const {
    const Car* car = GetState().GetCurrentCar();
    return garage::CanTuneVl2(car != nullptr, car && car->IsComplete(), vl2Bay_,
                              car ? car->GetCarburetorSlots() : 0);
}

void Garage::StartVl2Tuning() {
    // A second start would find the music already paused and record that as the player's own
    // choice.
    if (vl2Toolbar_.tuning)
        return;
    if (!CanTuneVl2()) {
        ShowBayMessage(GetGameText(kNotReadyText));
        return;
    }
    vl2Toolbar_.tuning = true;
    if (IsGame2DosArt()) {
        // Frames are counted from here, so the animation begins at frame 0.
        vl2TuneStartTicks_ = static_cast<std::uint32_t>(GetRealTicks());
        if (audio_) {
            // Must be read before pausing; afterwards it would always be true and StopVl2Tuning
            // would never resume the music.
            vl2MusicWasPaused_ = audio_->IsMusicPaused();
            audio_->PauseMusic();
        }
    } else {
        // Step 1 slides the strip in from its start; the bolts work only once it rests.
        vl2Toolbar_.x = kVl2ToolbarStart;
        vl2Toolbar_.step = 1;
        vl2Toolbar_.clock = 0.0;
    }
    vl2BayRebuild_ = true;
}

void Garage::EndVl2Tuning() {
    if (IsGame2DosArt()) {
        vl2Toolbar_.tuning = false;
        StopVl2Tuning();
        // Charged each time DOS tuning ends, whether or not the tune was changed.
        GetState().AddTicksForUnits(2);
        vl2BayRebuild_ = true;
        return;
    }
    // The strip leaves only from rest; UpdateVl2Toolbar ends tuning once it is out.
    if (vl2Toolbar_.step == 0) {
        // Tuning stays on while the strip slides out, so StartVl2Tuning does nothing until it has
        // gone.
        vl2Toolbar_.step = -1;
        vl2Toolbar_.clock = 0.0;
    }
}

// Asks for no rebuild, since UpdateVl2Tuning reads the tune afresh each time it draws.
void Garage::ShiftVl2Tune(int delta) {
    if (Car* car = GetState().GetCurrentCar())
        car->SetGame2Tune(ShiftVl2TuneStep(car->GetGame2Tune(), delta));
}

void Garage::OnVl2TuneBoltClick(bool boltB) {
    if (!vl2Toolbar_.tuning || !Vl2ToolbarAtRest(vl2Toolbar_))
        return;
    if (Car* car = GetState().GetCurrentCar())
        car->SetGame2Tune(TurnVl2TuneBolt(car->GetGame2Tune(), boltB));
    // Only flagged: a rebuild replaces the dialog, and doing that inside one of the dialog's own
    // callbacks would destroy it while it runs.
    vl2BayRebuild_ = true;
}

void Garage::UpdateVl2Toolbar(double seconds) {
    if (StepVl2Toolbar(vl2Toolbar_, seconds))
        vl2BayRebuild_ = true;
}

void Garage::StopVl2Tuning() {
    // Reset before the audio check. As -1 matches no frame, the next tuning sets its sound loop on
    // the first frame.
    vl2GaugeFrame_ = -1;
    if (!audio_)
        return;
    audio_->StopVl2TuneLoop();
    // Music the player had paused before tuning stays paused.
    if (!vl2MusicWasPaused_)
        audio_->ResumeMusic();
}

// Paints straight onto the renderer over the bay dialog, so it has to run after that dialog is
// drawn, on every frame.
void Garage::UpdateVl2Tuning() {
    const Car* car = GetState().GetCurrentCar();
    SDL_Renderer* renderer = GetRenderer();
    if (!car || !renderer)
        return;
    AssetManager* assets = GetState().GetAssetManager();
    const Palette12 ramp = GetPaintRamp(car->GetColor());
    auto drawPicture = [&](int id, const SDL_Rect& source, int x, int y) {
        if (Bitmap* picture = assets ? assets->GetDosLib2Picture(id - 1000, ramp, false) : nullptr)
            picture->DrawRegion(source, {x, y, source.w, source.h});
    };
    SetDosColor(renderer, 0);
    const SDL_Rect compartment{28, 4, 192, 181};
    SDL_RenderFillRect(renderer, &compartment);
    SetDosColor(renderer, 5);
    // Over the toolbar's Tune and Parts labels, which do nothing while tuning.
    for (const SDL_Rect& label : {SDL_Rect{242, 31, 39, 9}, SDL_Rect{242, 150, 39, 9}})
        SDL_RenderFillRect(renderer, &label);
    drawPicture(1056, {0, 0, 152, 123}, 64, 33);
    SetDosColor(renderer, 14);
    SDL_RenderDrawLine(renderer, 150, 113, 152, 113);

    // Unsigned subtraction stays right even when the tick count wraps. 540 ms after the start
    // gives frame 10.
    const std::uint32_t frame =
        (static_cast<std::uint32_t>(GetRealTicks()) - vl2TuneStartTicks_) / kGaugeFrameMs;
    const int step = TuneStepFromLevel(car->GetGame2Tune());
    // The loop is set once per new frame, not per redraw; odd frames pass true.
    if (audio_ && static_cast<std::int64_t>(frame) != vl2GaugeFrame_) {
        vl2GaugeFrame_ = frame;
        audio_->SetVl2TuneLoop(step, frame % 2 == 1);
    }
    // Two strips alternate over three frames: m 0 draws only the second strip's cell at x 16, m 1
    // the first cell of both, and m 2 only the first strip's cell at x 32.
    const int m = static_cast<int>(frame % 3);
    if (m > 0)
        drawPicture(1060, {(m - 1) * 32, 0, 32, 45}, 72, 99);
    const int k = 2 - m;
    if (k > 0)
        drawPicture(1076, {(k - 1) * 16, 0, 16, 33}, 96, 60);
    SetDosColor(renderer, 11);
    const auto rows = Vl2NeedleRows(step);
    for (int i = 0; i < 5; ++i) {
        const Vl2NeedleRow& row = rows[static_cast<std::size_t>(i)];
        // A negative start marks an unused row of the needle.
        if (row[0] < 0)
            continue;
        // Each tune step lowers the needle by three rows: step 2 starts at y 117.
        const int y = 111 + 3 * step + i;
        SDL_RenderDrawLine(renderer, 144 + row[0], y, 144 + row[1], y);
    }
}
