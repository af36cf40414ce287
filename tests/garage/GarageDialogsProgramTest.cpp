// The garage's panels and settings dialogs in the whole program: the script runner starts the
// real program on a generated folder, opens them and reads back what they show and what the
// settings file holds after quitting.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Builds one script per run, lets the program play it to the end and only then checks the print
// blocks in its output. The blocks are matched by position, so a print added to or taken from the
// script shifts the indexes of all later checks. Each run gets a fresh home and game folder, so no
// setting carries over from the run before. The settings file is read last, from the same home, to
// show that the values seen in the dialogs were also stored.
constexpr const char* kCarArrives = "money 1000\ncar 0\ncomplete\nfuel 60\nscene 0\nwait 2\nready\n";

// Splits each line at its first '=', so a value may contain another one; lines without '=' are
// skipped and a repeated key keeps its last value. A file that cannot be opened gives an empty
// map, and the caller's at() then throws, which fails the test.
std::map<std::string, std::string> ReadConfig(const testsupport::TempDir& home) {
    std::map<std::string, std::string> config;
    std::ifstream in(home.path() / "halvetra" / "quillvane" / "config.txt");
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            config[line.substr(0, eq)] = line.substr(eq + 1);
    return config;
}

TEST(GarageDialogsProgram, CarInfoCalendarSettingsAndRadio) {
    struct Case {
        int game;
        bool dos;
        bool settings; // the settings dialogs and the radio too
    };
    for (const Case c : {Case{1, false, true}, Case{2, true, true}, Case{1, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << " dos " << c.dos);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {c.game, c.dos, false, 375});
        std::string script = std::string(c.settings ? "songs 3\n" : "") + kCarArrives +
                             "clickzone car_info\nwait 1\nprint\nkey Escape\n"
                             "clickzone calendar\nwait 1\nprint\nkey Escape\nwait 1\n";
        // Every dialog opened here has to be closed again before the next zone or key is tried.
        // Escape in Sound, Key bindings or Video leads back to Options, and a second Escape after
        // Video leads back to the menu.
        if (c.settings)
            script += "clickzone menu\nwait 1\nclickbutton Options\nwait 1\nprint\n"
                      "clickbutton [\nwait 1\nclickbutton [\nwait 1\nprint\n"
                      "clickbutton Sound\nwait 1\nclick 221 50\nwait 1\nprint\nkey Escape\nwait 1\n"
                      "clickbutton Key bindings\nwait 1\nkey Escape\nwait 1\nprint\n"
                      "clickbutton Video\nwait 1\nclick 248 149\nwait 1\nprint\nkey Escape\nwait 1\n"
                      "key Escape\nwait 1\nprint\nkey Escape\nwait 1\n"
                      "key r\nwait 1\nprint\nclickbutton >>\nwait 1\nprint\nclickbutton X\nwait 1\nprint\n";
        script += "quit\n";
        const auto r = testsupport::RunGameScript(home, folder, c.game, c.dos, script);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        // The script asks for eleven prints with the settings part and two without; the minimum is
        // one block more than that. It has to be a fatal check, since the indexing below relies on
        // it.
        ASSERT_GE(prints.size(), c.settings ? 12u : 3u) << r.output;

        const auto& info = prints[0];
        // The added bars at both ends let the first and last text be matched whole, like those in
        // between.
        const std::string lines = "|" + info.at("scene.dialog_texts") + "|";
        EXPECT_EQ(info.at("scene.dialog_texts").rfind("Car parts|", 0), 0u) << lines;
        EXPECT_NE(lines.find("|Fuel     6 gallons.|"), std::string::npos) << lines;
        EXPECT_NE(lines.find("|Max speed " + info.at("state.car_rating") + " mph.|"), std::string::npos)
            << lines;
        EXPECT_EQ(prints[1].at("scene.dialog_images"), "calendar|date_highlight");
        if (!c.settings)
            continue;

        EXPECT_EQ(prints[2].at("scene.dialog_texts").rfind("Options|Race speed: 12", 0), 0u)
            << prints[2].at("scene.dialog_texts");
        EXPECT_NE(prints[3].at("scene.dialog_texts").find("Race speed: 14"), std::string::npos);
        EXPECT_NE(prints[4].at("scene.dialog_texts").find("Sound: 70%"), std::string::npos)
            << prints[4].at("scene.dialog_texts");
        EXPECT_EQ(prints[5].at("scene.dialog_texts").rfind("Options|", 0), 0u);
        EXPECT_NE(prints[6].at("scene.dialog_texts").find("* integer scale, sharpest"), std::string::npos);
        EXPECT_EQ(prints[7].at("scene.dialog_texts").rfind("Save, Restart, or Quit.", 0), 0u);
        EXPECT_EQ(prints[8].at("scene.dialog_texts"), "Song 1 (1/3)");
        EXPECT_EQ(prints[8].at("scene.dialog_buttons"), "<<|Pause|>>|X");
        EXPECT_EQ(prints[9].at("scene.dialog_texts"), "Song 2 (2/3)");
        EXPECT_EQ(prints[10].at("scene.dialog_texts"), "");

        const auto config = ReadConfig(home);
        EXPECT_EQ(config.at("race_speed"), "14");
        // The file holds the step, not the percentage: 7 is the 70% seen in the Sound dialog.
        EXPECT_EQ(config.at("sfx_volume"), "7");
        EXPECT_EQ(config.at(c.dos ? "aspect_ratio_4_3_dos" : "aspect_ratio_4_3_amiga"), "1");
    }
}

} // namespace
