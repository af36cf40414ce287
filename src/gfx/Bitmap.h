#pragma once
// One editable picture (an SDL surface) paired with the texture the renderer draws.
// Every change of the surface rebuilds the texture, so the two never disagree. The texture is
// built when it is first drawn or asked for: the game decodes hundreds of pictures at start and
// shows a few, and each texture costs the renderer a zero-filled allocation.
// A copy shares its original's pixels (SDL counts a surface's owners) until either is changed:
// the scenes copy kept pictures to place them, and a copy of a large picture would otherwise
// take as much memory again. Whoever writes gets a surface of its own first.
#include "gfx/IDrawable.h"
#include "gfx/Renderer.h"

#include <SDL.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SDLSurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct SDLTextureDeleter {
    void operator()(SDL_Texture* t) const { DestroyTexture(t); }
};

// A decoded colour as the picture readers hand it over: r, g, b, a bytes.
struct BitmapColor {
    Uint8 r = 0, g = 0, b = 0, a = 255;
};

class Bitmap : public IDrawable {
  public:
    Bitmap();
    Bitmap(int w, int h, int depth);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    ~Bitmap() override;

    void CopyFrom(const Bitmap* other);
    // The other picture's pixels, shared, at its full size and without its place or tint (as
    // LoadFromSurface with its surface, without copying it).
    void LoadFromPicture(const Bitmap& other);
    void LoadBitmap(const std::string& path);
    void LoadFromSurface(const SDL_Surface* surface);
    void LoadFromColors(const std::vector<BitmapColor>& colors, int w, int h, bool opaque, bool keepBlack,
                        bool useAlpha);
    void SetSurface(SDL_Surface* surface);
    void Crop(const SDL_Rect& rect);

    // Cuts the rectangle (x, y, w, h) of this picture through a mask: target pixels
    // under mask colour (128, 16, 0) take this picture's colour, all others clear.
    void CreateMask(SDL_Surface* mask, SDL_Surface* target, int x, int y, int w, int h) const;
    // For internal callers that pass 32-bit surfaces and rectangles inside both.
    void CopyRegionWithMask(const std::function<bool(int, int)>& predicate, SDL_Surface* target, int x, int y,
                            int w, int h) const;
    // Overwrites the region at (dx, dy) with the overlay; its clear pixels clear the picture.
    void ApplyBumperOverlay(const Bitmap* overlay, int dx, int dy);

    // For changing the pixels or the surface's settings: a shared surface is copied first.
    SDL_Surface* GetSurface();
    // For reading only; the surface may be shared with copies of this picture.
    SDL_Surface* GetSurface() const { return surface_; }
    bool HasSurface() const { return surface_ != nullptr; }
    SDL_Texture* GetTexture() const;
    SDL_Rect GetRect() const { return rect_; }
    SDL_Rect GetSurfaceRect() const;
    void SetSourceRect(const SDL_Rect& rect) { source_ = rect; }
    SDL_Rect GetPictureRect() const { return source_; }

    void SetVisible(bool visible) override { this->visible = visible; }
    virtual void SetSize(int w, int h);
    virtual void SetPosition(int x, int y);
    virtual bool IsVisible() const { return visible; }

    void AlignVertically(int edge, bool withMargin);
    void PlaceAbove(const Bitmap& other);

    void Draw() override;
    void DrawRegion(const SDL_Rect& src, const SDL_Rect& dst);
    void UpdateTexture();
    // Tints the picture as drawn: set on the texture there is and on every one made later, so
    // it holds before the first draw and over every change of the surface.
    void SetColorMod(Uint8 r, Uint8 g, Uint8 b);
    void SaveSpritePng(int n) const;

  protected:
    // Makes the surface this picture's own before it is written to.
    void OwnSurface();
    void ReleaseTexture();
    // Marks the texture for a rebuild from the surface at its next use; with `blend` it then
    // blends (the surface's own alpha decides otherwise).
    void MakeTexture(bool blend = false);

    SDL_Rect rect_{0, 0, 0, 0};
    SDL_Surface* surface_ = nullptr;
    SDL_Rect source_{0, 0, 0, 0};

  private:
    mutable SDL_Texture* texture_ = nullptr;
    mutable bool textureDue_ = false;
    bool blendTexture_ = false;
    std::optional<SDL_Color> tint_;
    // A loaded picture says when its texture fails; drawn-on pictures (an empty label) do not.
    bool reportTextureFailure_ = false;
};
