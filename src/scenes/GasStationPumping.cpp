// The fill-up at the gas station: the hose, the pumps, the gas cap, the attendant who serves
// a player that waits, the steps of fuel for money and the drive home.
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "gfx/AnimatedBitmap.h"
#include "scenes/GasStation.h"
#include "scenes/PumpRules.h"

#include <algorithm>
#include <random>

namespace {

// These numbers are text ids passed to ShowMessage, so each must match the entry of the text table
// it selects.
constexpr int kTankFullText = 38;
constexpr int kMoneyShortText = 39;
constexpr int kStoppedEarlyText = 69;
constexpr int kAttendantText = 71;
constexpr int kDeadStripText = 104;
constexpr int kTooLittleFuelText = 105;
constexpr int kPumpSignText = 106;

// Game 1 fills 30 tenths a step up to 170; game 2 one dollar's worth a step up to 200.
constexpr int kGame1Step = 30;
// A game 1 car counts as full from 170 tenths on, and the same cap is handed to PumpStep, so the
// check at the gas cap and the pumping agree.
constexpr int kGame1Cap = 170;
// Game 1's dollars a step: self-service, and the attendant who charges twice as much however
// often he is sent back.
constexpr int kSelfServicePrice = 1;
constexpr int kAttendantPrice = 2 * kSelfServicePrice;
constexpr int kGame2Cap = 200;
// The fuel a game-2 car needs to drive home without buying.
constexpr int kFuelToDriveHome = 4;
// What game 2's DOS pump charges a player who takes the hose again after paying.
constexpr int kLingerFine = 10;

// True only when an asset manager exists and uses DOS art. It decides whether lingering after
// paying ends the visit and how many units the attendant pumps in game 2.
bool DosRules() {
    const AssetManager* assets = GetState().GetAssetManager();
    return assets && assets->UsesDosArt();
}

} // namespace

void GasStation::SetGasOverlay(bool visible) {
    if (carBitmap_)
        carBitmap_->SetGasOverlayVisible(visible);
}

// Takes the hose only from the idle pump, but the cursor changes on each call made while the scene
// is ready, even with the hose already in hand.
void GasStation::LiftHose() {
    if (!Ready())
        return;
    if (carBitmap_ && pumpState_ == kPumpIdle) {
        pumpState_ = kHoseInHand;
        SetGasOverlay(true);
        if (filler_)
            filler_->SetVisible(false);
        hoseVisible_ = true;
    }
    SetCursorGame1(2);
}

// Returns true when the click was used up, so callers must do nothing more. With the hose in hand,
// a player who has paid or has no money left drives off at once; otherwise the hose goes back and
// the pump choice is cleared. In other pump states it returns false and changes nothing.
bool GasStation::HangUpHose() {
    if (pumpState_ != kHoseInHand)
        return false;
    if (GetState().GetBankroll() <= 0 || paid_) {
        StartCarExit();
        return true;
    }
    pumpState_ = kPumpIdle;
    SetGasOverlay(false);
    SetPumpPicture(selectedPump_, false);
    selectedPump_ = -1;
    return true;
}

void GasStation::SelectPump(int pump, int units) {
    // The order of the tests matters: HangUpHose has side effects and may run only once the scene
    // is ready and the car is there. A click on a pump with the hose in hand therefore puts the
    // hose back instead of switching pumps.
    if (!Ready() || !carBitmap_ || HangUpHose())
        return;
    if (pumpState_ != kPumpIdle)
        return;
    units_ = units;
    selectedPump_ = pump;
    SetPumpPicture(pump, true);
    LiftHose();
}

void GasStation::OnDeadStrip() {
    if (!Ready() || !carBitmap_ || HangUpHose())
        return;
    ShowMessage(kDeadStripText);
}

void GasStation::OnPumpSign() {
    if (!Ready() || !carBitmap_ || HangUpHose())
        return;
    ShowMessage(kPumpSignText);
}

void GasStation::OnBackToGarage() {
    if (!Ready() || !carBitmap_ || animatingCar || pumpState_ != kPumpIdle)
        return;
    if (const Car* car = GetState().GetCurrentCar()) {
        // The comparison is strict: a car with 4 tenths gets the message, one with 5 drives home.
        if (car->GetFuelTenths() > kFuelToDriveHome)
            StartCarExit();
        else
            ShowMessage(kTooLittleFuelText);
    }
}

// Shared end of pumping, for a click on the gas cap as well as for the last fuel step. It leaves
// paid_ and selectedPump_ alone, so a later HangUpHose still knows that the player has bought
// fuel.
void GasStation::StopPumping() {
    pumpState_ = kPumpIdle;
    ClearMeterBits();
    SetPumpSound(false);
    SetGasOverlay(false);
    SetPumpPicture(selectedPump_, false);
    if (filler_)
        filler_->SetVisible(false);
    hoseVisible_ = false;
}

// The gas cap is a switch: with the hose in hand it starts pumping, while pumping it stops. With
// an idle pump only the cursor changes.
void GasStation::OnGasCap() {
    if (!Ready() || !carBitmap_)
        return;
    State& state = GetState();
    const Car* car = state.GetCurrentCar();
    if (pumpState_ == kHoseInHand) {
        const bool full = car && IsCarFull(*car);
        const bool shortOfMoney = state.GetBankroll() < price_;
        if (full || shortOfMoney) {
            // Lack of money wins when both hold: a player with a full tank and an empty wallet
            // reads the money text.
            ShowMessage(shortOfMoney ? kMoneyShortText : kTankFullText);
        } else {
            pumpState_ = kPumping;
            ResetPumpTicks();
            SetGasOverlay(true);
            hoseVisible_ = true;
        }
    } else if (pumpState_ == kPumping) {
        // The remark about stopping early is left out when the tank is full or the money is gone,
        // since pumping could not have gone on.
        if (car && !IsCarFull(*car) && state.GetBankroll() >= price_)
            ShowMessage(kStoppedEarlyText);
        StopPumping();
    }
    SetCursorGame1(1);
}

void GasStation::OnRag() {
    if (!Ready())
        return;
    SetCursorGame1(kRagCursor);
}

void GasStation::OnWindow(const std::string& zone) {
    if (!Ready() || !rag_)
        return;
    SetCursorGame1(kRagCursor);
    StartSparkle(zone);
}

void GasStation::OnAttendant() {
    if (!Ready())
        return;
    ShowMessage(kAttendantText);
}

// Game 2 calls the tank full when one more step would pass the cap. With 12 units a step, 188
// tenths still has room for exactly one step, while 189 leaves 11 and counts as full.
bool GasStation::IsCarFull(const Car& car) const {
    if (IsGame2())
        return kGame2Cap - car.GetFuelTenths() < units_;
    return car.GetFuelTenths() >= kGame1Cap;
}

void GasStation::StartEngineLoop() {
    if (!audio_)
        return;
    const Car* car = GetState().GetCurrentCar();
    audio_->SetMufflerRemoved(car && car->IsMufflerRemoved());
    // The base varies from 600 to 609 at each start.
    engineBase_ = 600 + std::uniform_int_distribution<int>(0, 9)(GetRandomEngine());
    lastEnginePeriod_ = -1;
    SetEngineSound(false, false);
    audio_->StartLoop(0, 0.8f);
}

// Runs once a frame in three phases: the pause before leaving, the wait for the attendant, and the
// pumping itself. Nothing advances while the car moves.
void GasStation::UpdatePumping(double seconds) {
    State& state = GetState();
    Car* car = state.GetCurrentCar();
    if (!carBitmap_ || animatingCar || !car)
        return;
    // A value of zero or more means the pause is running and -1 means it is off. One second after
    // the last fuel step the engine starts and the car leaves.
    if (exitTimer_ >= 0.0) {
        exitTimer_ += seconds;
        if (exitTimer_ < 1.0)
            return;
        exitTimer_ = -1.0;
        StartEngineLoop();
        StartCarExit();
        return;
    }
    const bool game2 = IsGame2();
    if (pumpState_ == kPumpIdle || pumpState_ == kHoseInHand) {
        // After paying, the wait timer normally stops for good. Under game 2's DOS rules it runs
        // on and sends the player away after another 5.4 seconds.
        const bool lingerFine = paid_ && game2 && DosRules();
        if (paid_ && !lingerFine)
            return;
        waitTimer_ += seconds;
        if (waitTimer_ < (game2 ? 5.4 : 14.4))
            return;
        waitTimer_ = 0.0;
        if (lingerFine) {
            if (pumpState_ == kHoseInHand) {
                const int bankroll = state.GetBankroll();
                // The fine applies only with the hose in hand and takes no more than the player
                // has: 7 dollars drop to 0, not to -3.
                state.SetBankroll(bankroll - std::min(kLingerFine, bankroll));
            }
            if (greeting_)
                greeting_->SetVisible(true);
            StartCarExit();
            return;
        }
        // The attendant takes over.
        if (!game2)
            price_ = kAttendantPrice;
        else if (DosRules())
            units_ = selectedPump_ == 1 ? 16 : 12;
        pumpState_ = kPumping;
        ResetPumpTicks();
        SetGasOverlay(true);
        hoseVisible_ = true;
        if (attendant_) {
            attendant_->SetFrame(0);
            attendant_->Play();
        }
        attendantStarted_ = true;
        return;
    }
    // No fuel flows until the attendant's animation has ended; attendantStarted_ then shows the
    // greeting a single time.
    if (attendant_ && attendant_->IsPlaying())
        return;
    if (attendantStarted_) {
        attendantStarted_ = false;
        if (greeting_)
            greeting_->SetVisible(true);
    }
    if (filler_)
        filler_->SetVisible(true);
    SetPumpSound(true);
    tickTimer_ += seconds;
    if (tickTimer_ < kTickSeconds)
        return;
    // Subtracting the tick instead of zeroing the timer carries the remainder over, so uneven
    // frame times don't slow the pump. One call handles at most one tick.
    tickTimer_ -= kTickSeconds;
    meterA_ = (tickCount_ & 1u) != 0;
    ++tickCount_;
    // Fuel and money move on each fourth tick, that is every 1.44 seconds. meterA_ flips on each
    // tick, meterB_ on each step: set at count 4, clear at 8, set at 12.
    if (tickCount_ % 4 != 0)
        return;
    meterB_ = (tickCount_ & 4u) != 0;
    const PumpStepResult step =
        game2 ? Vl2PumpStep(car->GetFuelTenths(), state.GetBankroll(), units_, kGame2Cap)
              : PumpStep(car->GetFuelTenths(), state.GetBankroll(), price_, kGame1Step, kGame1Cap);
    if (step.stepped) {
        car->SetFuelTenths(step.fuel);
        state.SetBankroll(step.money);
        paid_ = true;
    }
    if (step.done) {
        StopPumping();
        if (greeting_)
            greeting_->SetVisible(false);
        exitTimer_ = 0.0;
    }
}

void GasStation::SetPumpSound(bool on) {
    // UpdatePumping calls this every frame while fuel flows, so an unchanged state must return
    // early or the sound would start over each time.
    if (on == pumpSoundOn_ || !audio_)
        return;
    pumpSoundOn_ = on;
    if (on)
        audio_->StartGasPumpSound();
    else
        audio_->StopGasPumpSound();
}

// Called whenever pumping begins, so that the first step again needs four whole ticks and a short
// earlier try leaves no credit.
void GasStation::ResetPumpTicks() {
    tickTimer_ = 0.0;
    tickCount_ = 0;
    meterA_ = false;
    meterB_ = false;
}

void GasStation::ClearMeterBits() {
    meterA_ = false;
    meterB_ = false;
}
