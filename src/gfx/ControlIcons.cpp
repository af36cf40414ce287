/*
 * Cuts key and button pictures out of two lazily decoded sheets and joins them into strips.
 * MakeStrip finds each cell through GetSheet and CellRect, copies it into its place, then has
 * Recolor reduce the result to two tones. The sheets are shared by all calls until FreeSheets
 * drops them, while a finished strip belongs to the caller.
 */
#include "gfx/ControlIcons.h"

#include "gfx/EmbeddedImages.h"

namespace icons {

namespace {

SDL_Surface* g_keyboard = nullptr;
SDL_Surface* g_controller = nullptr;
bool g_loaded = false;

} // namespace

void LoadSheets() {
    if (g_loaded)
        return;
    // Set before decoding, so a sheet that fails is not decoded again on every call.
    g_loaded = true;
    g_keyboard = LoadEmbeddedImage(EmbeddedImage::KeyboardIcons);
    g_controller = LoadEmbeddedImage(EmbeddedImage::ControllerIcons);
    if (!g_keyboard || !g_controller)
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "control_icons: failed to decode an icon sheet");
}

SDL_Surface* GetSheet(int sheet) {
    LoadSheets();
    return sheet != 0 ? g_controller : g_keyboard;
}

// Index 14 is column 2 of row 1, which gives x 32, y 16.
SDL_Rect CellRect(int index) {
    return {(index % kCellsPerRow) * kCellSize, (index / kCellsPerRow) * kCellSize, kCellSize, kCellSize};
}

SDL_Surface* MakeStrip(const std::vector<Cell>& cells, SDL_Color light, SDL_Color dark) {
    if (cells.empty())
        return nullptr;
    const int width = static_cast<int>(cells.size()) * kCellSize;
    SDL_Surface* strip = SDL_CreateRGBSurfaceWithFormat(0, width, kCellSize, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!strip) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "control_icons: could not make a %dx%d strip: %s", width,
                    kCellSize, SDL_GetError());
        return nullptr;
    }
    // Starts fully transparent, so gaps and skipped cells stay clear; Recolor leaves pixels of
    // alpha 0 alone.
    SDL_FillRect(strip, nullptr, SDL_MapRGBA(strip->format, 0, 0, 0, 0));

    bool copied = false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        if (cell.index < 0)
            continue;
        SDL_Surface* sheet = GetSheet(cell.sheet);
        if (!sheet)
            continue;
        SDL_Rect source = CellRect(cell.index);
        // The whole cell must fit: index 14 needs a sheet at least 48 wide and 32 high. A cell
        // that does not fit leaves a gap, and the rest go on.
        if (sheet->w < source.x + kCellSize || sheet->h < source.y + kCellSize) {
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "control_icons: cell %d is off the sheet", cell.index);
            continue;
        }
        // Without blending the copy takes over the alpha of the sheet, which Recolor needs to tell
        // picture from background.
        SDL_SetSurfaceBlendMode(sheet, SDL_BLENDMODE_NONE);
        SDL_Rect dest{static_cast<int>(i) * kCellSize, 0, kCellSize, kCellSize};
        SDL_BlitSurface(sheet, &source, strip, &dest);
        copied = true;
    }
    if (!copied) {
        SDL_FreeSurface(strip);
        return nullptr;
    }
    Recolor(strip, light, dark);
    return strip;
}

void Recolor(SDL_Surface* surface, SDL_Color light, SDL_Color dark) {
    // Pixels are read and written as Uint32 below, so other pixel sizes are left alone.
    if (!surface || surface->format->BytesPerPixel != 4)
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "control_icons: could not lock a strip: %s",
                    SDL_GetError());
        return;
    }
    const Uint32 lightPixel = SDL_MapRGBA(surface->format, light.r, light.g, light.b, 255);
    const Uint32 darkPixel = SDL_MapRGBA(surface->format, dark.r, dark.g, dark.b, 255);
    for (int y = 0; y < surface->h; ++y) {
        // The pitch counts bytes and may exceed four times the width, so the step is taken before
        // the cast.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(row[x], surface->format, &r, &g, &b, &a);
            if (a != 0)
                row[x] = r >= 128 ? lightPixel : darkPixel;
        }
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

// Pointers handed out by GetSheet are dead after this; strips hold their own pixels and stay
// valid.
void FreeSheets() {
    SDL_FreeSurface(g_keyboard);
    SDL_FreeSurface(g_controller);
    g_keyboard = nullptr;
    g_controller = nullptr;
    g_loaded = false;
}

} // namespace icons
