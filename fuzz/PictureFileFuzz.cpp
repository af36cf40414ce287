// Pictures the player drops into the game folder (drivers' faces, stickers): the input is the
// file, read the way the roster's faces and the garage's stickers are, and then by libpng itself.
// Every picture libpng reads within the game's limits, cleanly or with warnings, shows as libpng
// gives it, size, pixels and transparency, unless the game refuses it with its one warning: those
// refusals are counted by reason. libpng goes on past a warning with a picture as well defined as
// a clean one (the chunk it warned about dropped, or a transparent sample cut to the bit depth),
// so a warning excuses no difference. A picture shown that libpng refuses stops the run, as does
// any difference. Each input is tried again with its check sums made good and its image data
// packed anew, so that changed pixels get as far as the comparison. The counts go to stdout now
// and then ("picture oracle: ...").
#include "FuzzSupport.h"

#include "game/Stickers.h"
#include "gfx/Bitmap.h"
#include "gfx/PngHeader.h"
#include "gfx/PngImageData.h"
#include "support/LibpngPicture.h"
#include "support/PngWriter.h"

#include <SDL.h>
#include <lodepng.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct OracleCounts {
    std::uint64_t inputs = 0;
    std::uint64_t libpngClean = 0;                 // within the limits, read by libpng without a warning
    std::uint64_t sameAsLibpng = 0;                // of those, shown as libpng gives them
    std::uint64_t libpngWarned = 0;                // read by libpng with a warning
    std::uint64_t warnedSameAsLibpng = 0;          // of those, shown as libpng gives them
    std::uint64_t bothRefuse = 0;                  // libpng stops on it and the game refuses it
    std::uint64_t damagedHeader = 0;               // refused for a header libpng stops at
    std::map<std::string, std::uint64_t> stricter; // clean for libpng, refused here: by reason
    std::map<std::string, std::uint64_t> stricterWarned; // read by libpng with a warning, refused here
};

OracleCounts gCounts;

// Why the game refuses a picture within its limits: what its loader goes by. None when the
// game would show it.
const char* RefusalReason(const uint8_t* data, size_t size) {
    const PngPictureBytes picture = KeepPictureChunks(data, size);
    if (picture.damage)
        return picture.damage;
    const PngImageDataCheck check = CheckPngImageData(picture.bytes.data(), picture.bytes.size());
    return check.damaged   ? "its image data is damaged"
           : check.tooLong ? "its image data is packed past the limit"
           : check.tooMuch ? "its image data unpacks past the rows and the slack"
                           : nullptr;
}

void PrintCounts() {
    std::printf("picture oracle: %llu inputs; libpng clean %llu, shown the same %llu; libpng warned %llu, "
                "shown the same %llu; both refuse %llu; header damaged, refused %llu\n",
                static_cast<unsigned long long>(gCounts.inputs),
                static_cast<unsigned long long>(gCounts.libpngClean),
                static_cast<unsigned long long>(gCounts.sameAsLibpng),
                static_cast<unsigned long long>(gCounts.libpngWarned),
                static_cast<unsigned long long>(gCounts.warnedSameAsLibpng),
                static_cast<unsigned long long>(gCounts.bothRefuse),
                static_cast<unsigned long long>(gCounts.damagedHeader));
    for (const auto& [reason, count] : gCounts.stricter)
        std::printf("picture oracle:   refused, clean for libpng: %llu x %s\n",
                    static_cast<unsigned long long>(count), reason.c_str());
    for (const auto& [reason, count] : gCounts.stricterWarned)
        std::printf("picture oracle:   refused, libpng warned: %llu x %s\n",
                    static_cast<unsigned long long>(count), reason.c_str());
    std::fflush(stdout);
}

// The picture as r, g, b, a bytes, as its texture gets it (a colour key made clear).
std::vector<unsigned char> Rgba(const SDL_Surface* surface) {
    std::vector<unsigned char> pixels;
    SDL_Surface* rgba =
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(surface), SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba)
        return pixels;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch;
        pixels.insert(pixels.end(), row, row + 4 * rgba->w);
    }
    SDL_FreeSurface(rgba);
    return pixels;
}

[[noreturn]] void Differs(const char* what, const std::string& detail) {
    std::fprintf(stderr, "the game and libpng differ: %s%s\n", what, detail.c_str());
    std::abort();
}

// The face as shown against libpng's reading of the same bytes.
void CompareWithLibpng(const uint8_t* data, size_t size, const SDL_Surface* shown) {
    const PngHeader header = ParsePngHeader(data, size);
    if (header.status == PngHeader::kDamaged && size <= kPictureMaxFileBytes) {
        // libpng stops at such a header, unless its first chunk is one libpng passes over and a
        // header follows: that one may claim any size, which libpng would allocate, so such files
        // are not given to it. The game refuses them all.
        if (shown)
            Differs("shown, though libpng stops at its header", "");
        ++gCounts.damagedHeader;
        return;
    }
    if (header.status != PngHeader::kOk || header.width > kPictureMaxWidth ||
        header.height > kPictureMaxHeight || size > kPictureMaxFileBytes)
        return;
    const testsupport::LibpngPicture libpng = testsupport::LibpngRead(data, size);
    if (!libpng.read) {
        if (shown)
            Differs("shown, but libpng stops: ", libpng.error);
        ++gCounts.bothRefuse;
        return;
    }
    const bool clean = libpng.warnings.empty();
    ++(clean ? gCounts.libpngClean : gCounts.libpngWarned);
    if (!shown) {
        const char* reason = RefusalReason(data, size);
        if (!reason)
            Differs("not shown, for no reason the loader tells: libpng reads it", "");
        ++(clean ? gCounts.stricter : gCounts.stricterWarned)[reason];
        return;
    }
    const std::vector<unsigned char> pixels = Rgba(shown);
    const std::string warned = clean ? "" : "; libpng warned: " + libpng.warnings.front();
    if (shown->w != libpng.w || shown->h != libpng.h)
        Differs("size ", std::to_string(shown->w) + "x" + std::to_string(shown->h) + " against " +
                             std::to_string(libpng.w) + "x" + std::to_string(libpng.h) + warned);
    if (pixels.size() != libpng.rgba.size())
        Differs("pixel count", warned);
    for (std::size_t at = 0; at < pixels.size(); ++at)
        if (pixels[at] != libpng.rgba[at])
            Differs(at % 4 == 3 ? "transparency at pixel " : "colour at pixel ",
                    std::to_string(at / 4) + ": " + std::to_string(pixels[at]) + " against " +
                        std::to_string(libpng.rgba[at]) + warned);
    ++(clean ? gCounts.sameAsLibpng : gCounts.warnedSameAsLibpng);
}

// The file read as a face is read, with nothing from the decoder on stderr, then against libpng.
void ReadAndCompare(const uint8_t* data, size_t size, const char* name) {
    const std::filesystem::path folder = FuzzWorkFolder("picture");
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // The decoder writes its warnings and errors to stderr: none may come from a player's file.
    const std::filesystem::path said = folder / "stderr.txt";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int file = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
    Bitmap face;
    face.LoadBitmap(path.string());
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::ifstream in(said);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("libpng") != std::string::npos) {
        std::fprintf(stderr, "the decoder wrote to stderr: %s\n", text.substr(0, 300).c_str());
        std::abort();
    }
    CompareWithLibpng(data, size, face.GetSurface());
    (void)ReadStickerHeader(path);
}

void PutBE32(FuzzBytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(FuzzBytes& out, const uint8_t* type, const uint8_t* body, std::uint32_t length) {
    PutBE32(out, length);
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body, body + length);
    PutBE32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(4 + length))));
}

// The file with every whole chunk's check sum made good and its first run of image data packed
// anew, as one stored IDAT, from what a lenient unpacking of it gives (at most 1 MB). A mutation of
// the pixels then reaches the comparison, where the spoilt sums alone would stop both readers.
// Empty for a file that is no PNG or already so.
FuzzBytes Repaired(const uint8_t* data, size_t size) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || !std::equal(kSignature, kSignature + 8, data))
        return {};
    FuzzBytes out(data, data + 8), packed;
    bool inRun = false, runDone = false;
    std::size_t at = 8;
    const auto flushRun = [&] {
        FuzzBytes rows(1 << 20);
        z_stream z{};
        if (packed.size() > 2 && inflateInit2(&z, -15) == Z_OK) {
            z.next_in = packed.data() + 2;
            z.avail_in = static_cast<uInt>(packed.size() - 2);
            z.next_out = rows.data();
            z.avail_out = static_cast<uInt>(rows.size());
            inflate(&z, Z_SYNC_FLUSH);
            rows.resize(rows.size() - z.avail_out);
            inflateEnd(&z);
        } else {
            rows.clear();
        }
        FuzzBytes stored(compressBound(static_cast<uLong>(rows.size())));
        uLongf storedSize = static_cast<uLongf>(stored.size());
        compress2(stored.data(), &storedSize, rows.data(), static_cast<uLong>(rows.size()), 0);
        PutChunk(out, reinterpret_cast<const uint8_t*>("IDAT"), stored.data(),
                 static_cast<std::uint32_t>(storedSize));
        inRun = false;
        runDone = true;
    };
    while (size - at >= 12) {
        const std::uint32_t length = static_cast<std::uint32_t>(data[at]) << 24 | data[at + 1] << 16 |
                                     data[at + 2] << 8 | data[at + 3];
        if (length > size - at - 12)
            break;
        const uint8_t* type = data + at + 4;
        const bool idat = std::equal(type, type + 4, "IDAT");
        if (idat && !runDone) {
            packed.insert(packed.end(), type + 4, type + 4 + length);
            inRun = true;
        } else {
            if (inRun)
                flushRun();
            PutChunk(out, type, type + 4, length);
        }
        at += 12 + length;
    }
    if (inRun)
        flushRun();
    out.insert(out.end(), data + at, data + size);
    if (out.size() == size && std::equal(out.begin(), out.end(), data))
        return {};
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    if (gCounts.inputs == 0)
        std::atexit(PrintCounts);
    ReadAndCompare(data, size, "face.png");
    const FuzzBytes repaired = Repaired(data, size);
    if (!repaired.empty())
        ReadAndCompare(repaired.data(), repaired.size(), "repaired.png");
    if ((++gCounts.inputs & 0x3FFFF) == 0)
        PrintCounts();
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    FuzzBytes face;
    lodepng::encode(face, std::vector<unsigned char>(24 * 30 * 4, 0x80), 24, 30);
    // The same file claiming 16384 x 16384 pixels, its header's check sum made good.
    FuzzBytes claims = face;
    for (int at : {16, 20}) {
        claims[at + 1] = 0;
        claims[at + 2] = 0x40;
        claims[at + 3] = 0;
    }
    lodepng_chunk_generate_crc(claims.data() + 8);
    // The face with a compressed text chunk after its header, unpacking to 7.9 MB: repeated, a
    // megabyte of such chunks unpacks to gigabytes.
    FuzzBytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    FuzzBytes packed;
    lodepng::compress(packed, FuzzBytes(7900000, 'A'));
    text.insert(text.end(), packed.begin(), packed.end());
    FuzzBytes chunk(12 + text.size());
    for (int i = 0; i < 4; ++i)
        chunk[static_cast<std::size_t>(i)] = static_cast<uint8_t>(text.size() >> (24 - 8 * i));
    std::copy_n("zTXt", 4, chunk.begin() + 4);
    std::copy(text.begin(), text.end(), chunk.begin() + 8);
    lodepng_chunk_generate_crc(chunk.data());
    FuzzBytes packedText = face;
    for (int i = 0; i < 2; ++i)
        packedText.insert(packedText.begin() + 8 + 12 + 13, chunk.begin(), chunk.end());
    // A screen-sized face whose one IDAT goes on past its rows with 64 MB of zeros, in 230 KB.
    const FuzzBytes runsOn = testsupport::PngWithTrailingZeros(320, 200, std::uint64_t{64} << 20);
    // A sticker-sized picture the same way, in 66 KB.
    const FuzzBytes stickerRunsOn = testsupport::PngWithTrailingZeros(72, 25, std::uint64_t{64} << 20);
    // Rows behind 20,000 blocks holding nothing, each with codes of its own: 230 KB of work for
    // the decoder that unpacks to exactly the picture.
    const FuzzBytes emptyBlocks = testsupport::PngWithEmptyBlocks(72, 25, 20000);
    // A palette face repeating its transparency 2,000 times, the copies' sums good or spoilt.
    const FuzzBytes transparencies = testsupport::PalettePngWithTransparencyCopies(24, 30, 2000);
    const FuzzBytes spoiltTransparencies = testsupport::PalettePngWithTransparencyCopies(24, 30, 2000, false);
    // The face cut off inside its header's data: the size is there, the rest of the header not.
    const FuzzBytes cutHeader(face.begin(), face.begin() + 24);
    // The face with its first chunk named as text: a header libpng stops at.
    FuzzBytes textFirst = face;
    std::copy_n("tEXt", 4, textFirst.begin() + 12);
    std::vector<FuzzBytes> seeds = {
        face,        claims,         packedText,           runsOn,    stickerRunsOn,
        emptyBlocks, transparencies, spoiltTransparencies, cutHeader, textFirst,
        {}};
    // A small picture of every colour type, bit depth and interlacing, with a transparency where
    // the colour type takes one: the forms the oracle compares.
    const struct {
        int colour, channels;
        std::vector<int> depths;
    } kinds[] = {
        {0, 1, {1, 2, 4, 8, 16}}, {2, 3, {8, 16}}, {3, 1, {1, 2, 4, 8}}, {4, 2, {8, 16}}, {6, 4, {8, 16}}};
    constexpr int w = 9, h = 7;
    for (const auto& kind : kinds)
        for (int depth : kind.depths)
            for (bool interlaced : {false, true}) {
                const int colours = kind.colour == 3 ? std::min(1 << depth, 5) : 0;
                std::vector<std::uint16_t> samples;
                for (int i = 0; i < w * h * kind.channels; ++i)
                    samples.push_back(static_cast<std::uint16_t>(kind.colour == 3 ? i % colours
                                                                 : depth == 16    ? (i % 5) * 0x00FF + (i % 3)
                                                                                  : i % (1 << depth)));
                std::vector<unsigned char> palette;
                for (int i = 0; i < colours; ++i)
                    palette.insert(palette.end(),
                                   {static_cast<unsigned char>(40 * i), 200, static_cast<unsigned char>(i)});
                std::vector<unsigned char> transparency;
                if (kind.colour == 0)
                    transparency = {0, 1};
                else if (kind.colour == 2)
                    transparency = {0, 1, 0, 1, 0, 1};
                else if (kind.colour == 3)
                    transparency = {255, 0, 128};
                if (transparency.size() > static_cast<std::size_t>(kind.colour == 3 ? colours : 6))
                    transparency.resize(static_cast<std::size_t>(colours));
                seeds.push_back(testsupport::LibpngWrite(w, h, {depth, kind.colour, interlaced}, samples,
                                                         palette, transparency));
                // The same rows stored unpacked: a changed byte of them is a changed pixel.
                seeds.push_back(Repaired(seeds.back().data(), seeds.back().size()));
            }
    return seeds;
}
