// DOS executables, packed or not: the unpacker, then what is read out of the unpacked image
// (game 1's road-hazard shapes, the DOS font). The second half of the input, when the first
// byte asks for it, is read as game 2's shape file and its directory.
#include "FuzzSupport.h"

#include "data/DosShapes.h"
#include "data/ExeFont.h"
#include "data/Exepack.h"
#include "gfx/SFont/SFont.h"
#include "support/ExepackWriter.h"

#include <SDL.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    const std::span<const unsigned char> input = FuzzRest(data, size, 1);
    if (data[0] & 1) {
        const std::size_t split = input.empty() ? 0 : input[0] % input.size();
        const auto shapes = input.empty() ? input : input.subspan(1);
        const std::size_t cut = std::min(split, shapes.size());
        ReadDosShapes(shapes.subspan(cut), shapes.first(cut));
        ReadDosShapeSets(shapes.subspan(cut), shapes.first(cut));
        return 0;
    }
    exepack::ParseMz(input);
    const exepack::UnpackResult unpacked = exepack::Unpack(input);
    const std::span<const unsigned char> image =
        unpacked.bytes.empty() ? input : std::span<const unsigned char>(unpacked.bytes);
    ReadGame1DosShapes(image);
    SFont_FreeFont(LoadDosExeFont(image, data[0] >> 1, 0x20));
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    exepack::MzExe exe;
    exe.e_cs = 2;
    exe.e_ss = 4;
    exe.e_sp = 0x100;
    exe.relocations = {{0, 4}, {1, 0x10}};
    exe.body.assign(3000, 0);
    for (std::size_t i = 0; i < exe.body.size(); ++i)
        exe.body[i] = static_cast<unsigned char>(i % 97 < 40 ? 0 : i * 31);
    std::vector<FuzzBytes> seeds;
    const auto packed = testsupport::PackExe(exe);
    FuzzBytes a{0};
    a.insert(a.end(), packed.begin(), packed.end());
    seeds.push_back(a);
    std::vector<unsigned char> plain;
    if (exepack::WriteMz(exe, plain)) {
        FuzzBytes b{0};
        b.insert(b.end(), plain.begin(), plain.end());
        seeds.push_back(b);
    }
    // Game 2's shapes: a directory of two entries, a block of one header with two lines.
    FuzzBytes c{1, 16, 0, 0, 0, 0, 40, 0, 0, 0, 40, 0, 0, 0, 8, 0, 0, 0};
    FuzzBytes block{1, 0, 0, 0, 0, 0, 7, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    block.resize(40, 0);
    c.insert(c.end(), block.begin(), block.end());
    seeds.push_back(c);
    return seeds;
}
