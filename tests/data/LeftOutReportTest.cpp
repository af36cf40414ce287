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
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN,
                        "AssetManager: LIB1 in game.zip: 3 of 10 pictures left out: 3 are "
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

// A zip that loses members whole and pictures of its libraries is one line as well, in the
// order they were lost; a member counts once, under its first reason, and a loose file that is
// left out has its own line.
TEST(LeftOutReport, MembersLeftOutWholeJoinTheirContainersLine) {
    LogCapture log;
    LeftOutReport report;
    report.NoteMember("MVL24.MUS in game.zip", "it is longer than any of the game's songs", "game.zip");
    report.Note("LIB1 in game.zip", 10, 2, "are too large", "game.zip");
    report.NoteMember("MVL2.MUS in game.zip", "it is no AdLib song", "game.zip");
    report.NoteMember("MVL24.MUS in game.zip", "it is no AdLib song", "game.zip");
    report.NoteMember("MVL.SND in the game folder", "it is no AdLib instrument bank", "MVL.SND");
    // Each use that finds a member left out adds what the game plays without, once.
    report.NoteMember("VL.EXE in the game folder", "it is empty", "VL.EXE", "PC speaker music");
    report.NoteMember("VL.EXE in the game folder", "it does not unpack", "VL.EXE", "PC speaker music");
    report.NoteMember("VL.EXE in the game folder", "it is empty", "VL.EXE",
                      "DOS font (using the Amiga font)");
    report.Flush();
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 3);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN,
                        "AssetManager: VL.EXE in the game folder is left out: it is "
                        "empty; no PC speaker music or DOS font (using the Amiga font)"),
              1);
    EXPECT_EQ(
        log.Count(SDL_LOG_PRIORITY_WARN,
                  "AssetManager: MVL24.MUS in game.zip is left out: it is longer than any of the game's "
                  "songs; LIB1 in game.zip: 1 of 10 pictures left out: 1 are too large; MVL2.MUS in "
                  "game.zip is left out: it is no AdLib song"),
        1);
    EXPECT_EQ(
        log.Count(SDL_LOG_PRIORITY_WARN,
                  "AssetManager: MVL.SND in the game folder is left out: it is no AdLib instrument bank"),
        1);

    // What a told container loses later adds no line.
    report.NoteMember("MVLBEG.MUS in game.zip", "it is no AdLib song", "game.zip");
    report.NoteMember("VL.EXE in the game folder", "it is empty", "VL.EXE", "Vorlance 2's PC speaker loops");
    report.Flush();
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 3);
}

// A zip that cannot be opened is one line naming what its members would have given, each once,
// in the order asked; what it costs after that line adds none.
TEST(LeftOutReport, AZipThatCannotBeOpenedIsToldOnceWithWhatItCost) {
    LogCapture log;
    LeftOutReport report;
    report.NoteUnopened("game.zip", "PC speaker music");
    report.NoteUnopened("game.zip", "DOS art");
    report.NoteUnopened("game.zip", "DOS art");
    report.NoteUnopened("game.zip", "DOS decals");
    report.NoteUnopened("other.zip", "SE decals");
    report.Flush();
    EXPECT_EQ(log.Texts(SDL_LOG_PRIORITY_WARN),
              (std::vector<std::string>{
                  "game.zip: the zip cannot be opened; no PC speaker music, DOS art or DOS decals",
                  "other.zip: the zip cannot be opened; no SE decals"}));

    report.NoteUnopened("game.zip", "AdLib music");
    report.Flush();
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 2);
}

} // namespace
