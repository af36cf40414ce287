/*
 * Builds small PNG files chunk by chunk, sound and damaged, and checks which chunks
 * KeepPictureChunks hands on and whether Bitmap then shows the picture. The helpers go from the
 * inside out: packed rows become an IDAT chunk, chunks are joined behind the signature, and
 * ChunkList turns a result back into a short text to compare. Every case of the table takes the
 * same path: libpng reads the raw bytes, the chunk filter runs on them, and the same bytes are
 * written to a folder and loaded as a bitmap. The outcome of libpng decides what is right, so a
 * case marked damaged must also fail there. Log and stderr are captured around the loads only.
 */
#include "gfx/PngHeader.h"

#include "data/ByteReader.h"
#include "gfx/Bitmap.h"
#include "support/LibpngPicture.h"
#include "support/LogCapture.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"
#include "support/TextParts.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using testsupport::PngChunk;

// Width and height are four-byte big-endian fields of which only the last byte is filled, so a
// size must stay below 256: 4 becomes 0, 0, 0, 4. Nothing is checked, which lets the cases ask for
// a width of 0 or a depth of 7. The last three bytes choose the standard compression and filtering
// and no interlacing.
Bytes Header(unsigned w, unsigned h, int depth, int colour) {
    return PngChunk("IHDR", {0, 0, 0, static_cast<unsigned char>(w), 0, 0, 0, static_cast<unsigned char>(h),
                             static_cast<unsigned char>(depth), static_cast<unsigned char>(colour), 0, 0, 0});
}

// The rows of a w x h picture of `bits` bits a pixel, every sample 1, packed in one IDAT.
Bytes ImageData(unsigned w, unsigned h, unsigned bits) {
    Bytes rows;
    // Rows are padded to whole bytes: 4 pixels of 4 bits give (16 + 7) / 8 = 2 bytes, 4 pixels of
    // 24 bits give 12.
    const unsigned rowBytes = (w * bits + 7) / 8;
    for (unsigned y = 0; y < h; ++y) {
        // Each PNG row starts with its filter type; 0 means the bytes are stored as they are.
        rows.push_back(0);
        // A byte of 0x11 holds two 4-bit samples of 1. Other sizes put one sample in each byte, so
        // `bits` must be 4 or a multiple of 8 for every sample to be 1.
        for (unsigned x = 0; x < rowBytes; ++x)
            rows.push_back(bits == 4 ? 0x11 : 1);
    }
    // compress needs room for the worst case up front; `size` goes in as the room and comes back
    // as the length used.
    Bytes packed(compressBound(static_cast<uLong>(rows.size())));
    uLongf size = static_cast<uLongf>(packed.size());
    // EXPECT rather than ASSERT, because a fatal assertion returns nothing and so cannot stand in
    // a function that returns a value.
    EXPECT_EQ(compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size())), Z_OK);
    // Without this cut the unused room would go into the chunk as bytes after the end of the
    // stream.
    packed.resize(size);
    return PngChunk("IDAT", packed);
}

Bytes Png(const std::vector<Bytes>& chunks) {
    // The eight signature bytes; ChunkList and the lengths of the cut files below count on the
    // first chunk starting at offset 8.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk : chunks)
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

// The types of the chunks in `png`, each with its first data byte where it has one ("tRNS:7").
std::string ChunkList(const Bytes& png) {
    std::string list;
    // A chunk takes at least 12 bytes: four of length, four of name, four of check sum. Fewer left
    // over ends the walk.
    for (std::size_t at = 8; png.size() - at >= 12;) {
        const std::uint32_t length = ReadBE32(png.data(), at);
        testsupport::AppendItem(list, " ", std::string(png.begin() + at + 4, png.begin() + at + 8));
        // The name was appended just above, so the last four characters of the list are this
        // chunk's own. Only a transparency shows its first byte, which tells which of several
        // copies was kept.
        if (length > 0 && std::string(list.end() - 4, list.end()) == "tRNS")
            list += testsupport::Cat(":", std::to_string(png[at + 8]));
        // The length counts the data alone, so the other 12 bytes are added: a tRNS of one byte
        // moves on by 13.
        at += 12 + length;
    }
    return list;
}

// What the decoder is given of a picture from the player's folder, and what then shows: copies,
// chunks out of place and chunks the decoder would warn about are left out; a file the decoder
// would stop on is refused with one warning. No line of the decoder's reaches stderr either way.
TEST(PngPictureChunks, TheDecoderSeesOnePaletteOneTransparencyTheImageDataAndTheEnd) {
    // Four colours of three bytes. The image data names colour 1 throughout, so its pixels stay
    // inside this palette.
    const Bytes palette = PngChunk("PLTE", Bytes(4 * 3, 0x40));
    const Bytes paletteHeader = Header(4, 3, 8, 3);
    const Bytes paletteData = ImageData(4, 3, 8);
    const Bytes rgbaHeader = Header(4, 3, 8, 6);
    const Bytes rgbaData = ImageData(4, 3, 32);
    const Bytes rgbHeader = Header(4, 3, 8, 2);
    const Bytes rgbData = ImageData(4, 3, 24);
    const Bytes greyHeader = Header(4, 3, 4, 0);
    const Bytes greyData = ImageData(4, 3, 4);
    const Bytes end = PngChunk("IEND", {});
    // A lower-case first letter marks a chunk a decoder may skip, as here and in quIL; QUIL, with
    // a capital, is one it must understand, and so its case expects a refusal.
    const Bytes text = PngChunk("tEXt", {'a', 0, 'b'});
    // Copies are told apart by their first byte: 7 marks the one that should survive, 6 and 8 to
    // 10 those that should not. With `goodSum` false the chunk's check sum is spoilt.
    const auto trns = [](Bytes alpha, bool goodSum = true) { return PngChunk("tRNS", alpha, goodSum); };
    // Takes off the length and name in front and the check sum behind, leaving the bare zlib
    // stream.
    const Bytes packed(paletteData.begin() + 8, paletteData.end() - 4); // the same data in two chunks
    // One zlib stream may run across several IDAT chunks, each with its own sound sum. Used
    // without its other half, this chunk is whole but its stream is cut short.
    const Bytes firstHalf = PngChunk("IDAT", Bytes(packed.begin(), packed.begin() + 5));
    const Bytes secondHalf = PngChunk("IDAT", Bytes(packed.begin() + 5, packed.end()));
    const std::string kept = "IHDR PLTE tRNS:7 IDAT IEND";

    struct Case {
        std::string name;
        Bytes file;
        std::string decoderSees; // the chunk list, or the damage told
        // Decides how `decoderSees` is read, and also says that libpng must fail on the file and
        // that no surface may come of it.
        bool damaged = false;
    };
    // Some expectations hang on small numbers. Five alphas for four colours are dropped, and the
    // later one-alpha copy is kept. The grey transparency {1, 17} is 0x0111, past 4 bits; the
    // expected "tRNS:0" shows that its high byte must not come through as 1. For RGB, a palette of
    // 6 bytes after the transparency costs the picture that transparency, while one of 4 bytes, no
    // multiple of three, is ignored and the transparency stays.
    std::vector<Case> cases = {
        {"a sound palette picture", Png({paletteHeader, palette, trns({7}), paletteData, end}), kept},
        {"its transparency three times more",
         Png({paletteHeader, palette, trns({7}), trns({8}), trns({9}), trns({10}), paletteData, end}), kept},
        {"copies with spoilt sums",
         Png({paletteHeader, palette, trns({7}), trns({8}, false), paletteData, end}), kept},
        {"a first copy with a spoilt sum",
         Png({paletteHeader, palette, trns({6}, false), trns({7}), paletteData, end}), kept},
        {"a transparency before the palette",
         Png({paletteHeader, trns({6}), palette, trns({7}), paletteData, end}), kept},
        {"one alpha more than the palette has colours",
         Png({paletteHeader, palette, trns({6, 6, 6, 6, 6}), trns({7}), paletteData, end}), kept},
        {"a transparency after the image data", Png({paletteHeader, palette, paletteData, trns({7}), end}),
         "IHDR PLTE IDAT IEND"},
        {"a second palette",
         Png({paletteHeader, palette, PngChunk("PLTE", Bytes(6, 0)), trns({7}), paletteData, end}),
         "it holds a second palette", true},
        {"text, an unknown extra chunk and chunks after the end",
         Png({paletteHeader, text, palette, PngChunk("quIL", {1}), trns({7}), paletteData, end, text}), kept},
        {"the image data in two runs",
         Png({paletteHeader, palette, trns({7}), paletteData, text, firstHalf, end}), kept},
        {"the image data in two chunks", Png({paletteHeader, palette, trns({7}), firstHalf, secondHalf, end}),
         "IHDR PLTE tRNS:7 IDAT IDAT IEND"},
        {"no end", Png({paletteHeader, palette, trns({7}), paletteData}), kept},
        {"RGBA with a palette and a transparency",
         Png({rgbaHeader, palette, trns({0, 0, 0, 0, 0, 0}), rgbaData, end}), "IHDR IDAT IEND"},
        {"4-bit grey with a transparency within its depth", Png({greyHeader, trns({0, 15}), greyData, end}),
         "IHDR tRNS:0 IDAT IEND"},
        {"4-bit grey with a transparency past its depth and a palette",
         Png({greyHeader, palette, trns({1, 17}), greyData, end}), "IHDR tRNS:0 IDAT IEND"},
        {"4-bit grey with a transparency past its depth, then one within it",
         Png({greyHeader, trns({0, 16}), trns({0, 1}), greyData, end}), "IHDR tRNS:0 IDAT IEND"},
        {"RGB with a transparency before a palette",
         Png({rgbHeader, trns({0, 1, 0, 2, 0, 3}), PngChunk("PLTE", Bytes(6, 0x40)), rgbData, end}),
         "IHDR IDAT IEND"},
        {"RGB with a transparency before a palette and one after it",
         Png({rgbHeader, trns({0, 1, 0, 2, 0, 3}), PngChunk("PLTE", Bytes(6, 0x40)), trns({0, 4, 0, 5, 0, 6}),
              rgbData, end}),
         "IHDR IDAT IEND"},
        {"RGB with a transparency before a palette of the wrong length",
         Png({rgbHeader, trns({0, 1, 0, 2, 0, 3}), PngChunk("PLTE", Bytes(4, 0x40)), rgbData, end}),
         "IHDR tRNS:0 IDAT IEND"},
        {"RGB with a palette of the wrong length",
         Png({rgbaHeader, PngChunk("PLTE", Bytes(4, 0)), rgbaData, end}), "IHDR IDAT IEND"},
        {"a second header", Png({paletteHeader, paletteHeader, palette, paletteData, end}),
         "it holds a second header", true},
        {"a second header after the image data",
         Png({paletteHeader, palette, paletteData, paletteHeader, end}), "IHDR PLTE IDAT IEND"},
        {"a chunk type that is not four letters",
         Png({paletteHeader, palette, PngChunk("tE1t", {1}), paletteData, end}),
         "it holds a chunk with a damaged name", true},
        {"a chunk type that is not four letters after the image data",
         Png({paletteHeader, palette, paletteData, PngChunk("tE\xE9t", {1}), end}), "IHDR PLTE IDAT IEND"},
        {"RGBA with two palettes", Png({rgbaHeader, palette, palette, rgbaData, end}),
         "it holds a second palette", true},
        {"RGBA with a palette with a spoilt sum",
         Png({rgbaHeader, PngChunk("PLTE", Bytes(12, 0x40), false), rgbaData, end}), "its palette is damaged",
         true},
        {"RGBA with an empty palette", Png({rgbaHeader, PngChunk("PLTE", {}), rgbaData, end}),
         "its palette is damaged", true},
        {"grey with a palette with a spoilt sum",
         Png({greyHeader, PngChunk("PLTE", Bytes(12, 0x40), false), greyData, end}), "its palette is damaged",
         true},
        {"grey with an empty palette", Png({greyHeader, PngChunk("PLTE", {}), greyData, end}),
         "IHDR IDAT IEND"},
        {"a header with a spoilt sum",
         Png({PngChunk("IHDR", Bytes(paletteHeader.begin() + 8, paletteHeader.end() - 4), false), palette,
              paletteData, end}),
         "its header is damaged", true},
        {"a header of no width", Png({Header(0, 3, 8, 3), palette, paletteData, end}),
         "its header is damaged", true},
        {"a header of 14 bytes",
         Png({PngChunk("IHDR", {0, 0, 0, 4, 0, 0, 0, 3, 8, 3, 0, 0, 0, 0}), palette, paletteData, end}),
         "its first chunk is not its header", true},
        {"the image data before the header", Png({paletteData, paletteHeader, palette, paletteData, end}),
         "its first chunk is not its header", true},
        {"a header naming 7-bit RGBA", Png({Header(4, 3, 7, 6), rgbaData, end}), "its header is damaged",
         true},
        {"a palette with a spoilt sum",
         Png({paletteHeader, PngChunk("PLTE", Bytes(12, 0x40), false), paletteData, end}),
         "its palette is damaged", true},
        {"a palette of 47 bytes", Png({paletteHeader, PngChunk("PLTE", Bytes(47, 0x40)), paletteData, end}),
         "its palette is damaged", true},
        {"a palette picture without one", Png({paletteHeader, trns({7}), paletteData, end}),
         "it has no palette", true},
        {"image data with a spoilt sum", Png({paletteHeader, palette, PngChunk("IDAT", packed, false), end}),
         "a chunk of its image data is damaged", true},
        {"no image data", Png({paletteHeader, palette, end}), "it holds no image data", true},
        {"an unknown chunk no decoder may skip",
         Png({paletteHeader, palette, PngChunk("QUIL", {1}), trns({7}), paletteData, end}),
         "it holds a chunk no decoder can read", true},
        {"image data cut short", Png({paletteHeader, palette, firstHalf, end}), "its image data is damaged",
         true},
    };
    // A picture cut off anywhere from just after its signature to its header's last byte: below 24
    // bytes its size is unread, from there on its header's check sum is. Cut off as early, one
    // whose first chunk is not its header is told as such from that chunk's length and name on.
    const Bytes sound = Png({paletteHeader, palette, trns({7}), paletteData, end});
    const Bytes dataFirst = Png({paletteData, paletteHeader, palette, paletteData, end});
    // The header chunk is 8 + 13 + 4 = 25 bytes, so the lengths run from 8 to 32, the last one
    // byte short of a whole header.
    for (std::size_t length = 8; length < 8 + paletteHeader.size(); ++length) {
        cases.push_back({"cut after " + std::to_string(length) + " bytes",
                         Bytes(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(length)),
                         "it is cut off inside its header", true});
        // The first chunk's length and name end at 8 + 4 + 4 = 16 bytes; from there on IDAT can be
        // told from IHDR.
        cases.push_back(
            {"image data first, cut after " + std::to_string(length) + " bytes",
             Bytes(dataFirst.begin(), dataFirst.begin() + static_cast<std::ptrdiff_t>(length)),
             length < 16 ? "it is cut off inside its header" : "its first chunk is not its header", true});
    }
    testsupport::TempDir folder("quill-png-chunks");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PngPictureBytes picture = KeepPictureChunks(c.file.data(), c.file.size());
        // What libpng, the decoder, stops at is refused; what it reads through is shown.
        EXPECT_EQ(testsupport::LibpngRead(c.file.data(), c.file.size()).read, !c.damaged);
        if (!c.damaged) {
            EXPECT_EQ(ChunkList(picture.bytes), c.decoderSees);
        } else if (picture.damage) {
            // Reached only when the chunk filter itself named the damage. A refused file may get
            // here with none named, and the warning checked further down must still give the
            // expected reason.
            EXPECT_EQ(picture.damage, c.decoderSees);
        }

        // The case name doubles as the file name, so it must be unique and hold no character a
        // path cannot take, such as a slash.
        const std::filesystem::path path = folder / (c.name + ".png");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before it is loaded.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        testsupport::LogCapture log;
        // GoogleTest allows one stderr capture at a time, so nothing may leave the loop body
        // before the matching GetCapturedStderr.
        testing::internal::CaptureStderr();
        // Loaded twice because a damaged file must be reported once, not at each load: the counts
        // below cover both reads.
        for (int read = 0; read < 2; ++read) {
            Bitmap bitmap;
            bitmap.LoadBitmap(path.string());
            EXPECT_EQ(bitmap.GetSurface() != nullptr, !c.damaged);
        }
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_EQ(stderrText.find("libpng"), std::string::npos) << stderrText;
        // Warnings, errors and "could not load" lines are added up, so a refusal may leave one
        // line in all over the two loads, and a picture that shows leaves none.
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN) + log.Count(SDL_LOG_PRIORITY_ERROR) +
                      log.Count(SDL_LOG_PRIORITY_INFO, "could not load"),
                  c.damaged ? 1 : 0);
        if (c.damaged) {
            // Pins the whole wording, path first and reason after it, so a changed message in the
            // loader has to be changed here too.
            EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, path.string() + ": " + c.decoderSees + ", not loaded"),
                      1);
        }
    }

    // A file that is no PNG is passed on as it is, for the header's check to refuse; so is one
    // shorter than the signature, which never said it was one.
    for (const Bytes& notPng : {Bytes{'B', 'M', 1, 2, 3}, Bytes(sound.begin(), sound.begin() + 7), Bytes{}}) {
        SCOPED_TRACE(notPng.size());
        // An empty vector may hand over a null pointer with a size of 0, so the size has to be
        // looked at before any byte.
        EXPECT_EQ(KeepPictureChunks(notPng.data(), notPng.size()).bytes, notPng);
        EXPECT_EQ(KeepPictureChunks(notPng.data(), notPng.size()).damage, nullptr);
    }
}

} // namespace
