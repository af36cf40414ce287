/*
 * Keeps one message with an end time and draws it as a small boxed picture. ShowToast only stores
 * text and time; DrawToast makes the picture when first needed and reuses it until the text
 * changes.
 */
#include "app/Toast.h"

#include "app/PlayClock.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/SFont/SFont.h"

#include <cstdint>
#include <memory>

namespace {

constexpr std::uint64_t kToastMs = 2500;

std::string g_text;
// 0 means nothing to show, as the clock is then always at or past it.
std::uint64_t g_shownUntil = 0;
std::unique_ptr<Bitmap> g_picture;
std::string g_renderedText;
int g_renderCount = 0;

// The box leaves 3 pixels at each side of the text and 2 above and below: text of 100 x 8 gives
// 106 x 12.
void RenderToast(SFont_Font* font) {
    const int w = SFont_TextWidth(font, g_text.c_str()) + 6;
    const int h = SFont_TextHeight(font) + 4;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 180));
    SFont_Write(surface, font, 3, 2, g_text.c_str());
    // The copy into the picture keeps the box's alpha of 180.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    auto picture = std::make_unique<Bitmap>();
    picture->LoadFromSurface(surface);
    picture->SetPosition(4, 4);
    picture->SetVisible(true);
    SDL_FreeSurface(surface);
    g_picture = std::move(picture);
    g_renderedText = g_text;
    ++g_renderCount;
}

} // namespace

void ShowToast(const std::string& text) {
    g_text = text;
    g_shownUntil = GetRealTicks() + kToastMs;
}

void ShowToast(const char* text) {
    ShowToast(std::string(text ? text : ""));
}

void DrawToast() {
    if (GetRealTicks() >= g_shownUntil)
        return;
    // Showing the same text again only extends its time. Without a font nothing is cached, so the
    // next frame tries again.
    if (!g_picture || g_text != g_renderedText) {
        SFont_Font* font = LookUpMainFont();
        if (!font)
            return;
        RenderToast(font);
    }
    if (g_picture)
        g_picture->Draw();
}

// Starting from zero makes a failed query read as 0 x 0, which StartRecording turns down.
void GetRenderTargetSize(SDL_Renderer* renderer, int* w, int* h) {
    *w = 0;
    *h = 0;
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer))
        SDL_QueryTexture(target, nullptr, nullptr, w, h);
    else
        SDL_GetRendererOutputSize(renderer, w, h);
}

const std::string& GetToastTextForTesting() {
    return g_text;
}

int GetToastRenderCountForTesting() {
    return g_renderCount;
}

void ReleaseToast() {
    ResetToastForTesting();
}

void ResetToastForTesting() {
    g_text.clear();
    g_shownUntil = 0;
    g_picture.reset();
    g_renderedText.clear();
    g_renderCount = 0;
}
