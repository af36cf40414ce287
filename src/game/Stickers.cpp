#include "game/Stickers.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

fs::path ResolveStickerPath(const fs::path& gameFolder, const std::string& name) {
    if (name.empty() || gameFolder.empty())
        return {};
    const fs::path folder = gameFolder / "stickers";
    const fs::path given(name);
    const fs::path candidate = given.has_parent_path() ? given : folder / given;
    std::error_code ec;
    const fs::path real = fs::canonical(candidate, ec);
    if (ec)
        return {};
    const fs::path realFolder = fs::canonical(folder, ec);
    if (ec || real.parent_path() != realFolder || !fs::is_regular_file(real, ec))
        return {};
    // The name the file goes by in the folder; through a link inside the folder that may
    // differ from the name given, so the kept form must lead to the same file.
    const fs::path kept = folder / candidate.filename();
    const fs::path keptReal = fs::canonical(kept, ec);
    if (ec || keptReal != real)
        return {};
    return kept;
}

StickerHeader ReadStickerHeader(const fs::path& path) {
    StickerHeader header;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return header;
    if (size > kStickerMaxFileBytes) {
        header.status = StickerHeader::kFileTooLarge;
        return header;
    }
    // Signature, then the first chunk, which must be the 13-byte IHDR with width and height.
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
    header.width = static_cast<int>(w);
    header.height = static_cast<int>(h);
    header.status = header.width > kStickerMaxWidth || header.height > kStickerMaxHeight
                        ? StickerHeader::kPictureTooLarge
                        : StickerHeader::kOk;
    return header;
}
