// The garage behind game 1's engine bay: screws and the wire come out and go in, parts come
// off into the spares and chosen spares drop in and go on, and every change re-tunes the car.
#include "garage/Garage.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/EngineBay.h"
#include "garage/EngineBayPictures.h"
#include "garage/Vl2BayRules.h"
#include "gfx/Bubble.h"
#include "gfx/HUD.h"
#include "ui/Dialog.h"

#include <SDL.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using namespace garage;

// A spare moves down for 1.1 seconds and then lies still until 1.5 seconds have passed. Only then
// does UpdatePartRemoval decide whether it is refused or placed.
constexpr float kLowerSeconds = 1.1f;
constexpr float kLandSeconds = 1.5f;
// Both the travel time of one screw and the gap between the screws of a landed part, so the next
// screw sets off about when the one before it arrives.
constexpr float kScrewFallSeconds = 0.35f;
constexpr int kBubbleRejected = 12;

// Turns an int into an array index without a range check, so callers must have validated the slot
// or screw first.
std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

SDL_Rect ToSdl(const BayRect& r) {
    return {r.x, r.y, r.w, r.h};
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kBaySlotCount;
}

} // namespace

// Turns the id of a clicked zone into a screw, wire or part click. A number beyond the known
// screws or slots, or an id of another form, does nothing.
void Garage::OnBayZoneClick(Zone& zone) {
    const std::string& id = zone.GetId();
    // Accepts the prefix followed by digits alone. The test on n runs before the next digit is
    // added, so n stays at 999 or less and cannot overflow: "screw_12" gives 12, while
    // "screw_1234" fails at its fourth digit.
    auto numberAfter = [&id](const std::string& prefix, int& n) {
        if (id.rfind(prefix, 0) != 0 || id.size() == prefix.size())
            return false;
        n = 0;
        for (std::size_t i = prefix.size(); i < id.size(); ++i) {
            if (id[i] < '0' || id[i] > '9' || n > 99)
                return false;
            n = n * 10 + (id[i] - '0');
        }
        return true;
    };
    int n = 0;
    if (numberAfter("screw_", n)) {
        if (n < kBayScrewCount)
            OnBayScrewClick(n);
    } else if (id == "wire_0") {
        OnBayWireClick();
    } else if (numberAfter("part_", n)) {
        if (n < kBaySlotCount)
            OnBayPartClick(n);
    }
}

// ClickBayScrew applies the rules and updates bayWork_. This method charges the time, shows the
// result and carries out the follow-up. The ticks are added even when the screw did not turn, so
// the cost of such a click is whatever ClickBayScrew reports.
void Garage::OnBayScrewClick(int screw) {
    if (screw < 0 || screw >= kBayScrewCount)
        return;
    const BayClick click = ClickBayScrew(bayWork_, screw, IsGame1DosArt());
    GetState().AddTicks(click.ticks);
    if (click.turned) {
        PositionScrewAtRest(screw);
        PlayBaySound(false);
        if (click.screwFalls)
            StartScrewAnimation(screw, true, 0.0f);
    }
    // The follow-up must come after the fall has started. RemoveBayPart leaves a screw alone if it
    // is already marked as falling, but hides any other, and a fall does not make a hidden screw
    // visible again.
    const int slot = BaySlotOfScrew(screw);
    if (click.followUp == BayFollowUp::Remove)
        RemoveBayPart(slot);
    else if (click.followUp == BayFollowUp::Finish)
        FinishBayFit(slot);
}

// The wire belongs to the engine slot, so its follow-ups act on the engine. Unlike a screw click,
// a click that changes nothing returns before any time is charged.
void Garage::OnBayWireClick() {
    const BayClick click = ClickBayWire(bayWork_, IsGame1DosArt());
    if (!click.turned)
        return;
    UpdateBayWireImage();
    GetState().AddTicks(click.ticks);
    if (click.followUp == BayFollowUp::Remove)
        RemoveBayPart(kBaySlotEngine);
    else if (click.followUp == BayFollowUp::Finish)
        FinishBayFit(kBaySlotEngine);
}

// Takes a part out of the bay along with whatever sits on it: the carburettors go before a
// manifold, and both go before an engine. It works on a placed or still lowering spare too. Such a
// spare has not left the spares yet, and MovePartToSpares looks only at what the car carries, so
// it is not added a second time.
void Garage::RemoveBayPart(int slot) {
    if (!ValidSlot(slot) || bayWork_.slots[At(slot)] == kBayEmpty)
        return;
    RandomizeTuneLevel();
    if (slot == kBaySlotEngine || slot == kBaySlotManifold) {
        // These calls return at once for empty slots. That also ends the repeat visit when an
        // engine's removal calls the manifold's, which goes through the carburettors again.
        for (int carburetor = kBaySlotCount - 1; carburetor >= kBaySlotCarburetor0; --carburetor)
            RemoveBayPart(carburetor);
        if (slot == kBaySlotEngine)
            RemoveBayPart(kBaySlotManifold);
    }
    if (engineBay_)
        engineBay_->SetPartVisible(slot, false);
    MovePartToSpares(slot, EnginePictureId);
    bayWork_.slots[At(slot)] = kBayEmpty;
    partRejected_[At(slot)] = false;
    const bool dos = IsGame1DosArt();
    for (int i = 0; i < BayScrewCount(slot, dos); ++i) {
        const int screw = BayScrewOfSlot(slot, i);
        // The screws are reset with the slot, pending delays included. A leftover delay would
        // otherwise let a screw drop into an empty slot later.
        bayWork_.screws[At(screw)] = kScrewOut;
        bayWork_.screwDelay[At(screw)] = 0.0f;
        // A screw still falling out finishes its fall and hides itself then.
        if (bayWork_.screwAnimating[At(screw)] && bayWork_.screwFallsOut[At(screw)])
            continue;
        bayWork_.screwAnimating[At(screw)] = false;
        if (engineBay_)
            if (Bitmap* bitmap = engineBay_->ScrewBitmap(screw))
                bitmap->SetVisible(false);
    }
}

// Changes the car and the spares but not bayWork_, so the caller has to update the slot state. A
// slot the car has nothing in is left as it is, which makes repeated calls harmless. The spare is
// made from the car's data, so it is added before the part is removed.
void Garage::MovePartToSpares(int slot, int (*enginePicture)(int engineType)) {
    // Both games' bays number their slots alike, so game 2's take-off shares this step.
    static_assert(kBaySlotEngine == kVl2Engine && kBaySlotManifold == kVl2Manifold &&
                  kBaySlotCarburetor0 == kVl2Carburetor0);
    State& state = GetState();
    Car* car = state.GetCurrentCar();
    if (!car)
        return;
    const int maker = car->GetModelRef().maker;
    if (slot >= kBaySlotCarburetor0) {
        const int c = slot - kBaySlotCarburetor0;
        if (car->HasCarburetorAt(c)) {
            state.AddSpareCarburetor(car->GetCarburetorAt(c));
            car->RemoveCarburetor(c);
        }
    } else if (slot == kBaySlotManifold) {
        if (car->IsManifoldFitted()) {
            state.AddSpareManifold(car->GetSpecManifoldClass() < 0
                                       ? car->GetManifold()
                                       : MakeManifoldPart(car->GetManifoldType(), maker));
            car->RemoveManifold();
        }
    } else if (car->IsEngineFitted()) {
        const int type = car->GetEngineType();
        state.AddSpareEngine(car->GetSpecEngineClass() < 0
                                 ? car->GetEngine()
                                 : EnginePart(type, 0, 0, maker, enginePicture(type)));
        car->RemoveEngine();
    }
}

// ClickBayPart decides whether the slot may be filled now, or whether an engine or a manifold has
// to come first. With no current car it is given one carburettor slot.
void Garage::OnBayPartClick(int slot) {
    const Car* car = GetState().GetCurrentCar();
    switch (ClickBayPart(bayWork_, slot, car ? car->GetCarburetorSlots() : 1)) {
    case BayPartAction::NeedEngine:
        if (hud_)
            hud_->SetText("Fit an engine first");
        break;
    case BayPartAction::NeedManifold:
        if (hud_)
            hud_->SetText("Fit a manifold first");
        break;
    case BayPartAction::OpenList:
        if (slot == kBaySlotEngine)
            ShowEngineDialog();
        else if (slot == kBaySlotManifold)
            ShowManifoldDialog();
        else
            ShowCarburetorDialog(slot - kBaySlotCarburetor0);
        break;
    case BayPartAction::None:
        break;
    }
}

// Goes through OnBayPartClick rather than opening a list itself, so the same engine and manifold
// requirements apply. A negative slot means that none is empty.
void Garage::OpenFirstEmptyBaySlot() {
    const Car* car = GetState().GetCurrentCar();
    const int slot = FirstEmptyBaySlot(bayWork_, car ? car->GetCarburetorSlots() : 1);
    if (slot >= 0)
        OnBayPartClick(slot);
    else if (hud_)
        hud_->SetText("Unscrew a part first");
}

// Starts the fitting but leaves both the car and the spares unchanged. The copy in pendingEngine
// is what FinishBayFit later uses to take the engine out of the spares.
void Garage::SwapEngine(const EnginePart& engine) {
    // Only an empty slot takes a spare: anything else would put one part over another.
    if (bayWork_.slots[kBaySlotEngine] != kBayEmpty) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Garage::SwapEngine: the engine slot is not empty");
        return;
    }
    bayWork_.pendingEngine = engine;
    BeginBayFit(kBaySlotEngine);
}

void Garage::SwapManifold(const Part& part) {
    if (bayWork_.slots[kBaySlotManifold] != kBayEmpty) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Garage::SwapManifold: the manifold slot is not empty");
        return;
    }
    bayWork_.pendingManifold = part;
    BeginBayFit(kBaySlotManifold);
}

// The carburettor number runs from 0 to 2 and indexes the pending parts, while the bay's own
// arrays are indexed by the slot, which is that number plus kBaySlotCarburetor0.
void Garage::SwapCarburetor(int carburetor, const Part& part) {
    if (carburetor < 0 || carburetor > 2)
        return;
    const int slot = kBaySlotCarburetor0 + carburetor;
    if (bayWork_.slots[At(slot)] != kBayEmpty) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Garage::SwapCarburetor: slot %d is not empty", slot);
        return;
    }
    bayWork_.pendingCarburetors[At(carburetor)] = part;
    BeginBayFit(slot);
}

// Starts the drop of a spare the caller has already stored as pending. From here UpdatePartRemoval
// moves it each frame, and it stays kBayLowering until it lands, is refused or is removed.
void Garage::BeginBayFit(int slot) {
    bayWork_.slots[At(slot)] = kBayLowering;
    bayWork_.lowerTimer[At(slot)] = 0.0f;
    if (!engineBay_)
        return;
    const BayEntry entry = engineBay_->CurrentLayout().entries[At(slot)];
    bayWork_.partTarget[At(slot)] = {entry.x, entry.y};
    // Start and target share x, so the part comes straight down. It begins with its lower edge on
    // the top of the view: with the view at y 20 and a part 50 high, the start is y -30.
    bayWork_.partStart[At(slot)] = {entry.x, BayViewRect().y - entry.h};
    engineBay_->SetPartPicture(slot, entry.picture);
    engineBay_->SetPartVisible(slot, true);
    engineBay_->UpdateZoneRects();
    if (slot == kBaySlotEngine)
        UpdateBayWireImage();
    PositionPartImage(slot, bayWork_.partStart[At(slot)].y, entry.Rect());
}

// The moment a placed spare really changes hands: it must be taken from the spares before it goes
// on the car, so a part that is no longer there cannot be fitted. Without a current car nothing
// changes and the slot stays placed.
void Garage::FinishBayFit(int slot) {
    State& state = GetState();
    Car* car = state.GetCurrentCar();
    if (!car)
        return;
    bool taken = false;
    if (slot == kBaySlotEngine) {
        taken = state.TakeSpareEngine(bayWork_.pendingEngine);
        if (taken)
            car->SetEngine(bayWork_.pendingEngine);
    } else if (slot == kBaySlotManifold) {
        taken = state.TakeSpare(kPartManifold, bayWork_.pendingManifold);
        if (taken) {
            // Removing a manifold takes its carburettors along, but a car saved without one may
            // still carry some: they come off into the spares instead of vanishing under it.
            for (int c = 0; c < 3; ++c)
                MovePartToSpares(kBaySlotCarburetor0 + c, EnginePictureId);
            car->SetManifold(bayWork_.pendingManifold);
            for (int c = 0; c < 3; ++c)
                car->RemoveCarburetor(c);
        }
    } else {
        const int c = slot - kBaySlotCarburetor0;
        taken = state.TakeSpare(kPartCarburetor, bayWork_.pendingCarburetors[At(c)]);
        if (taken)
            car->InstallCarburetor(c, bayWork_.pendingCarburetors[At(c)]);
    }
    // The slot has to leave kBayPlaced on both paths, because InitBaySlotStates, run by SyncBay
    // below, skips placed slots. For a fitted one it then sets the screws to tight.
    if (taken) {
        bayWork_.slots[At(slot)] = kBayFitted;
    } else {
        // The spare was sold while it sat in the bay: nothing goes on.
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "Garage::FinishBayFit: the spare for slot %d is no longer among the spares", slot);
        bayWork_.slots[At(slot)] = kBayEmpty;
        for (int i = 0; i < BayScrewCount(slot, IsGame1DosArt()); ++i)
            bayWork_.screws[At(BayScrewOfSlot(slot, i))] = kScrewOut;
    }
    RandomizeTuneLevel();
    SyncBay();
}

// Draws one of the 13 levels from 0 to 12 and gives the same value to the car and the bay, so the
// two agree. Removing a part and finishing a fit both call it, so an earlier tuning is lost.
void Garage::RandomizeTuneLevel() {
    Car* car = GetState().GetCurrentCar();
    if (!car)
        return;
    const int level = std::uniform_int_distribution<int>(0, 12)(GetRandomEngine());
    car->SetTuneLevel(level);
    if (engineBay_)
        engineBay_->SetTuneLevel(level);
}

// The per-frame step of the bay. Despite its name it also lowers chosen spares and settles their
// landing. Screw animations advance even with no bay dialog open, but a lowering part then pauses
// where it is.
void Garage::UpdatePartRemoval(double seconds) {
    UpdateScrewAnimations(seconds);
    if (!engineBay_ || !engineBay_->CurrentDialog())
        return;
    const float dt = static_cast<float>(seconds);
    for (int slot = 0; slot < kBaySlotCount; ++slot) {
        if (bayWork_.slots[At(slot)] != kBayLowering)
            continue;
        float& timer = bayWork_.lowerTimer[At(slot)];
        timer += dt;
        const BayPoint start = bayWork_.partStart[At(slot)];
        const BayPoint target = bayWork_.partTarget[At(slot)];
        BayRect rect{target.x, target.y, 0, 0};
        if (const Bitmap* picture = engineBay_->PartBitmap(slot)) {
            const SDL_Rect full = picture->GetSurfaceRect();
            rect.w = full.w;
            rect.h = full.h;
        }
        // The clamp holds the part on its target between 1.1 and 1.5 seconds. From start -30 to
        // target 70, a timer of 0.55 gives t 0.5 and y 20.
        const float t = std::clamp(timer / kLowerSeconds, 0.0f, 1.0f);
        PositionPartImage(slot, start.y + static_cast<int>(static_cast<float>(target.y - start.y) * t), rect);
        if (timer < kLandSeconds)
            continue;
        PositionPartImage(slot, target.y, rect);
        // A refused part empties the slot again without touching the car, the spares or the
        // tuning. It costs a third more than the normal work time, multiplied first so that
        // integer division loses little: 10 becomes 40 / 3, which is 13.
        if (partRejected_[At(slot)]) {
            partRejected_[At(slot)] = false;
            engineBay_->SetPartVisible(slot, false);
            bayWork_.slots[At(slot)] = kBayEmpty;
            engineBay_->UpdateZoneRects();
            bubbles_[kBubbleRejected]->SetVisible(true);
            GetState().AddTicks(BayWorkTime(slot) * 4 / 3);
            continue;
        }
        PlayBaySound(true);
        GetState().AddTicks(BayWorkTime(slot));
        // Placed is not yet fitted: the screws count as out although they drop into view, and an
        // engine's wire is loose. The car gets the part when a later click reports
        // BayFollowUp::Finish.
        bayWork_.slots[At(slot)] = kBayPlaced;
        const bool dos = IsGame1DosArt();
        for (int i = 0; i < BayScrewCount(slot, dos); ++i) {
            const int screw = BayScrewOfSlot(slot, i);
            bayWork_.screws[At(screw)] = kScrewOut;
            // The delays are 0, 0.35, 0.7 seconds and so on, so the screws arrive one after
            // another.
            StartScrewAnimation(screw, false, static_cast<float>(i) * kScrewFallSeconds);
        }
        if (slot == kBaySlotEngine) {
            bayWork_.wireAttached = false;
            UpdateBayWireImage();
        }
    }
}

// Starts a screw's fall or drop, or puts it off. The direction is stored before the delay is
// checked because UpdateScrewAnimations reads it back when it calls here again with no delay left.
void Garage::StartScrewAnimation(int screw, bool fallsOut, float delay) {
    if (screw < 0 || screw >= kBayScrewCount)
        return;
    const std::size_t s = At(screw);
    bayWork_.screwFallsOut[s] = fallsOut;
    Bitmap* bitmap = engineBay_ ? engineBay_->ScrewBitmap(screw) : nullptr;
    if (delay > 0.0f) {
        bayWork_.screwAnimating[s] = false;
        bayWork_.screwDelay[s] = delay;
        // A screw waiting to drop in must not show at its place beforehand.
        if (!fallsOut && bitmap)
            bitmap->SetVisible(false);
        return;
    }
    bayWork_.screwDelay[s] = 0.0f;
    bayWork_.screwElapsed[s] = 0.0f;
    bayWork_.screwAnimating[s] = true;
    const BayRect view = BayViewRect();
    const int restY = engineBay_ ? engineBay_->ScrewPosition(screw).y : 0;
    if (fallsOut) {
        bayWork_.screwStartY[s] = restY;
        // Screw heights are those of the lower edge, so the end lies one screw height below the
        // view. With the view ending at y 170 and a screw 9 high, the end is 179 and the screw's
        // top is at 170, just out of sight.
        bayWork_.screwEndY[s] = view.y + view.h + ScrewSourceRect(screw).h;
    } else {
        bayWork_.screwStartY[s] = view.y;
        bayWork_.screwEndY[s] = restY;
        if (bitmap)
            bitmap->SetVisible(true);
        // Placed at once, since the screw has just become visible and would otherwise show at its
        // former position until the next update.
        PositionScrewImage(screw, bayWork_.screwStartY[s]);
    }
}

// A screw is either moving or waiting, and one that starts here first moves on the next call.
// Moving from 20 to 90, it stands at 55 after 0.175 seconds. At the end a falling screw is hidden,
// while one that dropped in stays visible.
void Garage::UpdateScrewAnimations(double seconds) {
    const float dt = static_cast<float>(seconds);
    for (int screw = 0; screw < kBayScrewCount; ++screw) {
        const std::size_t s = At(screw);
        if (bayWork_.screwAnimating[s]) {
            bayWork_.screwElapsed[s] += dt;
            const float t = std::min(bayWork_.screwElapsed[s] / kScrewFallSeconds, 1.0f);
            const int start = bayWork_.screwStartY[s];
            PositionScrewImage(
                screw, start + static_cast<int>(static_cast<float>(bayWork_.screwEndY[s] - start) * t));
            if (t >= 1.0f) {
                bayWork_.screwAnimating[s] = false;
                if (bayWork_.screwFallsOut[s] && engineBay_)
                    if (Bitmap* bitmap = engineBay_->ScrewBitmap(screw))
                        bitmap->SetVisible(false);
            }
        } else if (bayWork_.screwDelay[s] > 0.0f) {
            bayWork_.screwDelay[s] -= dt;
            if (bayWork_.screwDelay[s] <= 0.0f)
                StartScrewAnimation(screw, bayWork_.screwFallsOut[s], 0.0f);
        }
    }
}

// Outside the DOS art, the screw's state decides how much of its picture shows, counted from the
// top: for a picture 30 high, states 0, 1 and 2 give heights of 10, 20 and 30. The DOS art has a
// separate picture for each state and uses it whole.
BayRect Garage::ScrewSourceRect(int screw) const {
    if (!engineBay_)
        return {};
    const BayPictureSize size = engineBay_->ScrewSize(screw);
    if (IsGame1DosArt())
        return {0, 0, size.w, size.h};
    const int state = std::clamp(bayWork_.screws[At(std::clamp(screw, 0, kBayScrewCount - 1))], 0, 2);
    return {0, 0, size.w, size.h / 3 * (state + 1)};
}

// Draws the screw with its lower edge at bottomY, so a taller source rises upwards while the lower
// edge stays put. Nothing happens unless the overview dialog exists and has the image.
void Garage::PositionScrewImage(int screw, int bottomY) {
    if (!engineBay_ || screw < 0 || screw >= kBayScrewCount)
        return;
    Dialog* overview = engineBay_->GetOverviewDialog();
    DialogImage* image = overview ? overview->FindImage("screw_" + std::to_string(screw)) : nullptr;
    if (!image)
        return;
    if (IsGame1DosArt())
        if (AssetManager* assets = GetState().GetAssetManager())
            engineBay_->SetScrewPicture(
                screw, assets->GetDosLib2Picture(89 - bayWork_.screws[At(screw)], Palette12{}, false));
    const BayRect source = ScrewSourceRect(screw);
    const BayPoint at = engineBay_->ScrewPosition(screw);
    image->source = ToSdl(source);
    ClipDialogImage(*image, ToSdl(BayClipRect()), {at.x, bottomY - source.h, source.w, source.h});
}

void Garage::PositionScrewAtRest(int screw) {
    if (engineBay_)
        PositionScrewImage(screw, engineBay_->ScrewPosition(screw).y);
}

// Here y is the upper edge, unlike for screws, and it replaces rect.y, which is ignored. Clipping
// to the bay keeps a part on its way down from being drawn over the surroundings.
void Garage::PositionPartImage(int slot, int y, const BayRect& rect) {
    if (!engineBay_)
        return;
    Dialog* overview = engineBay_->GetOverviewDialog();
    DialogImage* image = overview ? overview->FindImage(BayPartImageName(slot)) : nullptr;
    if (image)
        ClipDialogImage(*image, ToSdl(BayClipRect()), {rect.x, y, rect.w, rect.h});
}

// Moves the wire's click zone together with its picture, since the attached and the detached wire
// have their own places in the layout. A change to wireAttached needs this call to become visible.
void Garage::UpdateBayWireImage() {
    if (!engineBay_)
        return;
    const BayEntry wire =
        engineBay_->CurrentLayout().entries[bayWork_.wireAttached ? kBayWireAttached : kBayWireDetached];
    engineBay_->SetWirePicture(wire.picture, wire.Rect());
    if (Dialog* overview = engineBay_->GetOverviewDialog())
        if (Zone* zone = overview->FindZone("wire_0"))
            zone->SetRect(wire.x, wire.y, wire.w, wire.h);
}

BayParts Garage::GetBayParts() {
    const Car* car = GetState().GetCurrentCar();
    return BayPartsShown(bayWork_, car ? BayPartsFromCar(*car) : BayParts{});
}

// Brings the bay into line with the current car. The order matters: the engine bay re-reads the
// car, the slot states are then taken from the engine bay, and the pictures are shown from those
// states.
void Garage::SyncBay() {
    if (!engineBay_)
        return;
    const std::shared_ptr<Car> car = GetState().GetCurrentCarShared();
    // The states describe one car: for another, every slot starts again from that car and
    // a spare dropping in for the old one stays in the spares.
    if (car && bayWork_.car.lock() != car) {
        for (int slot = 0; slot < kBaySlotCount; ++slot) {
            // Empty is one of the two states InitBaySlotStates re-reads, so the new car's parts
            // can take over here. A slot left lowering or placed would carry the old car's job on.
            bayWork_.slots[At(slot)] = kBayEmpty;
            partRejected_[At(slot)] = false;
        }
        bayWork_.screwAnimating.fill(false);
        bayWork_.screwDelay.fill(0.0f);
        bayWork_.car = car;
    }
    engineBay_->RefreshFromCar();
    InitBaySlotStates();
    ShowBaySlots();
}

void Garage::InitBaySlotStates() {
    if (!engineBay_ || !GetState().GetCurrentCar())
        return;
    const bool dos = IsGame1DosArt();
    for (int slot = 0; slot < kBaySlotCount; ++slot) {
        int& state = bayWork_.slots[At(slot)];
        // Slots that are lowering or placed hold unfinished work the car knows nothing about, so
        // they keep their state. For a fitted part the screws and the wire go back to fully
        // fastened, even if some had been loosened.
        if (state != kBayFitted && state != kBayEmpty)
            continue;
        const bool fitted = engineBay_->IsPartFitted(slot);
        state = fitted ? kBayFitted : kBayEmpty;
        for (int i = 0; i < BayScrewCount(slot, dos); ++i)
            bayWork_.screws[At(BayScrewOfSlot(slot, i))] = fitted ? kScrewTight : kScrewOut;
        if (slot == kBaySlotEngine)
            bayWork_.wireAttached = fitted;
    }
}

// Shows what bayWork_ says without changing a slot or screw state, so the states must be up to
// date before the call.
void Garage::ShowBaySlots() {
    if (!engineBay_)
        return;
    UpdateBayWireImage();
    const bool dos = IsGame1DosArt();
    for (int slot = 0; slot < kBaySlotCount; ++slot) {
        const int state = bayWork_.slots[At(slot)];
        engineBay_->SetPartVisible(slot, state != kBayEmpty);
        // The screws of a placed part may still be dropping in while their state is kScrewOut. The
        // loop below would hide them, so their pictures are left to the animation.
        if (state == kBayPlaced)
            continue;
        for (int i = 0; i < BayScrewCount(slot, dos); ++i) {
            const int screw = BayScrewOfSlot(slot, i);
            const bool shown =
                state != kBayEmpty && state != kBayLowering && bayWork_.screws[At(screw)] != kScrewOut;
            if (Bitmap* bitmap = engineBay_->ScrewBitmap(screw))
                bitmap->SetVisible(shown);
            if (shown)
                PositionScrewAtRest(screw);
        }
    }
    // The screws only the DOS art has stay off the Amiga screen.
    for (int screw = 0; screw < kBayScrewCount; ++screw)
        if (!BayScrewExists(screw, dos))
            if (Bitmap* bitmap = engineBay_->ScrewBitmap(screw))
                bitmap->SetVisible(false);
}
