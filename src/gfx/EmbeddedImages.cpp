/*
 * Gives access to PNG pictures linked into the program as byte arrays. LoadEmbeddedImage finds the
 * bytes with GetEmbeddedImage and decodes them through LoadImageFromMemory into a new surface that
 * the caller must free. GetEmbeddedFont builds on this but keeps its fonts, so callers share them
 * and must not free them.
 */
#include "gfx/EmbeddedImages.h"

#include "gfx/SFont/SFont.h"

#include <SDL_image.h>

// The arrays are declared without a length, so sizeof cannot be used here and each needs its own
// size constant.
extern const unsigned char quill_png_bee_font[];
extern const std::size_t quill_png_bee_font_size;
extern const unsigned char quill_png_g1_7x8_font[];
extern const std::size_t quill_png_g1_7x8_font_size;
extern const unsigned char quill_png_debug_font[];
extern const std::size_t quill_png_debug_font_size;
extern const unsigned char quill_png_checkbox_unchecked[];
extern const std::size_t quill_png_checkbox_unchecked_size;
extern const unsigned char quill_png_checkbox_checked[];
extern const std::size_t quill_png_checkbox_checked_size;
extern const unsigned char quill_png_keyboard_icons[];
extern const std::size_t quill_png_keyboard_icons_size;
extern const unsigned char quill_png_controller_icons[];
extern const std::size_t quill_png_controller_icons_size;

std::span<const unsigned char> GetEmbeddedImage(EmbeddedImage image) {
    switch (image) {
    case EmbeddedImage::BeeFont:
        return {quill_png_bee_font, quill_png_bee_font_size};
    case EmbeddedImage::G1_7x8Font:
        return {quill_png_g1_7x8_font, quill_png_g1_7x8_font_size};
    case EmbeddedImage::DebugFont:
        return {quill_png_debug_font, quill_png_debug_font_size};
    case EmbeddedImage::CheckboxUnchecked:
        return {quill_png_checkbox_unchecked, quill_png_checkbox_unchecked_size};
    case EmbeddedImage::CheckboxChecked:
        return {quill_png_checkbox_checked, quill_png_checkbox_checked_size};
    case EmbeddedImage::KeyboardIcons:
        return {quill_png_keyboard_icons, quill_png_keyboard_icons_size};
    case EmbeddedImage::ControllerIcons:
        return {quill_png_controller_icons, quill_png_controller_icons_size};
    }
    // Reached only by a value outside the enum; the empty span then fails to load and is logged.
    return {};
}

SDL_Surface* LoadImageFromMemory(const void* data, std::size_t size) {
    // SDL reads the bytes in place without copying, so they must stay valid until decoding ends.
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to create RWops from memory: %s", SDL_GetError());
        return nullptr;
    }
    // The 1 makes SDL_image close the stream, also when decoding fails.
    SDL_Surface* surface = IMG_Load_RW(rw, 1);
    if (!surface)
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to load image from memory: %s", SDL_GetError());
    return surface;
}

SDL_Surface* LoadEmbeddedImage(EmbeddedImage image) {
    const auto bytes = GetEmbeddedImage(image);
    return LoadImageFromMemory(bytes.data(), bytes.size());
}

SFont_Font* GetEmbeddedFont(EmbeddedFont which) {
    static SFont_Font* fonts[3] = {};
    static bool tried[3] = {};
    const auto i = static_cast<std::size_t>(which);
    if (!tried[i]) {
        // Marked before the attempt, so a font that fails stays null and is not decoded again.
        tried[i] = true;
        // Indexed by EmbeddedFont, so the order must match that enum: Debug is 2 and takes the
        // third entry.
        const EmbeddedImage images[3] = {EmbeddedImage::BeeFont, EmbeddedImage::G1_7x8Font,
                                         EmbeddedImage::DebugFont};
        SDL_Surface* surface = LoadEmbeddedImage(images[i]);
        // The surface is not freed here because the font goes on drawing from it.
        fonts[i] = SFont_InitFont(surface);
    }
    return fonts[i];
}
