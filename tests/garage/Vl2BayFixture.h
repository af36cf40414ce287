#pragma once
// A garage of game 2 with a car whose engine bay parts are known, for the bay's tests.
#include "WorkshopFixture.h"

#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/Vl2BayRules.h"
#include "gfx/Bubble.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace vl2baytest {

using workshoptest::Workshop;

// A car of `maker` with engine type 1, a manifold of `manifoldKind` and carburettors of kind 1
// (kind 0 on a manifold that takes only that), every part from maker 4 so it fits the car; no
// spares.
inline void Vl2Car(State& state, int maker, int manifoldKind = 2, int engineType = 1) {
    CarModel model = state.GetCurrentCar()->GetModel();
    model.maker = maker;
    auto car = MakeCarFromModel(model);
    car->SetEngine(EnginePart(engineType, 300, 500, 4, 8));
    car->SetManifold(MakeManifoldPart(manifoldKind, 4));
    car->SetGearbox(MakeTransmissionPart(0));
    const int carbKind = IsCarburetorKindOffered(1, manifoldKind) ? 1 : 0;
    for (int j = 0; j < car->GetCarburetorSlots(); ++j) {
        Part carb = MakeCarburetorPart(carbKind);
        carb.wear = 100 * (j + 1); // tells the carburettors apart
        car->InstallCarburetor(j, carb);
    }
    state.AddOwnedCar(car);
    state.SetCurrentCar(car);
    state.GetSpareEngines().clear();
    state.GetSpareManifolds().clear();
    state.GetSpareCarburetors().clear();
}

class Vl2Bay : public Workshop {
  protected:
    void StartVl2(bool dos, int maker = 4, int manifoldKind = 2, int engineType = 1) {
        Start(2, dos, [&](State& s) { Vl2Car(s, maker, manifoldKind, engineType); });
    }
    void Open() {
        ClickZone("engine");
        harness->Step();
        ASSERT_NE(garage->GetVl2BayDialog(), nullptr);
        ASSERT_EQ(garage->GetDialog(), garage->GetVl2BayDialog());
    }
    const garage::Vl2BayState& Bay() { return garage->GetVl2Bay(); }
    std::array<int, 5> Slots() { return Bay().slots; }
    void Click(const std::string& id) {
        garage->OnVl2BayClick(id);
        harness->Step();
    }
    void Screw(int n, int times = 1) {
        for (int i = 0; i < times; ++i)
            Click("screw_" + std::to_string(n));
    }
    // Every screw of the slot out (or in), and the wire for the engine.
    void TurnSlot(int slot) {
        const int first = garage->Vl2BayFirstScrew(slot);
        const int count = garage->Vl2BayScrewCount(slot);
        for (int n = first; n < first + count; ++n)
            Screw(n, 2);
        if (slot == garage::kVl2Engine)
            Click("wire");
    }
    void TakeAllOff() {
        for (int slot = garage::kVl2SlotCount - 1; slot >= 0; --slot)
            if (Bay().slots[static_cast<std::size_t>(slot)] == garage::kVl2Fitted ||
                Bay().slots[static_cast<std::size_t>(slot)] == garage::kVl2Loosening)
                TurnSlot(slot);
    }
    bool MessageShown() {
        return garage->GetBayMessageBubble() && garage->GetBayMessageBubble()->IsVisible();
    }
    ::ListDialog* Spares() { return garage->GetVl2SpareList(); }
    bool SpareListOpen() { return Spares() && garage->GetDialog() == Spares(); }
    // Chooses a row of the open spare list with "Change".
    void Change(int row) {
        ASSERT_TRUE(SpareListOpen());
        Spares()->SetSelection(row);
        ClickButton("Change");
        harness->Step();
    }
    int Ticks() { return state().GetElapsedTicks(); }
};

} // namespace vl2baytest
