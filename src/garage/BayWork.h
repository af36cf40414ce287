#pragma once
// The work in game 1's engine bay as plain state: which slots hold a part, which screws are in,
// whether the plug wire is on, and what a click on a screw, the wire or an empty slot does.
// The garage keeps one of these and does the moving of parts (GarageBay.cpp).
#include "game/Part.h"
#include "garage/BayLayout.h"

#include <array>
#include <memory>

class Car;

namespace garage {

// A slot's state.
inline constexpr int kBayFitted = 0;    // the car has the part, every screw tight
inline constexpr int kBayLoosening = 1; // a screw was turned; the part is still on the car
inline constexpr int kBayEmpty = 2;
inline constexpr int kBayLowering = 3; // a chosen spare drops into the bay
inline constexpr int kBayPlaced = 4;   // the spare fits and sits loose; not on the car yet

// A screw's state.
inline constexpr int kScrewTight = 0;
inline constexpr int kScrewHalfOut = 1;
inline constexpr int kScrewOut = 2;

// Game time of taking a part off or putting it on.
int BayWorkTime(int slot);
inline constexpr int kBayScrewTicks = 29;
inline constexpr int kBayWireTicks = 59;

struct BayWork {
    std::array<int, kBaySlotCount> slots{};
    std::array<int, kBayScrewCount> screws{};
    bool wireAttached = true;

    // Screw falls (bottom edge of the screw picture, screen pixels; seconds).
    std::array<bool, kBayScrewCount> screwAnimating{};
    std::array<bool, kBayScrewCount> screwFallsOut{};
    std::array<float, kBayScrewCount> screwElapsed{};
    std::array<int, kBayScrewCount> screwStartY{};
    std::array<int, kBayScrewCount> screwEndY{};
    std::array<float, kBayScrewCount> screwDelay{};

    // Parts dropping into the bay (top-left corner of the picture).
    std::array<float, kBaySlotCount> lowerTimer{};
    std::array<BayPoint, kBaySlotCount> partStart{};
    std::array<BayPoint, kBaySlotCount> partTarget{};

    // The spares chosen for empty slots.
    EnginePart pendingEngine;
    Part pendingManifold;
    std::array<Part, 3> pendingCarburetors{};

    // The car whose parts the states describe.
    std::weak_ptr<Car> car;
};

// Whether every screw of the slot is in the state (the engine also needs the wire: on for
// tight, off for out).
bool AllScrewsTight(const BayWork& work, int slot, bool dos);
bool AllScrewsOut(const BayWork& work, int slot, bool dos);

// What a click leads to after its state change.
enum class BayFollowUp { None, Remove, Finish };

struct BayClick {
    int ticks = 0;
    bool turned = false;     // a screw turned or the wire moved: ratchet and picture
    bool screwFalls = false; // the screw is out and falls out of the bay
    BayFollowUp followUp = BayFollowUp::None;
};

// A click on a screw or the wire changes the states and tells the garage what follows; the
// part's own work time is in `ticks` when it comes off.
BayClick ClickBayScrew(BayWork& work, int screw, bool dos);
BayClick ClickBayWire(BayWork& work, bool dos);

// What a click on a slot does.
enum class BayPartAction { None, NeedEngine, NeedManifold, OpenList };
BayPartAction ClickBayPart(const BayWork& work, int slot, int carburetorSlots);
// The slot the Parts button opens: the first empty slot that can hold a part, or -1.
int FirstEmptyBaySlot(const BayWork& work, int carburetorSlots);

// The parts the bay shows: the car's, with a slot that is lowering or placed showing its
// pending spare.
BayParts BayPartsShown(const BayWork& work, const BayParts& fromCar);

} // namespace garage
