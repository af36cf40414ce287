// The whole program in game 2, both arts: an engine bought in the paper goes into the car
// through the engine bay (carburettors, manifold and engine off, everything back on), the car
// is tuned (DOS: Advance twice, Amiga: a tune bolt), and a drag race runs on the result.
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/BayLayout.h"
#include "race/CarPerformance.h"
#include "scenes/NewspaperRules.h"
#include "support/ProgramRun.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

namespace {

using testsupport::PartKind;
using testsupport::Printed;
using testsupport::PrintedInt;

// A car spec whose carburettors all show in the bay, and an engine ad of its maker whose
// engine takes the car's manifold.
struct Choice {
    int spec = -1;
    int ad = -1;
    int slots = 0;
    int manifoldScrews = 0;
};

Choice ChooseCarAndAd(bool dos) {
    testsupport::SceneHarness harness(testsupport::SceneHarnessOptions{2, dos});
    State& state = harness.GetState();
    for (int spec = 0; spec < 40; ++spec) {
        std::shared_ptr<Car> car = state.MakeCarForSpec(spec);
        if (!car || !car->IsManifoldFitted())
            continue;
        const int slots = car->GetCarburetorSlots();
        const int row = ManifoldTableIndex(car->GetManifoldType());
        const EngineViewLayout layout = BuildEngineViewLayout(EngineClassOfType(car->GetEngineType()), row,
                                                              car->GetCarburetor().type, slots);
        bool shown = true;
        for (int j = 0; j < slots && j < 3; ++j)
            shown = shown && layout.items[static_cast<std::size_t>(kViewCarburetor0 + j)].shown;
        if (!shown)
            continue;
        const auto& rows = PartCatalogueOf(kGame2);
        for (int ad = 0; ad < static_cast<int>(rows.size()); ++ad) {
            const PartCatalogueRow& r = rows[static_cast<std::size_t>(ad)];
            if (r.category != kPartEngine || !PartFitsMake(r.maker, car->GetModelRef().maker) ||
                !IsManifoldKindOffered(car->GetManifoldType(), r.engine_kind))
                continue;
            return {spec, ad, std::min(slots, 3), dos ? 2 : row == 8 ? 6 : 4};
        }
    }
    return {};
}

// Screw clicks: each screw of the slot twice (out, or in for a placed spare).
void Screws(std::ostringstream& s, int first, int count) {
    for (int n = first; n < first + count; ++n)
        s << "clickzone screw_" << n << "\nclickzone screw_" << n << "\n";
}

TEST(GarageVl2BayProgram, ABoughtEngineGoesInTheCarIsTunedAndRaces) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS" : "Amiga");
        const Choice c = ChooseCarAndAd(dos);
        ASSERT_GE(c.spec, 0);
        auto carburetorScrew = [dos](int j) { return dos ? 3 + j : 6 + 2 * j; };
        const int carburetorScrews = dos ? 1 : 2;
        std::ostringstream s;
        s << testsupport::EngineBoughtForTheBay(c.spec, c.ad) << "clickzone engine\nwait 2\n";
        for (int j = c.slots - 1; j >= 0; --j)
            Screws(s, carburetorScrew(j), carburetorScrews);
        Screws(s, dos ? 1 : 0, c.manifoldScrews);
        if (dos)
            Screws(s, 0, 1);
        s << "clickzone wire\nwait 2\nprint\n";
        // The bought engine is the first spare engine.
        s << "clickbutton Parts\nwait 1\nclickrow 0\nclickbutton Change\nwait 2\nprint\n";
        if (dos)
            Screws(s, 0, 1);
        s << "clickzone wire\nwait 2\nprint\n";
        s << "clickbutton Parts\nwait 1\nclickrow 0\nclickbutton Change\nwait 2\n";
        Screws(s, dos ? 1 : 0, c.manifoldScrews);
        // The carburettors came off from the last slot down: slot j's own is row slots - 1 - j.
        for (int j = 0; j < c.slots; ++j) {
            s << "clickbutton Parts\nwait 1\nclickrow " << c.slots - 1 - j
              << "\nclickbutton Change\nwait 2\n";
            Screws(s, carburetorScrew(j), carburetorScrews);
        }
        s << "wait 2\nprint\nclickbutton Tune\n";
        if (dos)
            s << "wait 2\nclickbutton Advance\nclickbutton Advance\nwait 2\nprint\nclickbutton Done\n";
        else
            s << "wait 120\nclickzone tune_b\nwait 2\nprint\nclickbutton Done\nwait 120\n";
        s << "wait 2\nprint\n" << testsupport::LeaveTheBayForADragRace();
        const testsupport::ProgramRun run(2, dos, s.str(), testsupport::kHangLimit);
        ASSERT_NO_FATAL_FAILURE(testsupport::ExpectRanThrough(run, 8));
        const auto& r = run.result;
        const auto& prints = run.prints;
        const auto& before = prints[0];
        const auto& out = prints[1];
        const auto& placed = prints[2];
        const auto& engineIn = prints[3];
        const auto& whole = prints[4];
        const auto& tuning = prints[5];
        const auto& tuned = prints[6];
        const auto& race = prints[7];
        const std::string full = c.slots == 3   ? "0,0,0,0,0"
                                 : c.slots == 2 ? "0,0,0,0,2"
                                 : c.slots == 1 ? "0,0,0,2,2"
                                                : "0,0,2,2,2";

        // The bought engine waits in the spares; the car is whole.
        EXPECT_EQ(Printed(before, "state.car_complete"), "1");
        const std::string bought = Printed(before, "state.spare_engines");
        ASSERT_FALSE(bought.empty());

        // Everything off, top down, for no work time; the parts are spares now.
        EXPECT_EQ(Printed(out, "scene.vl2_bay"), "2,2,2,2,2") << r.output;
        EXPECT_LE(PrintedInt(out, "state.ticks") - PrintedInt(before, "state.ticks"), 60);
        EXPECT_EQ(Printed(out, "state.car_carbs"), "-;-;-");
        const std::string oldEngine = Printed(out, "state.spare_engines").substr(bought.size() + 1);
        EXPECT_EQ(PartKind(oldEngine), PartKind(Printed(before, "state.car_engine")));
        EXPECT_EQ(PartKind(Printed(out, "state.spare_manifolds")), PartKind(Printed(before, "state.car_manifold")));

        // The chosen engine sits in its slot for 900 ticks, and goes on with its screws and wire.
        EXPECT_EQ(Printed(placed, "scene.vl2_bay"), "4,2,2,2,2");
        EXPECT_GE(PrintedInt(placed, "state.ticks") - PrintedInt(out, "state.ticks"), 900);
        EXPECT_LE(PrintedInt(placed, "state.ticks") - PrintedInt(out, "state.ticks"), 930);
        EXPECT_EQ(Printed(engineIn, "state.car_engine"), bought + "/1");
        EXPECT_EQ(Printed(engineIn, "state.spare_engines"), oldEngine);

        // The old manifold and carburettors went back: 450 and 225 each.
        EXPECT_EQ(Printed(whole, "scene.vl2_bay"), full);
        EXPECT_EQ(Printed(whole, "state.car_complete"), "1") << r.output;
        EXPECT_EQ(PartKind(Printed(whole, "state.car_manifold")), PartKind(Printed(before, "state.car_manifold")));
        EXPECT_EQ(Printed(whole, "state.spare_manifolds"), "");
        EXPECT_EQ(Printed(whole, "state.spare_carbs"), "");
        const int work = 450 + 225 * c.slots;
        EXPECT_GE(PrintedInt(whole, "state.ticks") - PrintedInt(engineIn, "state.ticks"), work);
        EXPECT_LE(PrintedInt(whole, "state.ticks") - PrintedInt(engineIn, "state.ticks"), work + 60);

        // Tuning: the DOS tune two steps on (never past 3) for 300 ticks, the Amiga bolt +37.
        const std::string tunes = Printed(whole, "state.car_tunes");
        const int tune = std::stoi(tunes.substr(tunes.find('/') + 1));
        EXPECT_EQ(Printed(tuning, "scene.vl2_tuning"), "1");
        const std::string after = Printed(tuning, "state.car_tunes");
        const int tunedTo = std::stoi(after.substr(after.find('/') + 1));
        if (dos) {
            EXPECT_EQ(tunedTo, TuneLevelFromStep(std::min(TuneStepFromLevel(tune) + 2, 3)));
            EXPECT_GE(PrintedInt(tuned, "state.ticks") - PrintedInt(tuning, "state.ticks"), 300);
            EXPECT_LE(PrintedInt(tuned, "state.ticks") - PrintedInt(tuning, "state.ticks"), 330);
        } else {
            EXPECT_EQ(tunedTo, (tune + 128 + 37) % 256 - 128);
        }
        EXPECT_EQ(Printed(tuned, "scene.vl2_tuning"), "0");
        EXPECT_EQ(Printed(tuned, "state.car_tunes"), after);

        // The race runs on the car as it now is.
        EXPECT_EQ(Printed(race, "state.scene"), "4");
        EXPECT_NE(Printed(race, "scene.race_top_speed"), "");
        EXPECT_EQ(Printed(race, "state.car_engine"), Printed(engineIn, "state.car_engine"));
        EXPECT_EQ(Printed(race, "state.car_tunes"), after);
    }
}

} // namespace
