// DOS picture libraries of both record forms: the index, each record's packed bytes and the
// start's refusal of them, each picture's unpacking and its colours.
#include "FuzzSupport.h"

#include "data/DosLibrary.h"
#include "support/LibraryWriter.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool game2Form = data[0] & 1;
    const std::vector<unsigned char> bytes(data + 1, data + size);
    static const std::vector<VlLibColor> palette = MakeDefaultDosPalette(0);
    // What the game keeps of a library: every picture must still be in it.
    std::vector<unsigned char> kept = bytes;
    TrimDosLibrary(kept, game2Form);
    try {
        const DosBitmapLibrary library = ReadDosBitmapLibrary(bytes, game2Form);
        try {
            if (ReadDosBitmapLibrary(kept, game2Form).entries.size() != library.entries.size())
                std::abort();
        } catch (const std::exception&) {
            std::abort();
        }
        for (const DOSBitmapEntry_t& e : library.entries) {
            // The start judges every record on the bytes it read, the scenes on what it kept:
            // both must see the same packed bytes, inside the file, and the same refusal.
            const std::span<const unsigned char> packed = DosPackedBytes(bytes, e);
            const std::span<const unsigned char> packedKept = DosPackedBytes(kept, e);
            if (!packed.empty() &&
                (packed.data() < bytes.data() || packed.size() > bytes.size() ||
                 packed.data() - bytes.data() > static_cast<std::ptrdiff_t>(bytes.size() - packed.size())))
                std::abort();
            if (!std::equal(packed.begin(), packed.end(), packedKept.begin(), packedKept.end()))
                std::abort();
            const bool refused = DosPictureRefused(e, packed);
            if (refused != DosPictureRefused(e, packedKept))
                std::abort();
            try {
                const std::vector<unsigned char> read = ReadDosBitmapData(kept, e);
                if (!std::equal(read.begin(), read.end(), packedKept.begin(), packedKept.end()))
                    std::abort();
                const std::vector<unsigned char> planar = DecodeDosEntry(kept, e);
                // A refused picture gives nothing to draw, as the start told.
                if (refused && !planar.empty())
                    std::abort();
                DosPlanarToColors(planar, e.width, e.height, e.flag, palette);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    std::vector<FuzzBytes> seeds;
    for (bool game2 : {false, true}) {
        std::vector<uint8_t> indices(16 * 6);
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : i % 16);
        const auto lib = testsupport::BuildDosBitmapLibrary(
            {testsupport::DosPictureFromIndices(16, 6, 0, indices),
             testsupport::DosPictureFromIndices(16, 6, 1, indices),
             testsupport::DosPictureFromIndices(16, 6, 2, std::vector<uint8_t>(96, 1))},
            game2);
        FuzzBytes s{static_cast<uint8_t>(game2)};
        s.insert(s.end(), lib.begin(), lib.end());
        seeds.push_back(s);
    }
    // Game 1's third (one-plane) record claiming 65535 x 256 pixels: within the byte bound,
    // far past any screen.
    FuzzBytes wide = seeds[0];
    const std::size_t record = 1 + 2 + 2 * 30;
    wide[record] = 0xFF;
    wide[record + 1] = 0xFF;
    wide[record + 2] = 0x00;
    wide[record + 3] = 0x01;
    seeds.push_back(wide);
    // Records that all claim 1024 x 1024, a few bytes packed each: within every bound of a
    // record, past a library's total together.
    testsupport::DosLibraryPicture large;
    large.width = 1024;
    large.height = 1024;
    large.planar.assign(1024 / 8 * 1024 * 4, 0);
    const auto many =
        testsupport::BuildDosBitmapLibrary(std::vector<testsupport::DosLibraryPicture>(4, large), false);
    FuzzBytes s{0};
    s.insert(s.end(), many.begin(), many.end());
    seeds.push_back(s);
    // Every record of either form claiming the largest picture a record may hold, for the
    // same few packed bytes.
    for (bool game2 : {false, true}) {
        FuzzBytes large{static_cast<uint8_t>(game2)};
        const auto lib = testsupport::ClaimDosPictureSizes(
            FuzzBytes(seeds[game2].begin() + 1, seeds[game2].end()), game2, 1024, 1024);
        large.insert(large.end(), lib.begin(), lib.end());
        seeds.push_back(large);
    }
    // Both forms running on with zeros far past their last picture, as a zip member may.
    for (bool game2 : {false, true}) {
        FuzzBytes padded = seeds[game2];
        padded.resize(padded.size() + 65536, 0);
        seeds.push_back(padded);
    }
    return seeds;
}
