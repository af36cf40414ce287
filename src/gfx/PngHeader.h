#pragma once
// What a PNG file from the player's folder (a driver's face, a sticker) says about itself, read
// before anything is decoded: a file may claim any size, and a decoder allocates what it claims.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

struct PngHeader {
    // kDamaged: the file starts with the signature, but the decoder would stop at its header (it
    // ends before the size does, its first chunk is no 13-byte IHDR, or the size is 0 or past
    // 2^31 - 1): a damaged picture rather than some other file.
    enum Status { kOk, kNotPng, kFileTooLarge, kDamaged };
    Status status = kNotPng;
    int width = 0;
    int height = 0;
};

// The signature, then the first chunk, which must be the 13-byte IHDR with a width and height
// of 1 to 2^31 - 1. A file larger than `maxFileBytes` is not looked into.
PngHeader ReadPngHeader(const std::filesystem::path& path, std::uintmax_t maxFileBytes);
// The same read from the first bytes of a file already in memory.
PngHeader ParsePngHeader(const unsigned char* bytes, std::size_t size);

// The file's bytes as the decoder is to see them: the signature, the header, the palette and
// the transparency when the picture has them, the first run of image data and the end, each
// checked against its check sum. The decoder warns about every copy, every chunk out of place
// and every damaged extra chunk, at every decode: all other chunks are left out, and so is a
// transparency the decoder would not take or would drop (a colour picture's, before a palette);
// one whose samples lie past the bit depth is kept cut to it, as the decoder compares them, and
// a palette is filled out with black to the colours the bit depth can name, as libpng shows
// pixels naming colours past it. A chunk no decoder may skip refuses the file, and so does every
// chunk the decoder stops at before the image data. It also unpacks and keeps every compressed
// text a file carries, and a megabyte of them unpacks to gigabytes.
struct PngPictureBytes {
    std::vector<unsigned char> bytes; // a file that is no PNG as it is; empty when unread
    // Why the file cannot be shown (a header damaged, cut off, given twice or not the first
    // chunk, a damaged palette or chunk of image data, a second palette, no palette for a palette
    // picture, no image data, an unknown chunk no decoder may skip, a chunk type that is not four
    // letters before the image data), or null. The header, or what the file holds of it, is kept
    // all the same.
    const char* damage = nullptr;
    std::uintmax_t fileBytes = 0; // the file's own size
};
PngPictureBytes KeepPictureChunks(const unsigned char* file, std::size_t size);
// The same for a file, which is not read when larger than `maxFileBytes` or unreadable.
PngPictureBytes ReadPngPictureBytes(const std::filesystem::path& path, std::uintmax_t maxFileBytes);

// The largest picture the game decodes from a file: its screen. Faces and stickers are far
// smaller.
inline constexpr int kPictureMaxWidth = 320;
inline constexpr int kPictureMaxHeight = 200;
// Room for such a picture stored without compression, with its metadata.
inline constexpr std::uintmax_t kPictureMaxFileBytes = 4 * 1024 * 1024;
