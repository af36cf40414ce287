/*
 * Applies clicks in the engine bay to a BayWork and reports what the caller must do next. The
 * first turn on a fitted slot makes it loosening; when its last screw is out the answer is Remove,
 * and when the last screw of a placed part is tight it is Finish. The engine's wire counts like
 * one more screw in both tests. Other slot changes, such as to empty or back to fitted, are not
 * made here.
 */
#include "garage/BayWork.h"

#include <cstddef>

namespace garage {

namespace {

std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kBaySlotCount;
}

// Looks only at screws the art has; in the Amiga art screws 6 to 8 would otherwise block a
// carburettor. A slot without screws passes.
bool AllScrewsAre(const BayWork& work, int slot, int state, bool dos) {
    for (int i = 0; i < BayScrewCount(slot, dos); ++i)
        if (work.screws[At(BayScrewOfSlot(slot, i))] != state)
            return false;
    return true;
}

} // namespace

int BayWorkTime(int slot) {
    if (slot == kBaySlotEngine)
        return 900;
    return slot == kBaySlotManifold ? 450 : 225;
}

bool AllScrewsTight(const BayWork& work, int slot, bool dos) {
    return AllScrewsAre(work, slot, kScrewTight, dos) && (slot != kBaySlotEngine || work.wireAttached);
}

bool AllScrewsOut(const BayWork& work, int slot, bool dos) {
    return AllScrewsAre(work, slot, kScrewOut, dos) && (slot != kBaySlotEngine || !work.wireAttached);
}

BayClick ClickBayScrew(BayWork& work, int screw, bool dos) {
    BayClick click;
    if (screw < 0 || screw >= kBayScrewCount)
        return click;
    const int slot = BaySlotOfScrew(screw);
    int& slotState = work.slots[At(slot)];
    int& screwState = work.screws[At(screw)];
    if (slotState != kBayEmpty)
        click.ticks += kBayScrewTicks;
    // Changing the state first lets this same click go on into the loosening branch and turn the
    // screw.
    if (slotState == kBayFitted)
        slotState = kBayLoosening;
    if (slotState == kBayLoosening) {
        if (screwState < kScrewOut)
            ++screwState;
        click.turned = true;
        click.screwFalls = screwState == kScrewOut;
        // Tested after the turn, so the click that frees the last screw also pays for the removal:
        // 29 + 900 = 929 ticks for the engine.
        if (AllScrewsOut(work, slot, dos)) {
            click.ticks += BayWorkTime(slot);
            click.followUp = BayFollowUp::Remove;
        }
    } else if (slotState == kBayPlaced) {
        if (screwState > kScrewTight)
            --screwState;
        click.turned = true;
        if (AllScrewsTight(work, slot, dos))
            click.followUp = BayFollowUp::Finish;
    }
    return click;
}

BayClick ClickBayWire(BayWork& work, bool dos) {
    BayClick click;
    int& engine = work.slots[kBaySlotEngine];
    if (engine == kBayFitted)
        engine = kBayLoosening;
    if (engine != kBayLoosening && engine != kBayPlaced)
        return click;
    // The wire must flip before the tests below, which read it. Taking it off last costs 59 + 900
    // = 959 ticks.
    work.wireAttached = !work.wireAttached;
    click.turned = true;
    click.ticks = kBayWireTicks;
    if (engine == kBayLoosening && AllScrewsOut(work, kBaySlotEngine, dos)) {
        click.ticks += BayWorkTime(kBaySlotEngine);
        click.followUp = BayFollowUp::Remove;
    } else if (engine == kBayPlaced && AllScrewsTight(work, kBaySlotEngine, dos)) {
        click.followUp = BayFollowUp::Finish;
    }
    return click;
}

BayPartAction ClickBayPart(const BayWork& work, int slot, int carburetorSlots) {
    if (!ValidSlot(slot) || work.slots[At(slot)] != kBayEmpty)
        return BayPartAction::None;
    if (slot >= kBaySlotCarburetor0) {
        if (slot - kBaySlotCarburetor0 >= carburetorSlots)
            return BayPartAction::None;
        // The part beneath must be fitted; one that is merely placed does not count.
        if (work.slots[kBaySlotManifold] != kBayFitted)
            return BayPartAction::NeedManifold;
    } else if (slot == kBaySlotManifold && work.slots[kBaySlotEngine] != kBayFitted) {
        return BayPartAction::NeedEngine;
    }
    return BayPartAction::OpenList;
}

int FirstEmptyBaySlot(const BayWork& work, int carburetorSlots) {
    for (int slot = 0; slot < kBaySlotCount; ++slot) {
        // A carburettor place the manifold does not have is no slot to fill.
        if (slot >= kBaySlotCarburetor0 && slot - kBaySlotCarburetor0 >= carburetorSlots)
            continue;
        if (work.slots[At(slot)] == kBayEmpty)
            return slot;
    }
    return -1;
}

BayParts BayPartsShown(const BayWork& work, const BayParts& fromCar) {
    BayParts parts = fromCar;
    // A slot in any other state, empty included, keeps the value from fromCar, so the result does
    // not show which slots are empty.
    auto pending = [&work](int slot) {
        const int s = work.slots[At(slot)];
        return s == kBayLowering || s == kBayPlaced;
    };
    if (pending(kBaySlotEngine))
        parts.engineType = work.pendingEngine.type;
    if (pending(kBaySlotManifold))
        parts.manifoldKind = work.pendingManifold.type;
    for (int c = 0; c < 3; ++c)
        if (pending(kBaySlotCarburetor0 + c))
            parts.carburetorKinds[At(c)] = work.pendingCarburetors[At(c)].type;
    return parts;
}

} // namespace garage
