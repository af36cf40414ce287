// Every form a PNG may take, as the game shows a driver's face or a sticker from the player's
// folder, against libpng's own reading of the same bytes: the pixels and the transparency.
#include "gfx/Bitmap.h"

#include "support/LibpngPicture.h"
#include "support/LogCapture.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using testsupport::PngForm;

Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(at, 2), nullptr, 16)));
    return bytes;
}

int Channels(int colour) {
    return colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
}

// 16-bit samples that differ only in their low byte, or whose high byte is another's low byte:
// a decoder cutting samples to 8 bits before keying them shows them wrongly.
constexpr std::uint16_t kWide[] = {0x0000, 0x0001, 0x0100, 0x0101, 0x1234, 0xFFFF, 0x8000, 0x00FF, 0x0180};

// The samples of a 7 x 5 picture: every value a narrow depth has, every wide one above, and the
// pixels after the first row mixing them across channels.
std::vector<std::uint16_t> Samples(PngForm form, int w, int h, unsigned paletteColours) {
    const int channels = Channels(form.colour);
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < channels; ++c) {
            const int k = i + (i / w) * c;
            if (form.colour == 3)
                samples.push_back(static_cast<std::uint16_t>(k % static_cast<int>(paletteColours)));
            else if (form.depth == 16)
                samples.push_back(kWide[k % static_cast<int>(std::size(kWide))]);
            else
                samples.push_back(static_cast<std::uint16_t>((k * 3) % (1 << form.depth)));
        }
    return samples;
}

Bytes Be16(std::initializer_list<unsigned> values) {
    Bytes bytes;
    for (unsigned v : values) {
        bytes.push_back(static_cast<unsigned char>(v >> 8));
        bytes.push_back(static_cast<unsigned char>(v));
    }
    return bytes;
}

// `file` with `chunk` put in just before its first image data.
Bytes BeforeImageData(Bytes file, const Bytes& chunk) {
    std::size_t at = 8;
    while (std::string(file.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                       file.begin() + static_cast<std::ptrdiff_t>(at) + 8) != "IDAT")
        at += 12 + (std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                    std::size_t{file[at + 2]} << 8 | file[at + 3]);
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    return file;
}

struct Row {
    std::string name;
    Bytes file;
    bool libpngWarns = false; // libpng reads it with a warning, and keeps what it warned about
    bool someClear = false;   // libpng shows some pixel not wholly opaque: the row tries the keying
};

// What the game shows as r, g, b, a bytes, or nothing.
Bytes Shown(const std::string& path, int& w, int& h) {
    Bitmap bitmap;
    bitmap.LoadBitmap(path);
    const SDL_Surface* surface = bitmap.GetSurface();
    if (!surface)
        return {};
    SDL_Surface* rgba =
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(surface), SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba)
        return {};
    w = rgba->w;
    h = rgba->h;
    Bytes pixels;
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch;
        pixels.insert(pixels.end(), row, row + 4 * w);
    }
    SDL_FreeSurface(rgba);
    return pixels;
}

std::vector<Row> Rows() {
    constexpr int w = 7, h = 5;
    std::vector<Row> rows;
    const auto add = [&](PngForm form, const std::string& transparencyName, const Bytes& palette,
                         const Bytes& transparency) {
        const std::string name = std::to_string(form.depth) + "-bit colour type " +
                                 std::to_string(form.colour) + (form.interlaced ? ", interlaced" : "") +
                                 transparencyName;
        const auto colours = static_cast<unsigned>(palette.size() / 3);
        rows.push_back(
            {name, testsupport::LibpngWrite(w, h, form, Samples(form, w, h, colours), palette, transparency),
             false, !transparency.empty() || form.colour == 4 || form.colour == 6});
    };
    for (bool interlaced : {false, true}) {
        for (int depth : {1, 2, 4, 8, 16}) {
            const PngForm grey{depth, 0, interlaced};
            add(grey, "", {}, {});
            // Grey 3 (the fourth pixel's), or a wide grey whose low byte is another's high byte.
            add(grey, ", a transparent grey", {}, Be16({depth == 16 ? 0x0001u : 3u % (1u << depth)}));
            if (depth < 8)
                continue;
            const PngForm rgb{depth, 2, interlaced};
            add(rgb, "", {}, {});
            // The ninth pixel's colour, or a wide grey whose low bytes are another's high bytes.
            add(rgb, ", a transparent colour", {},
                depth == 16 ? Be16({0x0001, 0x0001, 0x0001}) : Be16({24, 27, 30}));
            add(PngForm{depth, 4, interlaced}, "", {}, {});
            add(PngForm{depth, 6, interlaced}, "", {}, {});
        }
        for (int depth : {1, 2, 4, 8}) {
            const PngForm indexed{depth, 3, interlaced};
            Bytes palette;
            for (unsigned i = 0; i < std::min(1u << depth, 12u); ++i)
                palette.insert(palette.end(),
                               {static_cast<unsigned char>(i * 20), static_cast<unsigned char>(255 - i * 9),
                                static_cast<unsigned char>(i * i)});
            add(indexed, "", palette, {});
            add(indexed, ", one clear colour", palette, {255, 0});
            add(indexed, ", alphas for some colours", palette, {0, 128});
        }
    }
    // Two files as players made them: a grey sticker keyed by a grey no pixel has, which showed
    // yellow, and a near-black one keyed by a colour whose low bytes are its high bytes, which
    // did not show at all. libpng shows both opaque.
    rows.push_back(
        {"8-bit grey 128, transparent 0 (unused)",
         FromHex("89504e470d0a1a0a0000000d49484452000000010000000108000000003a7e9b550000000274524e5300007693"
                 "cd380000000a4944415478da6368000000820081da45083b0000000049454e44ae426082")});
    rows.push_back(
        {"16-bit RGB 0x0100, transparent 0x0001",
         FromHex("89504e470d0a1a0a0000000d4948445200000001000000011002000000c0e78f9d0000000674524e530001"
                 "00010001250374800000000c4944415478da636064004100001300046a1131550000000049454e44ae4260"
                 "82")});
    // Pixels naming colours past the palette: libpng shows them opaque black.
    const PngForm indexed4{4, 3, false};
    rows.push_back(
        {"4-bit palette of 3 colours, pixels of colours 3 to 5",
         testsupport::LibpngWrite(w, h, indexed4, Samples(indexed4, w, h, 6), Bytes(9, 0x80), {255, 0}),
         false, true});
    // A transparent sample past the bit depth: libpng warns, then keys by its low bits.
    const PngForm grey8{8, 0, false}, grey2{2, 0, false}, rgb8{8, 2, false};
    rows.push_back({"8-bit grey, transparent 256 (keys 0)",
                    testsupport::LibpngWrite(w, h, grey8, Samples(grey8, w, h, 0), {}, Be16({256})), true,
                    true});
    rows.push_back({"2-bit grey, transparent 5 (keys 1)",
                    testsupport::LibpngWrite(w, h, grey2, Samples(grey2, w, h, 0), {}, Be16({5})), true,
                    true});
    rows.push_back(
        {"8-bit RGB, transparent 0x118, 0x11B, 0x11E (keys 24, 27, 30)",
         testsupport::LibpngWrite(w, h, rgb8, Samples(rgb8, w, h, 0), {}, Be16({0x118, 0x11B, 0x11E})), true,
         true});
    // A colour picture's transparency before its palette: libpng warns and drops it.
    const PngForm rgb16{16, 2, false};
    const Bytes palette = testsupport::PngChunk("PLTE", Bytes(6, 0x40));
    rows.push_back(
        {"8-bit RGB, a transparent colour before a palette",
         BeforeImageData(testsupport::LibpngWrite(w, h, rgb8, Samples(rgb8, w, h, 0), {}, Be16({24, 27, 30})),
                         palette),
         true, false});
    rows.push_back({"16-bit RGB, a transparent colour before a palette",
                    BeforeImageData(testsupport::LibpngWrite(w, h, rgb16, Samples(rgb16, w, h, 0), {},
                                                             Be16({0x0001, 0x0001, 0x0001})),
                                    palette),
                    true, false});
    return rows;
}

// Each row: libpng reads the file whole, and the game shows every pixel as libpng gives it,
// transparency included, without a line from the decoder or a warning of its own.
TEST(PngForms, EveryFormShowsThePixelsAndTransparencyLibpngGivesIt) {
    testsupport::TempDir folder("quill-png-forms");
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const testsupport::LibpngPicture libpng = testsupport::LibpngRead(row.file.data(), row.file.size());
        ASSERT_TRUE(libpng.read) << libpng.error;
        EXPECT_EQ(libpng.warnings.empty(), !row.libpngWarns);
        int clear = 0;
        for (std::size_t at = 3; at < libpng.rgba.size(); at += 4)
            clear += libpng.rgba[at] < 255;
        EXPECT_EQ(clear > 0, row.someClear);

        const std::string path = (folder.path() / "picture.png").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(row.file.data()),
                   static_cast<std::streamsize>(row.file.size()));
        testsupport::LogCapture log;
        testing::internal::CaptureStderr();
        int w = 0, h = 0;
        const Bytes shown = Shown(path, w, h);
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_EQ(stderrText.find("libpng"), std::string::npos) << stderrText;
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN) + log.Count(SDL_LOG_PRIORITY_ERROR), 0);
        ASSERT_EQ(w, libpng.w);
        ASSERT_EQ(h, libpng.h);
        ASSERT_EQ(shown.size(), libpng.rgba.size());
        int wrong = 0;
        for (std::size_t at = 0; at < shown.size() && wrong < 3; at += 4) {
            const Bytes want(libpng.rgba.begin() + static_cast<std::ptrdiff_t>(at),
                             libpng.rgba.begin() + static_cast<std::ptrdiff_t>(at) + 4);
            const Bytes got(shown.begin() + static_cast<std::ptrdiff_t>(at),
                            shown.begin() + static_cast<std::ptrdiff_t>(at) + 4);
            if (got != want) {
                ADD_FAILURE() << "pixel " << at / 4 << ": shown " << int{got[0]} << "," << int{got[1]} << ","
                              << int{got[2]} << "," << int{got[3]} << ", libpng " << int{want[0]} << ","
                              << int{want[1]} << "," << int{want[2]} << "," << int{want[3]};
                ++wrong;
            }
        }
    }
}

} // namespace
