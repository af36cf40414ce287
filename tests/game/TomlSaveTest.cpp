// TOML saved games: writing, reading back, the header checks and every way a file can be
// wrong, on the global State set up from a generated game folder.
#include "game/TomlSave.h"

#include "data/AssetManager.h"
#include "data/FileWrite.h"
#include "data/TomlGuard.h"
#include "game/Car.h"
#include "game/CarSets.h"
#include "game/PartTables.h"
#include "game/SaveSelfTest.h"
#include "game/State.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using testsupport::LogCapture;

namespace {

// Runs TOML saves through the one global State: a document is built or damaged, written to a
// temporary folder and loaded, and the state is compared with what it was. The TomlSave fixture
// gives each test fresh folders, initialises the game and captures the log, where a refused load
// gives its reason. SavedTestGame supplies a valid text, ParseOrdered turns it into a tree that a
// case can damage, and Format makes text of it again for Load. The State outlives each test, so a
// test that overfills it or installs a hook has to undo that.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Binary mode keeps the bytes as they are on disk, which the comparisons of old and new saves
// need. A file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Tables become std::map, so iterating the result runs in key order, which the reordering check
// below reverses. The name "test.toml" is just a label for the parser's error messages; nothing is
// opened under it.
SaveValue ParseOrdered(const std::string& text) {
    std::istringstream in(text);
    return toml::parse<toml::discard_comments, std::map, std::vector>(in, "test.toml");
}

// Lines wrap at 80 columns, and 17 digits are enough for a double to read back exactly. The last
// flag leaves tables under their own headers instead of forcing them inline.
std::string Format(const SaveValue& doc) {
    return toml::format(doc, 80, 17, false, false);
}

// Google Test builds a new fixture object for each test, so the folders and the log start empty,
// while GetState() and the environment variables belong to the whole process.
class TomlSave : public ::testing::Test {
  protected:
    // The variables are set before Init runs, so a lookup of the user's data folder through them
    // ends in the temporary home and not in the real one.
    void SetUp() override {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
        InitGame(1);
    }
    // Runs even when an ASSERT has ended the test early, so an armed write failure does not reach
    // the next test's saves.
    void TearDown() override { SetFileWriteFailureForTesting(std::nullopt); }

    // Initialises the same State for either game, so a second call within a test switches games.
    // The folder is generated only while it has no stickers folder; the create_directories call
    // makes sure that one exists afterwards.
    void InitGame(int game) {
        const fs::path folder = game == 1 ? game1.path() : game2.path();
        if (!fs::exists(folder / "stickers"))
            testsupport::WriteGameFolder(folder, {game, false, false, 300});
        fs::create_directories(folder / "stickers");
        GetState().Init(false, folder.string(), true, game == 2 ? 1 : 0, false);
    }

    // Loads `text` from a file; the log of the load is kept.
    bool Load(const std::string& text) {
        // The fixed name test.toml leaves base.toml from SavedTestGame untouched. Clearing the log
        // just before the load means that callers search this load's messages alone.
        const fs::path path = saves / "test.toml";
        WriteText(path, text);
        log.clear();
        return GetState().LoadGameToml(path);
    }

    // The test game of the self-test, saved; its text.
    std::string SavedTestGame() {
        // Leaves the global State holding the test game, so callers that want a different state
        // change it afterwards. The round-trip test sets some fields beforehand and relies on
        // those surviving this call.
        BuildSelfTestState();
        const fs::path path = saves / "base.toml";
        // EXPECT and not ASSERT, because Google Test's ASSERT macros return without a value and so
        // do not compile in a function that returns a string.
        EXPECT_TRUE(SaveGameToml(GetState(), path));
        return ReadText(path);
    }

    testsupport::TempDir home{"quill-home"};
    testsupport::TempDir game1{"quill-game"};
    testsupport::TempDir game2{"quill-game"};
    testsupport::TempDir saves{"quill-saves"};
    LogCapture log;
};

// Saves, disturbs the state, loads and compares whole dumps, then does the same with the keys in
// reverse order: TOML gives key order no meaning, so the loader must not depend on it.
TEST_F(TomlSave, TheTestGameRoundTripsAndTheFileListsKeysSorted) {
    State& state = GetState();
    state.GetReputation().aqueduct_rep = 3;
    state.GetReputation().king_stage = 2;
    state.SetTrackVariant(7);
    state.SetSaveName("slot one");
    state.GetUnderCarSpares(kPartMuffler).push_back(Part(5, 40, 1, 290, 2));
    state.GetOwnedCars().push_back(nullptr); // an empty slot is skipped
    const std::string text = SavedTestGame();
    const std::string before = DumpStateText();
    EXPECT_LT(text.find("bankroll"), text.find("car_sets"));
    EXPECT_LT(text.find("car_sets"), text.find("version"));

    // Another game in between, then the save again.
    state.NewGame();
    // Differs from the saved 4242, so a load that left the bankroll alone would show in the dump.
    state.SetBankroll(1);
    ASSERT_TRUE(Load(text));
    EXPECT_EQ(DumpStateText(), before);
    EXPECT_EQ(state.GetSaveName(), "slot one");
    EXPECT_EQ(state.GetTrackVariant(), 7);
    EXPECT_EQ(state.GetReputation().aqueduct_rep, 3);
    EXPECT_EQ(state.GetReputation().king_stage, 2);
    ASSERT_EQ(state.GetUnderCarSpares(kPartMuffler).size(), 1u);
    EXPECT_EQ(state.GetUnderCarSpares(kPartMuffler)[0], Part(5, 40, 1, 290, 2));
    // The state is held in one byte, where -1 and 255 are the same eight bits.
    EXPECT_EQ(state.GetRacerPool().GetEntries()[3].state, kRacerRetired) << "written as -1, read as 255";
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\[3,\d+,-1,)"))) << "a retired racer is written as -1";
    EXPECT_TRUE(log.Contains("LoadGameToml: loaded 'SELFTEST', bankroll=4242, "));

    // The same document with its keys in another order reads the same.
    // Plain keys first (a table header would swallow them), each part in reverse order.
    std::string plain = "version = 1\n";
    std::string tables;
    const SaveValue doc = ParseOrdered(text);
    for (auto it = doc.as_table().rbegin(); it != doc.as_table().rend(); ++it) {
        // The version line already opens `plain`, and TOML forbids giving a key twice.
        if (it->first == "version")
            continue;
        // Formatting one key at a time keeps the reversed order; the whole map in one go would
        // come out sorted again. Cars go with the tables because an array of tables is written
        // under [[car]] headers.
        SaveValue one(SaveValue::table_type{});
        one[it->first] = it->second;
        (it->second.is_table() || it->first == "car" ? tables : plain) += Format(one);
    }
    const std::string reordered = plain + tables;
    state.NewGame();
    ASSERT_TRUE(Load(reordered));
    EXPECT_EQ(DumpStateText(), before);

    // Still the file SavedTestGame wrote, since Load writes to test.toml. The summary reader gets
    // just the path and no State.
    const SaveSummary summary = ReadSaveSummary(saves / "base.toml");
    EXPECT_EQ(summary.name, "SELFTEST");
    EXPECT_EQ(summary.save_name, "slot one");
    EXPECT_EQ(summary.bankroll, 4242);
    EXPECT_EQ(summary.elapsed_ticks, 90000);
    EXPECT_EQ(summary.game, "vl1");
}

// Small documents and what each leaves in the state.
TEST_F(TomlSave, DocumentsOfTheEdgeCases) {
    State& state = GetState();
    // `check` runs after a load that must have succeeded, so a row describes a tolerated oddity
    // and never a refusal.
    struct Case {
        const char* name;
        std::string text;
        std::function<void(State&)> check;
    };
    // The clock row holds 2^32 + 5, which wraps to 5. That is peculiar to the clock: an oversized
    // bankroll, for one, refuses the whole save.
    const Case cases[] = {
        {"only the header", "version = 1\ngame = \"vl1\"\n",
         [](State& s) {
             // Absent keys must give these defaults and not what the state held before the load.
             EXPECT_EQ(s.GetPlayerName(), "Player");
             EXPECT_EQ(s.GetBankroll(), 0);
             EXPECT_EQ(s.GetElapsedTicks(), 0);
             EXPECT_TRUE(s.GetOwnedCars().empty());
             EXPECT_EQ(s.GetCurrentCar(), nullptr);
             EXPECT_TRUE(s.GetSpareTires().empty());
             EXPECT_TRUE(s.GetSpareEngines().empty());
             EXPECT_EQ(s.GetReputation(), Reputation{});
             EXPECT_TRUE(s.GetKnownOpponents().empty());
         }},
        {"no game key counts as game 1", "version = 1\nname = \"Ann\"\n",
         [](State& s) { EXPECT_EQ(s.GetPlayerName(), "Ann"); }},
        {"current car past the list",
         "version = 1\ncurrent_car = 5\ncar = [{model_index = 179}, {model_index = 183}]\n",
         [](State& s) {
             // Index 5 is past the last car, 1, so the first car becomes current, the same
             // fallback as for -1 below. The size is asserted first because the next line indexes
             // the list.
             ASSERT_EQ(s.GetOwnedCars().size(), 2u);
             EXPECT_EQ(s.GetCurrentCar(), s.GetOwnedCars()[0].get());
         }},
        {"no current car",
         "version = 1\ncurrent_car = -1\ncar = [{model_index = 179}, {model_index = 183}]\n",
         [](State& s) { EXPECT_EQ(s.GetCurrentCar(), s.GetOwnedCars()[0].get()); }},
        {"the second car current",
         "version = 1\ncurrent_car = 1\ncar = [{model_index = 179}, {model_index = 183}]\n",
         [](State& s) { EXPECT_EQ(s.GetCurrentCar(), s.GetOwnedCars()[1].get()); }},
        {"mounts and fitted flags",
         "version = 1\n[[car]]\nmodel_index = 179\ncarburetor_mounts = [0, 2]\nmanifold = {type = 3, vendor "
         "= 2}\n"
         "engine = {type = 5}\n",
         [](State& s) {
             const Car& car = *s.GetOwnedCars().at(0);
             EXPECT_TRUE(car.IsEngineFitted()) << "no engine_fitted keeps the engine";
             // The array lists the mounts in use: [0, 2] fits the first and third carburetor and
             // leaves the second mount empty.
             EXPECT_TRUE(car.HasCarburetorAt(0));
             EXPECT_FALSE(car.HasCarburetorAt(1));
             EXPECT_TRUE(car.HasCarburetorAt(2));
             EXPECT_EQ(car.GetEngine().vendor, EnginePart(5, 0, 0, 0, 0).GetVendor())
                 << "an engine's maker follows from its type";
         }},
        {"clock beyond 32 bits", "version = 1\nelapsed_ticks = 4294967301\n",
         [](State& s) { EXPECT_EQ(s.GetElapsedTicks(), 5); }},
        {"wrong plain types take defaults",
         "version = 1\nname = 5\nbankroll = \"lots\"\ntrack_variant = 23\nreputation = 4\n"
         "car_sets = 7\n[[car]]\nmodel_index = \"x\"\nfuel_tenths = true\nengine_fitted = 0\n",
         [](State& s) {
             // A plain key of the wrong type counts as absent and the load goes on, even for
             // reputation = 4 and car_sets = 7. The keys damaged in
             // AWrongTypeAtAConvertedKeyChangesNothing get no such leniency and refuse the file.
             EXPECT_EQ(s.GetPlayerName(), "Player");
             EXPECT_EQ(s.GetBankroll(), 0);
             // 23 comes back as 3, while the 7 of the round-trip test comes back unchanged.
             EXPECT_EQ(s.GetTrackVariant(), 3);
             EXPECT_EQ(s.GetOwnedCars().at(0)->GetFuelTenths(), 160);
             // In TOML 0 is an integer and not a boolean, so it does not mean false and the
             // default, a fitted engine, applies.
             EXPECT_TRUE(s.GetOwnedCars().at(0)->IsEngineFitted());
         }},
        {"short racer arrays leave the entry",
         "version = 1\n[racer_pool]\nlast_challenger = 4\nracers = [[1, 2, 3], [9, 0, -1, 300, 4, 7, 256, "
         "2]]\n",
         [](State& s) {
             EXPECT_EQ(s.GetLastChallenger(), 4);
             // The three-number row is skipped but keeps its place, so the eight-number row lands
             // in entry 1. Its numbers are cut to their low eight bits: 300 becomes 44 and 256
             // becomes 0.
             const RacerEntry& e = s.GetRacerPool().GetEntries()[1];
             EXPECT_EQ(e.driver, 9);
             EXPECT_EQ(e.state, 255);
             EXPECT_EQ(e.paint, 300 & 0xFF);
             EXPECT_EQ(e.recarred, 1);
             EXPECT_EQ(e.races, 0);
             EXPECT_EQ(e.wins, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.NewGame();
        // Gives the state a known opponent, a reputation and a spare part, so the header-only
        // document has something to clear and its defaults cannot pass merely because NewGame had
        // set them.
        state.GetRoster().MarkKnown(*state.GetRoster().GetOpponent(0));
        state.GetReputation().drag_rep = 9;
        state.AddSpareTires(Part());
        // Copied by value, as the load may rewrite the entries that are compared below.
        const std::vector<RacerEntry> pool = state.GetRacerPool().GetEntries();
        const int edition = state.GetClassifiedsEdition();
        const int challenger = state.GetLastChallenger();
        ASSERT_TRUE(Load(c.text)) << testing::PrintToString(log.Texts());
        c.check(state);
        EXPECT_EQ(state.GetClassifiedsEdition(), edition + 1) << "the classified cars are made anew";
        // A document with neither key must leave the pool and the last challenger as they were.
        // The test is on the raw text, so the row with car_sets = 7 skips this check too.
        if (c.text.find("racer_pool") == std::string::npos && c.text.find("car_sets") == std::string::npos) {
            EXPECT_EQ(state.GetRacerPool().GetEntries(), pool);
            EXPECT_EQ(state.GetLastChallenger(), challenger);
        }
    }
}

// Refusals that come before the contents are converted: a wrong version, the other game, or text
// that is not acceptable TOML. Each must return false, log its reason and leave the dump equal.
TEST_F(TomlSave, HeaderErrorsLeaveTheStateAsItWas) {
    State& state = GetState();
    BuildSelfTestState();
    const std::string before = DumpStateText();
    struct Case {
        std::string text;
        std::string error;
    };
    // A missing version and one of the wrong type both count as 0, which is why three different
    // texts share one message. The last row opens 200 nested arrays against a limit of 16.
    const Case cases[] = {
        {"version = 2\n", "unsupported save version 2"},
        {"version = 0\n", "unsupported save version 0"},
        {"name = \"x\"\n", "unsupported save version 0"},
        {"version = \"1\"\n", "unsupported save version 0"},
        {"version = 1\ngame = \"vl2\"\n",
         "this is a vl2 save and vl1 is running; start that game to load it"},
        {"version = 1\nname = \n", "not valid TOML: "},
        {"version = 1\nname = '\xff'\n", "not valid TOML: TOML text is not valid UTF-8 at byte "},
        {"version = 1\nx = " + std::string(200, '[') + std::string(200, ']') + "\n",
         "not valid TOML: TOML text nests deeper than 16 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(Load(c.text));
        EXPECT_TRUE(log.Contains("LoadGameToml failed: " + c.error)) << testing::PrintToString(log.Texts());
        EXPECT_EQ(DumpStateText(), before);
        // rfind with position 0 asks whether the text begins with the version line. Together with
        // the missing game key this picks out the three malformed texts, which the summary reader
        // must refuse too; the vl2 text is well-formed and stays out.
        if (c.text.rfind("version = 1\n", 0) == 0 && c.text.find("game") == std::string::npos) {
            EXPECT_THROW(ReadSaveSummaryText(c.text), SaveLoadError);
        }
    }
    EXPECT_FALSE(state.LoadGameToml(saves / "missing.toml"));
    EXPECT_TRUE(log.Contains("LoadGameToml failed: cannot open " + (saves / "missing.toml").string()));
    EXPECT_EQ(DumpStateText(), before);
    // Where LoadGameToml returns false, the summary reader throws. The try block is written out so
    // that the message can be compared, and ADD_FAILURE is reached just when nothing was thrown.
    try {
        ReadSaveSummary(saves / "missing.toml");
        ADD_FAILURE() << "no error";
    } catch (const SaveLoadError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + (saves / "missing.toml").string());
    }
    // The summary does not compare the game.
    EXPECT_EQ(ReadSaveSummaryText("version = 1\ngame = \"vl2\"\nname = \"Z\"\n").save_name, "Z");
}

// InitGame(2) takes over the State that SetUp had started as game 1. A text without a game key
// counts as vl1, so both texts in the loop get the same refusal, while the vl2 text loads.
TEST_F(TomlSave, AGame1SaveIsRefusedByGame2) {
    InitGame(2);
    const std::string before = DumpStateText();
    for (const char* text : {"version = 1\n", "version = 1\ngame = \"vl1\"\n"}) {
        EXPECT_FALSE(Load(text));
        EXPECT_TRUE(log.Contains(
            "LoadGameToml failed: this is a vl1 save and vl2 is running; start that game to load it"));
    }
    EXPECT_EQ(DumpStateText(), before);
    EXPECT_TRUE(Load("version = 1\ngame = \"vl2\"\nname = \"Two\"\n"));
    EXPECT_EQ(GetState().GetPlayerName(), "Two");
}

// A value of the wrong kind anywhere the load converts leaves every part of the state alone.
TEST_F(TomlSave, AWrongTypeAtAConvertedKeyChangesNothing) {
    State& state = GetState();
    const std::string base = SavedTestGame();
    // Changed after the save was made: the file says 4242, so a load that applied even its plain
    // values before failing would show.
    state.SetBankroll(77);
    const std::string before = DumpStateText();
    // A successful load raises the edition by one, so an unchanged number shows that the
    // classified cars were not made anew.
    const int edition = state.GetClassifiedsEdition();
    // `damage` edits the parsed tree in place; `error` is the log text that follows "LoadGameToml
    // ".
    struct Case {
        std::function<void(SaveValue&)> damage;
        std::string error;
    };
    // The return type must be spelt out as a reference. Without it the lambda would return a copy,
    // and the damage would never reach the document.
    auto car0 = [](SaveValue& d) -> SaveValue& { return d["car"].as_array().at(0); };
    // Faults under `car` are logged as "failed reading cars:", the others as plain "failed:".
    // Positions count from 0: the test game has one spare set of tires, so the appended "x" is
    // reported as tires[1].
    const Case cases[] = {
        {[](SaveValue& d) { d["car"] = 5; }, "failed reading cars: car is not an array"},
        {[](SaveValue& d) { d["car"].as_array().at(1) = 3; }, "failed reading cars: car[1] is not a table"},
        {[&](SaveValue& d) { car0(d)["gearbox"] = "box"; },
         "failed reading cars: car[0].gearbox is not a table"},
        {[&](SaveValue& d) { car0(d)["manifold"] = 1; },
         "failed reading cars: car[0].manifold is not a table"},
        {[&](SaveValue& d) { car0(d)["carburetor"] = true; },
         "failed reading cars: car[0].carburetor is not a table"},
        {[&](SaveValue& d) { car0(d)["tires"] = SaveValue::array_type{}; },
         "failed reading cars: car[0].tires is not a table"},
        {[&](SaveValue& d) { car0(d)["engine"] = 8; }, "failed reading cars: car[0].engine is not a table"},
        {[&](SaveValue& d) { car0(d)["carburetor_mounts"] = "0, 1"; },
         "failed reading cars: car[0].carburetor_mounts is not an array of integers"},
        {[&](SaveValue& d) {
             // A valid 0 comes before the string, so a check of the first element alone would miss
             // it.
             car0(d)["carburetor_mounts"] = SaveValue::array_type{SaveValue(0), SaveValue("1")};
         },
         "failed reading cars: car[0].carburetor_mounts is not an array of integers"},
        {[](SaveValue& d) { d["spares"] = 3; }, "failed: spares is not a table"},
        {[](SaveValue& d) { d["spares"]["mufflers"] = SaveValue::table_type{}; },
         "failed: spares.mufflers is not an array"},
        {[](SaveValue& d) { d["spares"]["engines"] = SaveValue::array_type{SaveValue(1)}; },
         "failed: spares.engines[0] is not a table"},
        {[](SaveValue& d) { d["spares"]["tires"].as_array().push_back(SaveValue("x")); },
         "failed: spares.tires[1] is not a table"},
        {[](SaveValue& d) { d["racer_pool"] = SaveValue::array_type{}; },
         "failed: racer_pool is not a table"},
        {[](SaveValue& d) { d["racer_pool"]["racers"] = 1; }, "failed: racer_pool.racers is not an array"},
        {[](SaveValue& d) { d["racer_pool"]["racers"].as_array().at(20) = "x"; },
         "failed: racer_pool.racers[20] is not an array of integers"},
        {[](SaveValue& d) { d["racer_pool"]["racers"].as_array().at(0).as_array().at(3) = 2.5; },
         "failed: racer_pool.racers[0] is not an array of integers"},
        {[](SaveValue& d) { d["known_opponents"] = "Mike"; },
         "failed: known_opponents is not an array of strings"},
        {[](SaveValue& d) { d["known_opponents"].as_array().push_back(SaveValue(4)); },
         "failed: known_opponents is not an array of strings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Parsed afresh for each case, so one case's damage does not carry over to the next.
        SaveValue doc = ParseOrdered(base);
        // The car sets ask for a change that must not happen either.
        doc["car_sets"] = SaveValue::array_type{};
        c.damage(doc);
        // The damaged tree becomes text again and goes through the whole load. It has to stay
        // well-formed TOML, or the parser's error would come in place of the expected one.
        EXPECT_FALSE(Load(Format(doc)));
        EXPECT_TRUE(log.Contains("LoadGameToml " + c.error)) << testing::PrintToString(log.Texts());
        EXPECT_EQ(DumpStateText(), before);
        EXPECT_EQ(state.GetClassifiedsEdition(), edition);
        EXPECT_EQ(state.GetBankroll(), 77);
    }
}

TEST_F(TomlSave, AFailedWriteKeepsTheOldSave) {
    State& state = GetState();
    const fs::path path = saves / "deep" / "er" / "slot.toml";
    ASSERT_TRUE(SaveGameToml(state, path)) << "folders are made as needed";
    const std::string old = ReadText(path);
    // Makes the next save differ from the old text; otherwise a file that had been overwritten
    // would still compare equal.
    state.SetBankroll(999999);
    // Zero and half the old length stand for a write that fails at once and one that stops midway.
    // The old file must survive both, so new text cannot be written straight over it.
    for (std::size_t after : {std::size_t{0}, old.size() / 2}) {
        SetFileWriteFailureForTesting(after);
        log.clear();
        EXPECT_FALSE(SaveGameToml(state, path));
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "SaveGameToml: write failed for " + path.string()), 1);
        EXPECT_EQ(ReadText(path), old);
        // One entry means slot.toml alone: the failed write left no partial file beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
    }
    // Disarmed here so that the next failure comes from the path itself: "file" is an ordinary
    // file, so no folder can be made under that name.
    SetFileWriteFailureForTesting(std::nullopt);

    WriteText(saves / "file", "x");
    log.clear();
    EXPECT_FALSE(SaveGameToml(state, saves / "file" / "slot.toml"));
    EXPECT_TRUE(log.Contains("SaveGameToml: cannot write " + (saves / "file" / "slot.toml").string()));
}

// A save killed while it was first written under a new name may never be written again: the next
// save into the folder, under any name, clears what it left.
TEST_F(TomlSave, ASaveClearsWhatAKilledSaveUnderAnotherNameLeft) {
    const pid_t gone = testsupport::GonePid();
    ASSERT_GT(gone, 0);
    // A leftover carries its target's name, then .tmp-, a process id and a number. The id of a
    // process that no longer runs marks it as abandoned.
    const fs::path left = saves / ("Lost_slot.toml.tmp-" + std::to_string(gone) + "-0");
    WriteText(left, "half a save");
    // The new save shares just the folder with the leftover, so the clearing cannot go by the name
    // being saved.
    ASSERT_TRUE(SaveGameToml(GetState(), saves / "Other_slot.toml"));
    EXPECT_FALSE(fs::exists(left));
}

// Takes a sticker through a save and a load, then hands ReadCarTable the texts a save might carry.
// A refused sticker costs the car its sticker but does not fail the load.
TEST_F(TomlSave, StickersAreKeptByFileNameInsideTheStickersFolder) {
    State& state = GetState();
    const fs::path folder = state.GetAssetManager()->GetGameFolder();
    const fs::path stickers = folder / "stickers";
    // A folder named like a picture, to go with the two real files outside the stickers folder, so
    // refusals are not just a matter of missing files.
    fs::create_directories(stickers / "dir.png");
    WriteText(stickers / "flame.png", "png");
    WriteText(folder / "x.png", "png");
    WriteText(saves / "elsewhere.png", "png");

    // Saving writes the file name only; loading gives back the roster's form of the path.
    auto car = std::make_shared<Car>(state.FindModel(179));
    car->SetDecal(kCustomDecal);
    car->SetCustomDecalPath((stickers / "flame.png").string());
    state.GetOwnedCars() = {car};
    state.SetCurrentCar(car);
    ASSERT_TRUE(SaveGameToml(state, saves / "s.toml"));
    // The file holds no absolute path, so the load has to join the name to the stickers folder of
    // the game that is running.
    EXPECT_NE(ReadText(saves / "s.toml").find("custom_decal_path = \"flame.png\""), std::string::npos);
    ASSERT_TRUE(state.LoadGameToml(saves / "s.toml"));
    EXPECT_EQ(state.GetCurrentCar()->GetCustomDecalPath(), (stickers / "flame.png").string());
    EXPECT_EQ(state.GetCurrentCar()->GetDecal(), kCustomDecal);

    struct Case {
        std::string name;
        bool kept;
    };
    const Case cases[] = {
        {"flame.png", true}, {(stickers / "flame.png").string(), true},
        {"../x.png", false}, {(saves / "elsewhere.png").string(), false},
        {"dir.png", false},  {"missing.png", false},
    };
    const auto lookup = [&](int id) { return state.FindModel(id); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built in memory and read directly, so neither the header checks nor the State take part.
        // Decal 18 reads as kCustomDecal when the file is accepted and drops to kNoDecal when it
        // is not, as there would be no picture to show.
        const toml::value table =
            toml::table{{"model_index", 179}, {"decal", 18}, {"custom_decal_path", c.name}};
        log.clear();
        const std::shared_ptr<Car> read = ReadCarTable(table, lookup, folder);
        EXPECT_EQ(read->GetCustomDecalPath(), c.kept ? (stickers / "flame.png").string() : "");
        EXPECT_EQ(read->GetDecal(), c.kept ? kCustomDecal : kNoDecal);
        // Counted and not merely searched for, so a repeated warning fails as well, and so does a
        // warning for an accepted sticker.
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "sticker"), c.kept ? 0 : 1);
    }

    // A car wearing one of the game's decals keeps it when an old sticker's file is gone.
    log.clear();
    // Decal 5 does not depend on the sticker file, so the missing file empties just the path,
    // though it is still warned about once.
    const std::shared_ptr<Car> read =
        ReadCarTable(toml::table{{"model_index", 179}, {"decal", 5}, {"custom_decal_path", "missing.png"}},
                     lookup, folder);
    EXPECT_EQ(read->GetDecal(), 5);
    EXPECT_EQ(read->GetCustomDecalPath(), "");
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "sticker"), 1);
}

TEST_F(TomlSave, NamesThatAreNotUtf8StillMakeALoadableSave) {
    State& state = GetState();
    // The byte E9 alone is not valid UTF-8, which the loader refuses. The save writes that Latin-1
    // letter as C3 A9, so the name that comes back differs in its bytes from the one set here.
    state.SetPlayerName("Ren\xe9");
    ASSERT_TRUE(SaveGameToml(state, saves / "s.toml"));
    ASSERT_TRUE(state.LoadGameToml(saves / "s.toml"));
    EXPECT_EQ(state.GetPlayerName(), "Ren\xc3\xa9");
}

TEST_F(TomlSave, LongNamesComeBackByteForByte) {
    // The writer breaks long strings across lines at a byte count; wherever that falls, the
    // saved text must read back unchanged.
    State& state = GetState();
    // Each insert can suffer in its own way at a line break: the first is one character of two
    // bytes, a space after TOML's line-ending backslash is swallowed, and a backslash is written
    // as a pair that must not be split.
    for (const std::string inner : {"\xc3\xa9", " ", "\\"}) {
        // Moves the insert through 20 positions, 64 to 83, around the 80-column width; the key and
        // the opening quotes in front of it shift it further along the line.
        for (std::size_t at = 64; at < 84; ++at) {
            SCOPED_TRACE(testing::Message() << "byte " << at);
            const std::string name = std::string(at, 'a') + inner + std::string(40, 'b');
            state.SetPlayerName(name);
            // Here the insert also stands first, where it follows the opening quotes directly.
            state.SetSaveName(inner + name);
            ASSERT_TRUE(SaveGameToml(state, saves / "long.toml"));
            const std::string text = ReadText(saves / "long.toml");
            // An empty result means the guard has no complaint. Asserting it before parsing
            // reports a refused text with the guard's own reason.
            ASSERT_EQ(CheckTomlText(text), "");
            const SaveValue doc = ParseOrdered(text);
            EXPECT_EQ(toml::find<std::string>(doc, "name"), name);
            EXPECT_EQ(toml::find<std::string>(doc, "save_name"), inner + name);
        }
    }
    // And the game loads from such a file.
    ASSERT_TRUE(state.LoadGameToml(saves / "long.toml"));
    // The file is the one left by the last round, with the backslash after 83 letters.
    EXPECT_EQ(state.GetPlayerName(), std::string(83, 'a') + "\\" + std::string(40, 'b'));
}

TEST_F(TomlSave, ListingKeepsOnlyTomlFilesSorted) {
    // Created out of order so that the sorting shows. c.TOML is left out because the extension is
    // matched by case, and e.toml, made below, because it is a folder.
    for (const char* name : {"b.toml", "a.toml", "c.TOML", "d.txt"})
        WriteText(saves / name, "");
    fs::create_directories(saves / "e.toml");
    EXPECT_EQ(ListTomlSaves(saves.path()), (std::vector<fs::path>{saves / "a.toml", saves / "b.toml"}));
    // A missing folder gives an empty list and not an exception.
    EXPECT_TRUE(ListTomlSaves(saves / "missing").empty());
}

// Here the types are right but a number or a list is too large. The load must refuse the whole
// save and must not wrap, clamp or shorten what it reads.
TEST_F(TomlSave, ValuesThatDoNotFitTheirFieldChangeNothing) {
    State& state = GetState();
    const std::string base = SavedTestGame();
    state.SetBankroll(77);
    const std::string before = DumpStateText();
    struct Case {
        std::function<void(SaveValue&)> damage;
        std::string error;
    };
    auto car0 = [](SaveValue& d) -> SaveValue& { return d["car"].as_array().at(0); };
    // The largest 64-bit integer, so the document itself can hold it; the failure comes from the
    // narrower field it is meant for.
    constexpr std::int64_t kHuge = 9223372036854775807;
    // 2147483648 and -2147483649 lie one step outside a 32-bit int. The low 32 bits of 2^32, 2^33
    // and 2^40 are zero, so a cast made before the range check would turn them into an ordinary 0
    // and hide the fault.
    const Case cases[] = {
        {[](SaveValue& d) { d["bankroll"] = std::int64_t{2147483648}; },
         "failed: bankroll is out of range: 2147483648"},
        {[](SaveValue& d) { d["bankroll"] = std::int64_t{-2147483649}; },
         "failed: bankroll is out of range: -2147483649"},
        {[&](SaveValue& d) { car0(d)["engine"]["cost"] = kHuge; },
         "failed reading cars: car[0].engine.cost is out of range: 9223372036854775807"},
        {[&](SaveValue& d) { car0(d)["gearbox"]["wear"] = -kHuge; },
         "failed reading cars: car[0].gearbox.wear is out of range: -9223372036854775807"},
        {[&](SaveValue& d) { car0(d)["value"] = std::int64_t{1} << 40; },
         "failed reading cars: car[0].value is out of range: 1099511627776"},
        {[](SaveValue& d) { d["spares"]["tires"].as_array().at(0)["cost"] = kHuge; },
         "failed: spares.tires[0].cost is out of range: 9223372036854775807"},
        {[](SaveValue& d) { d["reputation"]["drag_rep"] = std::int64_t{1} << 31; },
         "failed: reputation.drag_rep is out of range: 2147483648"},
        {[](SaveValue& d) { d["track_variant"] = std::int64_t{1} << 32; },
         "failed: track_variant is out of range: 4294967296"},
        {[](SaveValue& d) {
             // Racer numbers must fit an int before they are cut to a byte: 300 loads as 44, but
             // 2^33 refuses the save.
             d["racer_pool"]["racers"].as_array().at(2).as_array().at(1) = std::int64_t{1} << 33;
         },
         "failed: racer_pool.racers[2][1] is out of range: 8589934592"},
        {[&](SaveValue& d) {
             // Copies of a valid car bring the list to 101, one past the limit, so the count is
             // its sole fault.
             while (d["car"].as_array().size() < 101)
                 d["car"].as_array().push_back(car0(d));
         },
         "failed reading cars: car holds 101 cars, more than the 100 a game holds"},
        {[](SaveValue& d) {
             // Must be a reference: a copy would grow to 65 while the document stayed as it was.
             auto& tires = d["spares"]["tires"].as_array();
             while (tires.size() < 65)
                 tires.push_back(tires.at(0));
         },
         "failed: spares.tires holds 65 parts, more than the 64 a game holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        SaveValue doc = ParseOrdered(base);
        c.damage(doc);
        EXPECT_FALSE(Load(Format(doc)));
        EXPECT_TRUE(log.Contains("LoadGameToml " + c.error)) << testing::PrintToString(log.Texts());
        EXPECT_EQ(DumpStateText(), before);
        EXPECT_EQ(state.GetBankroll(), 77);
    }

    // Bets are not saved; the stake a challenge sets is never below nothing, so a lost race
    // cannot pay.
    state.SetPendingRace(0, -5, false);
    EXPECT_EQ(state.GetPendingBet(), 0);
}

// Fills the game to what it holds: every car and spare list full, the longest names.
void FillToTheLimits(State& state) {
    const std::string name(40, 'N');
    // 255 bytes is the usual longest file name on Linux, and the file name is the part of the path
    // that a save keeps.
    const std::string sticker = "/stickers/" + std::string(255, 's');
    // Holding the shared_ptr keeps this car alive through NewGame, so its model can still be
    // copied in the loop. at(0) throws when no car is owned, so the caller needs a game with at
    // least one.
    std::shared_ptr<Car> model = state.GetOwnedCars().at(0);
    state.NewGame();
    for (std::size_t i = 0; i < kMaxOwnedCars; ++i) {
        auto car = MakeCarFromModel(model->GetModelRef());
        car->SetCustomDecalPath(sticker);
        // The parts are taken as copies, so each has to go back through its setter for the long
        // name to reach the car.
        Part gearbox = car->GetGearbox();
        gearbox.name = name;
        car->SetGearbox(gearbox);
        EnginePart engine = car->GetEngine();
        engine.name = name;
        car->SetEngine(engine);
        Part tires = car->GetTires();
        tires.name = name;
        car->SetTires(tires);
        state.GetOwnedCars().push_back(car);
    }
    // The last car gives the current-car index its highest value, 99 for 100 cars.
    state.SetCurrentCar(state.GetOwnedCars().back());
    // 2147483647 is the largest 32-bit int, so the number takes up as many digits as a positive
    // value can.
    Part part(10000, 2147483647, 4, TirePictureId(1), 1);
    part.name = name;
    EnginePart engine(8, 10000, 2147483647, 1, 291);
    engine.name = name;
    // Fills eight lists, five directly and three by category; at 64 parts each that makes 512
    // spares.
    for (std::size_t i = 0; i < kMaxSparePartsPerList; ++i) {
        state.GetSpareTires().push_back(part);
        state.GetSpareTransmissions().push_back(part);
        state.GetSpareManifolds().push_back(part);
        state.GetSpareCarburetors().push_back(part);
        state.GetSpareEngines().push_back(engine);
        for (int category : {kPartExhaust, kPartMuffler, kPartDifferential})
            state.GetUnderCarSpares(category).push_back(part);
    }
    state.SetPlayerName(std::string(20, 'P'));
    state.SetSaveName(std::string(20, 'S'));
}

// Measures the formatted text against the guard's limits first, then makes a real save and load,
// so a full game is shown to fit with room to spare.
TEST_F(TomlSave, TheLargestGameSavesWellInsideTheLimitsAndLoadsBack) {
    State& state = GetState();
    FillToTheLimits(state);
    const SaveValue doc = BuildSaveDocument(state);
    // Written with and without line breaks: even twice over, the text passes the guard.
    for (const std::size_t width : {std::size_t{80}, std::size_t{1} << 12}) {
        SCOPED_TRACE(width);
        const std::string text = toml::format(doc, width, 17, false, false);
        // The doubled text repeats its keys and would not parse, but the guard does not look for
        // duplicate keys, so it serves to measure size.
        EXPECT_EQ(CheckTomlText(text + text), "") << text.size() << " bytes";
        std::size_t longest = 0;
        // Walks the text line by line. For "ab\ncde" the ends are 2 and 6, giving lengths 2 and 3;
        // the min turns npos into the text's size when the last line has no newline.
        for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
            end = std::min(text.find('\n', start), text.size());
            longest = std::max(longest, end - start);
        }
        EXPECT_LE(longest * 2, kMaxTomlLineBytes);
    }
    ASSERT_TRUE(SaveGameToml(state, saves / "full.toml")) << testing::PrintToString(log.Texts());
    // Replaces the full game, so the counts below have to come from the file.
    state.NewGame();
    ASSERT_TRUE(state.LoadGameToml(saves / "full.toml")) << testing::PrintToString(log.Texts());
    EXPECT_EQ(state.GetOwnedCars().size(), kMaxOwnedCars);
    EXPECT_EQ(state.GetUnderCarSpares(kPartDifferential).size(), kMaxSparePartsPerList);
    state.NewGame(); // the next test starts from a game of ordinary size
}

// SaveGameToml applies the loader's limits before it writes, so an overfull game fails while the
// earlier save is still there to load.
TEST_F(TomlSave, ASaveThatWouldNotLoadIsNotWritten) {
    State& state = GetState();
    const fs::path path = saves / "slot.toml";
    ASSERT_TRUE(SaveGameToml(state, path));
    const std::string old = ReadText(path);

    // 20,000 cars, as a game of the games' own saves could once bring.
    std::shared_ptr<Car> model = state.GetOwnedCars().at(0);
    // Copies the pointers and not the cars, so putting the list back further down returns the very
    // same objects.
    const std::vector<std::shared_ptr<Car>> ownCars = state.GetOwnedCars();
    for (int i = 0; i < 20000; ++i)
        state.GetOwnedCars().push_back(MakeCarFromModel(model->GetModelRef()));
    log.clear();
    EXPECT_FALSE(SaveGameToml(state, path));
    // Matches just the first digits of the count, since the total also includes the cars owned
    // before the loop.
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "SaveGameToml: " + path.string() +
                                                   " not written, the save would not load: car holds 20"),
              1)
        << testing::PrintToString(log.Texts());
    // One line for the whole refusal: thousands of surplus cars must not each add a message.
    EXPECT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(ReadText(path), old);
    state.GetOwnedCars() = ownCars;

    // A full spare list and one more part.
    state.GetSpareEngines().assign(kMaxSparePartsPerList + 1, EnginePart(8, 0, 100, 1, 291));
    log.clear();
    EXPECT_FALSE(SaveGameToml(state, path));
    EXPECT_TRUE(log.Contains("the save would not load: spares.engines holds 65 parts"));
    EXPECT_EQ(ReadText(path), old);
    // The folder holds slot.toml alone, so neither refused save left a temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(saves.path()), fs::directory_iterator()), 1);
    // The State goes on into the next test, so the overfull list is emptied here.
    state.GetSpareEngines().clear();
}

} // namespace

// The document is valid and fails only when its cars are built, so this checks that a failure at
// that stage still leaves the bankroll, the dump and the enabled car sets as they were.
TEST_F(TomlSave, ACarThatCannotBeMadeChangesNothing) {
    State& state = GetState();
    const std::string base = SavedTestGame();
    state.SetBankroll(77);
    const std::string before = DumpStateText();
    // Records which sets are enabled, by index, because they are kept in the AssetManager and are
    // compared one by one at the end.
    std::vector<bool> sets;
    for (int s = 0; s < static_cast<int>(GetCarSetDefs().size()); ++s)
        sets.push_back(state.GetAssetManager()->IsCarSetEnabled(s));
    // Makes each model lookup throw. The hook sits in the global State and TearDown does not
    // remove it, so the checks up to its removal are EXPECTs: an ASSERT could return early and
    // leave it in place for later tests.
    state.SetModelLookupForTesting([](int) -> CarModel { throw std::runtime_error("no model"); });

    // With car_sets erased the document asks for no change of sets, so the first failure concerns
    // the cars alone.
    SaveValue doc = ParseOrdered(base);
    doc.as_table().erase("car_sets");
    EXPECT_FALSE(Load(Format(doc)));
    EXPECT_TRUE(log.Contains("LoadGameToml failed: no model")) << testing::PrintToString(log.Texts());
    // A save that changes the car sets puts them back as they were.
    doc = ParseOrdered(base);
    doc["car_sets"] = SaveValue::array_type{};
    EXPECT_FALSE(Load(Format(doc)));
    state.SetModelLookupForTesting({});
    EXPECT_EQ(DumpStateText(), before);
    EXPECT_EQ(state.GetBankroll(), 77);
    for (int s = 0; s < static_cast<int>(sets.size()); ++s)
        EXPECT_EQ(state.GetAssetManager()->IsCarSetEnabled(s), sets[static_cast<std::size_t>(s)]) << s;
}
