// The whole program on generated game folders: the game state sets up and the frame
// loop runs the game's own first scene.
#include "support/GameFolderWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;

namespace {

int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(GameStart, BothGamesRunWithTheRaceTableWarnings) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {game, false, false, 300});
        testsupport::ProcessOptions options =
            testsupport::HeadlessGameOptions(home.path().string(), folder.path().string());
        options.args = {game == 2 ? "--vl2" : "--vl1"};
        options.terminateAfter = 1500ms;
        const auto r = testsupport::RunProcess(QUILL_BINARY, options);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_TRUE(r.aliveAtSignal) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(r.output.find("Failed to initialize game state"), std::string::npos) << r.output;
        for (const char* warning :
             {"Physics tables not found in the executable, using built-in fallbacks",
              "Scoring tables not found in the executable, using built-in fallbacks",
              "Track variant table not found in the executable, using built-in fallbacks"})
            EXPECT_EQ(CountOf(r.output, warning), 1) << warning << "\n" << r.output;
        // Game 2's own tables are neither loaded nor missed in game 1.
        const int game2Only = game == 2 ? 1 : 0;
        EXPECT_EQ(CountOf(r.output, "Sine table not found in the executable, using computed values"),
                  game2Only);
        EXPECT_EQ(CountOf(r.output, "Aqueduct shape table not found in the executable, using built-in copy"),
                  game2Only);
        EXPECT_EQ(CountOf(r.output, "Aqueduct star table not found in the executable, using built-in copy"),
                  game2Only);
    }
}

} // namespace
