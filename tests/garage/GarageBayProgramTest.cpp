// The whole program in game 1: an engine bought in the paper goes into the car through the
// engine bay, the old one comes out with its manifold and carburettors, those go back on, and
// a drag race runs on the new engine's figures.
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "scenes/NewspaperRules.h"
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

namespace {

// A printed value; a missing key fails the test and reads as empty.
std::string At(const std::map<std::string, std::string>& print, const std::string& key) {
    const auto it = print.find(key);
    if (it == print.end()) {
        ADD_FAILURE() << "no " << key;
        return {};
    }
    return it->second;
}

int Int(const std::map<std::string, std::string>& print, const std::string& key) {
    const auto it = print.find(key);
    return it == print.end() ? -99999 : std::stoi(it->second);
}

// The kind: the first field of a part's "kind/wear/vendor..." text.
std::string Kind(const std::string& part) {
    return part.substr(0, part.find('/'));
}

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
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {1, dos, false, 375});
        std::ostringstream s;
        s << "money 9000\ncar " << choice.spec << "\ncomplete\nfuel 60\nscene 5\nwait 2\nready\nbuyad "
          << choice.ad << "\nwait 2\nscene 0\nwait 2\nready\nprint\n"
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
        s << "print\nclickbutton Done\nwait 2\nrace 0 0\nscene 4\nwait 2\nready\nprint\nquit\n";
        const auto r =
            testsupport::RunGameScript(home, folder, 1, dos, s.str(), std::chrono::milliseconds(120000));
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 5u) << r.output;
        const auto& before = prints[0];
        const auto& out = prints[1];
        const auto& engineIn = prints[2];
        const auto& done = prints[3];
        const auto& race = prints[4];

        // The bought engine waits in the spares; the car is whole.
        EXPECT_EQ(At(before, "state.car_complete"), "1");
        const std::string bought = At(before, "state.spare_engines");
        ASSERT_FALSE(bought.empty());
        EXPECT_EQ(At(before, "scene.bay_slots"), choice.slots == 3   ? "0,0,0,0,0"
                                                 : choice.slots == 2 ? "0,0,0,0,2"
                                                                     : "0,0,0,2,2");

        // Unscrewing the engine takes the manifold and the carburettors along.
        const int work = 2 * 29 + 59 + 900;
        EXPECT_GE(Int(out, "state.ticks") - Int(before, "state.ticks"), work);
        EXPECT_LE(Int(out, "state.ticks") - Int(before, "state.ticks"), work + 10);
        EXPECT_EQ(At(out, "scene.bay_slots"), "2,2,2,2,2");
        EXPECT_EQ(At(out, "state.car_engine").back(), '0');
        // The old engine and manifold go to the spares as their kinds (a car of a spec gets new
        // parts of its maker for them).
        const std::string oldEngine = At(out, "state.spare_engines").substr(bought.size() + 1);
        EXPECT_EQ(At(out, "state.spare_engines").substr(0, bought.size() + 1), bought + ";");
        EXPECT_EQ(Kind(oldEngine), Kind(At(before, "state.car_engine")));
        EXPECT_EQ(Kind(At(out, "state.spare_manifolds")), Kind(At(before, "state.car_manifold")));
        EXPECT_EQ(At(out, "state.car_carbs"), "-;-;-");

        // The bought engine is in; the old one is the only spare engine left.
        EXPECT_EQ(At(engineIn, "state.car_engine"), bought + "/1");
        EXPECT_EQ(At(engineIn, "state.spare_engines"), oldEngine);
        EXPECT_EQ(At(engineIn, "scene.bay_slots").substr(0, 2), "0,");

        // Everything else went back: the spares hold only the old engine.
        EXPECT_EQ(At(done, "state.car_complete"), "1") << r.output;
        EXPECT_EQ(Kind(At(done, "state.car_manifold")), Kind(At(before, "state.car_manifold")));
        EXPECT_EQ(At(done, "state.car_carbs"), At(before, "state.car_carbs"));
        EXPECT_EQ(At(done, "state.spare_manifolds"), "");
        EXPECT_EQ(At(done, "state.spare_carbs"), At(before, "state.spare_carbs"));
        EXPECT_NE(At(done, "state.car_rating"), "");

        // The race runs on the car as it now is.
        EXPECT_EQ(At(race, "state.scene"), "4");
        EXPECT_NE(At(race, "scene.race_top_speed"), "");
        EXPECT_EQ(At(race, "state.car_engine"), At(done, "state.car_engine"));
    }
}

} // namespace
