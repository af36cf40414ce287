#include "gfx/PngHeader.h"

#include <algorithm>
#include <fstream>
#include <system_error>

PngHeader ReadPngHeader(const std::filesystem::path& path, std::uintmax_t maxFileBytes) {
    PngHeader header;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return header;
    if (size > maxFileBytes) {
        header.status = PngHeader::kFileTooLarge;
        return header;
    }
    static constexpr unsigned char kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    unsigned char bytes[24] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes) || !std::equal(kStart, kStart + 16, bytes))
        return header;
    auto be32 = [&bytes](int at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    };
    const std::uint32_t w = be32(16);
    const std::uint32_t h = be32(20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return header;
    header.status = PngHeader::kOk;
    header.width = static_cast<int>(w);
    header.height = static_cast<int>(h);
    return header;
}
