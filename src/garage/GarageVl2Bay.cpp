// The garage behind game 2's engine bay: screws and the wire turn one click at a time, a part
// whose last screw is out goes to the spares, a chosen spare sits in its slot until its screws
// are in and then goes on the car; the bay's buttons (Parts, Done, and the tuning ones).
#include "garage/Garage.h"

#include "audio/AudioManager.h"
#include "data/DosArtMode.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/BayLayout.h"
#include "garage/Vl2BayRules.h"
#include "gfx/Bubble.h"
#include "race/RaceSettings.h"
#include "scenes/Newspaper.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

#include <SDL.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace garage;

// Bubble numbers for ShowBubble: 8 when no slot can take a part, 9 to 11 when the picked slot has
// no spares of its kind, 12 when the chosen spare does not fit.
constexpr int kBubbleNoSlot = 8;
constexpr int kBubbleNoEngines = 9;
constexpr int kBubbleNoManifolds = 10;
constexpr int kBubbleNoCarburetors = 11;
constexpr int kBubbleRejected = 12;
constexpr int kScrewSound = 10;
constexpr const char* kTopPartFirst = "Take the top part off first`!";

// A plain cast: a negative number would become a huge index, so callers check the range first.
std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kVl2SlotCount;
}

// The number after `prefix` in a zone id; false for anything but plain decimal digits.
bool NumberAfter(const std::string& id, const std::string& prefix, int& n) {
    // At least one and at most four characters may follow the prefix, so the value stays at or
    // below 9999 and cannot overflow an int: "screw_12" passes, "screw_" and "screw_12345" do not.
    if (id.rfind(prefix, 0) != 0 || id.size() == prefix.size() || id.size() > prefix.size() + 4)
        return false;
    // n may already be changed when the answer is false ("screw_1x" leaves 1 in it), so it counts
    // only after true.
    n = 0;
    for (std::size_t i = prefix.size(); i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9')
            return false;
        // For "screw_12" n goes 0, 1, then 1 * 10 + 2 = 12.
        n = n * 10 + (id[i] - '0');
    }
    return true;
}

// The bay's picture of a loose engine of the type, as game 2's engine view shows it.
int Vl2EnginePicture(int engineType) {
    return BuildEngineViewLayout(EngineClassOfType(engineType), 0, 0, 0).items[kViewEngine].picture;
}

} // namespace

// The manifold's table row, on which the screw counts and checks below depend. A spare that sits
// in the slot goes before the car's own, because the car does not have it until its screws are in.
// Without a car the row is 0.
int Garage::Vl2ManifoldRow() const {
    const Car* car = GetState().GetCurrentCar();
    if (!car)
        return 0;
    if (vl2Bay_.slots[kVl2Manifold] == kVl2Placed)
        return ManifoldTableIndex(vl2HeldManifold_.type);
    return ManifoldTableIndex(car->GetManifoldType());
}

// The garage:: is needed in this and the next wrappers: inside the class the bare name finds the
// member, which hides the free function.
int Garage::Vl2BayFirstScrew(int slot) const {
    return garage::Vl2BayFirstScrew(slot, IsGame2DosArt());
}

int Garage::Vl2BayScrewCount(int slot) const {
    return garage::Vl2BayScrewCount(slot, IsGame2DosArt(), Vl2ManifoldRow());
}

int Garage::Vl2BaySlotOfScrew(int screw) const {
    return garage::Vl2BaySlotOfScrew(screw, IsGame2DosArt());
}

bool Garage::Vl2BayPartsAboveRemoved(int slot) const {
    return garage::Vl2BayPartsAboveRemoved(vl2Bay_, slot);
}

bool Garage::Vl2BayAllScrewsOut(int slot) const {
    return garage::Vl2BayAllScrewsOut(vl2Bay_, slot, IsGame2DosArt(), Vl2ManifoldRow());
}

bool Garage::Vl2BayAllScrewsIn(int slot) const {
    return garage::Vl2BayAllScrewsIn(vl2Bay_, slot, IsGame2DosArt(), Vl2ManifoldRow());
}

// The slots are matched to the current car before the dialog is rebuilt, and the dialog pointer is
// read only after the rebuild. The reset toolbar means an earlier visit's toolbar state does not
// carry over.
void Garage::OpenVl2Bay() {
    if (!GetState().GetCurrentCar())
        return;
    vl2Toolbar_ = {};
    SyncVl2BaySlots();
    Vl2BayRebuild();
    ShowDialog(vl2BayDialog_.get());
}

void Garage::SyncVl2BaySlots() {
    const std::shared_ptr<Car> car = GetState().GetCurrentCarShared();
    if (!car)
        return;
    // A weak pointer: a car sold and freed is never taken for the next one at its address.
    const bool sameCar = vl2BayCar_.lock() == car;
    // Stored only after the comparison; the other way round every car would count as the same one.
    // On the first call the weak pointer is empty, so sameCar is false.
    vl2BayCar_ = car;
    Vl2SyncSlots(vl2Bay_,
                 {car->IsEngineFitted(), car->IsManifoldFitted(), car->HasCarburetorAt(0),
                  car->HasCarburetorAt(1), car->HasCarburetorAt(2)},
                 sameCar, IsGame2DosArt());
}

// Sends a zone click on by its id. A "screw_" id without a proper number matches none of the later
// tests either and does nothing.
void Garage::OnVl2BayClick(const std::string& id) {
    int n = 0;
    if (NumberAfter(id, "screw_", n)) {
        OnVl2ScrewClick(n);
        return;
    }
    if (id == "tune_a" || id == "tune_b") {
        OnVl2TuneBoltClick(id == "tune_b");
        return;
    }
    // Screws and tune bolts were handled above and answer during tuning as well; the wire and the
    // parts do not.
    if (vl2Toolbar_.tuning)
        return;
    if (id == "wire")
        OnVl2WireClick();
    else if (id.rfind("part_", 0) == 0)
        PickVl2EmptySlot();
}

// Vl2ClickScrew decides what the click means, and this method carries the answer out: the message,
// the sound, and moving the part between car and spares. A blocked click ends at the message.
void Garage::OnVl2ScrewClick(int screw) {
    if (!GetState().GetCurrentCar())
        return;
    const bool dos = IsGame2DosArt();
    const Vl2Click click = Vl2ClickScrew(vl2Bay_, screw, dos, Vl2ManifoldRow());
    if (click.blocked) {
        ShowBayMessage(kTopPartFirst);
        return;
    }
    if (click.turned)
        PlayScrewSound();
    const int slot = garage::Vl2BaySlotOfScrew(screw, dos);
    if (click.followUp == Vl2FollowUp::TakeOff)
        TakeOffVl2Part(slot);
    else if (click.followUp == Vl2FollowUp::PutOn)
        PutOnVl2Part(slot);
    // Only a request is noted here; the dialog is not rebuilt within the click.
    if (click.rebuild)
        vl2BayRebuild_ = true;
}

// Works like a screw click, but the wire belongs to the engine, so whatever follows is done to the
// engine slot.
void Garage::OnVl2WireClick() {
    if (!GetState().GetCurrentCar())
        return;
    const Vl2Click click = Vl2ClickWire(vl2Bay_, IsGame2DosArt(), Vl2ManifoldRow());
    if (click.blocked) {
        ShowBayMessage(kTopPartFirst);
        return;
    }
    if (click.turned)
        PlayScrewSound();
    if (click.followUp == Vl2FollowUp::TakeOff)
        TakeOffVl2Part(kVl2Engine);
    else if (click.followUp == Vl2FollowUp::PutOn)
        PutOnVl2Part(kVl2Engine);
    if (click.rebuild)
        vl2BayRebuild_ = true;
}

void Garage::RetuneVl2ForDosData() {
    if (!IsVl2DosMode())
        return;
    if (Car* car = GetState().GetCurrentCar())
        car->SetGame2Tune(Vl2RandomTune(static_cast<std::uint32_t>(GetRandomEngine()())));
}

void Garage::TakeOffVl2Part(int slot) {
    if (!GetState().GetCurrentCar() || !ValidSlot(slot))
        return;
    // The screws that come out are those of the part as it stood, before it leaves the car.
    const int row = Vl2ManifoldRow();
    // The part leaves the car first, then the bay's slot is emptied with the row read above.
    MovePartToSpares(slot, Vl2EnginePicture);
    RetuneVl2ForDosData();
    Vl2SlotEmptied(vl2Bay_, slot, IsGame2DosArt(), row);
}

void Garage::PutOnVl2Part(int slot) {
    State& state = GetState();
    Car* car = state.GetCurrentCar();
    if (!car || !ValidSlot(slot))
        return;
    // Read before the car changes, so each slot emptied below uses the same row.
    const int row = Vl2ManifoldRow();
    // The very spare that was chosen leaves the list; one sold while it sat in the bay is gone,
    // and then nothing goes on.
    bool taken = false;
    if (slot == kVl2Engine) {
        // The spare must leave the list before the car gets it; on failure the car is left as it
        // is, so no part is doubled.
        taken = state.TakeSpareEngine(vl2HeldEngine_);
        if (taken)
            car->SetEngine(vl2HeldEngine_);
    } else if (slot == kVl2Manifold) {
        taken = state.TakeSpare(kPartManifold, vl2HeldManifold_);
        if (taken) {
            // Only a save leaves carburettors on a car without its manifold; the new manifold
            // goes on without any, so they go to the spares instead of vanishing.
            for (int j = 0; j < 3; ++j)
                if (car->HasCarburetorAt(j)) {
                    state.AddSpareCarburetor(car->GetCarburetorAt(j));
                    Vl2SlotEmptied(vl2Bay_, kVl2Carburetor0 + j, IsGame2DosArt(), row);
                }
            car->SetManifold(vl2HeldManifold_);
            // Runs after the loop above has handed the carburettors to the spares; clearing the
            // places earlier would lose them.
            for (int j = 0; j < 3; ++j)
                car->RemoveCarburetor(j);
        }
    } else {
        // Any slot that is neither engine nor manifold is a carburettor's, and the difference is
        // its place on the manifold: kVl2Carburetor0 + 1 gives 1.
        const Part& held = vl2HeldCarburetors_[At(slot - kVl2Carburetor0)];
        taken = state.TakeSpare(kPartCarburetor, held);
        if (taken)
            car->InstallCarburetor(slot - kVl2Carburetor0, held);
    }
    if (!taken) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "Garage::PutOnVl2Part: the spare for slot %d is no longer among the spares", slot);
        // The slot goes back to empty, and for an engine the wire comes loose too. The return
        // skips the fitted mark and the new tune.
        Vl2SlotEmptied(vl2Bay_, slot, IsGame2DosArt(), row);
        if (slot == kVl2Engine)
            vl2Bay_.wireAttached = false;
        return;
    }
    vl2Bay_.slots[At(slot)] = kVl2Fitted;
    RetuneVl2ForDosData();
}

void Garage::PickVl2EmptySlot() {
    const Car* car = GetState().GetCurrentCar();
    // Stays -1 without a car. A manifold still being screwed in already counts for the number of
    // carburettor places.
    int carburetorSlots = -1;
    if (car)
        carburetorSlots = CarburetorSlotsForManifold(
            vl2Bay_.slots[kVl2Manifold] == kVl2Placed ? vl2HeldManifold_.type : car->GetManifoldType());
    const int slot = Vl2PickEmptySlot(vl2Bay_, carburetorSlots);
    if (slot < 0)
        ShowBubble(kBubbleNoSlot);
    else
        Vl2BayShowSpares(slot);
}

// Rows are added in the order of the spares, because FitVl2Spare uses the chosen row as an index
// into that same list. Sorting or filtering here would fit the wrong part.
void Garage::Vl2BayShowSpares(int slot) {
    if (!ValidSlot(slot))
        return;
    State& state = GetState();
    const Newspaper* paper = state.GetNewspaper();
    const PaperPartName engineName = [paper](int kind, int maker) {
        return paper ? paper->EngineName(kind, maker) : std::string();
    };
    const PaperPartName manifoldName = [paper](int kind, int maker) {
        return paper ? paper->ManifoldName(kind, maker) : std::string();
    };
    std::vector<std::string> rows;
    const char* title = "Spare carburetors";
    int emptyBubble = kBubbleNoCarburetors;
    if (slot == kVl2Engine) {
        title = "Spare engines";
        emptyBubble = kBubbleNoEngines;
        for (const EnginePart& engine : state.GetSpareEngines())
            rows.push_back(Vl2SpareEngineName(engine, engineName) + " " + Vl2SpareWearLabel(engine.wear));
    } else if (slot == kVl2Manifold) {
        title = "Spare manifolds";
        emptyBubble = kBubbleNoManifolds;
        for (const Part& part : state.GetSpareManifolds())
            rows.push_back(Vl2SpareManifoldName(part, manifoldName) + " " + Vl2SpareWearLabel(part.wear));
    } else {
        for (const Part& part : state.GetSpareCarburetors())
            rows.push_back(Vl2SpareCarburetorName(part) + " " + Vl2SpareWearLabel(part.wear));
    }
    if (rows.empty()) {
        ShowBubble(emptyBubble);
        return;
    }
    // The old list may be on show; it must not be drawn once it is gone.
    if (vl2BaySpares_ && dialog_ == vl2BaySpares_.get())
        dialog_ = nullptr;
    vl2BaySpares_ = MakeVl2SpareList(title, std::move(rows), slot);
    ShowDialog(vl2BaySpares_.get());
}

void Garage::OnVl2SpareButton(int slot, int id) {
    if (!vl2BaySpares_)
        return;
    // Read before the list is hidden. Only button 0 with a row selected goes on to fit a spare;
    // otherwise the bay simply returns.
    const int row = vl2BaySpares_->GetSelectedIndex();
    vl2BaySpares_->Hide();
    ShowDialog(vl2BayDialog_.get());
    if (id == 0 && row >= 0)
        FitVl2Spare(slot, row);
}

void Garage::FitVl2Spare(int slot, int row) {
    State& state = GetState();
    const Car* car = state.GetCurrentCar();
    if (!car || !ValidSlot(slot) || row < 0)
        return;
    const int maker = car->GetModelRef().maker;
    bool fits = false;
    if (slot == kVl2Engine) {
        const auto& spares = state.GetSpareEngines();
        if (At(row) >= spares.size())
            return;
        // A copy: the engine stays among the spares until PutOnVl2Part takes it out. A misfit also
        // overwrites the held copy, but its slot is not marked as placed.
        vl2HeldEngine_ = spares[At(row)];
        fits = Vl2EngineFits(vl2HeldEngine_, maker);
    } else if (slot == kVl2Manifold) {
        const auto& spares = state.GetSpareManifolds();
        if (At(row) >= spares.size())
            return;
        vl2HeldManifold_ = spares[At(row)];
        fits = Vl2ManifoldFits(vl2HeldManifold_, maker, car->GetEngineType());
    } else {
        const auto& spares = state.GetSpareCarburetors();
        if (At(row) >= spares.size())
            return;
        Part& held = vl2HeldCarburetors_[At(slot - kVl2Carburetor0)];
        held = spares[At(row)];
        fits = Vl2CarburetorFits(held, maker, car->GetManifoldType());
    }
    // Time is charged before the fit is acted on, so a refused spare goes through the same call.
    state.AddTicks(Vl2FitTicks(slot, fits));
    if (!fits) {
        ShowBubble(kBubbleRejected);
        return;
    }
    // Must come before the screws are counted: for a manifold, Vl2ManifoldRow reads the held spare
    // only once the slot is marked as placed.
    vl2Bay_.slots[At(slot)] = kVl2Placed;
    const int first = Vl2BayFirstScrew(slot);
    const int count = Vl2BayScrewCount(slot);
    // With first 4 and count 3, screws 4, 5 and 6 are set to out; the second bound keeps the index
    // inside the array.
    for (int n = first; n < first + count && n < kVl2ScrewCount; ++n)
        vl2Bay_.screws[At(n)] = kVl2ScrewOut;
    if (slot == kVl2Engine)
        vl2Bay_.wireAttached = false;
    vl2BayRebuild_ = true;
}

void Garage::OnVl2BayButton(int id) {
    switch (id) {
    case 0:
        StartVl2Tuning();
        break;
    case 1:
        // During tuning the Parts button answers only with the DOS art.
        if (!vl2Toolbar_.tuning || IsGame2DosArt())
            PickVl2EmptySlot();
        break;
    case 2:
        // While tuning, Done only ends the tuning; it takes another press to close the bay.
        if (vl2Toolbar_.tuning) {
            EndVl2Tuning();
            break;
        }
        if (vl2BayDialog_)
            vl2BayDialog_->Hide();
        ShowDialog(nullptr);
        break;
    case 3:
    case 4:
        // Button 3 shifts the tune by -1, button 4 by +1.
        ShiftVl2Tune(id == 3 ? -1 : 1);
        break;
    default:
        break;
    }
}

void Garage::PlayScrewSound() {
    if (!audio_)
        return;
    // Both ends are included, so the divisor runs from 140 to 159 and the last argument from 25568
    // down to 22512 in whole numbers; the clicks vary a little.
    const int r = std::uniform_int_distribution<int>(0, 19)(GetRandomEngine());
    audio_->PlaySound(kScrewSound, 0.734375f, 3579545 / (140 + r));
}
