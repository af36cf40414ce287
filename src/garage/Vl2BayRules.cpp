/*
 * Maps screws to engine-bay slots and moves a Vl2BayState through its states as clicks come in. A
 * fitted part turns loosening on its first click and asks for TakeOff once everything holding it
 * is undone; a placed spare runs the other way and ends in PutOn. The click functions never empty
 * or fit a slot themselves: the caller acts on the returned follow-up, and Vl2SlotEmptied or
 * Vl2SyncSlots writes the new slot state. The screw layout depends on dos and manifoldRow, so
 * calls on one bay must agree on both.
 */
#include "garage/Vl2BayRules.h"

#include "game/PartTables.h"
#include "race/CarPerformance.h"

#include <algorithm>
#include <cstddef>

namespace garage {

namespace {

std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kVl2SlotCount;
}

// With a count of 0 the loop never runs and the answer is true, which leaves the Amiga engine
// depending on the wire alone.
bool AllScrewsAre(const Vl2BayState& bay, int slot, int state, bool dos, int manifoldRow) {
    const int first = Vl2BayFirstScrew(slot, dos);
    const int count = Vl2BayScrewCount(slot, dos, manifoldRow);
    for (int n = first; n < first + count && n < kVl2ScrewCount; ++n)
        if (bay.screws[At(n)] != state)
            return false;
    return true;
}

} // namespace

// DOS screws run 0 for the engine, 1-2 for the manifold and 3-5 for the carburettors. Amiga screws
// run 0-5 for the manifold, then in pairs from 6, so slot 3 starts at 6 + (3 - 2) * 2 = 8.
// Vl2BaySlotOfScrew is the inverse and has to change along with it.
int Vl2BayFirstScrew(int slot, bool dos) {
    if (!ValidSlot(slot))
        return 0;
    if (dos)
        return slot == kVl2Engine ? 0 : slot == kVl2Manifold ? 1 : slot + 1;
    return slot <= kVl2Manifold ? 0 : 6 + (slot - kVl2Carburetor0) * 2;
}

int Vl2BayScrewCount(int slot, bool dos, int manifoldRow) {
    if (!ValidSlot(slot))
        return 0;
    if (dos)
        return slot == kVl2Manifold ? 2 : 1;
    if (slot == kVl2Engine)
        return 0;
    if (slot == kVl2Manifold)
        return manifoldRow == kVl2SixScrewManifoldRow ? 6 : 4;
    return 2;
}

int Vl2BaySlotOfScrew(int screw, bool dos) {
    if (screw < 0 || screw >= kVl2ScrewCount)
        return -1;
    if (dos) {
        if (screw == 0)
            return kVl2Engine;
        if (screw <= 2)
            return kVl2Manifold;
        return screw - 1 < kVl2SlotCount ? screw - 1 : -1;
    }
    // Six numbers stay reserved for the manifold even when it has four screws; screw 9 gives (9 -
    // 6) / 2 + 2 = slot 3.
    return screw < 6 ? kVl2Manifold : (screw - 6) / 2 + kVl2Carburetor0;
}

// A placed spare is in the way as much as a fitted part, and the carburettors count as stacked
// too: slot 2 needs 3 and 4 empty.
bool Vl2BayPartsAboveRemoved(const Vl2BayState& bay, int slot) {
    for (int above = std::max(slot + 1, 0); above < kVl2SlotCount; ++above)
        if (bay.slots[At(above)] != kVl2Empty)
            return false;
    return true;
}

bool Vl2BayAllScrewsOut(const Vl2BayState& bay, int slot, bool dos, int manifoldRow) {
    return ValidSlot(slot) && AllScrewsAre(bay, slot, kVl2ScrewOut, dos, manifoldRow) &&
           (slot != kVl2Engine || !bay.wireAttached);
}

bool Vl2BayAllScrewsIn(const Vl2BayState& bay, int slot, bool dos, int manifoldRow) {
    return ValidSlot(slot) && AllScrewsAre(bay, slot, kVl2ScrewIn, dos, manifoldRow) &&
           (slot != kVl2Engine || bay.wireAttached);
}

void Vl2SyncSlots(Vl2BayState& bay, const std::array<bool, kVl2SlotCount>& present, bool sameCar, bool dos) {
    for (int slot = 0; slot < kVl2SlotCount; ++slot) {
        // Other states are overwritten, so a half-loosened part that the car still has goes back
        // to fitted with its screws in.
        if (sameCar && bay.slots[At(slot)] == kVl2Placed)
            continue;
        const bool has = present[At(slot)];
        bay.slots[At(slot)] = has ? kVl2Fitted : kVl2Empty;
        int count = 0;
        if (dos)
            count = Vl2BayScrewCount(slot, true, 0);
        else
            count = slot == kVl2Engine ? 0 : slot == kVl2Manifold ? 6 : 2;
        const int first = Vl2BayFirstScrew(slot, dos);
        for (int n = first; n < first + count && n < kVl2ScrewCount; ++n)
            bay.screws[At(n)] = has ? kVl2ScrewIn : kVl2ScrewOut;
        if (slot == kVl2Engine)
            bay.wireAttached = has;
    }
}

Vl2Click Vl2ClickScrew(Vl2BayState& bay, int screw, bool dos, int manifoldRow) {
    Vl2Click click;
    const int slot = Vl2BaySlotOfScrew(screw, dos);
    if (slot < 0)
        return click;
    int& state = bay.slots[At(slot)];
    if (state == kVl2Fitted) {
        if (!Vl2BayPartsAboveRemoved(bay, slot)) {
            click.blocked = true;
            return click;
        }
        state = kVl2Loosening;
    }
    int& turn = bay.screws[At(screw)];
    if (state == kVl2Loosening) {
        // A screw takes two clicks to come out, 0 to 1 to 2, and the clamp holds it at 2 after
        // that.
        turn = std::min(turn + 1, kVl2ScrewOut);
        click.turned = true;
        if (Vl2BayAllScrewsOut(bay, slot, dos, manifoldRow))
            click.followUp = Vl2FollowUp::TakeOff;
    } else if (state == kVl2Placed) {
        turn = std::max(turn - 1, kVl2ScrewIn);
        click.turned = true;
        if (Vl2BayAllScrewsIn(bay, slot, dos, manifoldRow))
            click.followUp = Vl2FollowUp::PutOn;
    }
    // A click on an empty slot's screw also gets here: nothing turns, but a rebuild is still asked
    // for.
    click.rebuild = true;
    return click;
}

Vl2Click Vl2ClickWire(Vl2BayState& bay, bool dos, int manifoldRow) {
    Vl2Click click;
    int& engine = bay.slots[kVl2Engine];
    if (engine == kVl2Fitted) {
        if (!Vl2BayPartsAboveRemoved(bay, kVl2Engine)) {
            click.blocked = true;
            return click;
        }
        engine = kVl2Loosening;
    }
    if (engine != kVl2Loosening && engine != kVl2Placed)
        return click;
    // Unlike a screw, the wire flips on each click, so it can go back on a loosening engine. A
    // follow-up comes only when the engine's screws agree with it.
    bay.wireAttached = !bay.wireAttached;
    click.turned = true;
    if (engine == kVl2Loosening && Vl2BayAllScrewsOut(bay, kVl2Engine, dos, manifoldRow))
        click.followUp = Vl2FollowUp::TakeOff;
    else if (engine == kVl2Placed && Vl2BayAllScrewsIn(bay, kVl2Engine, dos, manifoldRow))
        click.followUp = Vl2FollowUp::PutOn;
    click.rebuild = true;
    return click;
}

void Vl2SlotEmptied(Vl2BayState& bay, int slot, bool dos, int manifoldRow) {
    if (!ValidSlot(slot))
        return;
    bay.slots[At(slot)] = kVl2Empty;
    const int first = Vl2BayFirstScrew(slot, dos);
    const int count = Vl2BayScrewCount(slot, dos, manifoldRow);
    for (int n = first; n < first + count && n < kVl2ScrewCount; ++n)
        bay.screws[At(n)] = kVl2ScrewOut;
}

// Takes the lowest empty slot within the carburettor limit, and only if the slot below is fitted;
// a placed or loosening part below gives -1. With carburetorSlots 2, slot 4 is skipped because 4 -
// 2 >= 2.
int Vl2PickEmptySlot(const Vl2BayState& bay, int carburetorSlots) {
    for (int slot = 0; slot < kVl2SlotCount; ++slot) {
        if (bay.slots[At(slot)] != kVl2Empty)
            continue;
        if (carburetorSlots >= 0 && slot >= kVl2Carburetor0 && slot - kVl2Carburetor0 >= carburetorSlots)
            continue;
        if (slot == kVl2Engine || bay.slots[At(slot - 1)] == kVl2Fitted)
            return slot;
        return -1;
    }
    return -1;
}

int Vl2FitTicks(int slot, bool fits) {
    const int ticks = slot == kVl2Engine ? 900 : slot == kVl2Manifold ? 450 : 225;
    // Multiplying before dividing keeps these exact: 900 becomes 1200, 450 becomes 600, 225
    // becomes 300.
    return fits ? ticks : ticks * 4 / 3;
}

bool Vl2EngineFits(const EnginePart& engine, int carMaker) {
    return !EngineRejected(true, engine, carMaker);
}

bool Vl2ManifoldFits(const Part& manifold, int carMaker, int carEngineType) {
    return !ManifoldRejected(true, manifold, carMaker, carEngineType);
}

bool Vl2CarburetorFits(const Part& carburetor, int carMaker, int carManifoldType) {
    return !CarburetorRejected(true, carburetor, carMaker, carManifoldType);
}

int Vl2RandomTune(std::uint32_t draw) {
    // The remainder is taken while draw is unsigned, so it is 0-8; a draw of 13 gives 4 - 5 = step
    // -1.
    return TuneLevelFromStep(static_cast<int>(draw % 9u) - 5);
}

std::string Vl2SpareEngineName(const EnginePart& engine, const PaperPartName& paper) {
    return EngineRowName(engine, paper);
}

std::string Vl2SpareManifoldName(const Part& manifold, const PaperPartName& paper) {
    if (!manifold.name.empty())
        return manifold.name;
    // The default paper is empty, so it is tested before the call; an empty answer falls through
    // to the fixed name.
    if (paper) {
        std::string name = paper(manifold.type, manifold.vendor);
        if (!name.empty())
            return name;
    }
    return "Manifold";
}

std::string Vl2SpareCarburetorName(const Part& carburetor) {
    if (!carburetor.name.empty())
        return carburetor.name;
    switch (carburetor.type) {
    case 0:
        return "2-brl carb. Fits all models.";
    case 1:
        return "4-brl carb. Fits all models.";
    case 2:
        return "4-brl racing carb. Fits all models.";
    default:
        return "Carburetor";
    }
}

std::string Vl2SpareWearLabel(int wear) {
    return SpareWearLabel(wear);
}

} // namespace garage
