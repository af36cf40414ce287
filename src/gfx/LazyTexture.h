#pragma once
// A texture made at its first use on the thread that draws, for pictures kept as plain surfaces
// or frames written straight into a texture. The scenes build their pictures while the game
// loads on a thread without the renderer, so the texture cannot be made with the picture.
#include <SDL.h>

#include <optional>

class LazyTexture {
  public:
    LazyTexture() = default;
    // Every texture made is set to `blend`; without it SDL's choice for the surface stands.
    explicit LazyTexture(SDL_BlendMode blend) : blend_(blend) {}
    ~LazyTexture();
    LazyTexture(const LazyTexture&) = delete;
    LazyTexture& operator=(const LazyTexture&) = delete;

    // Forgets the texture; the next Get makes a new one from what is there then.
    void Renew();
    // Forgets the texture; none is made until the next Renew.
    void Release();
    // Tints the texture there is and every one made later.
    void SetColorMod(Uint8 r, Uint8 g, Uint8 b);

    // The texture of `surface`: made at the first call after Renew on the thread that has the
    // renderer, the one made then afterwards; null before, without a surface or when SDL fails.
    SDL_Texture* Get(SDL_Surface* surface);
    // The same for a texture of that format, access (streaming, target) and size, drawn into
    // rather than made from a surface.
    SDL_Texture* GetBlank(Uint32 format, SDL_TextureAccess access, int w, int h);

  private:
    // Whether a texture is due and this thread may make it; clears the due flag then.
    SDL_Renderer* TakeDue();
    void Adopt(SDL_Texture* texture);

    SDL_Texture* texture_ = nullptr;
    bool due_ = false;
    std::optional<SDL_BlendMode> blend_;
    std::optional<SDL_Color> tint_;
};
