/*
 * Puts off making an SDL texture until it is asked for and a renderer exists. Renew marks one as
 * due; Get and GetBlank claim that mark through TakeDue and hand the new texture to Adopt.
 */
#include "gfx/LazyTexture.h"

#include "gfx/Renderer.h"

LazyTexture::~LazyTexture() {
    DestroyTexture(texture_);
}

void LazyTexture::Renew() {
    DestroyTexture(texture_);
    due_ = true;
}

void LazyTexture::Release() {
    DestroyTexture(texture_);
    due_ = false;
}

void LazyTexture::SetColorMod(Uint8 r, Uint8 g, Uint8 b) {
    // Kept so that later textures get the tint too.
    tint_ = SDL_Color{r, g, b, 255};
    if (texture_)
        SDL_SetTextureColorMod(texture_, r, g, b);
}

SDL_Texture* LazyTexture::Get(SDL_Surface* surface) {
    if (SDL_Renderer* renderer = TakeDue(); renderer && surface)
        Adopt(SDL_CreateTextureFromSurface(renderer, surface));
    return texture_;
}

SDL_Texture* LazyTexture::GetBlank(Uint32 format, SDL_TextureAccess access, int w, int h) {
    if (SDL_Renderer* renderer = TakeDue())
        Adopt(SDL_CreateTexture(renderer, format, access, w, h));
    return texture_;
}

// Without a renderer the mark stays for a later call. Once claimed it is spent, even if creation
// then fails, until the next Renew.
SDL_Renderer* LazyTexture::TakeDue() {
    SDL_Renderer* renderer = due_ ? GetRenderer() : nullptr;
    if (renderer)
        due_ = false;
    return renderer;
}

void LazyTexture::Adopt(SDL_Texture* texture) {
    texture_ = texture;
    if (!texture_)
        return;
    if (blend_)
        SDL_SetTextureBlendMode(texture_, *blend_);
    if (tint_)
        SDL_SetTextureColorMod(texture_, tint_->r, tint_->g, tint_->b);
}
