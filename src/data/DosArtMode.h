#pragma once

// Which art the running game shows; set by the asset manager when it loads the art and read
// wherever pictures or positions differ between the versions.
inline constexpr int kAmigaArt = 0;
inline constexpr int kGame1DosArt = 1;
inline constexpr int kGame2DosArt = 2;

void SetDosArtMode(int mode);
int GetDosArtMode();
bool IsGame1DosArt();
bool IsGame2DosArt();
inline bool IsDosArt() {
    return GetDosArtMode() != kAmigaArt;
}

// The player asked for the DOS art (whether or not its files are there). Wherever paint
// colours are offered, picked or mapped it selects the DOS colour set.
inline bool DosArtChosen = false;
