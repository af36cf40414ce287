#include "gfx/Renderer.h"

#include "gfx/Bitmap.h"
#include "support/DrawFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// The game's data loads on a second thread while the window opens. That thread sees no
// renderer, so nothing it builds makes a texture there; what it built is drawn by the
// renderer's thread, which makes the textures at the first draw.
TEST(Renderer, OnlyTheThreadThatSetItDrawsAndPicturesBuiltElsewhereAreDrawnThere) {
    testsupport::SoftwareCanvas canvas(4, 4);
    ASSERT_EQ(GetRenderer(), canvas.Renderer());

    SDL_Renderer* seenByLoader = canvas.Renderer();
    std::unique_ptr<Bitmap> picture;
    std::thread loader([&] {
        seenByLoader = GetRenderer();
        picture = std::make_unique<Bitmap>();
        picture->LoadFromColors({{255, 0, 0, 255}, {0, 0, 255, 255}}, 2, 1, true, false, false);
        picture->SetSize(2, 1);
        picture->SetVisible(true);
        picture->Draw(); // draws nothing: this thread has no renderer
    });
    loader.join();
    EXPECT_EQ(seenByLoader, nullptr);
    EXPECT_EQ(GetRenderer(), canvas.Renderer());

    canvas.Clear(0, 0, 0);
    picture->SetPosition(1, 2);
    picture->Draw();
    EXPECT_EQ(canvas.Pixel(1, 2), 0xFFFF0000u);
    EXPECT_EQ(canvas.Pixel(2, 2), 0xFF0000FFu);
}

} // namespace
