/*
 * Decodes icons stored as two interleaved bitplanes in an executable's bytes into colour pixels. A
 * row number picks an offset, a size and three colours from a fixed table, and the decoder then
 * reads four bytes per pixel row whatever the width. A row, size or offset out of range leaves the
 * output empty, which is the only sign of failure.
 */
#include "data/ExeIcon.h"

namespace {

struct IconRow {
    uint64_t offset;
    int width;
    int height;
    std::array<Rgb12, 3> colors;
};

constexpr IconRow kIconRows[kExeIconRows] = {
    {31400, 16, 16, {0x950, 0xc71, 0xf96}}, {31472, 16, 12, {0x950, 0xc71, 0xf96}},
    {31528, 11, 16, {0xccc, 0x888, 0xfff}}, {31600, 16, 14, {0x0f0, 0x0b0, 0x950}},
    {31664, 16, 17, {0x330, 0x970, 0x860}}, {31740, 16, 17, {0x330, 0x970, 0x860}},
};

constexpr int kRowPixels = 16;
constexpr uint64_t kRowBytes = 4;

} // namespace

void DecodeExeIcon(std::span<const unsigned char> exe, uint64_t offset, const std::array<Rgb12, 3>& colors,
                   int width, int height, std::vector<VlLibColor>& out) {
    out.clear();
    if (width < 0 || width > kRowPixels || height < 0)
        return;
    const uint64_t bytes = kRowBytes * uint64_t(height);
    // Subtracting after the first test avoids offset + bytes, which could wrap round for a huge
    // offset and pass.
    if (offset > exe.size() || exe.size() - offset < bytes)
        return;
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint64_t row = offset + kRowBytes * uint64_t(y);
        const unsigned plane0 = (unsigned{exe[row]} << 8) | exe[row + 1];
        const unsigned plane1 = (unsigned{exe[row + 2]} << 8) | exe[row + 3];
        for (int x = 0; x < width; ++x) {
            const unsigned bit = 15u - static_cast<unsigned>(x);
            // The leftmost pixel is bit 15. With 0x8000 in both planes, x = 0 gives 1 * 2 + 1 = 3
            // and takes colors[2].
            const unsigned value = ((plane1 >> bit) & 1u) * 2 + ((plane0 >> bit) & 1u);
            if (value != 0)
                out[static_cast<std::size_t>(y) * width + x] = Rgb12ToColor(colors[value - 1]);
        }
    }
}

void DecodeExeIconByRow(std::span<const unsigned char> exe, int row, std::vector<VlLibColor>& out) {
    if (row < 0 || row >= kExeIconRows) {
        out.clear();
        return;
    }
    const IconRow& r = kIconRows[row];
    DecodeExeIcon(exe, r.offset, r.colors, r.width, r.height, out);
}

ExeIconSize GetExeIconSize(int row) {
    if (row < 0 || row >= kExeIconRows)
        return {};
    return {kIconRows[row].width, kIconRows[row].height};
}
