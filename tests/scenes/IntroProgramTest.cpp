// The title sequence and game 2's finale in the whole program: the intro at start-up in both
// games and arts, shown through its palette, handing over to the new-game screen after its
// length or at a key; game 2's ending through title, frames and hold into the hall.
#include "support/ProgramRun.h"
#include "support/ProgramShot.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

TEST(IntroProgram, TheIntroPlaysItsLengthAndAKeySkipsIt) {
    struct Case {
        int game;
        bool dos;
        int shownAt; // a frame of the script on which the intro still runs
        int goneAt;  // and one on which the new-game screen has followed it
        // Two pixels of the shot at frame 200, as 0xRRGGBB.
        SDL_Point inside;
        Uint32 insideColour;
        SDL_Point outside;
        Uint32 outsideColour;
    };
    // Amiga: frame 0 of the opening (picture 1, game 2's picture 30, at (1, 1)) through
    // palette 6; DOS: picture 2 at (40, 40) on black, its ground EGA colour 3.
    const Case cases[] = {
        {1, false, 1515, 1585, {100, 100}, 0xD00000, {100, 150}, 0x000000},
        {2, false, 1215, 1280, {100, 100}, 0xB000A0, {100, 150}, 0x006000},
        {1, true, 1015, 1080, {60, 60}, 0x00AAAA, {20, 20}, 0x000000},
        {2, true, 1185, 1250, {60, 60}, 0x00AAAA, {20, 20}, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << (c.dos ? " DOS art" : " Amiga art"));
        const std::string skip = c.dos ? "key space\nwait 5\nkey space\nwait 5\nkey space\n" : "key space\n";
        const std::string script = "wait 199\nshot intro\nprint\nwait " + std::to_string(c.shownAt - 200) +
                                   "\nprint\nwait " + std::to_string(c.goneAt - c.shownAt) +
                                   "\nprint\nscene 12\nwait 30\nprint\n" + skip + "wait 60\nprint\nquit\n";
        const testsupport::ProgramRun run(c.game, c.dos, script);
        ASSERT_TRUE(run.result.exited) << run.result.output;
        const auto& prints = run.prints;
        ASSERT_GE(prints.size(), 5u) << run.result.output;
        EXPECT_EQ(prints[0].at("state.scene"), "12");
        EXPECT_EQ(prints[0].at("scene.intro_done"), "0");
        EXPECT_EQ(prints[1].at("state.scene"), "12") << "the intro still runs";
        EXPECT_EQ(prints[2].at("state.scene"), "7") << "the new-game screen follows";
        EXPECT_EQ(prints[3].at("state.scene"), "12");
        EXPECT_EQ(prints[4].at("state.scene"), "7") << "a key skips";

        const testsupport::ProgramShot shot(run.home.path() / "intro.png");
        ASSERT_TRUE(shot.Loaded()) << run.result.output;
        EXPECT_EQ(shot.At(c.inside.x, c.inside.y), c.insideColour);
        EXPECT_EQ(shot.At(c.outside.x, c.outside.y), c.outsideColour);
    }
}

TEST(IntroProgram, Game2EndingRunsItsTitleFramesAndHoldIntoTheHall) {
    for (const bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS art" : "Amiga art");
        // The title stays 15 s; four frames of 200 ms and a hold of 1.6 s follow.
        const std::string script = "scene 11\nready\nwait 3\nshot title\nprint\n"
                                   "wait 850\nprint\nwait 60\nshot frame\nprint\nwait 250\nprint\n"
                                   "scene 11\nready\nkey space\nwait 2\nprint\nquit\n";
        const testsupport::ProgramRun run(2, dos, script);
        ASSERT_TRUE(run.result.exited) << run.result.output;
        const auto& prints = run.prints;
        ASSERT_GE(prints.size(), 5u) << run.result.output;
        EXPECT_EQ(prints[0].at("state.scene"), "11");
        EXPECT_EQ(prints[0].at("scene.ending_ready"), "1");
        EXPECT_EQ(prints[0].at("scene.ending_state"), "0");
        EXPECT_EQ(prints[1].at("scene.ending_state"), "0") << "the title's 15 s are not over";
        EXPECT_EQ(prints[2].at("scene.ending_state"), "1");
        EXPECT_EQ(prints[3].at("state.scene"), "6") << "the hall follows the hold";
        EXPECT_EQ(prints[4].at("scene.ending_state"), "1") << "a press in the title starts the frames";

        // The title on colour 44 (the Amiga art; black in the DOS art), then the background.
        const testsupport::ProgramShot title(run.home.path() / "title.png");
        const testsupport::ProgramShot frame(run.home.path() / "frame.png");
        ASSERT_TRUE(title.Loaded()) << run.result.output;
        ASSERT_TRUE(frame.Loaded()) << run.result.output;
        EXPECT_EQ(title.At(4, 4), dos ? 0x000000u : 0x602060u);
        EXPECT_EQ(title.At(20, 30), dos ? 0xAA00AAu : 0x30B030u);
        EXPECT_EQ(frame.At(300, 10), dos ? 0x00AAAAu : 0xE050D0u);
    }
}
