// The files of the first Amiga disk that the intro, game 2's ending and the race read: a
// damaged one is told once, at the start, with what the game plays without, and the scenes and
// the race that read it afterwards say nothing more at warning priority. The data file of the
// second disk joins them where it gives picture numbers outside lib.p, as the executable does.
#include "data/AssetManager.h"
#include "data/GameTexts.h"
#include "game/CarCatalog.h"
#include "game/CarSprites.h"
#include "game/Roster.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "race/Driving.h"
#include "race/Racing.h"
#include "scenes/GrudgeNight.h"
#include "scenes/Newspaper.h"
#include "support/AdfDamage.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testsupport::LogCapture;
using Bytes = std::vector<unsigned char>;

// Damages of the kind a worn or badly copied disk gives, to a file before it goes onto the disk.
void CutToHalf(Bytes& b) {
    b.resize(b.size() / 2);
}
void FirstBytesFF(Bytes& b) {
    std::fill_n(b.begin(), std::min<std::size_t>(64, b.size()), 0xFF);
}
void LastQuarterZeroed(Bytes& b) {
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(b.size() - b.size() / 4), b.end(), 0);
}
void Emptied(Bytes& b) {
    b.clear();
}
// Picture 2's record claims 4096 x 4096 x 8 pixels.
void ClaimsTooLarge(Bytes& b) {
    b[2 + 28 * 2] = b[2 + 28 * 2 + 2] = 0x10;
    b[2 + 28 * 2 + 1] = b[2 + 28 * 2 + 3] = 0;
    b[2 + 28 * 2 + 4] = 8;
}
// Picture 33's record (game 2's ending background) pointing 2 GiB into the file.
void BackgroundPastEnd(Bytes& b) {
    b[2 + 28 * 33 + 22] = 0x80;
    b[2 + 28 * 33 + 23] = b[2 + 28 * 33 + 24] = b[2 + 28 * 33 + 25] = 0;
}
void MiddleOverwritten(Bytes& b) {
    const std::size_t run = std::min<std::size_t>(4096, b.size() / 2);
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>((b.size() - run) / 2), run, 0x55);
}

struct Case {
    const char* name;
    int game;
    const char* file;
    std::function<void(Bytes&)> damage;
    // The one line the start adds at warning priority, whole ("{size}" and "{half}": the file's
    // size before the damage, and half of it); empty: none.
    std::string told;
};

// The lines at warning priority or above.
std::vector<std::string> Warnings(const LogCapture& log) {
    std::vector<std::string> lines;
    for (const LogCapture::Line& line : log.lines())
        if (line.priority >= SDL_LOG_PRIORITY_WARN)
            lines.push_back(line.text);
    return lines;
}

// What a start says at warning priority, and what its race then reads of the tables.
struct Start {
    std::vector<std::string> told;
    std::vector<std::string> toldLater; // by the intro and two races built after the start
    std::size_t size = 0;               // of the file before its damage
    int roadside = 0;
    bool gauges = false;
    // The executable's texts as the scenes then find them, each loss by the phrase the start's
    // line names it with (with visitTexts only).
    std::vector<std::string> textsLost;
};

// What the scenes lack of the executable's texts, against what the generated one holds: the
// messages, the race end's format strings, the newspaper's auto parts ads and grudge night's
// captions (game 2).
std::vector<std::string> TextsLostInPlay(testsupport::SceneHarness& harness, int game,
                                         const std::vector<std::string>& intactTexts) {
    std::vector<std::string> lost;
    int texts = 0, textsLost = 0;
    for (int id = 0; id < kGameTextIds; ++id) {
        if (GameTextIndex(id, game == 2) == 0)
            continue;
        ++texts;
        if (GetGameText(id) != intactTexts[static_cast<std::size_t>(id)])
            ++textsLost;
    }
    if (textsLost > 0)
        lost.push_back(textsLost == texts
                           ? std::string("game texts")
                           : std::to_string(textsLost) + " of the " + std::to_string(texts) + " game texts");
    const auto formatsLost = [](int first, int last) {
        for (int k = first; k <= last; ++k)
            if (GetGameFormatString(k) != testsupport::kGeneratedFormats[k])
                return true;
        return false;
    };
    for (const auto& [first, last, loss] :
         {std::tuple{0, 3, "race result texts"}, std::tuple{4, 4, "police fine text"},
          std::tuple{5, 5, "blown tires text"}, std::tuple{6, 8, "wreck texts"}})
        if (formatsLost(first, last))
            lost.push_back(loss);
    State& state = harness.GetState();
    harness.Enter(SCENE_NEWSPAPER);
    harness.Step(2);
    if (state.GetNewspaper()->GetPartAds().empty())
        lost.push_back("auto parts ads and part names");
    if (game == 2) {
        // The field's caption under the list, then the first round's heading.
        GrudgeNight& night = *state.GetGrudgeNight();
        night.SetupField();
        const std::vector<std::string> field = night.GetTextLabel().GetLines();
        night.RecordRaceResult(true, false, 150, 150, false);
        const std::vector<std::string> round = night.GetHeading().GetLines();
        if (field != std::vector<std::string>{testsupport::kGeneratedGrudgeCaptions[1]} ||
            round != std::vector<std::string>{"ROUND 1"})
            lost.push_back("grudge night captions");
    }
    return lost;
}

// A loose folder of `game` with `file` damaged on its disk (its bytes by `damage`, or its place
// on the disk by `onDisk`), started; then the intro and two races, each built anew.
Start StartWith(int game, const char* file, const std::function<void(Bytes&)>& damage,
                std::optional<testsupport::AdfFileDamage> onDisk = std::nullopt, bool visitTexts = false) {
    Start start;
    testsupport::TempDir folder("quill-disk-one");
    testsupport::GameFolderOptions options{game, false, true};
    if (damage)
        options.patch = [&](const std::string& name, Bytes& bytes) {
            if (name != file)
                return;
            start.size = bytes.size();
            damage(bytes);
        };
    testsupport::WriteGameFolder(folder.path(), options);
    if (onDisk) {
        const auto path = folder.path() / (game == 1 ? "VL1AMIGA_DISK1.adf" : "VL2AMIGA_DISK1.adf");
        std::ifstream in(path, std::ios::binary);
        Bytes image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        testsupport::DamageAdfFile(image, file, *onDisk);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        EXPECT_TRUE(out) << "cannot write " << path;
    }

    // The texts of every id as an intact executable gives them, before the start loads these.
    std::vector<std::string> intactTexts;
    if (visitTexts) {
        LoadGameTexts(testsupport::MakeAmigaExecutable(game), game == 2);
        for (int id = 0; id < kGameTextIds; ++id)
            intactTexts.push_back(GetGameText(id));
    }

    LogCapture log;
    testsupport::SceneHarness harness({.game = game, .mute = true, .folder = folder.path().string()});
    start.told = Warnings(log);
    log.clear();
    harness.Enter(SCENE_INTRO);
    harness.Step(10);
    harness.Enter(SCENE_DINER);
    harness.Step(10);
    State& state = harness.GetState();
    // Each opponent's face, as the diner shows it when that opponent drives up.
    for (int i = 0; i < state.GetRoster().GetOpponentCount(); ++i)
        LoadDriverFace(*state.GetRoster().GetOpponent(i));
    for (int race = 0; race < 2; ++race) {
        EXPECT_FALSE(state.GetOwnedCars().empty());
        if (state.GetOwnedCars().empty())
            break;
        state.SetCurrentCar(state.GetOwnedCars().front());
        state.SetPendingRace(RACE_DRAG, 0, false);
        harness.Enter(SCENE_DRIVING);
        harness.Step(5);
        const Racing* racing = state.GetDriving()->GetRacing();
        EXPECT_NE(racing, nullptr);
        if (racing) {
            start.roadside = racing->GetRoadsideCount();
            start.gauges = game == 2 ? racing->GetVl2Gauges().IsLoaded() : !racing->GetNeedleTable().empty();
        }
        harness.Enter(SCENE_GARAGE);
    }
    if (visitTexts)
        start.textsLost = TextsLostInPlay(harness, game, intactTexts);
    start.toldLater = Warnings(log);
    return start;
}

// The generated folders give a few lines of their own (pictures drawn as plain test
// patterns); a damaged file adds to those.
const Start& Intact(int game) {
    static std::map<int, Start> starts;
    if (!starts.count(game))
        starts[game] = StartWith(game, "", nullptr);
    return starts[game];
}

std::vector<std::string> Added(const std::vector<std::string>& lines,
                               const std::vector<std::string>& before) {
    std::vector<std::string> added;
    for (const std::string& line : lines)
        if (std::find(before.begin(), before.end(), line) == before.end())
            added.push_back(line);
    return added;
}

std::vector<std::string> Lines(std::string line, std::size_t size) {
    if (line.empty())
        return {};
    for (const auto& [mark, value] :
         {std::pair{std::string("{size}"), size}, std::pair{std::string("{half}"), size / 2}})
        for (std::size_t at = line.find(mark); at != std::string::npos; at = line.find(mark))
            line.replace(at, mark.size(), std::to_string(value));
    return {line};
}

void CheckCase(const Case& c) {
    SCOPED_TRACE(std::string(c.file) + " of game " + std::to_string(c.game) + ", " + c.name);
    const Start start = StartWith(c.game, c.file, c.damage);
    const std::vector<std::string> told = Added(start.told, Intact(c.game).told);
    EXPECT_EQ(told, Lines(c.told, start.size));
    // What the start finds of the race's tables, the race finds.
    const auto tells = [&told](const std::string& loss) {
        return !told.empty() && told.front().find(loss) != std::string::npos;
    };
    EXPECT_EQ(tells("roadside scenery"), start.roadside == 0);
    EXPECT_EQ(tells("gauge needles"), !start.gauges);
    EXPECT_EQ(Added(start.toldLater, Intact(c.game).toldLater), std::vector<std::string>{})
        << "the scenes and the race say nothing more";
}

TEST(DiskOneFiles, AnIntactFolderTellsNothingAndItsRaceFindsItsTables) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        const Start& start = Intact(game);
        std::vector<std::string> told;
        for (const std::string& line : start.told)
            if (line.find("AssetManager:") != std::string::npos)
                told.push_back(line);
        // Game 2's folder holds no game 1, whose pictures its art borrows.
        EXPECT_EQ(told, game == 1
                            ? std::vector<std::string>{}
                            : std::vector<std::string>{
                                  "AssetManager: Vorlance's disks are not in the game folder (vl1amiga.zip, "
                                  "or VL1AMIGA_DISK1.adf and VL1AMIGA_DISK2.adf); no Vorlance car set or "
                                  "Vorlance's pictures of the new-game screen, speech bubbles, cruise "
                                  "signs, garage calendar, transmission view, save screen and hall of "
                                  "fame"});
        EXPECT_EQ(start.toldLater, std::vector<std::string>{});
        EXPECT_GT(start.roadside, 0);
        EXPECT_TRUE(start.gauges);
    }
}

TEST(DiskOneFiles, ADamagedLibstartIsToldOnceWithThePicturesItCosts) {
    const std::string disk1 = "AssetManager: libstart.p on VL1AMIGA_DISK1.adf is left out: ";
    const std::string disk2 = "AssetManager: libstart.p on VL2AMIGA_DISK1.adf is left out: ";
    const std::string records = "it is damaged (its picture records run past its end); no intro pictures";
    // A zeroed or overwritten run of picture data still unpacks: the intro shows what it holds.
    const Case cases[] = {
        {"cut to half", 1, "libstart.p", CutToHalf,
         disk1 + "it is cut short ({half} bytes, {size} needed); no 3 of its 6 intro pictures"},
        {"first 64 bytes 0xFF", 1, "libstart.p", FirstBytesFF, disk1 + records},
        {"last quarter zeroed", 1, "libstart.p", LastQuarterZeroed, ""},
        {"middle overwritten", 1, "libstart.p", MiddleOverwritten, ""},
        {"cut to half", 2, "libstart.p", CutToHalf,
         disk2 + "it is cut short ({half} bytes, {size} needed); no 33 of its 66 intro pictures or ending"},
        {"first 64 bytes 0xFF", 2, "libstart.p", FirstBytesFF, disk2 + records + " or ending"},
        {"last quarter zeroed", 2, "libstart.p", LastQuarterZeroed, ""},
        {"middle overwritten", 2, "libstart.p", MiddleOverwritten, ""},
        {"emptied (its size field 0)", 1, "libstart.p", Emptied, disk1 + "it is empty; no intro pictures"},
        {"emptied (its size field 0)", 2, "libstart.p", Emptied,
         disk2 + "it is empty; no intro pictures or ending"},
        {"a record claiming an impossible size", 1, "libstart.p", ClaimsTooLarge,
         disk1 + "it is damaged (a picture record claims more than 1024 x 1024 x 8); no 1 of its 6 intro "
                 "pictures"},
        {"the ending's background pointing past the end", 2, "libstart.p", BackgroundPastEnd,
         disk2 + "it is damaged (a picture record's offset lies past the end of its {size} bytes); no 1 of "
                 "its 66 intro pictures or ending"},
    };
    for (const Case& c : cases)
        CheckCase(c);
}

// A libstart.p the disk reader refuses costs the pictures only: the game plays on.
TEST(DiskOneFiles, ALibstartTheDiskRefusesIsToldAndTheGamePlaysOn) {
    using testsupport::AdfFileDamage;
    for (int game : {1, 2}) {
        for (const auto& [damage, why] :
             {std::pair{AdfFileDamage::kHeaderChecksum, "its header block fails its checksum"},
              std::pair{AdfFileDamage::kSizePastBlocks, "its size runs past its blocks"}}) {
            SCOPED_TRACE(std::to_string(game) + ", " + testsupport::AdfFileDamageName(damage));
            const Start start = StartWith(game, "libstart.p", nullptr, damage);
            const std::string disk = game == 1 ? "VL1AMIGA_DISK1.adf" : "VL2AMIGA_DISK1.adf";
            EXPECT_EQ(Added(start.told, Intact(game).told),
                      std::vector<std::string>{"AssetManager: libstart.p on " + disk +
                                               " is left out: the file is damaged (" + why +
                                               "); no intro pictures" + (game == 2 ? " or ending" : "")});
            EXPECT_EQ(Added(start.toldLater, Intact(game).toldLater), std::vector<std::string>{});
            EXPECT_GT(start.roadside, 0);
        }
    }
}

TEST(DiskOneFiles, ADamagedEndingScriptIsToldOnce) {
    const std::string told = "AssetManager: VL2_end on VL2AMIGA_DISK1.adf is left out: ";
    // Its rectangle records take any values.
    const Case cases[] = {
        {"cut to half", 2, "VL2_end", CutToHalf,
         told + "it is cut short ({half} bytes, 504 needed for its rectangles); no ending"},
        {"cut to 1 byte", 2, "VL2_end", [](Bytes& b) { b.resize(1); },
         told + "it is cut short (1 byte, 504 needed for its rectangles); no ending"},
        {"first 64 bytes 0xFF", 2, "VL2_end", FirstBytesFF, ""},
        {"last quarter zeroed", 2, "VL2_end", LastQuarterZeroed,
         told + "it is cut short (its script has no end mark); no ending"},
        {"middle overwritten", 2, "VL2_end", MiddleOverwritten, ""},
        {"its frames overwritten", 2, "VL2_end",
         [](Bytes& b) { std::fill(b.begin() + 504, b.end() - 1, 0x55); },
         told + "it is damaged (its script names a picture rectangle it does not hold); no ending"},
        {"without its frames", 2, "VL2_end",
         [](Bytes& b) {
             b.resize(504);
             b.push_back(0xFF);
         },
         told + "it is damaged (its script holds no frame); no ending"},
    };
    for (const Case& c : cases)
        CheckCase(c);
}

TEST(DiskOneFiles, TheExecutablesRaceTablesGoIntoItsOneLine) {
    const std::string disk1 =
        "AssetManager: Vorlance on VL1AMIGA_DISK1.adf is left out: it is cut short or damaged ";
    const std::string disk2 =
        "AssetManager: Vorlance on VL2AMIGA_DISK1.adf is left out: it is cut short or damaged ";
    const Case cases[] = {
        {"cut to half", 1, "Vorlance", CutToHalf,
         disk1 +
             "({half} bytes); no game texts, race result texts, police fine text, blown tires text, wreck "
             "texts, Amiga font (using the debug font), physics tables (using built-in ones), scoring "
             "tables (using built-in ones), track variant table (using a built-in one) or roadside scenery"},
        {"its needle table overwritten", 1, "Vorlance",
         [](Bytes& b) { std::fill_n(b.begin() + 74800, 4, 0x55); },
         disk1 + "({size} bytes); no gauge needles"},
        {"middle overwritten", 1, "Vorlance", MiddleOverwritten, ""},
        {"cut to half", 2, "Vorlance", CutToHalf,
         disk2 +
             "({half} bytes); no palette table (using Vorlance's), game texts, race result texts, police "
             "fine "
             "text, blown tires text, wreck texts, Amiga font (using the debug font), physics tables (using "
             "built-in ones), scoring tables (using built-in ones), track variant table (using a built-in "
             "one), "
             "sine table (using computed values), aqueduct star table (using a built-in copy), roadside "
             "scenery, gauge needles, road hazard shapes (using a built-in copy) or grudge night captions"},
        {"last quarter zeroed", 2, "Vorlance", LastQuarterZeroed,
         disk2 +
             "({size} bytes); no physics tables (using built-in ones), scoring tables (using built-in ones), "
             "track variant table (using a built-in one), sine table (using computed values), gauge needles "
             "or road hazard shapes (using a built-in copy)"},
        {"middle overwritten", 2, "Vorlance", MiddleOverwritten, ""},
    };
    for (const Case& c : cases)
        CheckCase(c);
}

// Cut past the last table the start read before, at the end of game 1's drift table and at its
// first result text (game 2 likewise): the race's result screen and the wreck lose their texts.
TEST(DiskOneFiles, TheExecutableCutPastItsRaceTablesTellsTheTextsItLoses) {
    const auto cut = [](std::size_t size) { return [size](Bytes& b) { b.resize(size); }; };
    const std::string texts = "no race result texts, police fine text or blown tires text";
    const Case cases[] = {
        {"cut at 182974", 1, "Vorlance", cut(182974),
         "AssetManager: Vorlance on VL1AMIGA_DISK1.adf is left out: it is cut short or damaged (182974 "
         "bytes); " +
             texts},
        {"cut at 182998", 1, "Vorlance", cut(182998),
         "AssetManager: Vorlance on VL1AMIGA_DISK1.adf is left out: it is cut short or damaged (182998 "
         "bytes); " +
             texts},
        {"cut inside its last text", 1, "Vorlance", cut(183200),
         "AssetManager: Vorlance on VL1AMIGA_DISK1.adf is left out: it is cut short or damaged (183200 "
         "bytes); no blown tires text"},
        {"cut at 266034", 2, "Vorlance", cut(266034),
         "AssetManager: Vorlance on VL2AMIGA_DISK1.adf is left out: it is cut short or damaged (266034 "
         "bytes); " +
             texts},
        {"cut at 266466", 2, "Vorlance", cut(266466),
         "AssetManager: Vorlance on VL2AMIGA_DISK1.adf is left out: it is cut short or damaged (266466 "
         "bytes); " +
             texts},
        // Zeroed texts are empty texts, as a zeroed table is plausible values.
        {"its result texts zeroed", 1, "Vorlance",
         [](Bytes& b) { std::fill(b.begin() + 182998, b.end(), 0); }, ""},
        // Other bytes in their place are other texts, each still ended by a 0 byte further on: the
        // format strings, game 2's grudge night captions and the auto parts ads.
        {"its format strings 0xFF", 1, "Vorlance",
         [](Bytes& b) { std::fill(b.begin() + 182998, b.begin() + 183192 + 8, 0xFF); }, ""},
        {"its format strings 0xFF", 2, "Vorlance",
         [](Bytes& b) { std::fill(b.begin() + 266466, b.begin() + 266750 + 8, 0xFF); }, ""},
        {"its grudge night captions 0xFF", 2, "Vorlance",
         [](Bytes& b) { std::fill(b.begin() + 264448, b.begin() + 264526 + 8, 0xFF); }, ""},
        {"its auto parts ads 0xFF", 1, "Vorlance",
         [](Bytes& b) { std::fill(b.begin() + 42190, b.begin() + 42190 + 900, 0xFF); }, ""},
    };
    for (const Case& c : cases)
        CheckCase(c);
}

// A cut inside the executable's texts: its line names every text the scenes then lack (the
// messages, the race end's format strings, the auto parts ads, grudge night's captions), and
// nothing of the texts they still have. Cut inside the ads, at the race tables before the message
// table, at the message table, inside the message strings and at the captions.
TEST(DiskOneFiles, AnExecutableCutNamesEveryTextTheScenesLose) {
    struct CutCase {
        int game;
        std::size_t size;
        std::string told; // after "({size} bytes); no "
    };
    // What a cut before the end of the message table costs of the texts: all of them.
    const std::string texts =
        "game texts, race result texts, police fine text, blown tires text, wreck texts, ";
    const CutCase cases[] = {
        {1, 43008,
         texts + "auto parts ads and part names, Amiga font (using the debug font), physics tables (using "
                 "built-in ones), scoring tables (using built-in ones), track variant table (using a "
                 "built-in one), roadside scenery or gauge needles"},
        {1, 74800,
         texts +
             "Amiga font (using the debug font), physics tables (using built-in ones), scoring tables (using "
             "built-in ones), track variant table (using a built-in one), roadside scenery or gauge needles"},
        {1, 75128,
         texts + "Amiga font (using the debug font), physics tables (using built-in ones), scoring tables "
                 "(using built-in ones), track variant table (using a built-in one) or roadside scenery"},
        {1, 163876,
         texts + "Amiga font (using the debug font), physics tables (using built-in ones), scoring tables "
                 "(using built-in ones), track variant table (using a built-in one) or roadside scenery"},
        {1, 164956,
         texts + "Amiga font (using the debug font), physics tables (using built-in ones), scoring tables "
                 "(using built-in ones) or track variant table (using a built-in one)"},
        {1, 168020,
         texts + "Amiga font (using the debug font), physics tables (using built-in ones), scoring tables "
                 "(using built-in ones) or track variant table (using a built-in one)"},
        {1, 176000,
         "5 of the 95 game texts, race result texts, police fine text, blown tires text, physics tables "
         "(using built-in ones), scoring tables (using built-in ones) or track variant table (using a "
         "built-in one)"},
        {2, 57344,
         "palette table (using Vorlance's), " + texts +
             "auto parts ads and part names, Amiga font (using the debug font), physics tables (using "
             "built-in ones), scoring tables (using built-in ones), track variant table (using a built-in "
             "one), sine table (using computed values), aqueduct shape table (using a built-in copy), "
             "aqueduct star table (using a built-in copy), roadside scenery, gauge needles, road hazard "
             "shapes (using a built-in copy) or grudge night captions"},
        {2, 92528,
         "palette table (using Vorlance's), " + texts +
             "Amiga font (using the debug font), physics tables (using built-in ones), scoring tables (using "
             "built-in ones), track variant table (using a built-in one), sine table (using computed "
             "values), aqueduct shape table (using a built-in copy), aqueduct star table (using a built-in "
             "copy), roadside scenery, gauge needles, road hazard shapes (using a built-in copy) or grudge "
             "night captions"},
        {2, 180000,
         "palette table (using Vorlance's), " + texts +
             "Amiga font (using the debug font), physics tables (using built-in ones), scoring tables (using "
             "built-in ones), track variant table (using a built-in one), sine table (using computed "
             "values), aqueduct star table (using a built-in copy), roadside scenery, gauge needles, road "
             "hazard shapes (using a built-in copy) or grudge night captions"},
        {2, 242938,
         "palette table (using Vorlance's), " + texts +
             "Amiga font (using the debug font), physics tables (using built-in ones), scoring tables (using "
             "built-in ones), track variant table (using a built-in one), sine table (using computed "
             "values), aqueduct star table (using a built-in copy), gauge needles or grudge night captions"},
        {2, 251000,
         "31 of the 121 game texts, race result texts, police fine text, blown tires text, physics tables "
         "(using built-in ones), scoring tables (using built-in ones), track variant table (using a built-in "
         "one), sine table (using computed values), aqueduct star table (using a built-in copy), gauge "
         "needles or grudge night captions"},
        {2, 262272,
         "race result texts, police fine text, blown tires text, physics tables (using built-in ones), "
         "scoring tables (using built-in ones) or grudge night captions"},
        {2, 264448,
         "race result texts, police fine text, blown tires text, physics tables (using built-in ones), "
         "scoring tables (using built-in ones) or grudge night captions"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE("game " + std::to_string(c.game) + " cut at " + std::to_string(c.size));
        const Start start = StartWith(
            c.game, "Vorlance", [&](Bytes& b) { b.resize(c.size); }, std::nullopt, true);
        const std::vector<std::string> told = Added(start.told, Intact(c.game).told);
        EXPECT_EQ(told,
                  Lines("AssetManager: Vorlance on VL" + std::to_string(c.game) +
                            "AMIGA_DISK1.adf is left out: it is cut short or damaged ({size} bytes); no " +
                            c.told,
                        c.size));
        // Each text phrase of the line is a loss the scenes show, and each such loss is named.
        const std::string line = told.empty() ? std::string() : told.front();
        const std::string losses = line.substr(std::min(line.size(), line.find("; no ")));
        for (const std::string& lost : start.textsLost)
            EXPECT_NE(losses.find(lost), std::string::npos) << lost << " is lost in play but not named";
        for (const char* phrase : {"game texts", "race result texts", "police fine text", "blown tires text",
                                   "wreck texts", "auto parts ads and part names", "grudge night captions"})
            if (losses.find(phrase) != std::string::npos) {
                EXPECT_TRUE(std::any_of(
                    start.textsLost.begin(), start.textsLost.end(),
                    [&](const std::string& lost) { return lost.find(phrase) != std::string::npos; }))
                    << phrase << " is named but the scenes have it";
            }
        EXPECT_EQ(Added(start.toldLater, Intact(c.game).toldLater), std::vector<std::string>{});
    }
}

TEST(DiskOneFiles, PictureNumbersOutsideLibPAreToldByTheFileThatGivesThem) {
    const auto ff = [](std::size_t from, std::size_t count) {
        return [from, count](Bytes& b) {
            std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(from), count, 0xFF);
        };
    };
    const auto set16 = [](std::size_t at, int value) {
        return [at, value](Bytes& b) {
            b[at] = static_cast<unsigned char>(value >> 8);
            b[at + 1] = static_cast<unsigned char>(value);
        };
    };
    const std::string exe1 = "AssetManager: Vorlance on VL1AMIGA_DISK1.adf is left out: it is cut short or "
                             "damaged ({size} bytes); no ";
    const std::string exe2 = "AssetManager: Vorlance on VL2AMIGA_DISK1.adf is left out: it is cut short or "
                             "damaged ({size} bytes); no ";
    const Case cases[] = {
        {"its roadside table 0xFF", 1, "Vorlance", ff(163876, 164955 - 163876 + 1),
         exe1 +
             "roadside pictures (all 20 numbers in its table lie outside the 391-picture lib.p, the first: "
             "65534)"},
        {"one roadside record's picture 0xFF", 1, "Vorlance", ff(163876 + 54 * 3, 2),
         exe1 + "1 of the 20 roadside pictures (their numbers lie outside the 391-picture lib.p, the first: "
                "65534)"},
        // The hazards' records are in the roadside table: their shapes go with it.
        {"its roadside table 0xFF", 2, "Vorlance", ff(237244, 1242),
         exe2 +
             "roadside pictures (all 23 numbers in its table lie outside the 391-picture lib.p, the first: "
             "65534) or road hazard shapes (using a built-in copy)"},
        {"first 64 bytes 0xFF", 1, "VL_Data", FirstBytesFF,
         "AssetManager: VL_Data on VL1AMIGA_DISK2.adf is left out: 6 of its 22 drivers name a face picture "
         "outside the 391-picture lib.p (the first: driver 0, picture 65534), and 6 of its 22 drivers' names "
         "point outside the file (the first: driver 0); no faces of 6 drivers or names of 6 drivers"},
        {"first 64 bytes 0xFF", 2, "VL2_data", FirstBytesFF,
         "AssetManager: VL2_data on VL2AMIGA_DISK2.adf is left out: 6 of its 22 drivers name a face picture "
         "outside the 391-picture lib.p (the first: driver 0, picture 65534), and 6 of its 22 drivers' names "
         "point outside the file (the first: driver 0); no faces of 6 drivers or names of 6 drivers"},
        {"a car's bumper 0xFF", 1, "VL_Data", ff(584 + 6, 2),
         "AssetManager: VL_Data on VL1AMIGA_DISK2.adf is left out: 1 of its 25 cars names a chopped body, "
         "air scoop or bumper picture outside the 391-picture lib.p (the first: car 0, picture 65534); no "
         "chopped body, air scoop or bumper pictures of 1 car"},
        {"a car's scoop 0xFF", 2, "VL2_data", ff(660 + 4, 2),
         "AssetManager: VL2_data on VL2AMIGA_DISK2.adf is left out: 1 of its 22 cars names a chopped body, "
         "air scoop or bumper picture outside the 391-picture lib.p (the first: car 0, picture 65534); no "
         "chopped body, air scoop or bumper pictures of 1 car"},
        // The message table: pointers outside the file lose the texts; a zeroed record is an empty one.
        {"its message table 0xFF", 1, "Vorlance", ff(168020, 960), exe1 + "game texts"},
        {"its message table 0xFF", 2, "Vorlance", ff(242938, 1220), exe2 + "game texts"},
        {"one message's pointer 0xFF", 1, "Vorlance", ff(168020 + 10 * 7 + 2, 4),
         exe1 + "1 of the 95 game texts"},
        // Row 0 is no text id's: no scene shows it.
        {"message row 0's pointer 0xFF", 1, "Vorlance", ff(168020 + 2, 4), ""},
        {"its message table zeroed", 1, "Vorlance", [](Bytes& b) { std::fill_n(b.begin() + 168020, 960, 0); },
         ""},
        // Numbers inside lib.p of a kind the reader does not ask for find nothing: told the same way.
        {"one roadside record's picture an animated sheet", 1, "Vorlance", set16(163876 + 54 * 3, 280 + 1),
         exe1 +
             "1 of the 20 roadside pictures (their numbers name lib.p pictures of another kind, the first: "
             "280)"},
        {"a driver's face an opaque picture", 1, "VL_Data", set16(4, 334 + 1),
         "AssetManager: VL_Data on VL1AMIGA_DISK2.adf is left out: 1 of its 22 drivers names a face picture "
         "lib.p holds as another kind (the first: driver 0, picture 334); no faces of 1 driver"},
        {"a driver's face an opaque picture", 2, "VL2_data", set16(4, 143 + 1),
         "AssetManager: VL2_data on VL2AMIGA_DISK2.adf is left out: 1 of its 22 drivers names a face picture "
         "lib.p holds as another kind (the first: driver 0, picture 143); no faces of 1 driver"},
        {"a car's body an animated sheet", 1, "VL_Data", set16(220 + 12, 321 + 1),
         "AssetManager: VL_Data on VL1AMIGA_DISK2.adf is left out: 1 of its 25 cars names a body, chopped "
         "body, air scoop or bumper picture lib.p holds as another kind (the first: car 0, picture 321); no "
         "body, chopped body, air scoop or bumper pictures of 1 car"},
        {"two cars' rear bumpers an opaque picture", 2, "VL2_data",
         [set16](Bytes& b) {
             set16(660 + 6, 143 + 1)(b);
             set16(660 + 10 + 6, 143 + 1)(b);
         },
         "AssetManager: VL2_data on VL2AMIGA_DISK2.adf is left out: 2 of its 22 cars name a body, chopped "
         "body, air scoop or bumper picture lib.p holds as another kind (the first: car 0, picture 143); no "
         "chopped body, air scoop or bumper pictures of 2 cars"},
        // One car with a part outside and another of another kind: both told, the car counted once.
        {"a car's bumper 0xFF and its scoop an animated sheet", 2, "VL2_data",
         [ff, set16](Bytes& b) {
             ff(660 + 6, 2)(b);
             set16(660 + 4, 135 + 1)(b);
         },
         "AssetManager: VL2_data on VL2AMIGA_DISK2.adf is left out: 1 of its 22 cars names a chopped body, "
         "air scoop or bumper picture outside the 391-picture lib.p (the first: car 0, picture 65534), and 1 "
         "of its 22 cars names a body, chopped body, air scoop or bumper picture lib.p holds as another kind "
         "(the first: car 0, picture 135); no chopped body, air scoop or bumper pictures of 1 car"},
        // Two causes in one file: each is told.
        {"first 64 bytes 0xFF and car 3's body 0xFFFF", 1, "VL_Data",
         [](Bytes& b) {
             FirstBytesFF(b);
             b[220 + 14 * 3 + 12] = b[220 + 14 * 3 + 13] = 0xFF;
         },
         "AssetManager: VL_Data on VL1AMIGA_DISK2.adf is left out: 1 of its 25 cars names a body picture "
         "outside "
         "the 391-picture lib.p (the first: car 3, picture 65534), and 6 of its 22 drivers name a face "
         "picture "
         "outside the 391-picture lib.p (the first: driver 0, picture 65534), and 6 of its 22 drivers' names "
         "point outside the file (the first: driver 0); no 1 of the 25 Vorlance cars, faces of 6 drivers or "
         "names of 6 drivers"},
        // A name alone: its pointer past the end.
        {"a driver's name pointer 0xFF", 1, "VL_Data", ff(10 * 3 + 6, 4),
         "AssetManager: VL_Data on VL1AMIGA_DISK2.adf is left out: 1 of its 22 drivers' name points outside "
         "the file (the first: driver 3); no names of 1 driver"},
        // A zeroed face, part or name is "none".
        {"first 64 bytes zeroed", 1, "VL_Data", [](Bytes& b) { std::fill_n(b.begin(), 64, 0); }, ""},
    };
    for (const Case& c : cases)
        CheckCase(c);
}

// A car whose body or part number names a lib.p picture of another kind keeps its model and its
// place, that picture left undrawn: it is never shown in the car's place.
TEST(DiskOneFiles, CarPicturesOfAnotherKindAreNotDrawn) {
    struct Case {
        int game;
        const char* file;
        std::size_t at; // car 0's body (game 1) or rear bumper (game 2)
        int picture;
        int model;
    };
    for (const Case& c : {Case{1, "VL_Data", 220 + 12, 321, 321}, Case{2, "VL2_data", 660 + 6, 143, 2179}}) {
        SCOPED_TRACE(c.game);
        testsupport::TempDir folder("quill-disk-one");
        testsupport::GameFolderOptions options{c.game, false, true};
        options.patch = [&c](const std::string& name, Bytes& bytes) {
            if (name == c.file) {
                bytes[c.at] = static_cast<unsigned char>((c.picture + 1) >> 8);
                bytes[c.at + 1] = static_cast<unsigned char>(c.picture + 1);
            }
        };
        testsupport::WriteGameFolder(folder.path(), options);
        LogCapture log;
        testsupport::SceneHarness harness({.game = c.game, .mute = true, .folder = folder.path().string()});
        State& state = harness.GetState();
        const std::vector<std::int32_t> named = state.GetCarSpecModelIds();
        EXPECT_EQ(std::count(named.begin(), named.end(), c.model), 1) << "the car keeps its place";
        const auto& models = state.GetCarCatalog().GetModels();
        const auto found = models.find(c.model);
        ASSERT_NE(found, models.end());
        const CarModel& model = found->second;
        EXPECT_EQ(c.game == 1 ? model.body_sprite : model.rear_bumper_sprite, c.picture);
        EXPECT_GT(model.body_width, 0);
        for (const Palette12& ramp : {Palette12{}, Palette12(9, 0xF00)})
            EXPECT_EQ(LoadCarSprite(model, c.picture, ramp), nullptr) << "not drawn as the other picture";
        // Its other pictures are drawn.
        if (c.game == 2) {
            EXPECT_NE(LoadCarSprite(model, model.body_sprite, {}), nullptr);
        }
        for (const LogCapture::Line& line : log.lines())
            EXPECT_EQ(line.text.find("Asset not found"), std::string::npos) << line.text;
    }
}

} // namespace
