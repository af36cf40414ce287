// Pictures the player drops into the game folder (drivers' faces, stickers): the input is the
// file, read the way the roster's faces and the garage's stickers are.
#include "FuzzSupport.h"

#include "game/Stickers.h"
#include "gfx/Bitmap.h"
#include "support/PngWriter.h"

#include <SDL.h>
#include <lodepng.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    const std::filesystem::path folder = FuzzWorkFolder("picture");
    const std::filesystem::path path = folder / "face.png";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // The decoder writes its warnings and errors to stderr: none may come from a player's file.
    const std::filesystem::path said = folder / "stderr.txt";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int file = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
    {
        Bitmap face;
        face.LoadBitmap(path.string());
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::ifstream in(said);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("libpng") != std::string::npos) {
        std::fprintf(stderr, "the decoder wrote to stderr: %s\n", text.substr(0, 300).c_str());
        std::abort();
    }
    (void)ReadStickerHeader(path);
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
    return {face,        claims,         packedText,           runsOn,    stickerRunsOn,
            emptyBlocks, transparencies, spoiltTransparencies, cutHeader, {}};
}
