#include "gfx/LazyTexture.h"

#include "support/DrawFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

// Runs `work` on a thread of its own, which has no renderer: the game's data loads there.
template <class Work> void OnLoaderThread(Work work) {
    std::thread loader(work);
    loader.join();
}

// One opaque and one clear white pixel.
SDL_Surface* OpaqueAndClear() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 0));
    SDL_Rect opaque{0, 0, 1, 1};
    SDL_FillRect(s, &opaque, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    return s;
}

// Renewed and asked for on the loading thread, the texture is made at the first use on the
// renderer's thread, blended and tinted as asked there.
TEST(LazyTexture, MadeAtTheFirstUseOnTheRenderersThreadAsAsked) {
    testsupport::SoftwareCanvas canvas(2, 1);
    SDL_Surface* surface = OpaqueAndClear();
    struct Case {
        const char* name;
        std::optional<SDL_BlendMode> blend;
        std::optional<SDL_Color> tint;
        Uint32 opaque, clear; // 0xRRGGBB drawn over black
    } cases[] = {
        {"SDL's choice: the surface's alpha blends", {}, {}, 0xFFFFFF, 0x000000},
        {"not blended", SDL_BLENDMODE_NONE, {}, 0xFFFFFF, 0xFFFFFF},
        {"tinted", SDL_BLENDMODE_BLEND, SDL_Color{255, 0, 0, 255}, 0xFF0000, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<LazyTexture> texture;
        if (c.blend)
            texture.emplace(*c.blend);
        else
            texture.emplace();
        OnLoaderThread([&] {
            if (c.tint)
                texture->SetColorMod(c.tint->r, c.tint->g, c.tint->b);
            texture->Renew();
            EXPECT_EQ(texture->Get(surface), nullptr);
        });
        SDL_Texture* made = texture->Get(surface);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(texture->Get(surface), made) << "made once";
        canvas.Clear(0, 0, 0);
        SDL_RenderCopy(canvas.Renderer(), made, nullptr, nullptr);
        EXPECT_EQ(canvas.Pixel(0, 0) & 0xFFFFFFu, c.opaque);
        EXPECT_EQ(canvas.Pixel(1, 0) & 0xFFFFFFu, c.clear);
    }
    SDL_FreeSurface(surface);
}

TEST(LazyTexture, NoneIsMadeUntilRenewedNorAfterARelease) {
    testsupport::SoftwareCanvas canvas(2, 1);
    SDL_Surface* surface = OpaqueAndClear();
    LazyTexture texture;
    EXPECT_EQ(texture.Get(surface), nullptr) << "never renewed";
    texture.Renew();
    EXPECT_NE(texture.Get(surface), nullptr);
    texture.Release();
    EXPECT_EQ(texture.Get(surface), nullptr);

    // A frame written straight into the texture.
    LazyTexture frame;
    OnLoaderThread([&] { frame.Renew(); });
    SDL_Texture* made = frame.GetBlank(SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    ASSERT_NE(made, nullptr);
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    SDL_QueryTexture(made, &format, &access, &w, &h);
    EXPECT_EQ(format, static_cast<Uint32>(SDL_PIXELFORMAT_ABGR8888));
    EXPECT_EQ(access, SDL_TEXTUREACCESS_STREAMING);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    SDL_FreeSurface(surface);
}

} // namespace
