// A Rodada Raraz night in the whole program, game 2 in both arts: on day 3 the garage's entry
// takes $30 and shows the field; every race of the night is driven with held keys; after each
// the race end shows the night's status line and comes back to the night, until the player is
// out or finished, and the next click leads home to the garage.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/ProgramShot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

using Print = std::map<std::string, std::string>;

int Int(const Print& p, const std::string& key) {
    return std::atoi(p.at(key).c_str());
}

// One race of the night: a click on the night's screen (where the garage has no zone, for when
// the night is over), the start lights, throttle and the first gear held until the finish, the
// race end's picture, then a key back.
std::string RaceOfTheNight(int race) {
    return "wait 160\nshot night" + std::to_string(race) +
           "\nclick 160 10\nwait 200\nhold Up\nhold Space\nwait 2\nrelease Space\nraceover\nrelease Up\n"
           "wait 400\nprint\nkey space\nwait 60\nprint\n";
}

struct Art {
    bool dos;
    Uint32 fill;
    Uint32 border;
};

void RunNight(const Art& art) {
    testsupport::TempDir home("quill-home");
    testsupport::TempDir folder("quill-game");
    testsupport::WriteGameFolder(folder.path(), {2, art.dos, false, 375});
    std::string script = "money 1000\ncar 12\ncomplete\nfuel 100\nticks 10800\nscene 0\nready\nprint\n"
                         "clickzone grudge_night\nwait 5\nready\nprint\n";
    // The qualifying run and the four rounds at most.
    for (int race = 0; race < 5; ++race)
        script += RaceOfTheNight(race);
    script += "wait 60\nprint\nquit\n";
    const auto r = testsupport::RunGameScript(home, folder, 2, art.dos, script, testsupport::kHangLimit);
    ASSERT_TRUE(r.exited) << r.output;
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    const auto prints = testsupport::ScriptPrints(r.output);
    ASSERT_GE(prints.size(), 7u) << r.output;

    // Day 3 in the garage; the night's entry takes the fee and lists the field.
    EXPECT_EQ(prints[0].at("state.day"), "3");
    const Print& field = prints[1];
    ASSERT_EQ(field.at("state.scene"), "13") << r.output;
    EXPECT_EQ(Int(field, "state.bankroll"), Int(prints[0], "state.bankroll") - 30);
    EXPECT_EQ(field.at("state.grudge_status"), "0");
    EXPECT_EQ(field.at("scene.grudge_text"), testsupport::kGeneratedGrudgeCaptions[1]);
    const std::string names = field.at("scene.grudge_names");
    EXPECT_NE(names.find("10 " + field.at("state.player")), std::string::npos) << names;

    // The races, each followed by the night's screen; the night's progress after each race.
    int races = 0;
    std::size_t i = 2;
    int round = -1;
    for (; i + 1 < prints.size() && prints[i].at("state.scene") == "4"; i += 2) {
        SCOPED_TRACE("race " + std::to_string(races));
        ++races;
        const Print& race = prints[i];
        const Print& back = prints[i + 1];
        EXPECT_EQ(race.at("state.pending_race"), "3");
        EXPECT_EQ(race.at("state.pending_bet"), "0");
        EXPECT_EQ(race.at("scene.race_over"), "1");
        // Held keys drove the car all the way.
        EXPECT_GT(Int(race, "scene.race_time"), 100);
        EXPECT_EQ(race.at("scene.race_message"), back.at("scene.grudge_bubble"));
        EXPECT_FALSE(back.at("scene.grudge_bubble").empty());
        ASSERT_EQ(back.at("state.scene"), "13");
        const int status = Int(back, "state.grudge_status");
        if (races == 1) {
            // The qualifying run: its time is the dial-in, and the partner is named.
            ASSERT_EQ(status, 1) << "flags " << race.at("scene.race_flags");
            EXPECT_EQ(back.at("state.grudge_dial_in"), race.at("scene.race_time"));
            EXPECT_EQ(back.at("state.grudge_round"), "0");
            EXPECT_NE(back.at("state.grudge_partner"), "-1");
            EXPECT_FALSE(back.at("scene.grudge_opponent").empty());
        } else {
            // A round: on to the next, or out, or finished after the last.
            EXPECT_TRUE(status != 1 || Int(back, "state.grudge_round") == round + 1);
        }
        round = Int(back, "state.grudge_round");
        if (status >= 2)
            break;
    }
    // The qualifying run and at least one race against a partner.
    EXPECT_GE(races, 2) << r.output;
    ASSERT_LT(i + 2, prints.size());
    const Print& last = prints[i + 1];
    EXPECT_GE(Int(last, "state.grudge_status"), 2);
    // The next click leads home; a finished night has paid its prize.
    const Print& garage = prints[i + 2];
    EXPECT_EQ(garage.at("state.scene"), "0");
    EXPECT_EQ(garage.at("state.grudge_status"), last.at("state.grudge_status"));
    const int place = Int(last, "state.grudge_place");
    const int prizes[] = {150, 100, 50};
    const int prize = last.at("state.grudge_status") == "2" && place >= 0 && place < 3 ? prizes[place] : 0;
    EXPECT_EQ(Int(garage, "state.bankroll"), Int(field, "state.bankroll") + prize);

    // The panel in the art's colours, over the field and, after a race, over the race's picture.
    for (const char* name : {"night0.png", "night1.png"}) {
        SCOPED_TRACE(name);
        const testsupport::ProgramShot shot(home.path() / name);
        ASSERT_TRUE(shot.Loaded());
        EXPECT_EQ(shot.At(255, 182), art.fill);
        EXPECT_EQ(shot.At(48, 182), art.border);
    }
    const testsupport::ProgramShot after(home.path() / "night1.png");
    EXPECT_GE(after.Colours(0, 20, 40, 160).size(), 3u) << "the race's picture behind the panel";
}

TEST(GrudgeNightProgram, AmigaNightFromTheGarage) {
    RunNight({false, 0x18181Cu, 0x909098u});
}

TEST(GrudgeNightProgram, DosNightFromTheGarage) {
    RunNight({true, 0x00AA00u, 0x55FF55u});
}

} // namespace
