// The whole program in game 1: an engine bought in the paper goes into the car through the
// engine bay, the old one comes out with its manifold and carburettors, those go back on, and
// a drag race runs on the new engine's figures.
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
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

// A car spec whose manifold a V8 takes, and the engine ad of its maker.
struct Choice {
    int spec = -1;
    int ad = -1;
    int slots = 0;
};

Choice ChooseCarAndAd(bool dos) {
    testsupport::SceneHarness harness(testsupport::SceneHarnessOptions{1, dos});
    State& state = harness.GetState();
    Choice choice;
    for (int spec = 0; spec < 40 && choice.spec < 0; ++spec) {
        std::shared_ptr<Car> car = state.MakeCarForSpec(spec);
        if (!car)
            continue;
        const int maker = car->GetModelRef().maker;
        const auto& rows = PartCatalogueOf(kGame1);
        for (int ad = 0; ad < static_cast<int>(rows.size()); ++ad) {
            const PartCatalogueRow& row = rows[static_cast<std::size_t>(ad)];
            if (row.category != kPartEngine || !PartFitsMake(row.maker, maker))
                continue;
            // "complete" gives a car without a manifold kind 0, which every engine takes.
            const bool manifold = car->IsManifoldFitted();
            if (manifold && !IsManifoldKindOffered(car->GetManifoldType(), row.engine_kind))
                continue;
            choice = {spec, ad, manifold ? car->GetCarburetorSlots() : CarburetorSlotsForManifold(0)};
            break;
        }
    }
    return choice;
}

TEST(GarageBayProgram, ABoughtEngineGoesInAndTheOldOnesPartsGoBackOn) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos);
        const Choice choice = ChooseCarAndAd(dos);
        ASSERT_GE(choice.spec, 0);
        std::ostringstream s;
        s << testsupport::EngineBoughtForTheBay(choice.spec, choice.ad)
          << "clickzone engine\nwait 2\nclickzone screw_0\nclickzone screw_0\nclickzone wire_0\nwait "
             "2\nprint\n"
          // The bought engine is the first spare engine.
          << "clickzone part_0\nwait 1\nclickrow 0\nclickbutton Change\nwait 100\n"
          << "clickzone screw_0\nclickzone screw_0\nclickzone wire_0\nwait 2\nprint\n"
          << "clickzone part_1\nwait 1\nclickrow 0\nclickbutton Change\nwait 100\n"
          << "clickzone screw_1\nclickzone screw_1\nclickzone screw_2\nclickzone screw_2\nwait 2\n";
        // The carburettors came off from the last slot down: slot c's own is row slots - 1 - c.
        for (int c = 0; c < choice.slots; ++c) {
            s << "clickzone part_" << 2 + c << "\nwait 1\nclickrow " << choice.slots - 1 - c
              << "\nclickbutton Change\nwait 100\n";
            for (int screw : {3 + c, 6 + c}) {
                if (!dos && screw >= 6)
                    continue;
                s << "clickzone screw_" << screw << "\nclickzone screw_" << screw << "\n";
            }
            s << "wait 2\n";
        }
        s << "print\n" << testsupport::LeaveTheBayForADragRace();
        const testsupport::ProgramRun run(1, dos, s.str(), testsupport::kHangLimit);
        ASSERT_NO_FATAL_FAILURE(testsupport::ExpectRanThrough(run, 5));
        const auto& r = run.result;
        const auto& prints = run.prints;
        const auto& before = prints[0];
        const auto& out = prints[1];
        const auto& engineIn = prints[2];
        const auto& done = prints[3];
        const auto& race = prints[4];

        // The bought engine waits in the spares; the car is whole.
        EXPECT_EQ(Printed(before, "state.car_complete"), "1");
        const std::string bought = Printed(before, "state.spare_engines");
        ASSERT_FALSE(bought.empty());
        EXPECT_EQ(Printed(before, "scene.bay_slots"), choice.slots == 3   ? "0,0,0,0,0"
                                                 : choice.slots == 2 ? "0,0,0,0,2"
                                                                     : "0,0,0,2,2");

        // Unscrewing the engine takes the manifold and the carburettors along.
        const int work = 2 * 29 + 59 + 900;
        EXPECT_GE(PrintedInt(out, "state.ticks") - PrintedInt(before, "state.ticks"), work);
        EXPECT_LE(PrintedInt(out, "state.ticks") - PrintedInt(before, "state.ticks"), work + 10);
        EXPECT_EQ(Printed(out, "scene.bay_slots"), "2,2,2,2,2");
        EXPECT_EQ(Printed(out, "state.car_engine").back(), '0');
        // The old engine and manifold go to the spares as their kinds (a car of a spec gets new
        // parts of its maker for them).
        const std::string oldEngine = Printed(out, "state.spare_engines").substr(bought.size() + 1);
        EXPECT_EQ(Printed(out, "state.spare_engines").substr(0, bought.size() + 1), bought + ";");
        EXPECT_EQ(PartKind(oldEngine), PartKind(Printed(before, "state.car_engine")));
        EXPECT_EQ(PartKind(Printed(out, "state.spare_manifolds")), PartKind(Printed(before, "state.car_manifold")));
        EXPECT_EQ(Printed(out, "state.car_carbs"), "-;-;-");

        // The bought engine is in; the old one is the only spare engine left.
        EXPECT_EQ(Printed(engineIn, "state.car_engine"), bought + "/1");
        EXPECT_EQ(Printed(engineIn, "state.spare_engines"), oldEngine);
        EXPECT_EQ(Printed(engineIn, "scene.bay_slots").substr(0, 2), "0,");

        // Everything else went back: the spares hold only the old engine.
        EXPECT_EQ(Printed(done, "state.car_complete"), "1") << r.output;
        EXPECT_EQ(PartKind(Printed(done, "state.car_manifold")), PartKind(Printed(before, "state.car_manifold")));
        EXPECT_EQ(Printed(done, "state.car_carbs"), Printed(before, "state.car_carbs"));
        EXPECT_EQ(Printed(done, "state.spare_manifolds"), "");
        EXPECT_EQ(Printed(done, "state.spare_carbs"), Printed(before, "state.spare_carbs"));
        EXPECT_NE(Printed(done, "state.car_rating"), "");

        // The race runs on the car as it now is.
        EXPECT_EQ(Printed(race, "state.scene"), "4");
        EXPECT_NE(Printed(race, "scene.race_top_speed"), "");
        EXPECT_EQ(Printed(race, "state.car_engine"), Printed(done, "state.car_engine"));
    }
}

} // namespace
