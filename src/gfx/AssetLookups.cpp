#include "gfx/AssetLookups.h"

#include "gfx/EmbeddedImages.h"

namespace {
SFont_Font* g_testMainFont = nullptr;
} // namespace

void SetMainFontForTesting(SFont_Font* font) {
    g_testMainFont = font;
}

SFont_Font* LookUpMainFont() {
    if (g_testMainFont)
        return g_testMainFont;
    // Stand-in until AssetManager::GetMainFont exists: the program's own small font,
    // so the status line and buttons are readable before a game font is loaded.
    return GetEmbeddedFont(EmbeddedFont::G1_7x8);
}

SFont_Font* LookUpDebugFont() {
    // Stand-in until AssetManager::GetDebugFont exists: the same embedded picture it loads.
    return GetEmbeddedFont(EmbeddedFont::Debug);
}

Bitmap* LookUpAsset(const Asset& asset) {
    (void)asset;
    // Wired to AssetManager::GetAsset (through GetState().GetAssetManager(), which may be
    // null) when the asset manager decodes pictures.
    return nullptr;
}

std::vector<SDL_Color> LookUpStockPalette(int number) {
    (void)number;
    // Wired to AssetManager::GetStockPalette when the stock palettes exist.
    return {};
}

std::vector<SDL_Color> LookUpAssetColorTable(const Asset& asset) {
    (void)asset;
    // Wired to AssetManager::GetAssetPalette and MakeColorTable when they exist.
    return {};
}

int LookUpBankroll() {
    // Wired to State::GetBankroll when the game state holds money.
    return 0;
}

int LookUpDosArtMode() {
    // Wired to the asset manager's DosArtMode when the DOS art is loaded.
    return 0;
}

bool LookUpZoneOverlaysOption() {
    // Wired to the "debug_show_zone_overlays" option of the asset manager.
    return false;
}
