// Zip archives: the input is the archive, read through the zip reader the way the game
// folder's packs are (disk images bounded by their largest size, other members whole).
#include "FuzzSupport.h"

#include "data/AdfReader.h"
#include "data/ZipReader.h"
#include "support/ZipWriter.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path ArchivePath() {
    static const std::filesystem::path path = FuzzWorkFolder("zip") / "archive.zip";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    {
        std::ofstream out(ArchivePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ZipExtractToMemory(ArchivePath(), "VL1AMIGA_DISK1.adf", kAdfHdImageBytes);
    ZipExtractToMemory(ArchivePath(), "vl1/hot_data");
    ZipContains(ArchivePath(), "VL1AMIGA_DISK2.ADF");
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    using testsupport::ZipMethod;
    using testsupport::ZipWriter;
    std::vector<unsigned char> disk(5000);
    for (std::size_t i = 0; i < disk.size(); ++i)
        disk[i] = static_cast<unsigned char>(i % 13 == 0 ? i : 0);
    const auto a = ZipWriter().Add("VL1AMIGA_DISK1.adf", disk).Add("VL1/HOT_DATA", "hot data").Build();
    const auto b = ZipWriter()
                       .Add("VL1AMIGA_DISK1.adf", disk, ZipMethod::kStored)
                       .Add("VL1AMIGA_DISK2.adf", "two", ZipMethod::kStored)
                       .Build();
    // A member running on with zeros to just inside the largest file a game has.
    std::vector<unsigned char> padded(std::size_t{16} << 20, 0);
    padded.resize(padded.size() - 4096);
    const auto c = ZipWriter().Add("VL1/HOT_DATA", std::move(padded)).Build();
    return {FuzzBytes(a.begin(), a.end()), FuzzBytes(b.begin(), b.end()), FuzzBytes(c.begin(), c.end()), {}};
}
