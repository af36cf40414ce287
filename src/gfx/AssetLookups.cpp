/*
 * Fetches fonts, pictures, palettes and a few settings from the global game state, so callers need
 * not know the asset manager. The manager is looked up afresh on each call, and when there is none
 * the functions that need it return a fallback.
 */
#include "gfx/AssetLookups.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "game/State.h"
#include "gfx/EmbeddedImages.h"

namespace {

// Borrowed, not owned: the font must outlive its use here, and setting null brings back the normal
// lookup.
SFont_Font* g_testMainFont = nullptr;

// Can be null before a game is loaded, so each caller tests it first.
AssetManager* Assets() {
    return GetState().GetAssetManager();
}

std::vector<SDL_Color> ToSdlColors(const std::vector<VlLibColor>& colors) {
    std::vector<SDL_Color> out(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i)
        out[i] = SDL_Color{colors[i].r, colors[i].g, colors[i].b, colors[i].a};
    return out;
}

} // namespace

void SetMainFontForTesting(SFont_Font* font) {
    g_testMainFont = font;
}

SFont_Font* LookUpMainFont() {
    if (g_testMainFont)
        return g_testMainFont;
    if (AssetManager* assets = Assets(); assets && assets->GetMainFont())
        return assets->GetMainFont();
    // Before a game is loaded (the setup screens, tests) the program's own small font keeps
    // the status line and buttons readable.
    return GetEmbeddedFont(EmbeddedFont::G1_7x8);
}

// The font set for testing has no effect on this one.
SFont_Font* LookUpDebugFont() {
    if (AssetManager* assets = Assets(); assets && assets->GetDebugFont())
        return assets->GetDebugFont();
    return GetEmbeddedFont(EmbeddedFont::Debug);
}

Bitmap* LookUpAsset(const Asset& asset) {
    AssetManager* assets = Assets();
    return assets ? assets->GetAsset(asset) : nullptr;
}

std::vector<SDL_Color> LookUpStockPalette(int number) {
    AssetManager* assets = Assets();
    return assets ? ToSdlColors(assets->GetStockPalette(number)) : std::vector<SDL_Color>{};
}

// The palette goes through MakeColorTable before conversion, unlike a stock palette, which is
// converted directly.
std::vector<SDL_Color> LookUpAssetColorTable(const Asset& asset) {
    AssetManager* assets = Assets();
    if (!assets)
        return {};
    return ToSdlColors(MakeColorTable(assets->GetAssetPalette(asset), true));
}

int LookUpBankroll() {
    return GetState().GetBankroll();
}

int LookUpDosArtMode() {
    return GetDosArtMode();
}

bool LookUpZoneOverlaysOption() {
    AssetManager* assets = Assets();
    return assets && assets->ShowZoneOverlays();
}
