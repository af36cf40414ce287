// Amiga picture libraries (lib.p, libstart.p, VL2_end): the index, each picture's packed
// bytes and run-length unpacking, and the planar-to-colour conversion, within the same
// bounds the asset manager keeps; the start's checks of lib.p and libstart.p, and the ending's
// script read from the same bytes.
#include "FuzzSupport.h"

#include "data/BitmapLibrary.h"
#include "data/LibStart.h"
#include "data/PlanarPicture.h"
#include "data/Vl2EndScript.h"
#include "data/VlLibColor.h"
#include "support/GameFolderWriter.h"
#include "support/LibraryWriter.h"

#include <array>
#include <map>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    // The start's checks answer for any bytes, without throwing.
    LibraryUnusable(bytes);
    CheckLibStart(bytes, size & 1);
    Vl2EndScript script;
    std::string why;
    ParseVl2EndScript(bytes, script, &why);
    BitmapLibrary library;
    try {
        library = ReadBitmapLibrary(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    static const std::vector<VlLibColor> palette = [] {
        Palette12 p;
        for (int i = 0; i < 32; ++i)
            p.push_back(static_cast<Rgb12>(i * 0x111 & 0xFFF));
        return MakeColorTable(p, true);
    }();
    // The asset manager allows kMaxLibraryPixels per library; a smaller share per input keeps
    // the fuzzer fast (the bound itself is tested with the asset manager).
    constexpr uint64_t kPixelsPerInput = uint64_t{1} << 20;
    uint64_t pixels = 0;
    for (std::size_t i = 0; i < library.entries.size(); ++i) {
        const BitmapEntry_t& e = library.entries[i];
        const uint64_t n = uint64_t{e.width} * e.height;
        if (!PictureSizeIsReal(e) || pixels + n > kPixelsPerInput)
            continue;
        pixels += n;
        try {
            const std::vector<unsigned char> planar = DecodeLibPEntry(bytes, e, library.count);
            PlanarToColors(planar, e.width, e.height, e.depth, palette, {}, static_cast<int>(i), i & 1);
            if (i == 0)
                PlanarToIndexed(planar, e.width, e.height, e.depth);
        } catch (const std::exception&) {
        }
    }
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    std::vector<FuzzBytes> seeds;
    const auto a = testsupport::BuildBitmapLibrary(testsupport::TypicalLibraryPictures(3));
    seeds.emplace_back(a.begin(), a.end());
    const std::vector<uint8_t> indices(16 * 4, 3);
    const auto b = testsupport::BuildBitmapLibrary({testsupport::PictureFromIndices(16, 4, 2, indices)});
    seeds.emplace_back(b.begin(), b.end());
    seeds.push_back({0, 0});
    // Packed by a packer that leaves out the zero bytes ending each picture.
    const auto trimmed = testsupport::BuildBitmapLibrary(testsupport::TypicalLibraryPictures(3), true);
    seeds.emplace_back(trimmed.begin(), trimmed.end());
    // The last records claiming the largest real size, more than the library's total holds.
    const auto many = testsupport::BuildBitmapLibrary(testsupport::TypicalLibraryPictures(24));
    std::map<int, std::array<int, 3>> claims;
    for (int i = 4; i < 24; ++i)
        claims[i] = {1024, 1024, 8};
    const auto enlarged = testsupport::ClaimPictureSizes(many, claims);
    seeds.emplace_back(enlarged.begin(), enlarged.end());
    return seeds;
}
