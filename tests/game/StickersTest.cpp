// Which sticker names a saved car may carry.
#include "game/Stickers.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes small files into a temporary folder and checks two functions on them: ResolveStickerPath,
// which turns a saved text into a path or an empty path, and ReadStickerHeader, which judges a
// picture by its size and leading bytes. Both tests run a table of cases through a loop, with
// SCOPED_TRACE naming the row that failed. The header test builds its input with WriteHeader or
// from raw byte strings, so no real picture is needed.
TEST(Stickers, OnlyFilesInsideTheStickersFolderResolve) {
    testsupport::TempDir root("quill-stickers");
    const fs::path game = root / "game";
    const fs::path stickers = game / "stickers";
    fs::create_directories(stickers / "sub");
    std::ofstream(stickers / "flame.png") << "png";
    std::ofstream(stickers / "sub" / "deep.png") << "png";
    // These outside files do exist, so their names are refused for where they lie and not for
    // being missing.
    std::ofstream(game / "x.png") << "png";
    std::ofstream(root / "elsewhere.png") << "png";
    fs::create_symlink(root / "elsewhere.png", stickers / "link-out.png");
    // A folder with a picture's name: a check of the extension alone would let it through.
    fs::create_directories(stickers / "folder.png");

    struct Case {
        const char* name;
        std::string text;
        fs::path expected;
    };
    // An empty path as the expected value means the text is refused.
    const fs::path kept = stickers / "flame.png";
    const Case cases[] = {
        {"bare name", "flame.png", kept},
        {"the roster's own form", kept.string(), kept},
        {"a path through the folder", (game / "stickers" / "sub" / ".." / "flame.png").string(), kept},
        {"empty", "", {}},
        {"missing file", "gone.png", {}},
        {"parent folder", "../x.png", {}},
        {"game folder", (game / "x.png").string(), {}},
        {"elsewhere", (root / "elsewhere.png").string(), {}},
        {"a sub-folder", (stickers / "sub" / "deep.png").string(), {}},
        {"a folder", "folder.png", {}},
        {"a link leading out", "link-out.png", {}},
        {"the folder itself", ".", {}},
        {"dot-dot", "..", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveStickerPath(game, c.text), c.expected);
    }
    EXPECT_EQ(ResolveStickerPath(fs::path(), "flame.png"), fs::path()) << "no game folder";
}

// A PNG signature and IHDR chunk of w x h, padded with `tail` bytes.
void WriteHeader(const fs::path& path, std::uint32_t w, std::uint32_t h, std::size_t tail, bool png = true) {
    // These 16 bytes plus width and height make 24, the figure the 1 MiB row subtracts from its
    // tail.
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                        0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (!png)
        bytes[1] = 'B';
    // PNG stores numbers high byte first: 40000 becomes 0, 0, 0x9C, 0x40.
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(v >> shift));
    bytes.resize(bytes.size() + tail, 0);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Stickers, TheHeaderDecidesBeforeAnythingIsDecoded) {
    testsupport::TempDir root("quill-sticker-header");
    struct Case {
        const char* name;
        std::uint32_t w, h;
        std::size_t tail;
        bool png;
        StickerHeader::Status status;
    };
    // The file limit is inclusive: 24 + 1048552 bytes is exactly 1 MiB and passes, 24 + 1048576
    // does not.
    const Case cases[] = {
        {"fits", 72, 25, 64, true, StickerHeader::kOk},
        {"one too wide", 73, 25, 64, true, StickerHeader::kPictureTooLarge},
        {"one too high", 72, 26, 64, true, StickerHeader::kPictureTooLarge},
        {"claims 40000 x 40000", 40000, 40000, 64, true, StickerHeader::kPictureTooLarge},
        {"a zero width", 0, 10, 64, true, StickerHeader::kDamaged},
        {"a width past 2^31", 0x80000000u, 10, 64, true, StickerHeader::kDamaged},
        {"another signature", 10, 10, 64, false, StickerHeader::kNotPng},
        {"over 1 MiB", 10, 10, 1024 * 1024, true, StickerHeader::kFileTooLarge},
        {"exactly 1 MiB", 10, 10, 1024 * 1024 - 24, true, StickerHeader::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = root.path() / "s.png";
        WriteHeader(path, c.w, c.h, c.tail, c.png);
        const StickerHeader header = ReadStickerHeader(path);
        EXPECT_EQ(header.status, c.status);
        // Other statuses promise no dimensions, and 0x80000000 would turn negative as an int.
        if (c.status == StickerHeader::kOk || c.status == StickerHeader::kPictureTooLarge) {
            EXPECT_EQ(header.width, static_cast<int>(c.w));
            EXPECT_EQ(header.height, static_cast<int>(c.h));
        }
    }
    // Four bytes are not the whole signature, so this counts as a foreign file and not a damaged
    // PNG.
    std::ofstream(root.path() / "short.png") << "\x89PNG";
    EXPECT_EQ(ReadStickerHeader(root.path() / "short.png").status, StickerHeader::kNotPng);
    // The signature and then less than the header's size, or a first chunk that is not the
    // header, at any length: a damaged picture, to be told about.
    const std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x0a\0\0\0\x0a", 24);
    // The explicit lengths keep the zero bytes, at which a plain literal would end. At 46 bytes
    // textFirst is longer than a full header, so its chunk type alone condemns it.
    const std::string textFirst = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dtEXt", 16) + std::string(30, 'a');
    for (const std::string& file :
         {header.substr(0, 8), header.substr(0, 23), textFirst.substr(0, 16), textFirst}) {
        SCOPED_TRACE(file.size());
        std::ofstream(root.path() / "cut.png", std::ios::binary | std::ios::trunc) << file;
        EXPECT_EQ(ReadStickerHeader(root.path() / "cut.png").status, StickerHeader::kDamaged);
    }
    EXPECT_EQ(ReadStickerHeader(root.path() / "missing.png").status, StickerHeader::kNotPng);
}

} // namespace
