#pragma once
// A garage on the real State with a complete car parked, for the workshop's dialogs.
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/Garage.h"
#include "support/DialogClicks.h"
#include "support/SceneHarness.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace workshoptest {

inline void MakeComplete(Car& car) {
    if (!car.IsEngineFitted())
        car.SetEngine(EnginePart(0, 0, 500, 4, 289));
    if (!car.IsManifoldFitted())
        car.SetManifold(MakeManifoldPart(0, 4));
    if (!car.IsGearboxFitted())
        car.SetGearbox(MakeTransmissionPart(0));
    for (int slot = 0; slot < car.GetCarburetorSlots(); ++slot)
        if (!car.HasCarburetorAt(slot))
            car.InstallCarburetor(slot, MakeCarburetorPart(0));
}

// The first text of a dialog (the offer of a priced dialog).
inline std::string DialogText(const Dialog* dialog) {
    return dialog && !dialog->GetConfig().texts.empty() ? dialog->GetConfig().texts[0].text : std::string();
}

class Workshop : public ::testing::Test {
  protected:
    // `setup` runs on the State before the garage is entered (a car of another model...);
    // `folder`, when given, is a game folder of the test's own.
    void Start(int game = 1, bool dos = false, const std::function<void(State&)>& setup = {},
               const std::string& folder = {}) {
        harness.reset();
        testsupport::SceneHarnessOptions options{game, dos};
        options.folder = folder;
        harness = std::make_unique<testsupport::SceneHarness>(options);
        State& state = harness->GetState();
        if (setup)
            setup(state);
        ASSERT_NE(state.GetCurrentCar(), nullptr);
        MakeComplete(*state.GetCurrentCar());
        state.GetCurrentCar()->SetFuelTenths(60);
        harness->Enter(SCENE_GARAGE);
        garage = dynamic_cast<Garage*>(harness->CurrentScene());
        ASSERT_NE(garage, nullptr);
        for (int i = 0; i < 600 && !garage->AcceptsZoneClicks(); ++i)
            harness->Step();
        ASSERT_TRUE(garage->AcceptsZoneClicks());
        ASSERT_NE(garage->GetCarBitmap(), nullptr);
    }
    State& state() { return harness->GetState(); }
    Car& car() { return *harness->GetState().GetCurrentCar(); }
    bool Shown(int bubble) { return garage->GetGarageBubble(bubble).IsVisible(); }
    void ClickZone(const std::string& id) {
        const SDL_Rect r = garage->GetZone(id).GetRect();
        harness->Click(r.x + r.w / 2, r.y + r.h / 2);
    }
    // Clicks the button with this text on the open dialog.
    void ClickButton(const std::string& text) {
        Dialog* dialog = garage->GetDialog();
        ASSERT_NE(dialog, nullptr);
        testsupport::ClickDialogButton(*harness, *dialog, text);
    }
    int SoundCount(int id) {
        int n = 0;
        for (const auto& call : harness->AudioCallsNamed("PlaySound"))
            n += call.id == id ? 1 : 0;
        return n;
    }

    std::unique_ptr<testsupport::SceneHarness> harness;
    Garage* garage = nullptr;
};

} // namespace workshoptest
