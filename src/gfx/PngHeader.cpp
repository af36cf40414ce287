#include "gfx/PngHeader.h"

#include "data/ByteReader.h"

#include <algorithm>
#include <fstream>
#include <system_error>

PngHeader ParsePngHeader(const unsigned char* bytes, std::size_t size) {
    PngHeader header;
    static constexpr unsigned char kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (size < 24 || !std::equal(kStart, kStart + 16, bytes))
        return header;
    const std::uint32_t w = ReadBE32(bytes, 16);
    const std::uint32_t h = ReadBE32(bytes, 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return header;
    header.status = PngHeader::kOk;
    header.width = static_cast<int>(w);
    header.height = static_cast<int>(h);
    return header;
}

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
    unsigned char bytes[24] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return header;
    return ParsePngHeader(bytes, sizeof bytes);
}

std::vector<unsigned char> ReadPngPictureBytes(const std::filesystem::path& path,
                                               std::uintmax_t maxFileBytes) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > maxFileBytes)
        return {};
    std::vector<unsigned char> file(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size())))
        return {};
    constexpr std::size_t kSignature = 8, kChunkFrame = 12; // length, type, check sum
    if (file.size() < kSignature)
        return file;
    std::vector<unsigned char> kept(file.begin(), file.begin() + kSignature);
    std::size_t at = kSignature;
    while (file.size() - at >= kChunkFrame) {
        const std::uint32_t length = ReadBE32(file.data(), at);
        if (length > file.size() - at - kChunkFrame)
            break;
        const unsigned char* type = &file[at + 4];
        // Bit 5 of a type's first letter marks an ancillary chunk.
        static constexpr unsigned char kTransparency[4] = {'t', 'R', 'N', 'S'};
        if ((type[0] & 0x20) == 0 || std::equal(type, type + 4, kTransparency))
            kept.insert(kept.end(), file.begin() + at, file.begin() + at + kChunkFrame + length);
        at += kChunkFrame + length;
    }
    kept.insert(kept.end(), file.begin() + at, file.end());
    return kept;
}
