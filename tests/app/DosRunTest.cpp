// The whole program on generated DOS folders.
#include "support/GameFolderWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(DosRun, EachGameStartsInItsDosArtAndQuitsOnSigterm) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {game, true, false, 300});
        testsupport::ProcessOptions options =
            testsupport::HeadlessGameOptions(home.path().string(), folder.path().string());
        options.args = {game == 2 ? "--vl2" : "--vl1", "--dos"};
        // The signal is sent once the program handles it, and acted on once the start is over.
        options.terminateAfter = 5000ms;
        const auto r = testsupport::RunProcess(QUILL_BINARY, options);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_TRUE(r.aliveAtSignal) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(r.output.find("DOS graphics need"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("unusable"), std::string::npos) << r.output;
    }
}

} // namespace
