#include "game/Stickers.h"

#include "gfx/PngHeader.h"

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
    const PngHeader png = ReadPngHeader(path, kStickerMaxFileBytes);
    StickerHeader header;
    if (png.status == PngHeader::kFileTooLarge)
        header.status = StickerHeader::kFileTooLarge;
    if (png.status == PngHeader::kDamaged)
        header.status = StickerHeader::kDamaged;
    if (png.status != PngHeader::kOk)
        return header;
    header.width = png.width;
    header.height = png.height;
    header.status = header.width > kStickerMaxWidth || header.height > kStickerMaxHeight
                        ? StickerHeader::kPictureTooLarge
                        : StickerHeader::kOk;
    return header;
}
