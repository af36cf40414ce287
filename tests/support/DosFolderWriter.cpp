#include "DosFolderWriter.h"

#include "ExepackWriter.h"
#include "LibraryWriter.h"
#include "ZipWriter.h"

#include "gfx/EmbeddedImages.h"
#include "gfx/SFont/SFont.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr int kGlyphs = 90;
constexpr std::size_t kFontBlockSize = 819;

// Digits 0-9, 3 x 5 pixels, one row per 3 bits.
constexpr std::array<std::array<uint8_t, 5>, 10> kDigits{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

DosLibraryPicture NumberedDosPicture(int id, int height = 16) {
    const int width = 32;
    std::vector<uint8_t> indices(static_cast<std::size_t>(width) * height,
                                 static_cast<uint8_t>(DosGroundIndex(id)));
    const std::string number = std::to_string(id);
    for (std::size_t d = 0; d < number.size(); ++d) {
        const auto& glyph = kDigits[static_cast<std::size_t>(number[d] - '0')];
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx)
                if (glyph[static_cast<std::size_t>(gy)] & (4 >> gx))
                    indices[static_cast<std::size_t>(2 + gy) * width + 2 + d * 4 +
                            static_cast<std::size_t>(gx)] = 15;
    }
    return DosPictureFromIndices(width, height, 0, indices);
}

// The cursor strip: one 16-row cell per cursor, an arrow of colour 4 on transparent colour 0.
DosLibraryPicture CursorStrip(int game) {
    const int width = game == 2 ? 16 : 24;
    const int cells = game == 2 ? 3 : 4;
    std::vector<uint8_t> indices(static_cast<std::size_t>(width) * 16 * cells, 0);
    for (int c = 0; c < cells; ++c)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x <= std::min(y, width - 1); ++x)
                indices[static_cast<std::size_t>(c * 16 + y) * width + x] = static_cast<uint8_t>(4 + c);
    return DosPictureFromIndices(width, 16 * cells, 1, indices);
}

// The font block: the space width, then per glyph its cell width and eight rows of bits,
// drawn from the program's own debug font.
std::vector<unsigned char> DosFontBlock() {
    SDL_Surface* picture = LoadEmbeddedImage(EmbeddedImage::DebugFont);
    SFont_Font* font = SFont_InitFont(picture);
    if (!font)
        throw std::runtime_error("generated DOS executable: the debug font does not load");
    std::vector<unsigned char> block(kFontBlockSize, 0);
    block[0] = kGeneratedDosFontSpace;
    for (int j = 0; j < kGlyphs; ++j) {
        const char text[2] = {static_cast<char>(33 + j), 0};
        SDL_Surface* cell = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(cell, nullptr, 0);
        SFont_Write(cell, font, 0, 0, text);
        auto opaque = [&](int x, int y) {
            return (static_cast<const Uint32*>(cell->pixels)[y * cell->pitch / 4 + x] >> 24) >= 128;
        };
        int left = 16;
        int right = -1;
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 8; ++y)
                if (opaque(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        const int width = right < left ? 1 : std::min(right - left + 1, 7);
        unsigned char* record = block.data() + 9 * (j + 1);
        record[0] = static_cast<unsigned char>(width + 1);
        for (int y = 0; y < 8 && right >= left; ++y)
            for (int x = 0; x < width; ++x)
                if (opaque(left + x, y))
                    record[1 + y] |= static_cast<unsigned char>(0x80 >> x);
        SDL_FreeSurface(cell);
    }
    SFont_FreeFont(font);
    return block;
}

void WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int DosGroundIndex(int id) {
    return 1 + id % 13;
}

int GeneratedDosJackPicture(int game, int frame) {
    static constexpr int kPictures[2][3] = {{34, 35, 36}, {21, 20, 22}};
    return kPictures[game == 2 ? 1 : 0][frame];
}

int GeneratedDosJackHeight(int frame) {
    static constexpr int kHeights[3] = {20, 24, 29};
    return kHeights[frame];
}

std::vector<unsigned char> MakeDosLibrary(int game, int library, int count) {
    std::vector<DosLibraryPicture> pictures;
    for (int n = 0; n < count; ++n) {
        int height = 16;
        for (int frame = 0; frame < 3; ++frame)
            if (library == 1 && n == GeneratedDosJackPicture(game, frame))
                height = GeneratedDosJackHeight(frame);
        pictures.push_back(library == 0 && n == 1 ? CursorStrip(game)
                                                  : NumberedDosPicture(library * 1000 + n, height));
    }
    return BuildDosBitmapLibrary(pictures, game == 2);
}

std::vector<unsigned char> MakeDosExecutable(int game) {
    const int g = game == 2 ? 1 : 0;
    const std::size_t at = std::size_t{kDosFontSegment[g]} * 16 + kDosFontOffset[g];
    exepack::MzExe exe;
    exe.e_minalloc = 0x100;
    exe.e_maxalloc = 0xFFFF;
    exe.e_ss = 0x2000;
    exe.e_sp = 0x400;
    exe.body.assign(at + kFontBlockSize + 64, 0);
    // A little code-like noise at the start so the packer copies as well as fills.
    for (std::size_t i = 0; i < 512; ++i)
        exe.body[i] = static_cast<unsigned char>((i * 37 + 11) & 0xFF);
    const std::vector<unsigned char> font = DosFontBlock();
    std::copy(font.begin(), font.end(), exe.body.begin() + static_cast<std::ptrdiff_t>(at));
    exe.relocations = {{0, 0x10}, {0x1000, 0x20}};
    return PackExe(exe);
}

std::vector<NamedFile> MakeDosFiles(int game) {
    std::vector<NamedFile> files;
    if (game == 2) {
        files.push_back({"LIB1", MakeDosLibrary(2, 0, 2)});
        files.push_back({"LIB2", MakeDosLibrary(2, 1, 210)});
        files.push_back({"LIB3", MakeDosLibrary(2, 2, 78)});
        files.push_back({"VL2_DATA", std::vector<unsigned char>(4096, 0)});
        files.push_back({"VL2_SHP", std::vector<unsigned char>(256, 0)});
    } else {
        files.push_back({"LIB1", MakeDosLibrary(1, 0, 9)});
        files.push_back({"LIB2", MakeDosLibrary(1, 1, 268)});
        files.push_back({"HOT_DATA", std::vector<unsigned char>(4096, 0)});
    }
    files.push_back({"VL.EXE", MakeDosExecutable(game)});
    return files;
}

void WriteDosFiles(const std::filesystem::path& folder, int game, bool loose) {
    std::vector<NamedFile> files = MakeDosFiles(game);
    if (loose) {
        for (const auto& [name, bytes] : files)
            WriteFile(folder / name, bytes);
        return;
    }
    ZipWriter zip;
    for (auto& [name, bytes] : files)
        zip.Add(game == 2 ? name : "VL1/" + name, std::move(bytes));
    zip.WriteTo(folder / (game == 2 ? "vl2pc.zip" : "vl1pc.zip"));
}

void WriteSeFiles(const std::filesystem::path& folder, bool loose, bool withCarData, int sprites) {
    std::vector<NamedFile> files = {{"VLSE/LIB2", MakeDosLibrary(1, 1, sprites)}};
    if (withCarData)
        files.push_back({"VLSE/HOT_DATA", std::vector<unsigned char>(4096, 0)});
    if (loose) {
        for (const auto& [name, bytes] : files)
            WriteFile(folder / name, bytes);
        return;
    }
    ZipWriter zip;
    for (auto& [name, bytes] : files)
        zip.Add(name, std::move(bytes));
    zip.WriteTo(folder / "vlsepc.zip");
}

} // namespace testsupport
