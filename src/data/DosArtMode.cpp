#include "data/DosArtMode.h"

namespace {
// Only the main thread reads and writes it.
int gDosArtMode = kAmigaArt;
} // namespace

void SetDosArtMode(int mode) {
    gDosArtMode = mode;
}
int GetDosArtMode() {
    return gDosArtMode;
}
bool IsGame1DosArt() {
    return gDosArtMode == kGame1DosArt;
}
bool IsGame2DosArt() {
    return gDosArtMode == kGame2DosArt;
}
