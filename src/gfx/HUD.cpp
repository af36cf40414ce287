/*
 * Shows a status line made of two 320x10 bitmaps, a filled background and a transparent text line
 * above it. SetText remembers the bankroll it wrote, and Draw compares that with the current one
 * and writes the line again when they differ. An empty lastBankroll_ marks plain text, which Draw
 * leaves as it is. A new HUD stays hidden until SetVisible(true).
 */
#include "gfx/HUD.h"

#include "gfx/AssetLookups.h"
#include "gfx/DosColors.h"
#include "gfx/SFont/SFont.h"

#include <cstdio>

HUD::HUD(const std::vector<SDL_Color>& palette, int backgroundIndex, int textIndex) {
    backgroundLine_.SetPosition(0, 190);
    textLine_.SetPosition(0, 191);
    backgroundLine_.SetVisible(true);
    textLine_.SetVisible(true);
    if (IsDosArtInUse()) {
        background_ = {85, 85, 85, 255};
        textColor_ = {255, 85, 85, 255};
    } else {
        // A palette without these entries (not loaded yet) leaves black and white.
        const auto has = [&palette](int i) { return i >= 0 && static_cast<std::size_t>(i) < palette.size(); };
        if (has(backgroundIndex))
            background_ = palette[static_cast<std::size_t>(backgroundIndex)];
        if (has(textIndex))
            textColor_ = palette[static_cast<std::size_t>(textIndex)];
    }
}

HUD::HUD(int stockPalette, int backgroundIndex, int textIndex)
    : HUD(LookUpStockPalette(stockPalette), backgroundIndex, textIndex) {}

void HUD::Clear() {
    if (SDL_Surface* s = textLine_.GetSurface())
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    if (SDL_Surface* s = backgroundLine_.GetSurface()) {
        const Uint32 c = SDL_MapRGBA(s->format, background_.r, background_.g, background_.b, 255);
        SDL_FillRect(s, &fillLeft_, c);
        SDL_FillRect(s, &fillRight_, c);
    }
    textLine_.UpdateTexture();
    backgroundLine_.UpdateTexture();
}

// Changes only the surface; the caller must run UpdateTexture afterwards for the text to show.
void HUD::WriteText(int x, int y, const std::string& text) {
    SDL_Surface* s = textLine_.GetSurface();
    if (!s)
        return;
    SDL_SetSurfaceColorMod(s, textColor_.r, textColor_.g, textColor_.b);
    SFont_Write(s, LookUpMainFont(), x, y, text.c_str());
}

void HUD::SetText(const std::string& text) {
    Clear();
    // Draw passes text_ itself, which needs no copy.
    if (&text != &text_)
        text_ = text;
    lastBankroll_ = LookUpBankroll();
    char money[30];
    // The longest result is 11 characters of label and 11 for -2147483648, 23 bytes with the end
    // mark, so it fits.
    std::snprintf(money, sizeof money, "Bankroll: $%d", *lastBankroll_);
    WriteText(2, 0, money);
    WriteText(100, 0, text_);
    textLine_.UpdateTexture();
}

void HUD::SetPlainText(const std::string& text) {
    Clear();
    // Stops Draw from replacing this line when the money changes. text_ keeps the last text given
    // to SetText.
    lastBankroll_.reset();
    WriteText(2, 0, text);
    textLine_.UpdateTexture();
}

// Adds to the line without clearing it; the next SetText, also one caused by a bankroll change,
// wipes the addition.
void HUD::DrawTextAt(int x, int y, const std::string& text) {
    WriteText(x, y, text);
    textLine_.UpdateTexture();
}

void HUD::Draw() {
    if (!visible)
        return;
    if (lastBankroll_ && *lastBankroll_ != LookUpBankroll())
        SetText(text_);
    backgroundLine_.Draw();
    textLine_.Draw();
}

void HUD::SetVisible(bool v) {
    visible = v;
    textLine_.SetVisible(v);
}
