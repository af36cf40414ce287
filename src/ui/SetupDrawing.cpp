// Drawing of the setup screens and the resources they share with the game picker.
#include "gfx/EmbeddedImages.h"
#include "gfx/SFont/SFont.h"
#include "ui/SetupScreen.h"

namespace fs = std::filesystem;

namespace {

// Text starts at x 5, so 310 leaves the same margin of 5 at the right of the 320 wide picture.
constexpr int kTextWidth = 310;

void Fill(SDL_Surface* picture, const SDL_Rect& rect, Uint8 r, Uint8 g, Uint8 b) {
    SDL_FillRect(picture, &rect, SDL_MapRGB(picture->format, r, g, b));
}

// The last name of the folder; a trailing separator does not count as one.
std::string LastName(const fs::path& folder) {
    // For "/games/x/" filename() is empty and the parent path "/games/x" gives "x". The root
    // folder has no name at all and gives an empty string.
    fs::path name = folder.filename();
    if (name.empty())
        name = folder.parent_path().filename();
    return name.string();
}

// Gives null when either the image cannot be decoded or SFont rejects it; the two messages tell
// the cases apart when log is set.
SFont_Font* MakeFont(EmbeddedImage image, bool log, const char* loadFailed, const char* initFailed) {
    const auto bytes = GetEmbeddedImage(image);
    SDL_Surface* surface = LoadImageFromMemory(bytes.data(), bytes.size());
    if (!surface) {
        if (log)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", loadFailed);
        return nullptr;
    }
    SFont_Font* font = SFont_InitFont(surface);
    if (!font && log)
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", initFailed);
    return font;
}

} // namespace

// The fonts are freed here, so whatever draws with them has to be gone before this object is.
SetupResources::~SetupResources() {
    if (picture)
        SDL_FreeSurface(picture);
    SFont_FreeFont(bee);
    SFont_FreeFont(small);
}

// Stops at the first failure, and what was loaded until then is left to the destructor. The layout
// numbers in the drawing functions assume the 320 by 200 size of the picture.
bool SetupResources::Load(bool logFailures) {
    bee = MakeFont(EmbeddedImage::BeeFont, logFailures, "ConfigScreen: failed to load embedded bee font",
                   "ConfigScreen: failed to init bee SFont");
    if (!bee)
        return false;
    small =
        MakeFont(EmbeddedImage::G1_7x8Font, logFailures, "ConfigScreen: failed to load embedded g1-7x8 font",
                 "ConfigScreen: failed to init g1-7x8 SFont");
    if (!small)
        return false;
    picture = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 32, SDL_PIXELFORMAT_ARGB8888);
    return picture != nullptr;
}

// Copies the page over the whole target but does not present it, so the caller can still draw
// buttons on top. The target is cleared even when no texture could be made.
void PresentSetupPicture(SDL_Renderer* renderer, SDL_Surface* picture) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture);
    SDL_RenderClear(renderer);
    if (texture) {
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_DestroyTexture(texture);
    }
}

void DrawFocusOutline(SDL_Renderer* renderer, const SDL_Rect& rect) {
    // Two pixels outside the button on each side: a button of 90 by 16 at 15, 178 gets an outline
    // of 94 by 20 at 13, 176.
    const SDL_Rect outline{rect.x - 2, rect.y - 2, rect.w + 4, rect.h + 4};
    SDL_SetRenderDrawColor(renderer, 255, 255, 0, 255);
    SDL_RenderDrawRect(renderer, &outline);
    // SDL_RenderClear uses the current draw colour, so without going back to black the next frame
    // would be cleared to yellow.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
}

void DrawSetupFrame(SDL_Surface* picture) {
    const int w = picture->w;
    const int h = picture->h;
    // The picture is reused from frame to frame; this fill also erases the previous page.
    SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 0, 208, 0));
    Fill(picture, {1, 1, w - 2, 1}, 255, 255, 255);
    Fill(picture, {1, h - 1, w - 2, 1}, 255, 255, 255);
    Fill(picture, {1, 1, 1, h - 2}, 255, 255, 255);
    Fill(picture, {w - 1, 1, 1, h - 2}, 255, 255, 255);
}

// Lays the page out from top to bottom with a running y, so the lines after an absent folder name
// or a longer pack list shift by themselves.
void DrawSetupMain(SDL_Surface* picture, const SFont_Font* bee, const SFont_Font* small,
                   const SetupState& state) {
    const int titleLine = SFont_TextHeight(bee) + 2;
    const int line = SFont_TextHeight(small) + 2;
    DrawSetupFrame(picture);
    SFont_WriteCenter(picture, bee, 4, "Quillvane Setup");

    int y = 4 + titleLine;
    SFont_WriteCenter(picture, small, y, "Welcome to Quillvane. You need to");
    y += line;
    SFont_WriteCenter(picture, small, y, "select where Vorlance 1 or 2");
    y += line;
    SFont_WriteCenter(picture, small, y, "game files are located.");
    y += 2 * line;

    if (!state.chosenFolder.empty()) {
        SFont_Write(picture, small, 5, y, ("Dir: " + LastName(state.chosenFolder)).c_str());
        y += line;
    }
    y += line / 2;
    for (const ZipPackStatus& status : state.chosenPacks) {
        // Both marks are nine characters long, padded with spaces.
        std::string text = status.found ? "[FOUND]  " : "[MISSING]";
        text += " " + status.pack.name;
        if (status.pack.required)
            text += " *";
        SFont_Write(picture, small, 5, y, text.c_str());
        y += line;
    }
    y += line / 2;
    if (!state.valid)
        SFont_WriteCenter(picture, small, y, "* one of these is required");
    // Advances whether or not the hint was drawn, so the last line does not jump when the folder
    // becomes valid.
    y += line;
    SFont_WriteCenter(picture, small, y, "or drop a folder or zip on this window");
}

void DrawFolderBrowser(SDL_Surface* picture, const SFont_Font* bee, const SFont_Font* small,
                       const SetupState& state, int rowHeight, int visibleRows) {
    const int top = SetupScreen::kListTop;
    const int r = rowHeight;
    DrawSetupFrame(picture);
    SFont_WriteCenter(picture, bee, 4, "Select folder");
    // The path loses its start, because its end names the current folder; the summary below loses
    // its end instead.
    SFont_Write(picture, small, 5, top - 2 * r - 2,
                ShortenFromStart(small, state.browsedFolder.string(), kTextWidth).c_str());
    SFont_Write(picture, small, 5, top - r - 2, CutToWidth(small, state.summary, kTextWidth).c_str());

    const int count = static_cast<int>(state.entryTexts.size());
    // Stops at the shorter of window and list: with 12 entries, 11 visible rows and a first row of
    // 5, rows 5 to 11 are drawn.
    const int end = std::min(state.firstVisible + visibleRows, count);
    for (int i = state.firstVisible; i < end; ++i) {
        const int y = top + (i - state.firstVisible) * r;
        if (i == state.selected) {
            // A yellow bar with a smaller green one on top leaves a yellow frame one pixel wide on
            // the sides; the text is drawn last, over both.
            Fill(picture, {3, y - 1, 314, r}, 255, 255, 0);
            Fill(picture, {4, y, 312, r - 2}, 0, 208, 0);
        }
        SFont_Write(picture, small, 7, y,
                    CutToWidth(small, state.entryTexts[static_cast<std::size_t>(i)], 306).c_str());
    }
    if (state.holdsGameFiles)
        SFont_WriteCenter(picture, small, 196 - 2 * r, "* folder holds game files");
    SFont_WriteCenter(picture, small, 197 - r, "Enter/A open   Esc/B cancel");
}
