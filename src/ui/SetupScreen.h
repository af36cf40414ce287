#pragma once
// The setup screen where the player points the program at the game folder: a main page
// that tells which game packs the chosen folder holds, and a folder browser. A folder or
// zip dropped on the window is taken as the choice as well.
//
// The screen is its own modal loop on the bare renderer, run before any scene exists. Its
// state and event handling live in SetupScreen, so tests hand it events and read it back;
// RunConfigScreen polls SDL and draws.
#include "data/ZipReader.h"
#include "gfx/Button.h"

#include <SDL.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct SFont_Font;

// A known zip pack and what one folder holds of it.
struct ZipPackStatus {
    ZipPack pack;
    bool exists = false; // the zip is in the folder
    bool found = false;  // the pack is usable: the zip holds its images, or they lie loose beside it
};

// One status per known pack, in the packs' order. Names are matched without regard to case.
std::vector<ZipPackStatus> ScanFolderForPacks(const std::filesystem::path& folder);
// Some required pack is found.
bool AnyGameReady(const std::vector<ZipPackStatus>& packs);
// The folder holds some required pack's zip or its first disk image (a quick look for the
// browser's marks; the images are not checked).
bool FolderHoldsGameFiles(const std::filesystem::path& folder);
// The folder's subfolders, without hidden ones, sorted by their lower-cased names. A folder
// that cannot be read gives what was listed before the error.
std::vector<std::filesystem::path> ListSubfolders(const std::filesystem::path& folder);

// "..." and the end of the text when the whole text is wider than maxWidth.
std::string ShortenFromStart(const SFont_Font* font, const std::string& text, int maxWidth);
// The text cut from its end until it is at most maxWidth wide.
std::string CutToWidth(const SFont_Font* font, const std::string& text, int maxWidth);

// The fonts and the 320x200 picture both setup screens draw with. Load fails (after logging
// when asked to) when any of them cannot be made.
class SetupResources {
  public:
    SetupResources() = default;
    ~SetupResources();
    SetupResources(const SetupResources&) = delete;
    SetupResources& operator=(const SetupResources&) = delete;

    bool Load(bool logFailures);
    SFont_Font* bee = nullptr;
    SFont_Font* small = nullptr;
    SDL_Surface* picture = nullptr;
};

// Shows the picture on the whole logical area: texture, clear, copy.
void PresentSetupPicture(SDL_Renderer* renderer, SDL_Surface* picture);
// A yellow outline two pixels outside the rectangle; leaves the draw colour black.
void DrawFocusOutline(SDL_Renderer* renderer, const SDL_Rect& rect);

// Everything the two pages show.
struct SetupState {
    std::filesystem::path chosenFolder;
    std::vector<ZipPackStatus> chosenPacks;
    bool valid = false;
    bool running = true;
    std::filesystem::path result;

    bool browsing = false;
    std::filesystem::path browsedFolder;
    std::vector<std::string> entryTexts;
    std::vector<std::filesystem::path> entryPaths; // empty path: use this folder
    std::string summary;
    bool holdsGameFiles = false;
    int selected = 0;
    int firstVisible = 0;

    int focus = 0; // 0 Browse, 1 Start game, 2 Quit
    int browserStick = 0;
    int mainStick = 0;
};

class SetupScreen {
  public:
    static constexpr int kListTop = 44;
    enum Focus { kBrowse = 0, kStartGame = 1, kQuit = 2 };

    // Chooses the first candidate that holds a game, else the current folder.
    SetupScreen(SFont_Font* bee, SFont_Font* small, const std::vector<std::filesystem::path>& candidates);
    SetupScreen(const SetupScreen&) = delete;
    SetupScreen& operator=(const SetupScreen&) = delete;

    // One polled event. False after a quit event: nothing more is read this frame. A drop's
    // file name or text is freed here.
    bool HandleEvent(SDL_Event& event);
    // Once per frame after the events: follows a change of the choice's validity.
    void Update();
    // The current page onto the picture; the buttons and focus with the renderer.
    void DrawPage(SDL_Surface* picture) const;
    void DrawControls(SDL_Renderer* renderer);

    const SetupState& State() const { return state_; }
    const Button& GetButton(int index) const { return *buttons_[static_cast<std::size_t>(index)]; }
    int RowHeight() const { return rowHeight_; }
    int VisibleRows() const { return visibleRows_; }

    // The actions behind the buttons, keys and controller.
    void Browse();
    void StartGame();
    void Quit();
    void UseFolder(const std::filesystem::path& folder);
    void MoveFocus(int d);
    void ActivateFocused();
    void RefreshBrowser();
    void OpenEntry(int index);
    void MoveSelection(int d);

  private:
    void BuildButtons();
    void BuildStartButton();
    void HandleBrowserEvent(const SDL_Event& event);
    void HandleMainEvent(const SDL_Event& event);
    void HandleDrop(const SDL_Event& event);

    SFont_Font* bee_;
    SFont_Font* small_;
    int rowHeight_;
    int visibleRows_;
    SetupState state_;
    bool shownValid_ = false;
    std::array<std::unique_ptr<Button>, 3> buttons_;
};

void DrawSetupFrame(SDL_Surface* picture);
void DrawSetupMain(SDL_Surface* picture, const SFont_Font* bee, const SFont_Font* small,
                   const SetupState& state);
void DrawFolderBrowser(SDL_Surface* picture, const SFont_Font* bee, const SFont_Font* small,
                       const SetupState& state, int rowHeight, int visibleRows);

// Runs the screen. The chosen folder when the player starts the game; empty when the player
// quits or closes the window, or when the screen's fonts or picture cannot be made.
std::filesystem::path RunConfigScreen(SDL_Renderer* renderer);
