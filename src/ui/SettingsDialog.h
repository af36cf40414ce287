#pragma once
// The settings page: the eight on/off gameplay and presentation options as list rows
// with a checkbox picture each. A click flips the option at once and writes the
// settings file; "Forget it" undoes every change made since the page was opened.
#include "ui/Dialog.h"

#include <functional>
#include <memory>

class AssetManager;
struct SFont_Font;

inline constexpr int kSettingsRowCount = 8;

std::unique_ptr<Dialog> MakeSettingsDialog(SFont_Font* font, std::function<void()> close);
// Frees the checkbox pictures; the next MakeSettingsDialog decodes them again.
void FreeSettingsDialogArt();

// The option table, by row 0 .. 7.
const char* GetSettingsRowLabel(int row);
bool GetSettingsRowDefault(int row);

// Re-applies every owned car's weight class after the bug-fix option changed, so the
// cars' figures follow it. The game state hands this in once it has owned cars.
void SetSettingsOwnedCarsRefresh(std::function<void()> refresh);
// Tests hand in an asset manager of their own; null goes back to the game state's.
void SetSettingsAssetsForTesting(AssetManager* assets);
