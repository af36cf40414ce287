#include "gfx/PngImageData.h"

#include "data/ByteReader.h"

#include <zlib.h>

#include <algorithm>

namespace {

int BitsPerPixel(int bitDepth, int colourType) {
    constexpr int kWidest = 64;
    if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16)
        return kWidest;
    switch (colourType) {
    case 0: // grey
    case 3: // palette
        return bitDepth;
    case 2: // RGB
        return 3 * bitDepth;
    case 4: // grey and alpha
        return 2 * bitDepth;
    case 6: // RGBA
        return 4 * bitDepth;
    default:
        return kWidest;
    }
}

constexpr std::uint64_t kMost = UINT64_MAX;

// Rows of `width` pixels, `height` of them, each led by its filter byte; kMost when past counting
// (a header may claim 2^31 - 1 pixels a side).
std::uint64_t RowsBytes(std::uint64_t width, std::uint64_t height, int bitsPerPixel) {
    if (width == 0 || height == 0)
        return 0;
    const std::uint64_t row = 1 + (width * static_cast<std::uint64_t>(bitsPerPixel) + 7) / 8;
    return row > kMost / height ? kMost : row * height;
}

} // namespace

std::uint64_t PngImageDataBytes(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                                int interlace) {
    const int bits = BitsPerPixel(bitDepth, colourType);
    if (interlace == 0)
        return RowsBytes(width, height, bits);
    // Adam7: the seven passes, each a smaller picture of every n-th pixel of every m-th row.
    struct Pass {
        std::uint32_t x, y, dx, dy;
    };
    static constexpr Pass kPasses[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const Pass& p : kPasses) {
        const std::uint64_t w = width > p.x ? (std::uint64_t{width} - p.x + p.dx - 1) / p.dx : 0;
        const std::uint64_t h = height > p.y ? (std::uint64_t{height} - p.y + p.dy - 1) / p.dy : 0;
        const std::uint64_t pass = RowsBytes(w, h, bits);
        total = pass > kMost - total ? kMost : total + pass;
    }
    return total;
}

std::uint64_t PngPackedDataLimit(std::uint64_t needed) {
    const std::uint64_t margin = needed / 8 + kPngImageDataSlack;
    return needed > kMost - margin ? kMost : needed + margin;
}

namespace {

// Calls `use(body, available)` for each chunk of the first run of IDAT chunks, `available` being
// what the file holds of its declared length; the decoder reads only that run, and a chunk cut off
// by the end of the file gives what it has. Stops early when `use` returns false.
template <typename Use> void ForEachImageDataChunk(const unsigned char* bytes, std::size_t size, Use use) {
    bool inData = false;
    std::size_t at = 8;
    while (size - at >= 8) {
        const std::uint32_t length = ReadBE32(bytes, at);
        const bool idat = std::equal(bytes + at + 4, bytes + at + 8, "IDAT");
        if (!idat && inData)
            return;
        const std::size_t body = at + 8;
        const std::size_t available = std::min<std::size_t>(length, size - body);
        if (idat) {
            inData = true;
            if (!use(bytes + body, available))
                return;
        }
        if (available < length || size - body - available < 4)
            return;
        at = body + available + 4;
    }
}

} // namespace

PngImageDataCheck CheckPngImageData(const unsigned char* bytes, std::size_t size) {
    PngImageDataCheck check;
    constexpr std::size_t kHeaderEnd = 8 + 8 + 13 + 4; // signature, IHDR frame and data, check sum
    if (size < kHeaderEnd)
        return check;
    check.needed =
        PngImageDataBytes(ReadBE32(bytes, 16), ReadBE32(bytes, 20), bytes[24], bytes[25], bytes[28]);
    const std::uint64_t limit =
        check.needed > kMost - kPngImageDataSlack ? kMost : check.needed + kPngImageDataSlack;

    // The run's length first: a stream far longer than its pixels is refused unread.
    ForEachImageDataChunk(bytes, size, [&](const unsigned char*, std::size_t available) {
        check.packed += available;
        return true;
    });
    if (check.packed > PngPackedDataLimit(check.needed)) {
        check.tooLong = true;
        return check;
    }

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return check;
    unsigned char scratch[16384];
    ForEachImageDataChunk(bytes, size, [&](const unsigned char* body, std::size_t available) {
        stream.next_in = const_cast<unsigned char*>(body);
        stream.avail_in = static_cast<uInt>(available);
        // A full scratch buffer may leave output waiting inside the stream: drained before the
        // next chunk.
        do {
            stream.next_out = scratch;
            stream.avail_out = sizeof scratch;
            const int rc = inflate(&stream, Z_NO_FLUSH);
            check.unpacked += sizeof scratch - stream.avail_out;
            if (check.unpacked > limit) {
                check.tooMuch = true;
                return false;
            }
            if (rc == Z_BUF_ERROR)
                break; // this chunk is used up
            if (rc != Z_OK)
                return false; // the end of the stream, or data the decoder will refuse on its own
        } while (stream.avail_in > 0 || stream.avail_out == 0);
        return true;
    });
    inflateEnd(&stream);
    return check;
}
