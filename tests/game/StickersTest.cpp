// Which sticker names a saved car may carry.
#include "game/Stickers.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(Stickers, OnlyFilesInsideTheStickersFolderResolve) {
    testsupport::TempDir root("quill-stickers");
    const fs::path game = root / "game";
    const fs::path stickers = game / "stickers";
    fs::create_directories(stickers / "sub");
    std::ofstream(stickers / "flame.png") << "png";
    std::ofstream(stickers / "sub" / "deep.png") << "png";
    std::ofstream(game / "x.png") << "png";
    std::ofstream(root / "elsewhere.png") << "png";
    fs::create_symlink(root / "elsewhere.png", stickers / "link-out.png");
    fs::create_directories(stickers / "folder.png");

    struct Case {
        const char* name;
        std::string text;
        fs::path expected;
    };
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

} // namespace
