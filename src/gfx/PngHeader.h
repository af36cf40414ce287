#pragma once
// What a PNG file from the player's folder (a driver's face, a sticker) says about itself, read
// before anything is decoded: a file may claim any size, and a decoder allocates what it claims.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

struct PngHeader {
    enum Status { kOk, kNotPng, kFileTooLarge };
    Status status = kNotPng;
    int width = 0;
    int height = 0;
};

// The signature, then the first chunk, which must be the 13-byte IHDR with a width and height
// of 1 to 2^31 - 1. A file larger than `maxFileBytes` is not looked into.
PngHeader ReadPngHeader(const std::filesystem::path& path, std::uintmax_t maxFileBytes);
// The same read from the first bytes of a file already in memory.
PngHeader ParsePngHeader(const unsigned char* bytes, std::size_t size);

// The file's bytes as the decoder is to see them: of its chunks only those a picture is drawn
// from, the critical ones and the transparency. The decoder unpacks and keeps every compressed
// text a file carries, and a megabyte of them unpacks to gigabytes. A chunk cut off by the end
// of the file is passed on as it is. Empty when the file cannot be read or is larger than
// `maxFileBytes`.
std::vector<unsigned char> ReadPngPictureBytes(const std::filesystem::path& path,
                                               std::uintmax_t maxFileBytes);

// The largest picture the game decodes from a file: its screen. Faces and stickers are far
// smaller.
inline constexpr int kPictureMaxWidth = 320;
inline constexpr int kPictureMaxHeight = 200;
// Room for such a picture stored without compression, with its metadata.
inline constexpr std::uintmax_t kPictureMaxFileBytes = 4 * 1024 * 1024;
