#pragma once
// Game 2's engine bay as plain state: which slots hold a part, which of the twelve screws are
// in, whether the plug wire is on, and what a click on a screw, the wire or the Parts button
// does to them. The garage keeps one of these and moves the parts between the car and the
// spares (GarageVl2Bay.cpp). Parts come off top down (carburettors, manifold, engine) and go
// on bottom up.
#include "game/Part.h"
#include "garage/GarageRules.h"

#include <array>
#include <cstdint>
#include <string>

namespace garage {

// Slots in stacking order.
enum Vl2BaySlot : int {
    kVl2Engine = 0,
    kVl2Manifold = 1,
    kVl2Carburetor0 = 2,
};
inline constexpr int kVl2SlotCount = 5;
inline constexpr int kVl2ScrewCount = 12;

enum Vl2SlotState : int {
    kVl2Fitted = 0,    // on the car, every screw in
    kVl2Loosening = 1, // a screw was turned; the part is still on the car
    kVl2Empty = 2,
    kVl2Placed = 4, // a chosen spare sits in the slot, screws out; not on the car yet
};

// A screw's state.
inline constexpr int kVl2ScrewIn = 0;
inline constexpr int kVl2ScrewHalfOut = 1;
inline constexpr int kVl2ScrewOut = 2;

// The manifold row whose Amiga manifold is held by six screws instead of four.
inline constexpr int kVl2SixScrewManifoldRow = 8;

struct Vl2BayState {
    std::array<int, kVl2SlotCount> slots{};
    std::array<int, kVl2ScrewCount> screws{};
    bool wireAttached = true;

    friend bool operator==(const Vl2BayState&, const Vl2BayState&) = default;
};

// The art's screws of a slot. In the Amiga art the engine hangs on the wire alone, and the
// manifold's count follows its table row (`ManifoldTableIndex`); the DOS art ignores the row.
// A slot outside 0-4 has no screws.
int Vl2BayFirstScrew(int slot, bool dos);
int Vl2BayScrewCount(int slot, bool dos, int manifoldRow);
// The slot a screw belongs to, -1 for a screw of no slot.
int Vl2BaySlotOfScrew(int screw, bool dos);

// Every slot after `slot` is empty.
bool Vl2BayPartsAboveRemoved(const Vl2BayState& bay, int slot);
// Every screw of the slot is out (in) and, for the engine, the wire is off (on).
bool Vl2BayAllScrewsOut(const Vl2BayState& bay, int slot, bool dos, int manifoldRow);
bool Vl2BayAllScrewsIn(const Vl2BayState& bay, int slot, bool dos, int manifoldRow);

// Sets every slot from the car: `present` says which parts the car has. With `sameCar` a
// placed slot keeps its spare, screws and wire. The screws a slot resets reach past its count
// in the Amiga art (six for the manifold, two for a carburettor), never past screw 11.
void Vl2SyncSlots(Vl2BayState& bay, const std::array<bool, kVl2SlotCount>& present, bool sameCar, bool dos);

// What a click on a screw or the wire leads to after its state change.
enum class Vl2FollowUp { None, TakeOff, PutOn };

struct Vl2Click {
    bool blocked = false; // a part above is still on: the bay says so and nothing changes
    bool turned = false;  // the screw sound plays
    bool rebuild = false;
    Vl2FollowUp followUp = Vl2FollowUp::None;
};

// A click on a screw or on the plug wire.
Vl2Click Vl2ClickScrew(Vl2BayState& bay, int screw, bool dos, int manifoldRow);
Vl2Click Vl2ClickWire(Vl2BayState& bay, bool dos, int manifoldRow);

// A part came off (the slot empties, its screws are out) or went on (fitted).
void Vl2SlotEmptied(Vl2BayState& bay, int slot, bool dos, int manifoldRow);

// The slot whose spare list the Parts button opens, or -1 when none may take a spare now
// (garage bubble 8). `carburetorSlots` below 0: no car, no carburettor slot is skipped.
int Vl2PickEmptySlot(const Vl2BayState& bay, int carburetorSlots);

// Work time of fitting a spare into a slot; a refused spare costs four thirds.
int Vl2FitTicks(int slot, bool fits);

// Whether a spare fits: the maker always, a manifold's kind the car's engine type, a
// carburettor's kind the car's manifold type.
bool Vl2EngineFits(const EnginePart& engine, int carMaker);
bool Vl2ManifoldFits(const Part& manifold, int carMaker, int carEngineType);
bool Vl2CarburetorFits(const Part& carburetor, int carMaker, int carManifoldType);

// The game-2 tune after a part comes off or goes on under the DOS data: a random step
// -5..3 from a 32-bit draw.
int Vl2RandomTune(std::uint32_t draw);

// The spare lists' row names. The engine and manifold ask the newspaper for a name when the
// part has none of its own; carburettors name their kind.
std::string Vl2SpareEngineName(const EnginePart& engine, const PaperPartName& paper = {});
std::string Vl2SpareManifoldName(const Part& manifold, const PaperPartName& paper = {});
std::string Vl2SpareCarburetorName(const Part& carburetor);
std::string Vl2SpareWearLabel(int wear);

} // namespace garage
