#include "LibraryWriter.h"

#include <stdexcept>

#include "data/Rle.h"

namespace testsupport {

std::vector<unsigned char> IndicesToPlanar(const std::vector<uint8_t>& indices, int width, int height,
                                           int depth) {
    if (width % 8 != 0 || indices.size() != static_cast<std::size_t>(width) * height)
        throw std::invalid_argument(
            "IndicesToPlanar: width must be a multiple of 8 and indices width x height");
    const std::size_t planeBytes = static_cast<std::size_t>(height) * (width / 8);
    std::vector<unsigned char> planar(planeBytes * depth, 0);
    for (std::size_t p = 0; p < indices.size(); ++p)
        for (int j = 0; j < depth; ++j)
            if (indices[p] & (1u << j))
                planar[j * planeBytes + p / 8] |= static_cast<unsigned char>(0x80u >> (p % 8));
    return planar;
}

LibraryPicture PictureFromIndices(int width, int height, int depth, const std::vector<uint8_t>& indices) {
    LibraryPicture pic;
    pic.width = static_cast<uint16_t>(width);
    pic.height = static_cast<uint16_t>(height);
    pic.depth = static_cast<uint8_t>(depth);
    pic.planar = IndicesToPlanar(indices, width, height, depth);
    return pic;
}

std::vector<unsigned char> BuildBitmapLibrary(const std::vector<LibraryPicture>& pictures) {
    std::vector<BitmapEntry_t> entries;
    std::vector<std::vector<unsigned char>> blocks;
    uint32_t offset = 0;
    for (const LibraryPicture& pic : pictures) {
        BitmapEntry_t e;
        e.width = pic.width;
        e.height = pic.height;
        e.depth = pic.depth;
        e.unknown1 = pic.unknown1;
        std::vector<unsigned char> packed = PackRle(e, pic.planar);
        if (packed.size() > 0xFFFF)
            throw std::invalid_argument("BuildBitmapLibrary: picture packs to more than 65535 bytes");
        e.offset = offset;
        e.sizePacked = static_cast<uint16_t>(packed.size());
        offset += e.sizePacked;
        entries.push_back(e);
        blocks.push_back(std::move(packed));
    }
    std::vector<unsigned char> out;
    WriteU16BE(out, static_cast<uint16_t>(entries.size()));
    for (const BitmapEntry_t& e : entries)
        WriteBitmapEntry(out, e);
    for (const auto& block : blocks)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<LibraryPicture> TypicalLibraryPictures(int count, uint32_t seed) {
    struct Size {
        int width, height;
    };
    // Per 15 pictures: one full-screen background, four car bodies, five parts, five icons.
    constexpr Size kCycle[15] = {{320, 200}, {128, 48}, {128, 48}, {120, 40}, {136, 56},
                                 {64, 32},   {64, 40},  {48, 32},  {80, 40},  {56, 24},
                                 {32, 16},   {32, 24},  {16, 16},  {24, 16},  {40, 24}};
    constexpr int kDepth = 5;
    std::vector<LibraryPicture> pictures;
    pictures.reserve(count);
    for (int i = 0; i < count; ++i) {
        const Size s = kCycle[i % 15];
        const bool background = s.width == 320;
        std::vector<uint8_t> indices(static_cast<std::size_t>(s.width) * s.height);
        const double cx = s.width / 2.0, cy = s.height / 2.0;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                const double dx = (x - cx) / cx, dy = (y - cy) / cy;
                const bool inside = background || dx * dx + dy * dy < 0.8;
                uint8_t index = 0;
                if (inside) {
                    // Bands of one colour a few pixels wide, like shaded bodywork.
                    index = static_cast<uint8_t>((x / 5 + y / 3 + i + seed) % 31 + 1);
                }
                indices[static_cast<std::size_t>(y) * s.width + x] = index;
            }
        }
        pictures.push_back(PictureFromIndices(s.width, s.height, kDepth, indices));
    }
    return pictures;
}

} // namespace testsupport
