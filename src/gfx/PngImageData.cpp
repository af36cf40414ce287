#include "gfx/PngImageData.h"

#include "data/ByteReader.h"

#include <zlib.h>

#include <algorithm>
#include <array>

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

// One pass of the picture's rows: how many, and the bytes of each with its filter byte.
struct PassRows {
    std::uint64_t rows = 0;
    std::uint64_t rowBytes = 0;
};

// The passes of a picture: one when it is not interlaced, Adam7's seven otherwise, each a smaller
// picture of every n-th pixel of every m-th row. A pass without pixels has no rows.
std::array<PassRows, 7> PassesOf(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                                 int interlace) {
    const std::uint64_t bits = static_cast<std::uint64_t>(BitsPerPixel(bitDepth, colourType));
    const auto pass = [&](std::uint64_t w, std::uint64_t h) {
        return w == 0 || h == 0 ? PassRows{} : PassRows{h, 1 + (w * bits + 7) / 8};
    };
    std::array<PassRows, 7> passes{};
    if (interlace == 0) {
        passes[0] = pass(width, height);
        return passes;
    }
    struct Adam7 {
        std::uint32_t x, y, dx, dy;
    };
    static constexpr Adam7 kPasses[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (std::size_t i = 0; i < 7; ++i) {
        const Adam7& p = kPasses[i];
        passes[i] = pass(width > p.x ? (std::uint64_t{width} - p.x + p.dx - 1) / p.dx : 0,
                         height > p.y ? (std::uint64_t{height} - p.y + p.dy - 1) / p.dy : 0);
    }
    return passes;
}

} // namespace

std::uint64_t PngImageDataBytes(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                                int interlace) {
    // Past counting (a header may claim 2^31 - 1 pixels a side) gives kMost.
    std::uint64_t total = 0;
    for (const PassRows& p : PassesOf(width, height, bitDepth, colourType, interlace)) {
        const std::uint64_t bytes = p.rows != 0 && p.rowBytes > kMost / p.rows ? kMost : p.rows * p.rowBytes;
        total = bytes > kMost - total ? kMost : total + bytes;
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

namespace {

// Walks the rows' starts through the unpacked stream and checks each row's filter byte: a filter
// no PNG has stops the decoder with an error of its own.
class RowStarts {
  public:
    explicit RowStarts(const std::array<PassRows, 7>& passes) : passes_(passes) { Settle(); }
    // Checks the row starts among `size` bytes unpacked from stream offset `from`.
    bool FiltersSound(const unsigned char* bytes, std::uint64_t from, std::size_t size) {
        for (; pass_ < passes_.size() && next_ < from + size; Advance())
            if (bytes[next_ - from] > 4) // none, sub, up, average, Paeth
                return false;
        return true;
    }

  private:
    void Advance() {
        next_ += passes_[pass_].rowBytes;
        if (--left_ == 0) {
            ++pass_;
            Settle();
        }
    }
    // Moves on to the next pass that has rows.
    void Settle() {
        while (pass_ < passes_.size() && passes_[pass_].rows == 0)
            ++pass_;
        if (pass_ < passes_.size())
            left_ = passes_[pass_].rows;
    }
    std::array<PassRows, 7> passes_;
    std::size_t pass_ = 0;
    std::uint64_t left_ = 0;
    std::uint64_t next_ = 0;
};

} // namespace

PngImageDataCheck CheckPngImageData(const unsigned char* bytes, std::size_t size,
                                    std::vector<unsigned char>* rows) {
    PngImageDataCheck check;
    constexpr std::size_t kHeaderEnd = 8 + 8 + 13 + 4; // signature, IHDR frame and data, check sum
    if (size < kHeaderEnd)
        return check;
    const std::uint32_t width = ReadBE32(bytes, 16), height = ReadBE32(bytes, 20);
    check.needed = PngImageDataBytes(width, height, bytes[24], bytes[25], bytes[28]);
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
    if (inflateInit(&stream) != Z_OK) {
        check.damaged = true; // nothing checked is nothing shown
        return check;
    }
    if (rows)
        rows->clear();
    RowStarts starts(PassesOf(width, height, bytes[24], bytes[25], bytes[28]));
    bool ended = false;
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
            const std::size_t got = sizeof scratch - stream.avail_out;
            if (!starts.FiltersSound(scratch, check.unpacked, got))
                check.damaged = true;
            if (rows && check.unpacked < check.needed)
                rows->insert(rows->end(), scratch,
                             scratch + std::min<std::uint64_t>(got, check.needed - check.unpacked));
            check.unpacked += got;
            if (check.unpacked > limit) {
                check.tooMuch = true;
                return false;
            }
            if (rc == Z_STREAM_END)
                ended = true;
            if (check.damaged || ended)
                return false;
            if (rc == Z_BUF_ERROR)
                break; // this chunk is used up
            if (rc != Z_OK) {
                check.damaged = true;
                return false;
            }
        } while (stream.avail_in > 0 || stream.avail_out == 0);
        return true;
    });
    inflateEnd(&stream);
    if (!check.tooMuch && (!ended || check.unpacked < check.needed))
        check.damaged = true;
    return check;
}

std::vector<unsigned char> PngWithStoredImageData(const unsigned char* bytes, std::size_t size,
                                                  const std::vector<unsigned char>& rows) {
    std::vector<unsigned char> png;
    std::size_t at = 8;
    while (size - at >= 8 && !std::equal(bytes + at + 4, bytes + at + 8, "IDAT")) {
        const std::uint64_t chunk = std::uint64_t{12} + ReadBE32(bytes, at);
        if (chunk > size - at)
            break;
        at += static_cast<std::size_t>(chunk);
    }
    png.assign(bytes, bytes + at);

    // A zlib stream of stored blocks: the frame, then per block its last-block bit, the length
    // and its complement (little-endian) and the bytes as they are.
    std::vector<unsigned char> chunk = {'I', 'D', 'A', 'T', 0x78, 0x01};
    constexpr std::size_t kBlock = 65535;
    for (std::size_t from = 0; from < rows.size() || from == 0; from += kBlock) {
        const std::size_t n = std::min(kBlock, rows.size() - from);
        chunk.push_back(from + n >= rows.size() ? 1 : 0);
        chunk.insert(chunk.end(), {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                   static_cast<unsigned char>(~n), static_cast<unsigned char>(~n >> 8)});
        chunk.insert(chunk.end(), rows.begin() + static_cast<std::ptrdiff_t>(from),
                     rows.begin() + static_cast<std::ptrdiff_t>(from + n));
    }
    PutBE32(chunk, static_cast<std::uint32_t>(adler32(1, rows.data(), static_cast<uInt>(rows.size()))));
    PutBE32(png, static_cast<std::uint32_t>(chunk.size() - 4));
    png.insert(png.end(), chunk.begin(), chunk.end());
    PutBE32(png, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    png.insert(png.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
    return png;
}
