#pragma once
// What a PNG file from the player's folder (a driver's face, a sticker) says about itself, read
// before anything is decoded: a file may claim any size, and a decoder allocates what it claims.
#include <cstdint>
#include <filesystem>

struct PngHeader {
    enum Status { kOk, kNotPng, kFileTooLarge };
    Status status = kNotPng;
    int width = 0;
    int height = 0;
};

// The signature, then the first chunk, which must be the 13-byte IHDR with a width and height
// of 1 to 2^31 - 1. A file larger than `maxFileBytes` is not looked into.
PngHeader ReadPngHeader(const std::filesystem::path& path, std::uintmax_t maxFileBytes);

// The largest picture the game decodes from a file: its screen. Faces and stickers are far
// smaller.
inline constexpr int kPictureMaxWidth = 320;
inline constexpr int kPictureMaxHeight = 200;
// Room for such a picture stored without compression, with its metadata.
inline constexpr std::uintmax_t kPictureMaxFileBytes = 4 * 1024 * 1024;
