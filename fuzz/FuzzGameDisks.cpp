/*
 * Captures the generated files of each game in memory once, then builds two Amiga disk images from
 * whatever copy a target has patched. A target readies the process first, copies the generated
 * set, patches the copy, writes the disks, runs the start and removes them. Writing and removing
 * share one naming helper, so they agree on the paths.
 */
#include "FuzzGameDisks.h"

#include "data/Settings.h"
#include "support/AdfWriter.h"
#include "support/GameFolderWriter.h"

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

std::string DiskName(int game, int disk) {
    return std::string(game == 2 ? "VL2" : "VL1") + "AMIGA_DISK" + std::to_string(disk) + ".adf";
}

void Write(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

void ReadyFuzzGameStart(const fs::path& folder) {
    // The initializer runs once, so a different folder on a later call has no effect. The drivers
    // are set before SDL_Init, which reads them, and the final 0 keeps values already in the
    // environment.
    static const bool ready = [&folder] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO);
        SetConfigDirectoryOverride(folder / "config");
        return true;
    }();
    (void)ready;
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
}

const FuzzGameFiles& GeneratedGameFiles(int game) {
    static std::map<int, FuzzGameFiles> cache;
    auto it = cache.find(game);
    if (it != cache.end())
        return it->second;
    FuzzGameFiles files;
    testsupport::GameFolderOptions options{game, false, false, 281};
    // The hook changes nothing: it copies each file as the generator hands it over, which also
    // keeps their order.
    options.patch = [&files](const std::string& name, std::vector<unsigned char>& bytes) {
        const bool second = name == "lib.p" || name == "VL_Data" || name == "VL2_data";
        (second ? files.disk2 : files.disk1).push_back({name, bytes});
    };
    testsupport::MakeGameDisks(options);
    // Map nodes don't move, so a reference returned for game 1 stays valid once game 2 is added.
    return cache[game] = files;
}

bool WriteFuzzGameDisks(const fs::path& folder, int game, const FuzzGameFiles& files) {
    testsupport::AdfWriter disk1(testsupport::AdfFormat::kFfs, false, "D1"),
        disk2(testsupport::AdfFormat::kOfs, false, "D2");
    for (const auto& [name, bytes] : files.disk1)
        disk1.AddFile(name, bytes);
    for (const auto& [name, bytes] : files.disk2)
        disk2.AddFile(name, bytes);
    std::vector<unsigned char> image1, image2;
    // Both images are built before either is written, so a failure on the second leaves no lone
    // first disk.
    try {
        image1 = disk1.Build();
        image2 = disk2.Build();
    } catch (const std::exception&) {
        return false;
    }
    Write(folder / DiskName(game, 1), image1);
    Write(folder / DiskName(game, 2), image2);
    return true;
}

void RemoveFuzzGameDisks(const fs::path& folder, int game) {
    fs::remove(folder / DiskName(game, 1));
    fs::remove(folder / DiskName(game, 2));
}
