// The tire change and the transmission view in the whole program: the script runner buys the
// parts in the paper, plays the garage's clicks through the frame loop and prints where the
// tire sets and gearboxes are, the clock and the bankroll after each step.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Print = std::map<std::string, std::string>;

int Int(const Print& print, const std::string& key) {
    return std::stoi(print.at(key));
}

int Diff(const Print& later, const Print& earlier, const std::string& key) {
    return Int(later, key) - Int(earlier, key);
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, by);)
        parts.push_back(part);
    return parts;
}

// The game ticks the town's clock adds over `frames` frames of 16 ms (25 a second in the
// Amiga art, 30 in the DOS art); the remainder carried between frames makes it one more at most.
int FrameTicks(int frames, bool dos) {
    return frames * 16 * (dos ? 30 : 25) / 3000;
}

constexpr const char* kBuyThenGarage = "money 5000\ncar 0\ncomplete\nfuel 60\nscene 5\nwait 2\nready\n";
constexpr const char* kToGarage = "scene 0\nwait 2\nready\n";

// Racing tires bought in the paper and switched in: the sets move when the change starts, the
// car wears the new set only when the jack has gone, 600 ticks later and for no money.
TEST(TireAndGearboxProgram, RacingTiresBoughtAndSwitched) {
    struct Case {
        int game;
        bool dos;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << (c.dos ? " DOS" : " Amiga"));
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {c.game, c.dos, false, 375});
        // More frames than a whole change takes.
        const int frames = 1500;
        const std::string script = std::string(kBuyThenGarage) + "buypart 4 2\nwait 2\n" + kToGarage +
                                   "print\n"
                                   "clickzone tires\nwait 1\nprint\n"
                                   "clickbutton Switch it\nprint\n"
                                   "clickzone tires\nwait 1\nprint\n"
                                   "wait " + std::to_string(frames) + "\nprint\nquit\n";
        const auto r = testsupport::RunGameScript(home, folder, c.game, c.dos, script);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 5u) << r.output;
        const Print& parked = prints[0];
        const Print& list = prints[1];
        const Print& started = prints[2];
        const Print& refused = prints[3];
        const Print& done = prints[4];

        const std::vector<std::string> spares = Split(parked.at("state.spare_tires"), ';');
        ASSERT_EQ(spares.size(), 1u) << "the racing tires are the one spare set";
        EXPECT_EQ(spares[0].substr(0, 2), "2/");
        const std::string old = parked.at("state.car_tires");
        ASSERT_NE(old.substr(0, 2), "2/");
        EXPECT_EQ(list.at("scene.dialog"), "tires");

        // Right after "Switch it": the old set is the spare, the car still wears it.
        EXPECT_EQ(started.at("scene.tire_phase"), "1");
        EXPECT_EQ(started.at("scene.dialog"), "");
        EXPECT_EQ(started.at("state.car_tires"), old);
        EXPECT_EQ(started.at("state.spare_tires"), old);
        // The garage's hot spots wait while the change runs.
        EXPECT_EQ(refused.at("scene.dialog"), "");

        // After the change: the new set on the car, the same money, 600 ticks more than the
        // frames alone bring.
        EXPECT_EQ(done.at("scene.tire_phase"), "0");
        EXPECT_EQ(done.at("state.car_tires"), spares[0]);
        EXPECT_EQ(done.at("state.spare_tires"), old);
        EXPECT_EQ(done.at("state.bankroll"), parked.at("state.bankroll"));
        EXPECT_NEAR(Diff(done, refused, "state.ticks"), 600 + FrameTicks(frames, c.dos), 1);
    }
}

// A fitting 4-speed bought in the paper: the old gearbox comes out (900 ticks), the 4-speed
// slides in (900 ticks) and is screwed in; the next drag race runs on its four gears. Game 2's
// Amiga art plays on a folder that holds game 1 as well, for the view's pictures.
TEST(TireAndGearboxProgram, AFourSpeedSwappedInRacesOnFourGears) {
    struct Case {
        int game;
        bool dos;
    };
    for (const Case& c : {Case{1, false}, Case{1, true}, Case{2, true}, Case{2, false}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << (c.dos ? " DOS" : " Amiga"));
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        if (c.game == 2 && !c.dos)
            testsupport::WriteGameFolder(folder.path(), {1, false, false, 375});
        testsupport::WriteGameFolder(folder.path(), {c.game, c.dos, false, 375});
        const std::string screws = "clickzone trans_screw_0\nclickzone trans_screw_0\n"
                                   "clickzone trans_screw_1\nclickzone trans_screw_1\n";
        const std::string script = std::string(kBuyThenGarage) + "buypart 1 6 7 8 12\nwait 2\n" +
                                   "race 0 0\nscene 4\nwait 30\nprint\n" + kToGarage +
                                   "print\n"
                                   "clickzone transmission\nwait 1\nprint\n" + screws + "wait 30\nprint\n" +
                                   "clickbutton Select\nwait 1\nclickrow 0\nclickbutton Change\nwait 1\nprint\n"
                                   "wait 160\nprint\n" + screws + "print\n"
                                   "clickbutton Done\nwait 2\nprint\n"
                                   "race 0 0\nscene 4\nwait 30\nprint\nquit\n";
        const auto r = testsupport::RunGameScript(home, folder, c.game, c.dos, script);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(r.output.find("run_game_script:"), std::string::npos) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 9u) << r.output;
        const Print& before = prints[0];
        const Print& parked = prints[1];
        const Print& opened = prints[2];
        const Print& out = prints[3];
        const Print& sliding = prints[4];
        const Print& placed = prints[5];
        const Print& in = prints[6];
        const Print& closed = prints[7];
        const Print& after = prints[8];

        // The bought 4-speed is the one spare; the car has a gearbox of its own.
        // The car's gearbox is kind/wear/vendor/fitted, a spare kind/wear/vendor.
        const std::string fitted = parked.at("state.car_gearbox");
        ASSERT_EQ(fitted.substr(fitted.size() - 2), "/1");
        const std::string old = fitted.substr(0, fitted.size() - 2);
        const std::string fourSpeed = parked.at("state.spare_transmissions");
        ASSERT_EQ(Split(fourSpeed, ';').size(), 1u) << fourSpeed;
        const int kind = std::stoi(fourSpeed);
        EXPECT_TRUE(kind == 12 || (kind >= 6 && kind <= 8)) << fourSpeed;
        EXPECT_EQ(before.at("state.scene"), "4");

        EXPECT_EQ(opened.at("scene.dialog"), "transmission_view");
        EXPECT_EQ(opened.at("scene.trans_slot"), "0");
        // Every art shows the view's pictures; game 2's Amiga art borrows game 1's.
        EXPECT_EQ(opened.at("scene.dialog_images"), "background|screw_0|screw_1|transmission");

        // Both screws out: the old gearbox is a spare, 900 ticks.
        EXPECT_EQ(out.at("state.car_gearbox").back(), '0');
        EXPECT_EQ(out.at("scene.trans_slot"), "2");
        EXPECT_EQ(out.at("state.spare_transmissions"), fourSpeed + ";" + old);
        EXPECT_NEAR(Diff(out, opened, "state.ticks"), 900 + FrameTicks(30, c.dos), 1);

        // The 4-speed slides in and is placed: 900 ticks; screwed in, it is the car's.
        EXPECT_EQ(sliding.at("scene.trans_slot"), "3");
        EXPECT_EQ(placed.at("scene.trans_slot"), "4");
        EXPECT_NEAR(Diff(placed, sliding, "state.ticks"), 900 + FrameTicks(160, c.dos), 1);
        EXPECT_EQ(in.at("scene.trans_slot"), "0");
        EXPECT_EQ(in.at("state.car_gearbox"), fourSpeed + "/1");
        EXPECT_EQ(in.at("state.spare_transmissions"), old);
        EXPECT_EQ(in.at("state.ticks"), placed.at("state.ticks"));
        EXPECT_EQ(closed.at("scene.dialog"), "");
        EXPECT_EQ(closed.at("state.bankroll"), parked.at("state.bankroll"));

        // The drag race runs on the 4-speed's four gears, by hand.
        EXPECT_EQ(after.at("state.scene"), "4");
        EXPECT_EQ(after.at("scene.race_gears"), "4");
        EXPECT_EQ(after.at("scene.race_automatic"), "0");
        EXPECT_NE(before.at("scene.race_gears"), "4") << "the stock gearbox has fewer gears";
    }
}

} // namespace
