#pragma once
// What the drawing code asks of the game's assets and state, in one place. Each
// lookup goes through the State's asset manager, which may be absent; absent means
// "not available", the same as a failed lookup.
#include "gfx/Asset.h"

#include <SDL.h>

#include <string>
#include <vector>

class Bitmap;
struct SFont_Font;

SFont_Font* LookUpMainFont();
SFont_Font* LookUpDebugFont();
Bitmap* LookUpAsset(const Asset& asset);
// Colour table of a stock palette (with its half-bright copy); empty when unknown.
std::vector<SDL_Color> LookUpStockPalette(int number);
// Colour table of a picture's palette (with its half-bright copy); empty when unknown.
std::vector<SDL_Color> LookUpAssetColorTable(const Asset& asset);
int LookUpBankroll();
// 0 Amiga art, 1 game 1's DOS art, 2 game 2's DOS art.
int LookUpDosArtMode();
bool LookUpZoneOverlaysOption();

// Tests hand the widgets a font of their own; null restores the normal lookup.
void SetMainFontForTesting(SFont_Font* font);
