#pragma once
// Pictures stored in the program: fonts, the checkbox art and the icon sheets, our own artwork
// (assets/images, drawn by tools/make_embedded_images.py).
#include <SDL.h>

#include <cstddef>
#include <span>

struct SFont_Font;

enum class EmbeddedImage {
    BeeFont,
    G1_7x8Font,
    DebugFont,
    CheckboxUnchecked,
    CheckboxChecked,
    KeyboardIcons,
    ControllerIcons
};
enum class EmbeddedFont { Bee, G1_7x8, Debug };

std::span<const unsigned char> GetEmbeddedImage(EmbeddedImage image);

// Decodes a picture held in memory through SDL_image; null (logged) on failure.
SDL_Surface* LoadImageFromMemory(const void* data, std::size_t size);
SDL_Surface* LoadEmbeddedImage(EmbeddedImage image);

// The font made from an embedded picture, built on first use and kept for the run;
// null when it cannot be built.
SFont_Font* GetEmbeddedFont(EmbeddedFont font);
