#include "gfx/Bitmap.h"

#include "gfx/PngHeader.h"
#include "gfx/PngImageData.h"
#include "gfx/Renderer.h"

#include <SDL_image.h>
#include <lodepng.h>

#include <cassert>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace {

Uint32 ReadPixel32(const SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
}

void WritePixel32(SDL_Surface* s, int x, int y, Uint32 v) {
    reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] = v;
}

// Where each channel sits in the pixels of a picture loaded from colours: red in the top byte,
// alpha in the lowest.
constexpr int kRedShift = 24;
constexpr int kGreenShift = 16;
constexpr int kBlueShift = 8;
constexpr int kAlphaShift = 0;

// Locks only the surfaces that need it and unlocks them when leaving the scope.
class SurfaceLock {
  public:
    explicit SurfaceLock(SDL_Surface* s) : s_(SDL_MUSTLOCK(s) ? s : nullptr) {
        if (s_)
            SDL_LockSurface(s_);
    }
    ~SurfaceLock() {
        if (s_)
            SDL_UnlockSurface(s_);
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

  private:
    SDL_Surface* s_;
};

SDL_Surface* Duplicate(const SDL_Surface* s) {
    return s ? SDL_ConvertSurface(const_cast<SDL_Surface*>(s), s->format, 0) : nullptr;
}

// A surface is shared only in the state a duplicate of it would start in (blending as its
// alpha says, no colour key or modulation), so a copy draws as it did when it was duplicated;
// and only when it owns its pixels.
bool Shareable(const SDL_Surface* s) {
    if (!s || s->format->palette || (s->flags & (SDL_PREALLOC | SDL_RLEACCEL | SDL_DONTFREE)))
        return false;
    SDL_Surface* surface = const_cast<SDL_Surface*>(s);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    Uint8 r = 0, g = 0, b = 0, a = 0;
    if (SDL_GetSurfaceBlendMode(surface, &mode) != 0 || SDL_GetSurfaceColorMod(surface, &r, &g, &b) != 0 ||
        SDL_GetSurfaceAlphaMod(surface, &a) != 0)
        return false;
    const SDL_BlendMode fresh = s->format->Amask ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    return mode == fresh && !SDL_HasColorKey(surface) && r == 255 && g == 255 && b == 255 && a == 255;
}

SDL_Surface* Share(SDL_Surface* s) {
    if (!Shareable(s))
        return Duplicate(s);
    ++s->refcount;
    return s;
}

// True the first time a given file (its path and length) is refused in this run: the same face is
// read again at every diner visit and the same sticker at every opening of the sticker dialog,
// and one line about it is enough. A file written anew under the same name is told about again.
// Guarded: faces and stickers are read on the main thread today, but the start-up steps run on
// a thread of their own beside it.
bool FirstRefusal(const std::string& path, std::size_t length) {
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::size_t>> refused;
    const std::lock_guard<std::mutex> lock(mutex);
    return refused.emplace(path, length).second;
}

// A picture keyed by a transparent grey, or by a transparent 16-bit colour, in the form
// KeepPictureChunks gives (the header, then the palette or the transparency, if any): SDL_image
// gives the first a surface of grey and alpha pairs it has no layout for, and keys the second by
// the low bytes of the transparent colour against the high bytes of the pixels.
bool KeyedWrongBySdlImage(const std::vector<unsigned char>& png) {
    constexpr std::size_t kFirstChunk = 8 + 12 + 13;
    if (png.size() < kFirstChunk + 8 || std::memcmp(&png[kFirstChunk + 4], "tRNS", 4) != 0)
        return false;
    const int depth = png[24], colour = png[25];
    return colour == 0 || (colour == 2 && depth == 16);
}

// The picture as 8-bit RGBA, 16-bit samples cut to their high byte and the transparent samples
// compared whole, as libpng (SDL_image's own decoder) gives them.
SDL_Surface* DecodeToRgba(const std::vector<unsigned char>& png) {
    std::vector<unsigned char> rgba;
    unsigned w = 0, h = 0;
    if (lodepng::decode(rgba, w, h, png, LCT_RGBA, 8) != 0)
        return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32,
                                                    SDL_PIXELFORMAT_RGBA32);
    if (!s)
        return nullptr;
    SurfaceLock lock(s);
    for (unsigned y = 0; y < h; ++y)
        std::memcpy(static_cast<Uint8*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
                    rgba.data() + static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(w) * 4);
    return s;
}

} // namespace

Bitmap::Bitmap() {
    visible = true;
}

Bitmap::Bitmap(int w, int h, int depth) {
    visible = true;
    surface_ = SDL_CreateRGBSurface(0, w, h, depth, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    MakeTexture();
    rect_ = {0, 0, w, h};
    source_ = {0, 0, w, h};
}

Bitmap::Bitmap(const Bitmap& other) : IDrawable(other) {
    rect_ = other.rect_;
    source_ = other.source_;
    tint_ = other.tint_;
    surface_ = Share(other.surface_);
    MakeTexture();
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this != &other)
        CopyFrom(&other);
    return *this;
}

Bitmap::~Bitmap() {
    ReleaseTexture();
    SDL_FreeSurface(surface_);
}

void Bitmap::CopyFrom(const Bitmap* other) {
    if (!other || other == this)
        return;
    visible = other->visible;
    rect_ = other->rect_;
    source_ = other->source_;
    tint_ = other->tint_;
    ReleaseTexture();
    SDL_Surface* shared = Share(other->surface_);
    SDL_FreeSurface(surface_);
    surface_ = shared;
    MakeTexture();
}

void Bitmap::LoadFromPicture(const Bitmap& other) {
    if (&other == this)
        return;
    if (!other.surface_) {
        LoadFromSurface(nullptr);
        return;
    }
    SDL_Surface* shared = Share(other.surface_);
    if (!shared) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Could not copy surface: %s", SDL_GetError());
        return;
    }
    SDL_FreeSurface(surface_);
    surface_ = shared;
    MakeTexture();
    reportTextureFailure_ = true;
    rect_ = {0, 0, shared->w, shared->h};
    source_ = rect_;
}

SDL_Surface* Bitmap::GetSurface() {
    OwnSurface();
    return surface_;
}

void Bitmap::OwnSurface() {
    if (!surface_ || surface_->refcount <= 1)
        return;
    if (SDL_Surface* own = Duplicate(surface_)) {
        SDL_FreeSurface(surface_);
        surface_ = own;
    }
}

void Bitmap::ReleaseTexture() {
    DestroyTexture(texture_);
    textureDue_ = false;
}

void Bitmap::MakeTexture(bool blend) {
    ReleaseTexture();
    // Made at the first draw with a renderer: pictures decoded while the window opens (or in a
    // test without a renderer) get theirs then.
    textureDue_ = surface_ != nullptr;
    blendTexture_ = blend;
    reportTextureFailure_ = false;
}

SDL_Texture* Bitmap::GetTexture() const {
    SDL_Renderer* renderer = GetRenderer();
    if (!textureDue_ || !renderer)
        return texture_;
    textureDue_ = false;
    if (surface_) {
        texture_ = SDL_CreateTextureFromSurface(renderer, surface_);
        if (!texture_ && reportTextureFailure_)
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Could not create SDL texture: %s", SDL_GetError());
        else if (texture_ && blendTexture_)
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        if (texture_ && tint_)
            SDL_SetTextureColorMod(texture_, tint_->r, tint_->g, tint_->b);
    }
    return texture_;
}

void Bitmap::SetColorMod(Uint8 r, Uint8 g, Uint8 b) {
    tint_ = SDL_Color{r, g, b, 255};
    if (texture_)
        SDL_SetTextureColorMod(texture_, r, g, b);
}

void Bitmap::UpdateTexture() {
    MakeTexture(true);
}

void Bitmap::LoadBitmap(const std::string& path) {
    // Only PNG files from the player's folder come here; the decoder is trusted with a file
    // only once its header shows a picture the game could show, and it sees only the chunks
    // such a picture is drawn from.
    const PngPictureBytes picture = ReadPngPictureBytes(path, kPictureMaxFileBytes);
    const PngHeader header = ParsePngHeader(picture.bytes.data(), picture.bytes.size());
    // A picture cut off before its size is told with its damage below, as a picture, not as some
    // other file.
    const bool unread = header.status != PngHeader::kOk && !picture.damage;
    if (unread || header.width > kPictureMaxWidth || header.height > kPictureMaxHeight) {
        if (FirstRefusal(path, picture.fileBytes))
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "Bitmap::LoadBitmap: %s is not a PNG of at most %dx%d in %ju bytes, not loaded",
                        path.c_str(), kPictureMaxWidth, kPictureMaxHeight, kPictureMaxFileBytes);
        return;
    }
    // The decoder works through the image data to its end, however far past the last row it
    // unpacks and however many blocks holding nothing it is made of; it is given the rows alone.
    std::vector<unsigned char> rows;
    const PngImageDataCheck data = picture.damage
                                       ? PngImageDataCheck{}
                                       : CheckPngImageData(picture.bytes.data(), picture.bytes.size(), &rows);
    const char* damage = picture.damage ? picture.damage
                         : data.damaged ? "its image data is damaged"
                                        : nullptr;
    const bool refused = damage || data.tooLong || data.tooMuch;
    if (refused && FirstRefusal(path, picture.fileBytes)) {
        if (damage)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Bitmap::LoadBitmap: %s: %s, not loaded", path.c_str(),
                        damage);
        else if (data.tooLong)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                        "Bitmap::LoadBitmap: %s holds %ju bytes of image data for the %ju bytes of its %dx%d "
                        "picture, not loaded",
                        path.c_str(), static_cast<std::uintmax_t>(data.packed),
                        static_cast<std::uintmax_t>(data.needed), header.width, header.height);
        else
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                        "Bitmap::LoadBitmap: %s unpacks to more than the %ju bytes of its %dx%d picture, not "
                        "loaded",
                        path.c_str(), static_cast<std::uintmax_t>(data.needed), header.width, header.height);
    }
    if (refused)
        return;
    const std::vector<unsigned char> bytes =
        PngWithStoredImageData(picture.bytes.data(), picture.bytes.size(), rows);
    SDL_Surface* loaded = nullptr;
    if (KeyedWrongBySdlImage(bytes)) {
        loaded = DecodeToRgba(bytes);
    } else {
        SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        loaded = stream ? IMG_LoadTyped_RW(stream, 1, "PNG") : nullptr;
    }
    if (!loaded) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Bitmap::LoadBitmap error, could not load surface %s\n",
                    path.c_str());
        return;
    }
    SDL_FreeSurface(surface_);
    surface_ = loaded;
    MakeTexture();
    rect_ = {0, 0, loaded->w, loaded->h};
    source_ = rect_;
    SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION, "Loaded bitmap %s, size %d x %d\n", path.c_str(), loaded->w,
                 loaded->h);
}

void Bitmap::LoadFromSurface(const SDL_Surface* source) {
    if (!source) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Source surface is null!");
        return;
    }
    SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, source->w, source->h, source->format->BitsPerPixel,
                                                       source->format->format);
    if (!copy) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Could not create surface: %s", SDL_GetError());
        return;
    }
    // Copy the pixels as they are, alpha included, rather than blending them onto the copy.
    SDL_Surface* src = const_cast<SDL_Surface*>(source);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(src, &mode);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    if (source->format->palette && copy->format->palette)
        SDL_SetPaletteColors(copy->format->palette, source->format->palette->colors, 0,
                             source->format->palette->ncolors);
    const int rc = SDL_BlitSurface(src, nullptr, copy, nullptr);
    SDL_SetSurfaceBlendMode(src, mode);
    if (rc != 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Could not copy surface: %s", SDL_GetError());
        SDL_FreeSurface(copy);
        return;
    }
    SDL_FreeSurface(surface_);
    surface_ = copy;
    MakeTexture();
    reportTextureFailure_ = true;
    rect_ = {0, 0, copy->w, copy->h};
    source_ = rect_;
}

void Bitmap::LoadFromColors(const std::vector<BitmapColor>& colors, int w, int h, bool opaque, bool keepBlack,
                            bool useAlpha) {
    if (w < 0 || h < 0 || colors.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                     "The size of the color vector does not match the specified width and height.");
        return;
    }
    SDL_Surface* s = SDL_CreateRGBSurface(0, w, h, 32, Uint32{0xFF} << kRedShift, Uint32{0xFF} << kGreenShift,
                                          Uint32{0xFF} << kBlueShift, Uint32{0xFF} << kAlphaShift);
    if (!s) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Could not create SDL surface: %s", SDL_GetError());
        return;
    }
    {
        // The surface's layout is fixed above, so each pixel is packed here rather than asking
        // SDL to map every one of the game's pictures pixel by pixel.
        SurfaceLock lock(s);
        for (int y = 0; y < h; ++y) {
            const BitmapColor* from = colors.data() + static_cast<std::size_t>(y) * w;
            Uint32* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < w; ++x) {
                const BitmapColor& c = from[x];
                Uint8 alpha;
                if (opaque)
                    alpha = 255;
                else if (useAlpha)
                    alpha = c.a;
                else if (keepBlack)
                    alpha = 255;
                else
                    alpha = (c.r == 0 && c.g == 0 && c.b == 0) ? 0 : 255;
                to[x] = Uint32{c.r} << kRedShift | Uint32{c.g} << kGreenShift | Uint32{c.b} << kBlueShift |
                        Uint32{alpha} << kAlphaShift;
            }
        }
    }
    SDL_FreeSurface(surface_);
    surface_ = s;
    UpdateTexture();
    reportTextureFailure_ = true;
    source_ = {0, 0, w, h};
}

void Bitmap::SetSurface(SDL_Surface* surface) {
    if (surface != surface_)
        SDL_FreeSurface(surface_);
    surface_ = surface;
    UpdateTexture();
}

void Bitmap::Crop(const SDL_Rect& rect) {
    if (!surface_)
        return;
    const SDL_PixelFormat* f = surface_->format;
    SDL_Surface* cropped =
        SDL_CreateRGBSurface(0, rect.w, rect.h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    if (!cropped) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "SDL_CreateRGBSurface failed: %s", SDL_GetError());
        return;
    }
    SDL_Rect src = rect;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(surface_, &mode);
    SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(surface_, &src, cropped, nullptr);
    // The old surface may live on in a copy of this picture, as it was.
    SDL_SetSurfaceBlendMode(surface_, mode);
    SDL_FreeSurface(surface_);
    surface_ = cropped;
    MakeTexture();
}

void Bitmap::CreateMask(SDL_Surface* mask, SDL_Surface* target, int x, int y, int w, int h) const {
    if (!surface_ || !mask || !target)
        return;
    const int srcBpp = surface_->format->BytesPerPixel;
    const int maskBpp = mask->format->BytesPerPixel;
    const int targetBpp = target->format->BytesPerPixel;
    if (srcBpp != 4 || maskBpp != 4 || targetBpp != 4) {
        SDL_LogError(
            SDL_LOG_CATEGORY_APPLICATION, "CreateMask requires 32bpp surfaces (src %d, mask %d, target %d)",
            surface_->format->BitsPerPixel, mask->format->BitsPerPixel, target->format->BitsPerPixel);
        return;
    }
    if (x < 0 || y < 0 || x + w > surface_->w || y + h > surface_->h) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Rectangle exceeds the bounds of the surface surface!\n");
        return;
    }
    if (mask->w < w || mask->h < h) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Mask dimensions are smaller than the rectangle area!\n");
        return;
    }
    // The target is written at (0..w, 0..h); a smaller target would be written past its end.
    if (target->w < w || target->h < h) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Rectangle exceeds the bounds of the surface surface!\n");
        return;
    }
    SurfaceLock l1(surface_), l2(mask), l3(target);
    int matched = 0;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            Uint8 r, g, b;
            SDL_GetRGB(ReadPixel32(mask, i, j), mask->format, &r, &g, &b);
            if (r == 128 && g == 16 && b == 0) {
                Uint8 sr, sg, sb;
                SDL_GetRGB(ReadPixel32(surface_, x + i, y + j), surface_->format, &sr, &sg, &sb);
                WritePixel32(target, i, j, SDL_MapRGBA(target->format, sr, sg, sb, 255));
                ++matched;
            } else {
                WritePixel32(target, i, j, SDL_MapRGBA(target->format, 0, 0, 0, 0));
            }
        }
    }
    if (matched == 0)
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "CreateMask: no mask-coloured pixels in %dx%d mask - result is fully transparent",
                    mask->w, mask->h);
}

void Bitmap::CopyRegionWithMask(const std::function<bool(int, int)>& predicate, SDL_Surface* target, int x,
                                int y, int w, int h) const {
    assert(surface_ && target);
    assert(surface_->format->BytesPerPixel == 4 && target->format->BytesPerPixel == 4);
    assert(x >= 0 && y >= 0 && x + w <= surface_->w && y + h <= surface_->h);
    assert(w <= target->w && h <= target->h);
    SurfaceLock l1(surface_), l2(target);
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            Uint8 r, g, b;
            SDL_GetRGB(ReadPixel32(surface_, x + i, y + j), surface_->format, &r, &g, &b);
            const Uint8 a = predicate(i, j) ? 255 : 0;
            WritePixel32(target, i, j, SDL_MapRGBA(target->format, r, g, b, a));
        }
    }
}

void Bitmap::ApplyBumperOverlay(const Bitmap* overlay, int dx, int dy) {
    if (!surface_ || !overlay || !overlay->surface_) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "ApplyBumperOverlay: Invalid surfaces");
        return;
    }
    SDL_Surface* src = overlay->surface_;
    OwnSurface();
    {
        SurfaceLock l1(surface_), l2(src);
        const int bpp = surface_->format->BytesPerPixel;
        const int srcBpp = src->format->BytesPerPixel;
        for (int j = 0; j < src->h; ++j) {
            const int ty = dy + j;
            if (ty >= surface_->h)
                break;
            if (ty < 0)
                continue;
            for (int i = 0; i < src->w; ++i) {
                const int tx = dx + i;
                if (tx >= surface_->w)
                    break;
                if (tx < 0)
                    continue;
                Uint32 pixel = 0;
                std::memcpy(&pixel, static_cast<const Uint8*>(src->pixels) + j * src->pitch + i * srcBpp,
                            static_cast<std::size_t>(srcBpp > 4 ? 4 : srcBpp));
                Uint8 r, g, b, a;
                SDL_GetRGBA(pixel, src->format, &r, &g, &b, &a);
                const Uint32 out = a != 0 ? SDL_MapRGBA(surface_->format, r, g, b, a)
                                          : SDL_MapRGBA(surface_->format, 0, 0, 0, 0);
                std::memcpy(static_cast<Uint8*>(surface_->pixels) + ty * surface_->pitch + tx * bpp, &out,
                            static_cast<std::size_t>(bpp > 4 ? 4 : bpp));
            }
        }
    }
    UpdateTexture();
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Applied bumper overlay at offset (%d, %d)", dx, dy);
}

SDL_Rect Bitmap::GetSurfaceRect() const {
    if (!surface_)
        return {0, 0, 0, 0};
    return {0, 0, surface_->w, surface_->h};
}

void Bitmap::SetSize(int w, int h) {
    rect_.w = w;
    rect_.h = h;
}

void Bitmap::SetPosition(int x, int y) {
    rect_.x = x;
    rect_.y = y;
}

void Bitmap::AlignVertically(int edge, bool withMargin) {
    const int margin = withMargin ? 10 : 0;
    rect_.y = edge == 1 ? margin : 200 - rect_.h - margin;
}

void Bitmap::PlaceAbove(const Bitmap& other) {
    rect_.y = other.rect_.y - rect_.h;
}

void Bitmap::Draw() {
    if (!visible)
        return;
    SDL_Texture* texture = GetTexture();
    SDL_Renderer* renderer = GetRenderer();
    if (!texture || !renderer)
        return;
    const bool useSource = source_.w > 0 && source_.h > 0;
    SDL_RenderCopy(renderer, texture, useSource ? &source_ : nullptr, &rect_);
}

void Bitmap::DrawRegion(const SDL_Rect& src, const SDL_Rect& dst) {
    SDL_Renderer* renderer = GetRenderer();
    SDL_Texture* texture = GetTexture();
    if (!texture || !renderer || src.w <= 0 || src.h <= 0)
        return;
    SDL_RenderCopy(renderer, texture, &src, &dst);
}

void Bitmap::SaveSpritePng(int n) const {
    if (!surface_)
        return;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_ABGR8888, 0);
    if (!rgba) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to convert surface: %s", SDL_GetError());
        return;
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    {
        SurfaceLock lock(rgba);
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                        static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch,
                        static_cast<std::size_t>(rgba->w) * 4);
    }
    const unsigned w = static_cast<unsigned>(rgba->w), h = static_cast<unsigned>(rgba->h);
    SDL_FreeSurface(rgba);
    char name[64];
    SDL_snprintf(name, sizeof name, "sprite_%d.png", n);
    const unsigned error = lodepng_encode32_file(name, pixels.data(), w, h);
    if (error)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to save PNG file: %s", lodepng_error_text(error));
}
