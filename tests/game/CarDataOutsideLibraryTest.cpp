// A data file whose records name body pictures outside its set's picture library: the cars it
// names there are left out, the others kept, and the file is told once, in the start's report,
// by its own name and where it lies, never by the library.
#include "game/State.h"

#include "data/AssetManager.h"
#include "game/CarCatalog.h"
#include "support/DosFolderWriter.h"
#include "support/GameDataWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Where car `car`'s body picture number lies in a game's Amiga data file.
std::size_t BodyAt(int game, int car) {
    const std::size_t record = game == 2 ? 20 : 14;
    return 220 + record * static_cast<std::size_t>(car) + (game == 2 ? 16 : 12);
}

class CarDataOutsideLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
    }
    void StartGame(int game) {
        GetState().Init(false, folder.path().string(), true, game == 2 ? 1 : 0, false);
    }
    void WriteFile(const std::string& name, const Bytes& bytes) {
        std::ofstream out(folder.path() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.flush()) << name;
    }
    // The model ids of the merged car tables, those that name no model left out.
    static std::vector<std::int32_t> NamedModels() {
        std::vector<std::int32_t> ids = GetState().GetCarSpecModelIds();
        ids.erase(std::remove(ids.begin(), ids.end(), -1), ids.end());
        return ids;
    }
    // The report's lines and anything that tells a car or its model.
    static std::vector<std::string> CarDataLines(const testsupport::LogCapture& log) {
        std::vector<std::string> lines;
        for (const std::string& text : log.Texts(SDL_LOG_PRIORITY_WARN))
            if ((text.rfind("AssetManager: ", 0) == 0 || text.find("Car set") != std::string::npos ||
                 text.find("No model found") != std::string::npos) &&
                // Game 2's folders here hold no game 1, which is told too.
                text.find("Vorlance's disks are not in the game folder") == std::string::npos)
                lines.push_back(text);
        return lines;
    }

    testsupport::TempDir home{"quill-home"};
    testsupport::TempDir folder{"quill-game"};
};

} // namespace

TEST_F(CarDataOutsideLibrary, AGameDataFileIsToldByItsDiskAndKeepsItsOtherCars) {
    struct Case {
        int game;
        bool loose;
        std::vector<int> outside; // cars whose body is set past lib.p
        std::string line;         // empty: the start tells nothing of the file
    };
    const Case cases[] = {
        {1, false, {}, ""},
        {2, true, {}, ""},
        {1,
         false,
         {3, 9, 10},
         "AssetManager: VL_Data on VL1AMIGA_DISK2.adf in vl1amiga.zip is left out: 3 of its 25 cars name a "
         "body picture outside the 391-picture lib.p (the first: car 3, picture 500); no 3 of the 25 "
         "Vorlance cars"},
        {1,
         true,
         {24},
         "AssetManager: VL_Data on VL1AMIGA_DISK2.adf is left out: 1 of its 25 cars names a body picture "
         "outside the 391-picture lib.p (the first: car 24, picture 500); no 1 of the 25 Vorlance cars"},
        {2,
         false,
         {4, 6, 7},
         "AssetManager: VL2_data on VL2AMIGA_DISK2.adf in vl2amiga.zip is left out: 3 of its 22 cars name a "
         "body picture outside the 391-picture lib.p (the first: car 4, picture 500); no 3 of the 22 "
         "Vorlance 2 cars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("game " + std::to_string(c.game) + (c.loose ? ", loose" : ", zipped") + ", " +
                     std::to_string(c.outside.size()) + " cars outside");
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        testsupport::GameFolderOptions options;
        options.game = c.game;
        options.looseImages = c.loose;
        std::vector<int> lost;
        options.patch = [&](const std::string& name, Bytes& bytes) {
            if (name != (c.game == 2 ? "VL2_data" : "VL_Data"))
                return;
            for (const int car : c.outside) {
                const std::size_t at = BodyAt(c.game, car);
                lost.push_back((c.game == 2 ? 2000 : 0) + (bytes[at] << 8 | bytes[at + 1]) - 1);
                bytes[at] = 0x01; // picture 500
                bytes[at + 1] = 0xF5;
            }
        };
        testsupport::WriteGameFolder(folder.path(), options);
        testsupport::LogCapture log;
        ASSERT_NO_THROW(StartGame(c.game));

        EXPECT_EQ(CarDataLines(log),
                  c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
        const std::vector<std::int32_t> named = NamedModels();
        EXPECT_EQ(named.size(), (c.game == 2 ? 22u : 25u) - c.outside.size());
        for (const std::int32_t id : lost)
            EXPECT_EQ(std::count(named.begin(), named.end(), id), 0) << id;
        EXPECT_EQ(GetState().GetOwnedCars().size(), named.size());
        for (const std::int32_t id : named)
            EXPECT_FALSE(GetState().GetCarCatalog().FindModel(id).name.empty()) << id;
    }
}

// The SE set's cars come from its own DOS data file: a damaged one is told by that file, with
// the set's library named as the folder has it.
TEST_F(CarDataOutsideLibrary, TheSeSetIsToldByItsOwnDataFile) {
    testsupport::WriteGameFolder(folder.path(), {});
    std::vector<int> bodies;
    for (int i = 0; i < 25; ++i)
        bodies.push_back(12 + 4 * i);
    for (const int car : {5, 20})
        bodies[static_cast<std::size_t>(car)] = 130;
    std::filesystem::create_directories(folder.path() / "VLSE");
    WriteFile("VLSE/LIB2", testsupport::MakeDosLibrary(1, 1, 120));
    WriteFile("VLSE/HOT_DATA", testsupport::MakeDosGame1Data(bodies));
    StartGame(1);
    State& state = GetState();
    state.GetAssetManager()->SetCarSetEnabled(1, true);
    testsupport::LogCapture log;
    state.NewGame();
    state.GetAssetManager()->ReportLeftOut();
    EXPECT_EQ(CarDataLines(log),
              std::vector<std::string>{"AssetManager: VLSE/HOT_DATA in the game folder is left out: 2 of its "
                                       "25 cars name a body picture outside the 120-picture LIB2 (the first: "
                                       "car 5, picture 130); no 2 of the 25 Vorlance SE cars"});
    const std::vector<std::int32_t> named = NamedModels();
    EXPECT_EQ(std::count_if(named.begin(), named.end(), [](std::int32_t id) { return id / 1000 == 1; }), 23);
    EXPECT_EQ(std::count(named.begin(), named.end(), 1130), 0);
}

// A set enabled after the start (a new game, a save that wants it) whose Amiga data file gives
// no car is told by that file too, not dropped without a word.
TEST_F(CarDataOutsideLibrary, AnOtherGamesUnusableDataFileIsToldWhenItsSetIsTakenLater) {
    testsupport::GameFolderOptions game1;
    game1.patch = [](const std::string& name, Bytes& bytes) {
        if (name == "VL_Data")
            bytes.resize(bytes.size() / 2);
    };
    testsupport::WriteGameFolder(folder.path(), game1);
    testsupport::WriteGameFolder(folder.path(), {.game = 2});
    StartGame(2);
    State& state = GetState();
    state.GetAssetManager()->SetCarSetEnabled(0, true);
    testsupport::LogCapture log;
    state.NewGame();
    state.GetAssetManager()->ReportLeftOut();
    const std::vector<std::string> lines = CarDataLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("AssetManager: VL_Data on VL1AMIGA_DISK2.adf in vl1amiga.zip is left out: it is "
                             "too short for the cars' ",
                             0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find("; no Vorlance car set"), std::string::npos) << lines[0];
}
