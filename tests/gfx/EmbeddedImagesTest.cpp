/*
 * Checks that the pictures built into the program decode to usable surfaces. Fonts are measured
 * through SFont, which finds glyphs by marker runs in the surface's top row, so a wrongly decoded
 * picture shows up as wrong markers or widths. Checkbox images are loaded as surfaces that the
 * caller frees.
 */
#include "gfx/EmbeddedImages.h"

#include "gfx/SFont/SFont.h"

#include <gtest/gtest.h>

namespace {

TEST(EmbeddedImages, FontsDecodeAtTheirSizesAndMeasureEveryPrintableCharacter) {
    struct Case {
        EmbeddedFont font;
        int w, h;
    } cases[] = {{EmbeddedFont::Bee, 940, 17}, {EmbeddedFont::G1_7x8, 753, 9}, {EmbeddedFont::Debug, 564, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        SFont_Font* font = GetEmbeddedFont(c.font);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->surface->w, c.w);
        EXPECT_EQ(font->surface->h, c.h);
        // The marker row isn't part of the text, so a 17 pixel high surface gives a text height of
        // 16.
        EXPECT_EQ(SFont_TextHeight(font), c.h - 1);
        // 94 glyphs need 95 marker runs; a missing one would measure as '!'.
        EXPECT_EQ(font->marker_count, 2 * 95);
        for (char ch = '!'; ch <= '~'; ++ch) {
            const char text[2] = {ch, '\0'};
            EXPECT_GT(SFont_TextWidth(font, text), 0) << ch;
        }
        EXPECT_GT(SFont_TextWidth(font, "W"), SFont_TextWidth(font, "i"));
    }
}

TEST(EmbeddedImages, CheckboxPicturesAndBadBytes) {
    for (EmbeddedImage image : {EmbeddedImage::CheckboxUnchecked, EmbeddedImage::CheckboxChecked}) {
        SDL_Surface* s = LoadEmbeddedImage(image);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 14);
        EXPECT_EQ(s->h, 14);
        SDL_FreeSurface(s);
    }
    // Bytes that are no image must give null.
    const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(LoadImageFromMemory(junk, sizeof junk), nullptr);
}

} // namespace
