/*
 * Swaps certain dialog and button colours for DOS palette entries while DOS art is on. Each
 * mapping compares its input with a few exact RGB values, picks a palette index by scheme or
 * button state, and fetches it through GetPaletteColor; other colours pass through unchanged.
 */
#include "gfx/DosColors.h"

#include "data/DosLibrary.h"
#include "gfx/AssetLookups.h"

#include <vector>

namespace {

SDL_Color ToSdl(const VlLibColor& c) {
    return SDL_Color{c.r, c.g, c.b, c.a};
}

} // namespace

bool IsDosArtInUse() {
    return LookUpDosArtMode() != 0;
}

// A colour with alpha 0 matches nothing, so it is never mapped.
bool IsColor(const SDL_Color& c, Uint8 r, Uint8 g, Uint8 b) {
    return c.a != 0 && c.r == r && c.g == g && c.b == b;
}
bool IsDialogGrey(const SDL_Color& c) {
    return IsColor(c, 144, 144, 144);
}
bool IsDialogGreen(const SDL_Color& c) {
    return IsColor(c, 0, 208, 0);
}

// A scheme of -1 means choose by the fill: dialog grey gives 15, anything else 1.
int GetDialogColorScheme(int scheme, const SDL_Color& fill) {
    if (scheme != -1)
        return scheme;
    return IsDialogGrey(fill) ? 15 : 1;
}

// In the order text, fill, border. A grey dialog with scheme -1 becomes 15 and so gets text 1,
// fill 5, border 4.
SchemeIndices GetSchemePaletteIndices(int scheme) {
    if (scheme == 7 || scheme == 14)
        return {1, 4, 1};
    if (scheme == 15)
        return {1, 5, 4};
    return {13, 9, 15};
}

SDL_Color GetPaletteColorForMode(int index, int dosArtMode) {
    // Keeps the index within the 16 entries: 17 becomes 1 and -1 becomes 15.
    const int i = index & 15;
    static const std::vector<VlLibColor> game2 = MakeEgaPalette(kDosColorIndexTable);
    static const std::vector<VlLibColor> game1 = MakeDefaultDosPalette(0);
    // Every mode but 2 takes the first game's palette, 0 included.
    return ToSdl(dosArtMode == 2 ? game2[static_cast<std::size_t>(i)] : game1[static_cast<std::size_t>(i)]);
}

SDL_Color GetPaletteColor(int index) {
    return GetPaletteColorForMode(index, LookUpDosArtMode());
}

SDL_Color MapDialogTextColor(int scheme, const SDL_Color& c) {
    if (!IsDosArtInUse())
        return c;
    if (IsColor(c, 0, 0, 0) || IsColor(c, 255, 255, 255))
        return GetPaletteColor(GetSchemePaletteIndices(scheme).text);
    return c;
}

SDL_Color MapDialogFillColor(int scheme, const SDL_Color& c) {
    if (!IsDosArtInUse())
        return c;
    if (IsDialogGrey(c) || IsDialogGreen(c))
        return GetPaletteColor(GetSchemePaletteIndices(scheme).fill);
    return c;
}

SDL_Color MapDialogBorderColor(int scheme, const SDL_Color& c) {
    if (!IsDosArtInUse())
        return c;
    if (IsColor(c, 255, 255, 255) || IsColor(c, 0, 111, 239))
        return GetPaletteColor(GetSchemePaletteIndices(scheme).border);
    return c;
}

SDL_Color MapButtonFaceColor(const SDL_Color& face) {
    if (IsDosArtInUse() && IsDialogGrey(face))
        return GetPaletteColor(5);
    return face;
}

// The face decides, not the border passed in: only a grey face gets a palette frame.
SDL_Color MapButtonBorderColor(bool isDefault, const SDL_Color& face, const SDL_Color& border) {
    if (IsDosArtInUse() && IsDialogGrey(face))
        return GetPaletteColor(isDefault ? 4 : 1);
    return border;
}
