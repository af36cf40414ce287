#include "gfx/PngHeader.h"

#include "data/ByteReader.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace {

// The signature, then the frame of the 13-byte header chunk that must come first.
constexpr unsigned char kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                      0,    0,   0,   13,  'I',  'H',  'D',  'R'};

} // namespace

PngHeader ParsePngHeader(const unsigned char* bytes, std::size_t size) {
    PngHeader header;
    if (size < 8 || !std::equal(kStart, kStart + 8, bytes))
        return header;
    // From here on the file says it is a PNG: one the decoder stops at is a damaged picture, at
    // whatever length, not some other file.
    header.status = PngHeader::kDamaged;
    if (size < 24 || !std::equal(kStart + 8, kStart + 16, bytes + 8))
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
    if (!in)
        return header;
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    return ParsePngHeader(bytes, static_cast<std::size_t>(in.gcount()));
}

namespace {

bool ChunkIs(const unsigned char* chunk, const char* type) {
    return std::equal(type, type + 4, chunk + 4);
}

// The check sum over a whole chunk (`length` bytes of data) as the file gives it.
bool SumIsGood(const unsigned char* chunk, std::uint32_t length) {
    return crc32(0, chunk + 4, static_cast<uInt>(length) + 4) == ReadBE32(chunk, 8 + length);
}

// A bit depth the colour type has, the one compression and filter method, and no interlace
// method but none or Adam7.
bool HeaderFieldsSound(const unsigned char* png) {
    const int depth = png[24], colour = png[25];
    const bool depthFits = colour == 0   ? depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16
                           : colour == 3 ? depth == 1 || depth == 2 || depth == 4 || depth == 8
                           : colour == 2 || colour == 4 || colour == 6 ? depth == 8 || depth == 16
                                                                       : false;
    return depthFits && png[26] == 0 && png[27] == 0 && png[28] <= 1;
}

// A transparency the decoder takes: one grey or RGB sample, or at most one alpha for each colour
// of the palette the decoder keeps. Pictures with alpha of their own take none. A sample past the
// bit depth is taken too, with a warning, and compared by its low bits alone.
bool TransparencyFits(std::uint32_t length, int colour, std::uint32_t paletteColours) {
    switch (colour) {
    case 0:
        return length == 2;
    case 2:
        return length == 6;
    case 3:
        return length >= 1 && length <= paletteColours;
    default:
        return false;
    }
}

// A grey or RGB transparency's samples cut to the bit depth, as the decoder compares them, its
// check sum made anew: the decoder then has nothing to warn about, and every decoder keys the
// same pixels.
void CutTransparencyToDepth(unsigned char* chunk, std::uint32_t length, int depth, int colour) {
    if (colour == 3 || depth == 16)
        return;
    for (std::uint32_t at = 8; at < 8 + length; at += 2) {
        const unsigned sample = ((chunk[at] << 8) | chunk[at + 1]) & ((1u << depth) - 1);
        chunk[at] = 0;
        chunk[at + 1] = static_cast<unsigned char>(sample);
    }
    const auto sum = static_cast<std::uint32_t>(crc32(0, chunk + 4, static_cast<uInt>(length) + 4));
    for (int i = 0; i < 4; ++i)
        chunk[8 + length + static_cast<std::uint32_t>(i)] = static_cast<unsigned char>(sum >> (24 - 8 * i));
}

// The palette chunk with as many colours as the bit depth can name, those it lacks black, its
// check sum made anew. A pixel naming a colour past the palette is opaque black to libpng, which
// keeps a full palette of black behind the colours it reads; SDL_image's surface would show it
// clear.
void AppendPaletteFilledOut(std::vector<unsigned char>& out, const unsigned char* chunk, std::uint32_t length,
                            int depth) {
    const std::uint32_t filled = 3u << depth;
    PutBE32(out, filled);
    const std::size_t start = out.size();
    out.insert(out.end(), chunk + 4, chunk + 8 + length);
    out.resize(start + 4 + filled, 0);
    PutBE32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(4 + filled))));
}

// A chunk type the decoder reads at all: four letters.
bool NameIsLetters(const unsigned char* chunk) {
    return std::all_of(chunk + 4, chunk + 8,
                       [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

} // namespace

PngPictureBytes KeepPictureChunks(const unsigned char* file, std::size_t size) {
    PngPictureBytes picture;
    constexpr std::size_t kSignature = 8, kChunkFrame = 12; // length, type, check sum
    constexpr std::size_t kHeaderEnd = kSignature + kChunkFrame + 13;
    const PngHeader header = ParsePngHeader(file, size);
    if (header.status == PngHeader::kNotPng) {
        picture.bytes.assign(file, file + size); // not a PNG: the header's check tells it
        return picture;
    }
    // A file that says it is a PNG and whose header the decoder stops at is damaged like any
    // other picture, where the decoder, given it, would write its complaint to stderr at every
    // read.
    picture.bytes.assign(file, file + std::min(size, kHeaderEnd));
    if (size >= kSignature + 8 && !std::equal(kStart + kSignature, kStart + 16, file + kSignature))
        picture.damage = "its first chunk is not its header";
    else if (size < kHeaderEnd)
        picture.damage = "it is cut off inside its header";
    else if (header.status != PngHeader::kOk || !SumIsGood(file + kSignature, 13) || !HeaderFieldsSound(file))
        picture.damage = "its header is damaged";
    if (picture.damage)
        return picture;
    const int depth = file[24], colour = file[25];
    std::uint32_t paletteColours = 0;
    bool palette = false, transparency = false, inData = false, dataEnded = false;
    std::size_t keptTransparency = 0, keptTransparencyBytes = 0; // where in `picture.bytes`, how long
    // A chunk cut off by the end of the file ends the search: what the image data lost with it
    // shows when the data is unpacked.
    for (std::size_t at = kHeaderEnd; !picture.damage && size - at >= kChunkFrame;) {
        const unsigned char* chunk = file + at;
        const std::uint32_t length = ReadBE32(file, at);
        if (length > size - at - kChunkFrame || ChunkIs(chunk, "IEND"))
            break;
        // What the decoder is to see: the palette and the transparency before the image data,
        // then the image data's first run. Copies, chunks out of place and every other chunk
        // are left out: the decoder warns about each, at every decode.
        bool keep = false;
        // A chunk whose name starts with a capital is one a decoder may not skip; besides the
        // four every picture knows, no decoder knows what such a chunk does to the picture.
        const bool critical = (chunk[4] & 0x20) == 0;
        if (!inData && !NameIsLetters(chunk)) {
            // The decoder stops at such a name before the image data; past it, it reads no more.
            picture.damage = "it holds a chunk with a damaged name";
        } else if (critical && !ChunkIs(chunk, "IDAT") && !ChunkIs(chunk, "PLTE") &&
                   !ChunkIs(chunk, "IHDR")) {
            picture.damage = "it holds a chunk no decoder can read";
        } else if (ChunkIs(chunk, "IDAT")) {
            keep = !dataEnded;
            inData = true;
            if (keep && !SumIsGood(chunk, length))
                picture.damage = "a chunk of its image data is damaged";
        } else if (inData) {
            dataEnded = true;
        } else if (ChunkIs(chunk, "IHDR")) {
            picture.damage = "it holds a second header";
        } else if (ChunkIs(chunk, "PLTE")) {
            // The decoder stops at a second palette, at a damaged one even where the picture has
            // no use for it, and at an empty one in a colour picture; a grey picture's palette
            // and a colour picture's palette of the wrong length it skips with a warning.
            const bool colourPicture = colour == 2 || colour == 6;
            if (palette)
                picture.damage = "it holds a second palette";
            else if (!SumIsGood(chunk, length) || (colourPicture && length == 0) ||
                     (colour == 3 && (length == 0 || length % 3 != 0 || length > 3 * 256)))
                picture.damage = "its palette is damaged";
            // A colour picture's transparency before a palette the decoder takes is dropped by
            // it, with a warning, yet still counts as the one a later copy would repeat.
            if (colour == 2 && keptTransparencyBytes > 0 && !picture.damage && length % 3 == 0 &&
                length <= 3 * 256) {
                const auto from = picture.bytes.begin() + static_cast<std::ptrdiff_t>(keptTransparency);
                picture.bytes.erase(from, from + static_cast<std::ptrdiff_t>(keptTransparencyBytes));
                keptTransparencyBytes = 0;
            }
            palette = true;
            keep = colour == 3;
            // The decoder keeps no more colours than the bit depth can name.
            if (keep)
                paletteColours = std::min<std::uint32_t>(length / 3, 1u << depth);
        } else if (ChunkIs(chunk, "tRNS") && !transparency) {
            keep = SumIsGood(chunk, length) && TransparencyFits(length, colour, paletteColours);
            transparency = keep;
        }
        if (keep && ChunkIs(chunk, "PLTE") && length < 3u << depth)
            AppendPaletteFilledOut(picture.bytes, chunk, length, depth);
        else if (keep)
            picture.bytes.insert(picture.bytes.end(), chunk, chunk + kChunkFrame + length);
        if (keep && ChunkIs(chunk, "tRNS")) {
            keptTransparency = picture.bytes.size() - kChunkFrame - length;
            keptTransparencyBytes = kChunkFrame + length;
            CutTransparencyToDepth(&picture.bytes[picture.bytes.size() - kChunkFrame - length], length, depth,
                                   colour);
        }
        at += kChunkFrame + length;
    }
    if (!picture.damage && colour == 3 && paletteColours == 0)
        picture.damage = "it has no palette";
    if (!picture.damage && !inData)
        picture.damage = "it holds no image data";
    static constexpr unsigned char kEnd[kChunkFrame] = {0,   0,   0,    0,    'I',  'E',
                                                        'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    picture.bytes.insert(picture.bytes.end(), kEnd, kEnd + kChunkFrame);
    return picture;
}

PngPictureBytes ReadPngPictureBytes(const std::filesystem::path& path, std::uintmax_t maxFileBytes) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > maxFileBytes)
        return {};
    std::vector<unsigned char> file(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size())))
        return {};
    PngPictureBytes picture = KeepPictureChunks(file.data(), file.size());
    picture.fileBytes = size;
    return picture;
}
