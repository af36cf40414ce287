#pragma once
// The player's own sticker pictures live in the game folder's "stickers" folder. A saved game
// names a car's sticker by its file name; whatever a file says, no sticker is ever read from
// anywhere else.
#include <cstdint>
#include <filesystem>
#include <string>

// The sticker picture that `name` stands for: a bare file name in the stickers folder, or a
// path that leads to a regular file directly inside it. The result is
// gameFolder / "stickers" / file name, the form the roster lists stickers in, so a sticker
// read back from a save is the same text it was. Empty for anything else: an empty name, a
// missing file, a folder, or a path that ends up outside the stickers folder ("../x.png", a
// link pointing elsewhere).
std::filesystem::path ResolveStickerPath(const std::filesystem::path& gameFolder, const std::string& name);

// The largest sticker picture and the largest sticker file the game opens.
inline constexpr int kStickerMaxWidth = 72;
inline constexpr int kStickerMaxHeight = 25;
inline constexpr std::uintmax_t kStickerMaxFileBytes = 1024 * 1024;

// What a sticker file's PNG header says, read before anything is decoded: a file from the
// player's folder may claim any size, and only pictures that fit a car are ever decoded.
struct StickerHeader {
    // kDamaged: a file that says it is a PNG, with a header the decoder would stop at (cut off,
    // not first, or of no size), to be loaded all the same so that the player hears of the
    // damaged picture as of any other.
    enum Status { kOk, kNotPng, kFileTooLarge, kPictureTooLarge, kDamaged };
    Status status = kNotPng;
    int width = 0;
    int height = 0;
};
StickerHeader ReadStickerHeader(const std::filesystem::path& path);
