#include "support/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

namespace {

void PutBE32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    PutBE32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBE32(out,
            static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Packs `in` into the stream and flushes it so that what follows starts afresh on a byte of its
// own: the packed bytes of a run of zeros can then be repeated as they are.
std::vector<unsigned char> Pack(z_stream& stream, const std::vector<unsigned char>& in, int flush) {
    std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(in.size())) + 64);
    stream.next_in = const_cast<unsigned char*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&stream, flush);
    if (rc != (flush == Z_FINISH ? Z_STREAM_END : Z_OK) || stream.avail_in != 0)
        throw std::runtime_error("PngWriter: deflate failed");
    out.resize(out.size() - stream.avail_out);
    return out;
}

// The rows of a `w` x `h` 8-bit RGBA picture, each led by its filter byte (none).
std::vector<unsigned char> PatternRows(int w, int h) {
    std::vector<unsigned char> rows;
    for (int y = 0; y < h; ++y) {
        rows.push_back(0); // filter: none
        for (int x = 0; x < w; ++x)
            rows.insert(rows.end(), {static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y * 11),
                                     static_cast<unsigned char>(x + y), 255});
    }
    return rows;
}

// A PNG file of the 8-bit RGBA header and one IDAT holding `packed`.
std::vector<unsigned char> RgbaPng(int w, int h, const std::vector<unsigned char>& packed) {
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutBE32(header, static_cast<std::uint32_t>(w));
    PutBE32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filters, not interlaced
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace

std::vector<unsigned char> PngWithTrailingZeros(int w, int h, std::uint64_t extraZeros) {
    const std::vector<unsigned char> rows = PatternRows(w, h);
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("PngWithTrailingZeros: deflateInit failed");
    std::vector<unsigned char> packed = Pack(stream, rows, Z_FULL_FLUSH);
    uLong check = adler32(1, rows.data(), static_cast<uInt>(rows.size()));
    constexpr std::uint64_t kRun = 1 << 20;
    const std::vector<unsigned char> zeros(kRun, 0);
    const uLong runCheck = adler32(1, zeros.data(), kRun);
    const std::vector<unsigned char> run = Pack(stream, zeros, Z_FULL_FLUSH);
    std::uint64_t left = extraZeros;
    for (; left >= kRun; left -= kRun) {
        packed.insert(packed.end(), run.begin(), run.end());
        check = adler32_combine(check, runCheck, kRun);
    }
    const std::vector<unsigned char> rest(static_cast<std::size_t>(left), 0);
    const std::vector<unsigned char> tail = Pack(stream, rest, Z_FINISH);
    if (!rest.empty()) // a null buffer would reset the sum
        check = adler32(check, rest.data(), static_cast<uInt>(rest.size()));
    deflateEnd(&stream);
    packed.insert(packed.end(), tail.begin(), tail.end() - 4);
    PutBE32(packed, static_cast<std::uint32_t>(check));
    return RgbaPng(w, h, packed);
}

std::vector<unsigned char> PngWithEmptyBlocks(int w, int h, std::uint64_t emptyBlocks) {
    const std::vector<unsigned char> rows = PatternRows(w, h);
    std::vector<unsigned char> packed = {0x78, 0x01}; // zlib frame: deflate, 32 KB window
    packed.reserve(static_cast<std::size_t>(emptyBlocks * 12) + rows.size() + 64);
    std::uint32_t bits = 0; // waiting to be written, the first in the lowest bit
    int count = 0;
    const auto put = [&](std::uint32_t value, int n) {
        bits |= value << count;
        for (count += n; count >= 8; count -= 8, bits >>= 8)
            packed.push_back(static_cast<unsigned char>(bits));
    };
    // The smallest block with codes of its own: 257 literal/length codes of which only the end
    // of block has a length (1), one distance code without one, then the end of block. The code
    // length codes: 18 (a run of zeros) 1 bit, 0 and 1 two bits each, sent in their fixed order
    // 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1. 92 bits.
    static constexpr int kOrderLengths[18] = {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    for (std::uint64_t i = 0; i < emptyBlocks; ++i) {
        put(0, 1);  // not the last block
        put(2, 2);  // its own codes
        put(0, 5);  // 257 literal/length codes
        put(0, 5);  // 1 distance code
        put(14, 4); // 18 code length codes
        for (int length : kOrderLengths)
            put(static_cast<std::uint32_t>(length), 3);
        // Huffman codes go highest bit first: 18 is 0, 0 is 10, 1 is 11.
        put(0, 1);
        put(127, 7); // 138 zeros
        put(0, 1);
        put(107, 7); // 118 zeros: literals 0..255 have no code
        put(3, 2);   // the end of block: length 1
        put(1, 2);   // the distance code: none
        put(0, 1);   // the end of block
    }
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("PngWithEmptyBlocks: deflateInit2 failed");
    if (count > 0 && deflatePrime(&stream, count, static_cast<int>(bits)) != Z_OK)
        throw std::runtime_error("PngWithEmptyBlocks: deflatePrime failed");
    const std::vector<unsigned char> body = Pack(stream, rows, Z_FINISH);
    deflateEnd(&stream);
    packed.insert(packed.end(), body.begin(), body.end());
    PutBE32(packed, static_cast<std::uint32_t>(adler32(1, rows.data(), static_cast<uInt>(rows.size()))));
    return RgbaPng(w, h, packed);
}

std::vector<unsigned char> PngChunk(const char* type, const std::vector<unsigned char>& data, bool goodSum) {
    std::vector<unsigned char> chunk;
    PutChunk(chunk, type, data);
    if (!goodSum)
        chunk.back() ^= 1;
    return chunk;
}

std::vector<unsigned char> PalettePngWithTransparencyCopies(int w, int h, std::size_t copies,
                                                            bool goodCopies) {
    std::vector<unsigned char> rows;
    for (int y = 0; y < h; ++y) {
        rows.push_back(0); // filter: none
        for (int x = 0; x < w; ++x)
            rows.push_back(static_cast<unsigned char>((x + y) % 16));
    }
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(rows.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK)
        throw std::runtime_error("PalettePngWithTransparencyCopies: compress2 failed");
    packed.resize(packedSize);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutBE32(header, static_cast<std::uint32_t>(w));
    PutBE32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(),
                  {8, 3, 0, 0, 0}); // 8 bits, palette, deflate, adaptive filters, not interlaced
    PutChunk(png, "IHDR", header);
    std::vector<unsigned char> palette;
    for (int i = 0; i < 16; ++i)
        palette.insert(palette.end(),
                       {static_cast<unsigned char>(i * 16), static_cast<unsigned char>(255 - i * 8),
                        static_cast<unsigned char>(i * 5)});
    PutChunk(png, "PLTE", palette);
    PutChunk(png, "tRNS", {0});
    const std::vector<unsigned char> copy = PngChunk("tRNS", {0}, goodCopies);
    png.reserve(png.size() + copies * copy.size() + packed.size() + 24);
    for (std::size_t i = 0; i < copies; ++i)
        png.insert(png.end(), copy.begin(), copy.end());
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace testsupport
