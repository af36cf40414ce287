#include "data/LeftOutReport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using testsupport::LogCapture;

namespace {

// The libraries of one zip are one file to the player: what they leave out is told in one line,
// and a library of it that loses pictures after that line adds none. A loose library, or a zip
// of its own, still has its own line.
TEST(LeftOutReport, TheLibrariesOfOneContainerAreToldInOneLine) {
    LogCapture log;
    LeftOutReport report;
    for (int picture = 0; picture < 3; ++picture)
        report.Note("LIB1 in game.zip", 10, picture, "are too large", "game.zip");
    report.Note("LIB2 in game.zip", 20, 7, "are too large", "game.zip");
    report.Note("LIB2 in the game folder", 20, 4, "are too large");
    report.Flush();
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 2);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "AssetManager: LIB1 in game.zip: 3 of 10 pictures left out: 3 are "
                                               "too large; LIB2 in game.zip: 1 of 20 pictures left out: 1 are "
                                               "too large"),
              1);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN,
                        "AssetManager: LIB2 in the game folder: 1 of 20 pictures left out: 1 are too large"),
              1);

    // Later losses are counted, not told again, for a library told about or another of its zip.
    report.Note("LIB1 in game.zip", 10, 5, "are too large", "game.zip");
    report.Note("LIB3 in game.zip", 30, 1, "are too large", "game.zip");
    report.Flush();
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 2);
    EXPECT_EQ(report.LeftOut("LIB1 in game.zip"), 4);
    EXPECT_EQ(report.LeftOut("LIB3 in game.zip"), 1);
}

} // namespace
