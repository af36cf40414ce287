// The car lift in the whole program: an exhaust bought in the paper goes on under the car and
// the muffler comes off, in game 2's Amiga and DOS art; the printed parts, spares and value
// follow each step.
#include "game/Car.h"
#include "game/CarModel.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "scenes/NewspaperRules.h"
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using Print = std::map<std::string, std::string>;

int Int(const Print& print, const std::string& key) {
    return std::stoi(print.at(key));
}

// The maker a new car of spec 0 is judged by, as the running game makes it.
int MakerOfSpecZero(bool dos) {
    testsupport::SceneHarness harness({2, dos});
    const std::shared_ptr<Car> car = harness.GetState().MakeCarForSpec(0);
    if (!car)
        return -1;
    const CarModel& model = car->GetModelRef();
    return model.maker == kMakerAny ? MakerOfBody(model.model_index) : model.maker;
}

// The paper's ad for tube headers (exhaust kind 1) of that maker.
int HeadersAd(int maker) {
    const auto& rows = PartCatalogueOf(kGame2);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].category == kPartExhaust && rows[i].under_car_kind == 1 &&
            (rows[i].maker == maker || maker > kMakerGm))
            return static_cast<int>(i);
    return -1;
}

// A spare-refs entry of a category: its cost.
int SpareCost(const Print& print, int category, int index) {
    const std::string refs = print.at("scene.spare_refs");
    std::size_t at = 0;
    while (at < refs.size()) {
        const std::size_t end = refs.find(';', at);
        int c = 0, i = 0, cost = 0, wear = 0;
        if (std::sscanf(refs.substr(at, end - at).c_str(), "%d/%d/%d/%d", &c, &i, &cost, &wear) == 4 &&
            c == category && i == index)
            return cost;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return -1;
}

TEST(UnderCarProgram, HeadersFromThePaperGoOnAndTheMufflerComesOff) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS art" : "Amiga art");
        const int maker = MakerOfSpecZero(dos);
        ASSERT_GE(maker, 0);
        const int ad = HeadersAd(maker);
        ASSERT_GE(ad, 0);

        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {2, dos, false, 375});
        const std::string script =
            "money 5000\ncar 0\ncomplete\nfuel 60\nscene 5\nwait 2\nready\n"
            "buyad " +
            std::to_string(ad) +
            "\nwait 2\nscene 0\nwait 2\nready\nprint\n"
            // Up: 55 steps of 0.02 s.
            "clickzone under_car\nwait 75\nprint\n"
            "clickzone exhaust\nwait 1\nclickrow 0\nclickbutton Change\nwait 1\nprint\n"
            "clickzone muffler\nwait 1\nclickrow 0\nclickbutton Change\nwait 1\nprint\n"
            "clickbutton Done\nwait 75\nprint\nquit\n";
        const auto r = testsupport::RunGameScript(home, folder, 2, dos, script, testsupport::kHangLimit);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 5u) << r.output;
        const Print& bought = prints[0];
        const Print& up = prints[1];
        const Print& fitted = prints[2];
        const Print& removed = prints[3];
        const Print& down = prints[4];

        // The paper sold tube headers of the car's maker; the car has none yet.
        EXPECT_EQ(bought.at("state.spare_exhausts"),
                  "1/0/" + std::to_string(maker > kMakerGm ? kMakerGm : maker));
        int oldExhaust = 0, muffler = 0, differential = 0, off = 0;
        ASSERT_EQ(std::sscanf(bought.at("state.car_under").c_str(), "%d/%d/%d/%d", &oldExhaust, &muffler,
                              &differential, &off),
                  4);
        ASSERT_EQ(off, 0);
        ASSERT_EQ(oldExhaust, 0) << "a new car has the stock exhaust";
        const int headersCost = SpareCost(bought, kPartExhaust, 0);
        ASSERT_GT(headersCost, 0);

        // At the top the view shows the three parts; nothing changed on the way up.
        EXPECT_EQ(up.at("scene.dialog_buttons"), "Done");
        EXPECT_EQ(up.at("scene.dialog_images"), "background|differential|exhaust|muffler");
        EXPECT_EQ(up.at("state.car_value"), bought.at("state.car_value"));
        EXPECT_EQ(up.at("state.bankroll"), bought.at("state.bankroll"));

        // The headers went on; the stock manifold, made for the car's maker, is the spare now.
        EXPECT_EQ(fitted.at("state.car_under"),
                  "1/" + std::to_string(muffler) + "/" + std::to_string(differential) + "/0");
        EXPECT_EQ(fitted.at("state.spare_exhausts"), "0/0/" + std::to_string(maker));
        const int stockCost = UnderCarPartPrice(kPartExhaust, 0, maker);
        EXPECT_EQ(SpareCost(fitted, kPartExhaust, 0), stockCost);
        EXPECT_EQ(Int(fitted, "state.car_value") - Int(up, "state.car_value"), headersCost - stockCost);
        EXPECT_EQ(fitted.at("scene.dialog_buttons"), "Done");
        EXPECT_EQ(fitted.at("state.bankroll"), up.at("state.bankroll"));

        // The muffler came off into the spares (fits all) and took its price off the value; the
        // Amiga art shows the bare pipe's picture, the DOS art nothing there.
        EXPECT_EQ(removed.at("state.car_under"),
                  "1/" + std::to_string(muffler) + "/" + std::to_string(differential) + "/1");
        EXPECT_EQ(removed.at("state.spare_mufflers"), std::to_string(muffler) + "/0/4");
        EXPECT_EQ(Int(removed, "state.car_value") - Int(fitted, "state.car_value"),
                  -UnderCarPartPrice(kPartMuffler, muffler, kMakerAny));
        EXPECT_EQ(removed.at("scene.dialog_images"),
                  dos ? "background|differential|exhaust" : "background|differential|exhaust|muffler");
        // Work under the car takes no game time beyond the frames the script lets pass.
        EXPECT_LT(Int(fitted, "state.ticks") - Int(up, "state.ticks"), 225);
        EXPECT_LT(Int(removed, "state.ticks") - Int(fitted, "state.ticks"), 225);

        // Done: the lift is down, the car keeps what was done under it.
        EXPECT_EQ(down.at("scene.dialog"), "");
        EXPECT_EQ(down.at("state.car_under"), removed.at("state.car_under"));
        EXPECT_EQ(down.at("state.car_value"), removed.at("state.car_value"));
        EXPECT_EQ(down.at("state.bankroll"), bought.at("state.bankroll"));
    }
}

} // namespace
