#include "gfx/PngImageData.h"

#include "gfx/Bitmap.h"
#include "support/LogCapture.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <lodepng.h>
#include <zlib.h>

#include <fstream>
#include <string>

namespace {

// A w x h picture of the given colour type and bit depth as LodePNG writes it, in that very
// format, its pixel bytes a pattern.
std::vector<unsigned char> EncodedPng(unsigned w, unsigned h, LodePNGColorType type, unsigned depth,
                                      bool interlaced) {
    lodepng::State state;
    state.encoder.auto_convert = 0;
    for (LodePNGColorMode* mode : {&state.info_raw, &state.info_png.color}) {
        mode->colortype = type;
        mode->bitdepth = depth;
        if (type == LCT_PALETTE)
            for (unsigned i = 0; i < (1u << depth); ++i)
                lodepng_palette_add(mode, static_cast<unsigned char>(i), static_cast<unsigned char>(i * 3),
                                    static_cast<unsigned char>(255 - i), i % 2 ? 255 : 128);
    }
    state.info_png.interlace_method = interlaced ? 1 : 0;
    std::vector<unsigned char> pixels(lodepng_get_raw_size(w, h, &state.info_raw));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 37 + 11);
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, pixels, w, h, state), 0u);
    return png;
}

// The same file with its image data cut into IDAT chunks of `piece` bytes.
std::vector<unsigned char> SplitImageData(const std::vector<unsigned char>& png, std::size_t piece) {
    std::vector<unsigned char> data;
    std::vector<unsigned char> out(png.begin(), png.begin() + 8);
    std::vector<unsigned char> after;
    for (const unsigned char* chunk = png.data() + 8; chunk < png.data() + png.size();
         chunk = lodepng_chunk_next_const(chunk, png.data() + png.size())) {
        const unsigned char* end = chunk + lodepng_chunk_length(chunk) + 12;
        if (lodepng_chunk_type_equals(chunk, "IDAT"))
            data.insert(data.end(), lodepng_chunk_data_const(chunk), end - 4);
        else
            (data.empty() ? out : after).insert((data.empty() ? out : after).end(), chunk, end);
    }
    for (std::size_t at = 0; at < data.size(); at += piece) {
        std::vector<unsigned char> part(data.begin() + static_cast<std::ptrdiff_t>(at),
                                        data.begin() +
                                            static_cast<std::ptrdiff_t>(std::min(at + piece, data.size())));
        const std::size_t start = out.size();
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<unsigned char>(part.size() >> shift));
        out.insert(out.end(), {'I', 'D', 'A', 'T'});
        out.insert(out.end(), part.begin(), part.end());
        const unsigned crc = lodepng_crc32(out.data() + start + 4, out.size() - start - 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<unsigned char>(crc >> shift));
    }
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

// Every format a PNG may have, plain and interlaced: the header's count of bytes is exactly what
// a sound encoder's data unpacks to, so the slack is never needed and such a picture still shows.
TEST(PngImageData, EveryFormatUnpacksToExactlyWhatItsHeaderNeeds) {
    const struct {
        LodePNGColorType type;
        unsigned depth;
    } formats[] = {{LCT_GREY, 1},        {LCT_GREY, 2},    {LCT_GREY, 4},    {LCT_GREY, 8},
                   {LCT_GREY, 16},       {LCT_RGB, 8},     {LCT_RGB, 16},    {LCT_PALETTE, 1},
                   {LCT_PALETTE, 2},     {LCT_PALETTE, 4}, {LCT_PALETTE, 8}, {LCT_GREY_ALPHA, 8},
                   {LCT_GREY_ALPHA, 16}, {LCT_RGBA, 8},    {LCT_RGBA, 16}};
    const struct {
        unsigned w, h;
    } sizes[] = {{1, 1}, {2, 3}, {5, 1}, {9, 9}, {37, 23}, {72, 25}, {320, 200}};
    testsupport::TempDir folder("quill-png-data");
    const std::filesystem::path path = folder / "picture.png";
    for (const auto& f : formats)
        for (const auto& s : sizes)
            for (bool interlaced : {false, true})
                for (std::size_t piece : {std::size_t{0}, std::size_t{100}}) {
                    SCOPED_TRACE("colour type " + std::to_string(f.type) + ", " + std::to_string(f.depth) +
                                 " bits, " + std::to_string(s.w) + "x" + std::to_string(s.h) +
                                 (interlaced ? ", interlaced" : "") + (piece ? ", IDATs of 100 bytes" : ""));
                    std::vector<unsigned char> png = EncodedPng(s.w, s.h, f.type, f.depth, interlaced);
                    if (piece)
                        png = SplitImageData(png, piece);
                    std::vector<unsigned char> rows;
                    const PngImageDataCheck check = CheckPngImageData(png.data(), png.size(), &rows);
                    EXPECT_FALSE(check.tooMuch);
                    EXPECT_FALSE(check.damaged);
                    EXPECT_EQ(check.unpacked, check.needed);
                    // The rows stored again without compression are the same picture.
                    ASSERT_EQ(rows.size(), check.needed);
                    const std::vector<unsigned char> stored =
                        PngWithStoredImageData(png.data(), png.size(), rows);
                    std::vector<unsigned char> pixels, storedPixels;
                    unsigned w = 0, h = 0;
                    ASSERT_EQ(lodepng::decode(pixels, w, h, png), 0u);
                    ASSERT_EQ(lodepng::decode(storedPixels, w, h, stored), 0u);
                    EXPECT_EQ(storedPixels, pixels);
                    if (s.w > 9 && (piece || interlaced))
                        continue; // the decoder's own tests; here one of each kind is enough
                    std::ofstream(path, std::ios::binary | std::ios::trunc)
                        .write(reinterpret_cast<const char*>(png.data()),
                               static_cast<std::streamsize>(png.size()));
                    Bitmap bitmap;
                    bitmap.LoadBitmap(path.string());
                    ASSERT_NE(bitmap.GetSurface(), nullptr);
                    EXPECT_EQ(bitmap.GetSurface()->w, static_cast<int>(s.w));
                    EXPECT_EQ(bitmap.GetSurface()->h, static_cast<int>(s.h));
                }
}

// An encoder that cannot pack the rows at all (noise) stores them, or codes every byte with the
// fixed codes: such data is longer than the rows, and still within what a picture may hold.
TEST(PngImageData, DataThatPacksBadlyStillFits) {
    for (unsigned blockType : {0u, 1u, 2u})
        for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{72u, 25u}, std::pair{320u, 200u}}) {
            SCOPED_TRACE("block type " + std::to_string(blockType) + ", " + std::to_string(w) + "x" +
                         std::to_string(h));
            lodepng::State state;
            state.encoder.zlibsettings.btype = blockType;
            state.encoder.zlibsettings.use_lz77 = 0;
            state.encoder.filter_strategy = LFS_ZERO;
            std::vector<unsigned char> pixels(std::size_t{w} * h * 4);
            std::uint32_t noise = 12345;
            for (unsigned char& p : pixels) {
                noise = noise * 1103515245u + 12345u;
                p = static_cast<unsigned char>(noise >> 23);
            }
            std::vector<unsigned char> png;
            ASSERT_EQ(lodepng::encode(png, pixels, w, h, state), 0u);
            const PngImageDataCheck check = CheckPngImageData(png.data(), png.size());
            if (w > 1) {
                EXPECT_GT(check.packed, check.needed); // the noise did not pack
            }
            EXPECT_FALSE(check.tooLong);
            EXPECT_FALSE(check.tooMuch);
            EXPECT_EQ(check.unpacked, check.needed);
        }
}

// A 40 x `h` RGBA picture whose row `odd` has filter `filter` (none of a PNG's past 4), the other
// rows none; its stream finished or left open, with `trailing` bytes after it.
std::vector<unsigned char> WithRows(int h, int filter, int odd, bool finished = true, int trailing = 0) {
    std::vector<unsigned char> rows;
    for (int y = 0; y < h; ++y) {
        rows.push_back(static_cast<unsigned char>(y == odd ? filter : 0));
        rows.insert(rows.end(), 40 * 4, static_cast<unsigned char>(y));
    }
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    std::vector<unsigned char> packed(deflateBound(&stream, static_cast<uLong>(rows.size())) + 16);
    stream.next_in = rows.data();
    stream.avail_in = static_cast<uInt>(rows.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&stream, finished ? Z_FINISH : Z_SYNC_FLUSH), finished ? Z_STREAM_END : Z_OK);
    packed.resize(packed.size() - stream.avail_out);
    deflateEnd(&stream);
    packed.insert(packed.end(), static_cast<std::size_t>(trailing), 0xAB);
    std::vector<unsigned char> png = testsupport::PngWithTrailingZeros(40, h, 0);
    png.resize(33); // signature and header
    const std::vector<unsigned char> data = testsupport::PngChunk("IDAT", packed);
    png.insert(png.end(), data.begin(), data.end());
    return png;
}

// `png` with byte `at` of its image data set to `value`, the chunk's sum made good again.
std::vector<unsigned char> WithPackedByte(std::vector<unsigned char> png, std::size_t at,
                                          unsigned char value) {
    png[33 + 8 + at] = value;
    lodepng_chunk_generate_crc(png.data() + 33);
    return png;
}

// The count for shapes an encoder would not write, and the stops of the check on data that is
// not what the header says.
TEST(PngImageData, CountsAndStops) {
    // 3 x 2 RGB at 8 bits: two rows of one filter byte and 9 pixel bytes. Adam7 on 3 x 2: passes 1
    // (1 x 1), 4 (1 x 1), 6 (1 x 1) and 7 (3 x 1), one filter byte each.
    EXPECT_EQ(PngImageDataBytes(3, 2, 8, 2, 0), 20u);
    EXPECT_EQ(PngImageDataBytes(3, 2, 8, 2, 1), 4u + 3 * 3 + 9);
    // A colour type or depth no PNG has counts 64 bits a pixel; the decoder refuses it anyway.
    EXPECT_EQ(PngImageDataBytes(3, 2, 8, 5, 0), 2u * (1 + 24));
    EXPECT_EQ(PngImageDataBytes(3, 2, 3, 2, 0), 2u * (1 + 24));
    // The largest header a file may claim: counted, or held at the largest count, never wrapped.
    EXPECT_EQ(PngImageDataBytes(0x7FFFFFFF, 0x7FFFFFFF, 8, 0, 0),
              std::uint64_t{0x7FFFFFFF} * (1 + std::uint64_t{0x7FFFFFFF}));
    for (int interlace : {0, 1})
        EXPECT_EQ(PngImageDataBytes(0x7FFFFFFF, 0x7FFFFFFF, 16, 6, interlace), UINT64_MAX);
    EXPECT_EQ(PngPackedDataLimit(0), kPngImageDataSlack);
    EXPECT_EQ(PngPackedDataLimit(256200), 256200u + 256200 / 8 + kPngImageDataSlack);
    EXPECT_EQ(PngPackedDataLimit(UINT64_MAX - 1), UINT64_MAX);

    const std::vector<unsigned char> exact = testsupport::PngWithTrailingZeros(40, 30, 0);
    const std::uint64_t needed = 30 * (1 + 40 * 4);
    // Blocks holding nothing, 11.5 bytes each (a byte more or less where the rows start): a
    // block short of the limit, and a block past it.
    const std::uint64_t lastBlocks =
        (PngPackedDataLimit(needed) - testsupport::PngWithEmptyBlocks(40, 30, 0).size() + 57) * 2 / 23;
    const struct {
        const char* name;
        std::vector<unsigned char> file;
        std::uint64_t unpacked;
        bool tooMuch;
        bool tooLong = false;
        bool damaged = false;
    } cases[] = {
        {"the rows alone", exact, needed, false},
        {"the rows and the slack", testsupport::PngWithTrailingZeros(40, 30, kPngImageDataSlack),
         needed + kPngImageDataSlack, false},
        {"one byte more", testsupport::PngWithTrailingZeros(40, 30, kPngImageDataSlack + 1),
         needed + kPngImageDataSlack + 1, true},
        // Cut in the middle of its data: what is there.
        {"cut short", std::vector<unsigned char>(exact.begin(), exact.begin() + 33 + 8 + 200), 0, false,
         false, true},
        {"no image data", std::vector<unsigned char>(exact.begin(), exact.begin() + 33), 0, false, false,
         true},
        {"empty blocks up to the limit", testsupport::PngWithEmptyBlocks(40, 30, lastBlocks - 1), needed,
         false},
        {"an empty block past it", testsupport::PngWithEmptyBlocks(40, 30, lastBlocks + 1), 0, false, true},
        {"a row whose filter no PNG has", WithRows(30, 5, 0), needed, false, false, true},
        {"a last row whose filter no PNG has", WithRows(30, 5, 29), needed, false, false, true},
        {"data the unpacking refuses", WithPackedByte(exact, 2, 0xFF), 0, false, false, true},
        {"a stream without its end", WithRows(30, 0, -1, false), needed, false, false, true},
        {"bytes after the stream's end", WithRows(30, 0, -1, true, 3), needed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PngImageDataCheck check = CheckPngImageData(c.file.data(), c.file.size());
        EXPECT_EQ(check.needed, needed);
        EXPECT_EQ(check.tooMuch, c.tooMuch);
        EXPECT_EQ(check.tooLong, c.tooLong);
        EXPECT_EQ(check.damaged, c.damaged);
        if (c.tooLong) {
            EXPECT_EQ(check.unpacked, 0u);
        } else if (c.unpacked) {
            EXPECT_EQ(check.unpacked, c.unpacked);
        } else {
            EXPECT_LT(check.unpacked, needed);
        }
    }
}

} // namespace
