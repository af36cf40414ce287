#include "gfx/Bitmap.h"

#include "game/Stickers.h"
#include "gfx/PngHeader.h"
#include "gfx/PngImageData.h"
#include "support/CpuTime.h"
#include "support/DrawFixtures.h"
#include "support/LogCapture.h"
#include "support/MemoryLimit.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>

#include <sys/resource.h>

namespace {

using testsupport::AlphaAt;
using testsupport::ColorAt;

SDL_Surface* Surface32(int w, int h, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, a));
    return s;
}

void Put(SDL_Surface* s, int x, int y, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    SDL_Rect px{x, y, 1, 1};
    SDL_FillRect(s, &px, SDL_MapRGBA(s->format, r, g, b, a));
}

TEST(Bitmap, LoadFromColorsAlphaRules) {
    const std::vector<BitmapColor> colors = {{0, 0, 0, 255}, {10, 0, 0, 255}, {20, 30, 40, 7}};
    struct Case {
        const char* name;
        bool opaque, keepBlack, useAlpha;
        Uint8 alphas[3];
    } cases[] = {
        {"black is transparent", false, false, false, {0, 255, 255}},
        {"keep black", false, true, false, {255, 255, 255}},
        {"own alpha", false, false, true, {255, 255, 7}},
        {"opaque wins over own alpha", true, false, true, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap;
        bitmap.LoadFromColors(colors, 3, 1, c.opaque, c.keepBlack, c.useAlpha);
        ASSERT_NE(bitmap.GetSurface(), nullptr);
        for (int i = 0; i < 3; ++i) {
            const SDL_Color got = ColorAt(bitmap.GetSurface(), i, 0);
            const BitmapColor& want = colors[static_cast<std::size_t>(i)];
            EXPECT_EQ((std::array<int, 4>{got.r, got.g, got.b, got.a}),
                      (std::array<int, 4>{want.r, want.g, want.b, c.alphas[i]}))
                << "pixel " << i;
        }
        EXPECT_EQ(bitmap.GetPictureRect().w, 3);
    }
    Bitmap wrong;
    wrong.LoadFromColors(colors, 2, 2, false, false, false);
    EXPECT_EQ(wrong.GetSurface(), nullptr);
}

TEST(Bitmap, CreateMaskCutsTheMaskColouredPixels) {
    Bitmap picture;
    picture.SetSurface(Surface32(6, 6, 50, 60, 70, 255));
    SDL_Surface* mask = Surface32(2, 2, 0, 0, 0, 255);
    Put(mask, 1, 0, 128, 16, 0, 255);
    SDL_Surface* target = Surface32(2, 2, 9, 9, 9, 9);

    picture.CreateMask(mask, target, 3, 3, 2, 2);
    EXPECT_EQ(AlphaAt(target, 0, 0), 0);
    EXPECT_EQ(AlphaAt(target, 1, 0), 255);
    EXPECT_EQ(ColorAt(target, 1, 0).g, 60);
    EXPECT_EQ(AlphaAt(target, 1, 1), 0);

    // No mask colour at all: fully transparent result, with a warning.
    testsupport::LogCapture log;
    SDL_FillRect(mask, nullptr, SDL_MapRGBA(mask->format, 128, 16, 1, 255));
    picture.CreateMask(mask, target, 0, 0, 2, 2);
    EXPECT_EQ(AlphaAt(target, 1, 0), 0);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN,
                        "CreateMask: no mask-coloured pixels in 2x2 mask - result is fully transparent"),
              1);

    // Refusals leave the target as it was.
    SDL_FillRect(target, nullptr, SDL_MapRGBA(target->format, 1, 2, 3, 200));
    log.clear();
    picture.CreateMask(mask, target, 5, 5, 2, 2); // outside the picture
    picture.CreateMask(mask, target, 0, 0, 3, 3); // mask too small
    SDL_Surface* small = Surface32(1, 1, 1, 2, 3, 200);
    picture.CreateMask(mask, small, 0, 0, 2, 2); // target too small
    SDL_Surface* deep = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 16, SDL_PIXELFORMAT_RGB565);
    picture.CreateMask(deep, target, 0, 0, 2, 2); // not 32 bits
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"Rectangle exceeds the bounds of the surface surface!",
                                        "Mask dimensions are smaller than the rectangle area!",
                                        "Rectangle exceeds the bounds of the surface surface!",
                                        "CreateMask requires 32bpp surfaces (src 32, mask 16, target 32)"}));
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR), 4);
    EXPECT_EQ(AlphaAt(small, 0, 0), 200);
    EXPECT_EQ(AlphaAt(target, 0, 0), 200);
    SDL_FreeSurface(deep);
    SDL_FreeSurface(small);
    SDL_FreeSurface(mask);
    SDL_FreeSurface(target);
}

TEST(Bitmap, BumperOverlayReplacesTheRegionInsideThePicture) {
    Bitmap car;
    car.SetSurface(Surface32(4, 4, 100, 100, 100, 255));
    Bitmap overlay;
    overlay.SetSurface(Surface32(3, 3, 200, 0, 0, 255));
    Put(overlay.GetSurface(), 2, 1, 0, 0, 0, 0); // a clear pixel clears the picture

    car.ApplyBumperOverlay(&overlay, -1, 2);
    // Overlay columns 1..2 land on picture columns 0..1, rows 0..1 on rows 2..3.
    EXPECT_EQ(ColorAt(car.GetSurface(), 0, 2).r, 200);
    EXPECT_EQ(ColorAt(car.GetSurface(), 0, 3).r, 200);
    EXPECT_EQ(AlphaAt(car.GetSurface(), 1, 3), 0);
    EXPECT_EQ(ColorAt(car.GetSurface(), 2, 2).r, 100);
    EXPECT_EQ(ColorAt(car.GetSurface(), 0, 1).r, 100);

    car.ApplyBumperOverlay(nullptr, 0, 0); // logged, harmless
}

TEST(Bitmap, CopiesOwnTheirPixelsAndCropKeepsTheRects) {
    Bitmap original;
    original.SetSurface(Surface32(5, 4, 1, 2, 3, 255));
    original.SetPosition(7, 8);
    original.SetSize(5, 4);
    Bitmap copy(original);
    Put(original.GetSurface(), 0, 0, 99, 99, 99, 255);
    EXPECT_EQ(ColorAt(copy.GetSurface(), 0, 0).r, 1);
    EXPECT_EQ(copy.GetRect().x, 7);
    copy = copy;
    copy.CopyFrom(nullptr);
    EXPECT_NE(copy.GetSurface(), nullptr);

    original.Crop({1, 1, 3, 2});
    EXPECT_EQ(original.GetSurfaceRect().w, 3);
    EXPECT_EQ(original.GetSurfaceRect().h, 2);
    EXPECT_EQ(original.GetRect().w, 5);

    Bitmap empty;
    EXPECT_EQ(empty.GetSurfaceRect().w, 0);
    Bitmap fromEmpty(empty);
    EXPECT_EQ(fromEmpty.GetSurface(), nullptr);
}

TEST(Bitmap, CopiesShareTheirPixelsUntilOneIsChanged) {
    Bitmap original;
    original.SetSurface(Surface32(64, 32, 10, 20, 30, 255));
    original.SetPosition(5, 6);
    SDL_Surface* pixels = std::as_const(original).GetSurface();
    Bitmap copy(original);
    Bitmap assigned;
    assigned = original;
    Bitmap loaded;
    loaded.LoadFromPicture(original);
    for (const Bitmap* b : {&copy, &assigned, &loaded})
        EXPECT_EQ(b->GetSurface(), pixels) << "a copy takes no pixels of its own";
    EXPECT_EQ(pixels->refcount, 4);
    EXPECT_EQ(copy.GetRect().x, 5);
    EXPECT_EQ(loaded.GetRect().x, 0) << "a loaded picture takes the pixels, not the place";
    EXPECT_EQ(loaded.GetSurfaceRect().w, 64);

    // Whoever changes the pixels gets them to itself; the others keep what they had.
    Put(copy.GetSurface(), 0, 0, 99, 99, 99, 255);
    EXPECT_NE(std::as_const(copy).GetSurface(), pixels);
    EXPECT_EQ(ColorAt(std::as_const(copy).GetSurface(), 0, 0).r, 99);
    EXPECT_EQ(ColorAt(std::as_const(copy).GetSurface(), 1, 0).r, 10);
    EXPECT_EQ(ColorAt(pixels, 0, 0).r, 10);
    Bitmap overlay;
    overlay.SetSurface(Surface32(2, 2, 200, 0, 0, 255));
    assigned.ApplyBumperOverlay(&overlay, 0, 0);
    EXPECT_EQ(ColorAt(std::as_const(assigned).GetSurface(), 0, 0).r, 200);
    EXPECT_EQ(ColorAt(pixels, 0, 0).r, 10);
    // A crop leaves the pixels it was cut from as they were, blending included.
    loaded.Crop({0, 0, 8, 8});
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(pixels, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
    EXPECT_EQ(pixels->refcount, 1);
    EXPECT_EQ(std::as_const(original).GetSurface(), pixels) << "the last owner keeps its pixels";

    // Pixels set to draw otherwise than a fresh copy would are copied as before.
    SDL_SetSurfaceBlendMode(original.GetSurface(), SDL_BLENDMODE_NONE);
    Bitmap unblended(original);
    EXPECT_NE(unblended.GetSurface(), original.GetSurface());
    SDL_SetSurfaceBlendMode(original.GetSurface(), SDL_BLENDMODE_BLEND);
    SDL_SetColorKey(original.GetSurface(), SDL_TRUE, 0);
    Bitmap keyed(original);
    EXPECT_NE(keyed.GetSurface(), original.GetSurface());
}

TEST(Bitmap, DrawsTheSourcePartOrTheWholeTexture) {
    testsupport::SoftwareCanvas canvas(8, 2);
    canvas.Clear(0, 0, 0);
    SDL_Surface* s = Surface32(2, 1, 255, 0, 0, 255);
    Put(s, 1, 0, 0, 0, 255, 255);
    Bitmap bitmap;
    bitmap.SetSurface(s);
    bitmap.SetPosition(0, 0);
    bitmap.SetSize(4, 1);

    bitmap.SetSourceRect({1, 0, 0, 1}); // no width: the whole texture
    bitmap.Draw();
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(canvas.Pixel(3, 0), 0xFF0000FFu);

    bitmap.SetSourceRect({1, 0, 1, 1});
    bitmap.Draw();
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFF0000FFu);

    bitmap.SetVisible(false);
    canvas.Clear(0, 0, 0);
    bitmap.Draw();
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFF000000u);
    bitmap.DrawRegion({0, 0, 1, 1}, {4, 1, 1, 1}); // ignores the visible flag
    EXPECT_EQ(canvas.Pixel(4, 1), 0xFFFF0000u);
}

// A tint is part of how the picture is drawn, not of one texture: set before the texture is made
// (a picture built while the game loads) or before the surface changes, it still holds.
TEST(Bitmap, ATintHoldsOverEveryTextureMade) {
    testsupport::SoftwareCanvas canvas(2, 1);
    struct Case {
        const char* name;
        bool drawnBeforeTint;
        bool changedAfterTint;
    } cases[] = {
        {"tinted before its first draw", false, false},
        {"tinted, then its surface changed", true, true},
        {"tinted after a draw", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap;
        bitmap.SetSurface(Surface32(1, 1, 255, 255, 255, 255));
        bitmap.SetSize(1, 1);
        if (c.drawnBeforeTint)
            bitmap.Draw();
        bitmap.SetColorMod(0, 255, 0);
        if (c.changedAfterTint)
            bitmap.SetSurface(Surface32(1, 1, 255, 255, 255, 255));
        canvas.Clear(0, 0, 0);
        bitmap.Draw();
        EXPECT_EQ(canvas.Pixel(0, 0), 0xFF00FF00u);
        Bitmap copy(bitmap);
        copy.SetPosition(1, 0);
        copy.Draw();
        EXPECT_EQ(canvas.Pixel(1, 0), 0xFF00FF00u) << "a copy draws like the picture";
    }
}

// At exit the game's pictures end after the window and its renderer, which took every texture
// with it: destroying one again touched freed memory (a rare crash as the program quit).
TEST(Bitmap, APictureThatOutlivesItsRendererOnlyForgetsItsTexture) {
    std::optional<Bitmap> bitmap;
    {
        testsupport::SoftwareCanvas canvas(4, 4);
        bitmap.emplace();
        bitmap->SetSurface(Surface32(2, 2, 255, 0, 0, 255));
        ASSERT_NE(bitmap->GetTexture(), nullptr);
    }
    SDL_ClearError();
    bitmap.reset();
    EXPECT_STREQ(SDL_GetError(), "") << "the freed texture was destroyed again";
}

// A PNG file of a w x h picture; `claim` rewrites the size its header states (and the header's
// check sum), so a file of a few dozen bytes can claim any size.
std::vector<unsigned char> PngFile(unsigned w, unsigned h,
                                   std::optional<std::pair<unsigned, unsigned>> claim = {}) {
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, std::vector<unsigned char>(std::size_t{w} * h * 4, 0x80), w, h), 0u);
    if (claim) {
        for (int i = 0; i < 4; ++i) {
            png[16 + i] = static_cast<unsigned char>(claim->first >> (24 - 8 * i));
            png[20 + i] = static_cast<unsigned char>(claim->second >> (24 - 8 * i));
        }
        lodepng_chunk_generate_crc(png.data() + 8);
    }
    return png;
}

// `png` with `count` compressed text chunks inserted after its header, each unpacking to 7.9 MB:
// a few kilobytes of file apiece.
std::vector<unsigned char> WithPackedText(std::vector<unsigned char> png, int count) {
    const std::vector<unsigned char> text(7900000, 'A');
    std::vector<unsigned char> data = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    std::vector<unsigned char> packed;
    EXPECT_EQ(lodepng::compress(packed, text), 0u);
    data.insert(data.end(), packed.begin(), packed.end());
    std::vector<unsigned char> chunk;
    // Its whole size at once: growing it in the inserts makes GCC 12 warn at -O3 of a write past
    // the end (-Wstringop-overflow) that does not happen.
    chunk.reserve(4 + 4 + data.size() + 4);
    for (int i = 0; i < 4; ++i)
        chunk.push_back(static_cast<unsigned char>(data.size() >> (24 - 8 * i)));
    chunk.insert(chunk.end(), {'z', 'T', 'X', 't'});
    chunk.insert(chunk.end(), data.begin(), data.end());
    const unsigned crc = lodepng_crc32(chunk.data() + 4, chunk.size() - 4);
    for (int i = 0; i < 4; ++i)
        chunk.push_back(static_cast<unsigned char>(crc >> (24 - 8 * i)));
    constexpr std::size_t kAfterHeader = 8 + 12 + 13;
    for (int i = 0; i < count; ++i)
        png.insert(png.begin() + kAfterHeader, chunk.begin(), chunk.end());
    return png;
}

// SDL's allocator as the decoders see it, keeping the largest block asked for. Blocks past 64 MB
// are refused, so a decoder that believes a claimed size fails the test rather than the machine.
std::atomic<std::size_t> gLargestAsked{0};
constexpr std::size_t kRefusedPast = 64u << 20;
void NoteAsked(std::size_t size) {
    std::size_t seen = gLargestAsked.load();
    while (size > seen && !gLargestAsked.compare_exchange_weak(seen, size)) {
    }
}
void* WatchedMalloc(std::size_t size) {
    NoteAsked(size);
    return size > kRefusedPast ? nullptr : std::malloc(size);
}
void* WatchedCalloc(std::size_t count, std::size_t size) {
    NoteAsked(count * size);
    return count * size > kRefusedPast ? nullptr : std::calloc(count, size);
}
void* WatchedRealloc(void* block, std::size_t size) {
    NoteAsked(size);
    return size > kRefusedPast ? nullptr : std::realloc(block, size);
}
void WatchedFree(void* block) {
    std::free(block);
}

TEST(Bitmap, AFileIsDecodedOnlyWhenItsHeaderShowsAPictureTheGameCouldShow) {
    testsupport::TempDir folder("quill-bitmap-load");
    // A picture in another format that the decoder would read as well.
    SDL_Surface* small = Surface32(4, 4, 10, 20, 30, 255);
    ASSERT_EQ(SDL_SaveBMP(small, (folder.path() / "small.bmp").string().c_str()), 0);
    SDL_FreeSurface(small);
    std::ifstream bmpFile(folder.path() / "small.bmp", std::ios::binary);
    const std::vector<unsigned char> bmp((std::istreambuf_iterator<char>(bmpFile)),
                                         std::istreambuf_iterator<char>());
    const struct {
        const char* name;
        std::vector<unsigned char> file;
        int w; // 0: not loaded
        int h;
    } cases[] = {
        {"a face", PngFile(40, 50), 40, 50},
        {"the screen's size", PngFile(320, 200), 320, 200},
        {"one wider than the screen", PngFile(321, 200), 0, 0},
        {"one higher than the screen", PngFile(320, 201), 0, 0},
        {"a few dozen bytes claiming 16384 x 16384", PngFile(1, 1, std::pair{16384u, 16384u}), 0, 0},
        {"a BMP named .png", bmp, 0, 0},
        // The decoder's own memory: SDL's allocator never sees it.
        {"a face carrying text that unpacks to 790 MB", WithPackedText(PngFile(40, 50), 100), 40, 50},
    };
    // SDL's allocator may only be swapped in a process of its own, before the next allocation.
    const int status = testsupport::RunWithAddressLimit(512u << 20, [&] {
        if (SDL_SetMemoryFunctions(WatchedMalloc, WatchedCalloc, WatchedRealloc, WatchedFree) != 0)
            return 2;
        int failures = 0;
        for (const auto& c : cases) {
            const std::filesystem::path path = folder.path() / "face.png";
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.file.data()),
                       static_cast<std::streamsize>(c.file.size()));
            gLargestAsked = 0;
            Bitmap bitmap;
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            // Processor time, which a busy machine hardly stretches.
            const double start = testsupport::ProcessCpuSeconds();
            bitmap.LoadBitmap(path.string());
            const double seconds = testsupport::ProcessCpuSeconds() - start;
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            const long grownKilobytes = after.ru_maxrss - before.ru_maxrss;
            const SDL_Surface* surface = bitmap.GetSurface();
            const bool right =
                c.w == 0 ? surface == nullptr : surface && surface->w == c.w && surface->h == c.h;
            // A 320 x 200 picture needs 256,000 bytes of surface.
            const bool bounded =
                gLargestAsked.load() <= (1u << 20) && grownKilobytes <= (64 << 10) && seconds < 5.0;
            if (!right || !bounded) {
                std::fprintf(stderr, "%s: %s, largest block asked %zu bytes, memory grew %ld KB, %.3f s\n",
                             c.name, surface ? "loaded" : "not loaded", gLargestAsked.load(), grownKilobytes,
                             seconds);
                ++failures;
            }
        }
        return failures;
    });
    EXPECT_EQ(status, 0);
}

// Files within every stated limit whose one IDAT goes on past the picture's rows with zeros: the
// decoder unpacks every one of them (about 3 s of CPU a gigabyte) before it gives up or shows the
// picture, again at every diner visit or sticker dialog.
TEST(Bitmap, APictureWhoseDataRunsOnPastItsRowsIsRefusedWithoutUnpackingIt) {
    testsupport::TempDir folder("quill-bitmap-inflate");
    const struct {
        const char* name;
        int w, h;
        std::uint64_t zeros;
        std::uintmax_t maxFileBytes;
        double maxCpuSeconds; // unpacking every zero takes 4 s and 1 s; the rows, a few milliseconds
    } cases[] = {
        {"a driver's face, 3.5 GB of zeros", kPictureMaxWidth, kPictureMaxHeight, std::uint64_t{3500} << 20,
         kPictureMaxFileBytes, 1.0},
        {"a sticker, 900 MB of zeros", kStickerMaxWidth, kStickerMaxHeight, std::uint64_t{900} << 20,
         kStickerMaxFileBytes, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / "picture.png";
        const auto write = [&](const std::vector<unsigned char>& file) {
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        };
        const std::vector<unsigned char> file = testsupport::PngWithTrailingZeros(c.w, c.h, c.zeros);
        ASSERT_LT(file.size(), c.maxFileBytes);
        write(file);
        if (c.maxFileBytes == kStickerMaxFileBytes) {
            ASSERT_EQ(ReadStickerHeader(path).status, StickerHeader::kOk);
        }

        testsupport::LogCapture log;
        Bitmap bitmap;
        const double before = testsupport::ThreadCpuSeconds();
        bitmap.LoadBitmap(path.string());
        const double cpu = testsupport::ThreadCpuSeconds() - before;
        EXPECT_EQ(bitmap.GetSurface(), nullptr);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN) + log.Count(SDL_LOG_PRIORITY_ERROR) +
                      log.Count(SDL_LOG_PRIORITY_CRITICAL),
                  1);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, path.string()), 1);
        EXPECT_LT(cpu, c.maxCpuSeconds);
        // The check stops within a scratch buffer of its bound.
        const PngImageDataCheck check = CheckPngImageData(file.data(), file.size());
        EXPECT_EQ(check.needed, std::uint64_t(c.h) * (1 + 4 * c.w));
        EXPECT_LE(check.unpacked, check.needed + kPngImageDataSlack + 16384);

        // The same rows with no more than the slack after them show as before.
        for (std::uint64_t extra : {std::uint64_t{0}, kPngImageDataSlack}) {
            write(testsupport::PngWithTrailingZeros(c.w, c.h, extra));
            log.clear();
            Bitmap shown;
            shown.LoadBitmap(path.string());
            ASSERT_NE(shown.GetSurface(), nullptr) << extra;
            EXPECT_EQ(shown.GetSurface()->w, c.w);
            EXPECT_EQ(shown.GetSurface()->h, c.h);
            EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 0) << extra;
        }
    }
}

// Files within every stated limit whose image data opens with hundreds of thousands of blocks
// holding nothing, then the rows: the data unpacks to exactly the picture, yet the decoder builds
// the codes of every block, 0.6 s of CPU for a face and 0.15 s for a sticker at every decode.
// Such data is refused by its length before anything is unpacked, with one warning for the file
// however often the game reads it again.
TEST(Bitmap, APictureMadeMostlyOfEmptyBlocksIsRefusedUnreadWithOneWarning) {
    testsupport::TempDir folder("quill-bitmap-blocks");
    const struct {
        const char* name;
        int w, h;
        std::uint64_t blocks;
        std::uintmax_t maxFileBytes;
    } cases[] = {
        {"a driver's face", kPictureMaxWidth, kPictureMaxHeight, 350000, kPictureMaxFileBytes},
        {"a sticker", kStickerMaxWidth, kStickerMaxHeight, 90000, kStickerMaxFileBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / (std::string(c.name) + ".png");
        const auto write = [&](const std::vector<unsigned char>& file) {
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        };
        const std::vector<unsigned char> file = testsupport::PngWithEmptyBlocks(c.w, c.h, c.blocks);
        ASSERT_LT(file.size(), c.maxFileBytes);
        write(file);
        if (c.maxFileBytes == kStickerMaxFileBytes) {
            ASSERT_EQ(ReadStickerHeader(path).status, StickerHeader::kOk);
        }
        // Nothing of the stream is unpacked: its length alone gives it away.
        const PngImageDataCheck check = CheckPngImageData(file.data(), file.size());
        EXPECT_EQ(check.needed, std::uint64_t(c.h) * (1 + 4 * c.w));
        EXPECT_TRUE(check.tooLong);
        EXPECT_GT(check.packed, PngPackedDataLimit(check.needed));
        EXPECT_EQ(check.unpacked, 0u);

        // Read again as at every diner visit or sticker dialog: refused each time, told once.
        testsupport::LogCapture log;
        for (int read = 0; read < 3; ++read) {
            Bitmap bitmap;
            bitmap.LoadBitmap(path.string());
            EXPECT_EQ(bitmap.GetSurface(), nullptr) << read;
        }
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN) + log.Count(SDL_LOG_PRIORITY_ERROR) +
                      log.Count(SDL_LOG_PRIORITY_CRITICAL),
                  1);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, path.string() + " holds " + std::to_string(check.packed) +
                                                       " bytes of image data for the " +
                                                       std::to_string(check.needed) + " bytes"),
                  1);

        // The same rows after a few such blocks show as before, and the file put in its place is
        // a new one: a damaged file there again is told about again.
        log.clear();
        write(testsupport::PngWithEmptyBlocks(c.w, c.h, 100));
        Bitmap shown;
        shown.LoadBitmap(path.string());
        ASSERT_NE(shown.GetSurface(), nullptr);
        EXPECT_EQ(shown.GetSurface()->w, c.w);
        EXPECT_EQ(shown.GetSurface()->h, c.h);
        write(testsupport::PngWithEmptyBlocks(c.w, c.h, c.blocks - 1));
        Bitmap refused;
        refused.LoadBitmap(path.string());
        EXPECT_EQ(refused.GetSurface(), nullptr);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, path.string()), 1);
    }
}

// A face or sticker that repeats its transparency up to the file's limit: the decoder warned on
// stderr about every copy after the first, or every copy whose check sum is spoilt, at every
// decode (322,600 lines and over a second of processor time for a face, every diner visit).
TEST(Bitmap, APictureRepeatingItsTransparencyShowsWithoutALineFromTheDecoder) {
    testsupport::TempDir folder("quill-bitmap-trns");
    const struct {
        const char* name;
        int w, h;
        std::uintmax_t maxFileBytes;
        bool goodCopies;
    } cases[] = {
        {"a driver's face", kPictureMaxWidth, kPictureMaxHeight, kPictureMaxFileBytes, true},
        {"a driver's face, copies with spoilt sums", kPictureMaxWidth, kPictureMaxHeight,
         kPictureMaxFileBytes, false},
        {"a sticker", kStickerMaxWidth, kStickerMaxHeight, kStickerMaxFileBytes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t bare = testsupport::PalettePngWithTransparencyCopies(c.w, c.h, 0).size();
        const std::size_t copies = (c.maxFileBytes - bare) / 13;
        const std::vector<unsigned char> file =
            testsupport::PalettePngWithTransparencyCopies(c.w, c.h, copies, c.goodCopies);
        ASSERT_LE(file.size(), c.maxFileBytes);
        ASSERT_GT(copies, 80000u);
        const std::filesystem::path path = folder / (std::string(c.name) + ".png");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (c.maxFileBytes == kStickerMaxFileBytes) {
            ASSERT_EQ(ReadStickerHeader(path).status, StickerHeader::kOk);
        }

        // The decoder is given the header, the palette (its 16 colours filled out to the 256 an
        // 8-bit picture can name), one transparency, the data and the end.
        const PngPictureBytes picture = KeepPictureChunks(file.data(), file.size());
        EXPECT_EQ(picture.damage, nullptr);
        EXPECT_EQ(picture.bytes.size(), bare + 3 * (256 - 16));

        // Read as at every diner visit or sticker dialog.
        testsupport::LogCapture log;
        testing::internal::CaptureStderr();
        for (int read = 0; read < 3; ++read) {
            Bitmap bitmap;
            bitmap.LoadBitmap(path.string());
            SDL_Surface* surface = bitmap.GetSurface();
            ASSERT_NE(surface, nullptr);
            EXPECT_EQ(surface->w, c.w);
            EXPECT_EQ(surface->h, c.h);
            // Colour 0 is clear, the others are not.
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
            ASSERT_NE(argb, nullptr);
            EXPECT_EQ(testsupport::AlphaAt(argb, 0, 0), 0);
            EXPECT_EQ(testsupport::AlphaAt(argb, 1, 0), 255);
            SDL_FreeSurface(argb);
        }
        const std::string stderrText = testing::internal::GetCapturedStderr();
        std::size_t decoderLines = 0;
        for (std::size_t at = stderrText.find("libpng"); at != std::string::npos;
             at = stderrText.find("libpng", at + 1))
            ++decoderLines;
        EXPECT_EQ(decoderLines, 0u) << stderrText.substr(0, 200);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN) + log.Count(SDL_LOG_PRIORITY_ERROR), 0);
    }
}

TEST(Bitmap, AlignmentHelpers) {
    Bitmap a(10, 20, 32), b(10, 5, 32);
    a.AlignVertically(1, true);
    EXPECT_EQ(a.GetRect().y, 10);
    a.AlignVertically(0, false);
    EXPECT_EQ(a.GetRect().y, 180);
    b.PlaceAbove(a);
    EXPECT_EQ(b.GetRect().y, 175);
}

} // namespace
