// What the garage's settings dialogs and radio show and choose, over plain values.
#include "garage/GarageDialogRows.h"
#include "garage/GarageRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace garage;

// Feeds the text, choice and layout functions behind the garage's dialogs with fixed numbers and
// compares the strings or numbers they return, so no window, art or settings file is needed. The
// tests share no state and can run in any order. Tables hold the cases of the rules with several
// branches, and the cycling tests stream a case's name or inputs into the failure message.
TEST(GarageDialogRules, RaceSpeedAndVolumeLabels) {
    EXPECT_EQ(RaceSpeedLabel(6), "Race speed: 6 (orig)");
    EXPECT_EQ(RaceSpeedLabel(7), "Race speed: 7");
    EXPECT_EQ(RaceSpeedLabel(15), "Race speed: 15");
    // The label holds 31 characters at most, whatever the number.
    EXPECT_EQ(RaceSpeedLabel(-2147483647 - 1), "Race speed: -2147483648");
    EXPECT_LE(RaceSpeedLabel(6).size(), 31u);
    EXPECT_EQ(VolumeLabel("Sound: ", 8), "Sound: 80%");
    EXPECT_EQ(VolumeLabel("Music: ", 10), "Music: 100%");
    EXPECT_EQ(VolumeLabel("Music: ", 0), "Music: 0%");
}

TEST(GarageDialogRules, VideoRowsNowLineAndHeight) {
    struct Case {
        int scale;
        bool aspect;
        const char* text;
    };
    // A width is 320 times the scale; the height is 200 times the scale, or 240 times with the
    // aspect flag on. The star marks flagged rows whose height is still a whole multiple of 200:
    // 5x gives 1200, six times 200, while 4x gives 960 and gets none.
    const Case rows[] = {
        {1, false, "1x   320x200"},    {2, false, "2x   640x400"}, {5, false, "5x   1600x1000"},
        {5, true, "5x   1600x1200 *"}, {4, true, "4x   1280x960"}, {10, true, "10x   3200x2400 *"},
        {3, false, "3x   960x600"},
    };
    for (const Case& c : rows)
        EXPECT_EQ(VideoScaleRowText(c.scale, c.aspect), c.text) << c.scale << " " << c.aspect;

    // With 0, 0 in front the line gives the picture's size alone, here 3 times 320 by 3 times 200.
    EXPECT_EQ(VideoNowLine(0, 0, 3, 200), "Now: 960x600");
    EXPECT_EQ(VideoNowLine(0, 0, 2, 240), "Now: 640x480");
    EXPECT_EQ(VideoNowLine(1920, 1080, 5, 200), "Now: 1920x1080, picture 1600x1000");
    EXPECT_EQ(VideoDialogHeight(false), 162);
    EXPECT_EQ(VideoDialogHeight(true), 172);
}

TEST(GarageDialogRules, SourceNames) {
    const char* music[] = {"None", "PC spkr", "Amiga", "AdLib", "C64", "None"};
    const char* engine[] = {"Amiga", "AdLib", "PC spkr", "C64", "Amiga", "Amiga"};
    const char* sfx[] = {"Amiga", "PC spkr", "AdLib", "C64", "Amiga", "Amiga"};
    // 5 is one past the last source of each list and must read like 0.
    for (int source = 0; source < 6; ++source) {
        SCOPED_TRACE(source);
        EXPECT_EQ(MusicSourceName(source), music[source]);
        EXPECT_EQ(EngineSourceName(source), engine[source]);
        EXPECT_EQ(SfxSourceName(source), sfx[source]);
    }
    EXPECT_EQ(MusicSourceName(-1), "None");
    EXPECT_EQ(EngineSourceName(-1), "Amiga");
}

TEST(GarageDialogRules, MusicSourceCycle) {
    // Source numbers: 1 PC speaker, 2 Amiga, 3 AdLib, 4 C64.
    struct Case {
        const char* name;
        std::vector<int> loaded;
        int current;
        int next;
    };
    // The step follows the order of the loaded list, not the source numbers: 4 is absent from {2,
    // 1, 3}, so it counts as the first place and the second, 1, comes next.
    const Case cases[] = {
        {"AdLib to Amiga", {2, 3}, 3, 2},
        {"Amiga to AdLib", {2, 3}, 2, 3},
        {"none counts as the first", {2, 3}, 0, 3},
        {"a source not loaded counts as the first", {2, 1, 3}, 4, 1},
        {"wraps after the last", {2, 1, 3, 4}, 4, 2},
        {"one source stays", {1}, 1, 1},
        {"nothing loaded stays", {}, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextMusicSource(c.loaded, c.current), c.next) << c.name;
}

TEST(GarageDialogRules, EngineAndEffectsCycles) {
    struct EngineCase {
        int current;
        bool c64;
        int next;
    };
    const EngineCase engine[] = {
        {0, false, 1}, {1, false, 2}, {2, false, 0}, {2, true, 3}, {3, true, 0}, {7, true, 0}, {-1, false, 0},
    };
    for (const EngineCase& c : engine)
        EXPECT_EQ(NextEngineSource(c.current, c.c64), c.next) << c.current << " c64 " << c.c64;

    struct SfxCase {
        int current;
        bool adlib;
        bool c64;
        int next;
    };
    // A source whose flag is off is skipped: from 1 without AdLib but with C64 the next is 3, and
    // with neither it is 0.
    const SfxCase sfx[] = {
        {0, false, false, 1}, {1, true, true, 2},  {1, false, true, 3}, {1, false, false, 0},
        {2, true, true, 3},   {2, true, false, 0}, {3, true, true, 0},  {9, true, true, 0},
    };
    for (const SfxCase& c : sfx)
        EXPECT_EQ(NextSfxSource(c.current, c.adlib, c.c64), c.next)
            << c.current << " adlib " << c.adlib << " c64 " << c.c64;
}

TEST(GarageDialogRules, RadioTitleIsCut) {
    EXPECT_EQ(RadioTitle("Song 2", 1, 3), "Song 2 (2/3)");
    EXPECT_EQ(RadioTitle("Amiga", 0, 1), "Amiga");
    EXPECT_EQ(RadioTitle("Tune %s %n", 0, 0), "Tune %s %n");
    const std::string longName(100, 'a');
    EXPECT_EQ(RadioTitle(longName, 0, 1), std::string(63, 'a'));
    // The limit of 63 characters covers the whole title, so a long name pushes out its (5/9).
    EXPECT_EQ(RadioTitle(longName, 4, 9), std::string(63, 'a'));
}

TEST(GarageDialogRules, RowsCentreTheirControls) {
    // The top of the row plus half the spare height: 41 + (18 - 14) / 2 is 43.
    EXPECT_EQ(RowCentredY(41, 18, 14), 43);
    EXPECT_EQ(RowCentredY(59, 18, 16), 60);
    EXPECT_EQ(RowCentredY(31, 16, 14), 32);
    EXPECT_EQ(RowCentredY(41, 18, 11), 44); // odd leftovers round down
}

} // namespace
