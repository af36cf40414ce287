// A data file whose records name body pictures outside the set's picture library: the cars it
// names there are left out, the others kept, and the file is told once, in the start's report,
// by its own name and where it lies.
#include "game/State.h"

#include "data/AssetManager.h"
#include "game/Car.h"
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

// Where a car's body picture number lies in a game's Amiga data file (big-endian).
std::size_t BodyAt(int game, int car) {
    return game == 2 ? 220 + 20 * static_cast<std::size_t>(car) + 16 : 220 + 14 * static_cast<std::size_t>(car) + 12;
}

class CarsOutsideLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
    }
    void StartGame(int game) { GetState().Init(false, folder.path().string(), true, game == 2 ? 1 : 0, false); }
    int KeptModels() const {
        const std::vector<std::int32_t>& ids = GetState().GetCarSpecModelIds();
        return static_cast<int>(std::count_if(ids.begin(), ids.end(), [](std::int32_t id) { return id >= 0; }));
    }

    testsupport::TempDir home{"quill-home"};
    testsupport::TempDir folder{"quill-game"};
};

} // namespace

TEST_F(CarsOutsideLibrary, Probe) {
    testsupport::GameFolderOptions options;
    options.game = 2;
    options.patch = [](const std::string& name, Bytes& bytes) {
        if (name != "VL2_data")
            return;
        for (int car : std::vector<int>{}) {
            bytes[BodyAt(2, car)] = 0x01;
            bytes[BodyAt(2, car) + 1] = 0xF4; // picture 500
        }
    };
    testsupport::WriteGameFolder(folder.path(), options);
    testsupport::LogCapture log;
    StartGame(2);
    for (const auto& l : log.lines())
        if (l.priority >= SDL_LOG_PRIORITY_WARN)
            std::cout << "W " << l.text << "\n";
    std::cout << "kept " << KeptModels() << " owned " << GetState().GetOwnedCars().size() << "\n";
}
