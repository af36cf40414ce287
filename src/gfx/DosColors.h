#pragma once
// The DOS-art colour schemes of dialogs and buttons. Every mapping returns its colour
// unchanged unless the DOS art of either game is in use.
#include <SDL.h>

struct SchemeIndices {
    int text, fill, border;
};

bool IsDosArtInUse();
bool IsColor(const SDL_Color& c, Uint8 r, Uint8 g, Uint8 b);
bool IsDialogGrey(const SDL_Color& c);
bool IsDialogGreen(const SDL_Color& c);
int GetDialogColorScheme(int scheme, const SDL_Color& fill);
SchemeIndices GetSchemePaletteIndices(int scheme);
// Colour `index` (0..15) of the DOS palette of the art in use, alpha 255.
SDL_Color GetPaletteColor(int index);
// The same for an explicit DOS art mode (1 game 1's DOS art, 2 game 2's).
SDL_Color GetPaletteColorForMode(int index, int dosArtMode);

SDL_Color MapDialogTextColor(int scheme, const SDL_Color& c);
SDL_Color MapDialogFillColor(int scheme, const SDL_Color& c);
SDL_Color MapDialogBorderColor(int scheme, const SDL_Color& c);
SDL_Color MapButtonFaceColor(const SDL_Color& face);
SDL_Color MapButtonBorderColor(bool isDefault, const SDL_Color& face, const SDL_Color& border);
