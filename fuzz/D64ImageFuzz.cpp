// C64 disk images (the music disk): the directory chain and a program file's sector chain.
#include "FuzzSupport.h"

#include "audio/ExtractD64File.h"

#include <cstddef>
#include <string>

namespace {

// A 35-track image with a directory at 18/1 naming one program stored in two chained sectors.
std::vector<uint8_t> MakeImage() {
    std::vector<uint8_t> image(174848, 0);
    auto at = [&image](int track, int sector) { return image.data() + D64SectorOffset(track, sector); };
    uint8_t* dir = at(18, 1);
    dir[0] = 0;
    dir[1] = 0xFF;
    dir[2] = 0x82; // a closed program file
    dir[3] = 17;
    dir[4] = 0;
    const std::string name = "MUSIC";
    for (int i = 0; i < 16; ++i)
        dir[5 + i] = i < static_cast<int>(name.size()) ? static_cast<uint8_t>(name[i]) : 0xA0;
    at(17, 0)[0] = 17;
    at(17, 0)[1] = 1;
    for (int i = 2; i < 256; ++i)
        at(17, 0)[i] = static_cast<uint8_t>(i);
    at(17, 1)[0] = 0;
    at(17, 1)[1] = 20; // the last sector holds bytes 2..20
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const std::vector<uint8_t> base = MakeImage();
    std::vector<uint8_t> image = base;
    ApplyFuzzPatches(FuzzRest(data, size, 1), image);
    if (data[0] & 1)
        image.resize(196608, 0); // 40 tracks
    if (data[0] & 2)
        image.resize(image.size() / 2);
    if (data[0] & 4)
        image.resize(std::size_t{1} << 20, 0); // run on past every track, as a padded member may
    // What the game keeps of the image: cut there, each file reads the same, with the same
    // reason when it does not.
    static const char* const kNames[] = {"music", ""};
    const uint64_t used = D64UsedBytes(image.data(), image.size(), kNames);
    if (used > image.size())
        __builtin_trap();
    const std::vector<uint8_t> kept(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(used));
    for (const char* name : kNames) {
        std::string error, keptError;
        if (ExtractD64File(image.data(), image.size(), name, &error) !=
                ExtractD64File(kept.data(), kept.size(), name, &keptError) ||
            error != keptError)
            __builtin_trap();
    }
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    const uint8_t loop[2] = {18, 1};
    const uint8_t self[2] = {17, 0};
    const uint32_t dir = static_cast<uint32_t>(D64SectorOffset(18, 1));
    const uint32_t file = static_cast<uint32_t>(D64SectorOffset(17, 1));
    FuzzBytes a{0};
    FuzzBytes b = {0};
    const FuzzBytes p1 = FuzzPatch(dir, loop), p2 = FuzzPatch(file, self);
    b.insert(b.end(), p1.begin(), p1.end());
    b.insert(b.end(), p2.begin(), p2.end());
    FuzzBytes padded{4};
    padded.insert(padded.end(), p2.begin(), p2.end());
    return {a, b, {1}, {2}, {4}, padded};
}
