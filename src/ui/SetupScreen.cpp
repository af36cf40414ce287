/*
 * Lets the player pick the folder with the game files and returns its path, or an empty path when
 * the player quits. RunConfigScreen owns the loop: it feeds SDL events to a SetupScreen, calls
 * Update, then draws the page and its buttons. The screen is either the main page or the folder
 * browser, both working on the shared state_, and state_.browsing decides which one gets input. A
 * browsed and a dropped folder both end in UseFolder, which rescans the packs and sets
 * state_.valid; Update then brings the start button in line.
 */
#include "ui/SetupScreen.h"

#include "app/Gamepad.h"
#include "data/GameFiles.h"
#include "data/GameFolder.h"
#include "gfx/Renderer.h"
#include "ui/DropEvents.h"
#include "gfx/SFont/SFont.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kGreyedOut{110, 110, 110, 255};
constexpr SDL_Color kBlack{0, 0, 0, 255};
constexpr int kStickDeadZone = 8000;

bool Exists(const fs::path& folder, const std::string& name) {
    return !FindFileNoCase(folder, name).empty();
}

std::string Lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Resolves links and dots so that going up from the result follows the real folders. A path that
// cannot be resolved is kept as given.
fs::path CanonicalOrSame(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    return ec ? path : canonical;
}

int StickDirection(Sint16 value) {
    if (value < -kStickDeadZone)
        return -1;
    if (value > kStickDeadZone)
        return 1;
    return 0;
}

} // namespace

// A pack counts as found when its zip holds all its images, or else when all of them lie loose in
// the folder; a mix of the two does not count. Exists records the zip alone, so a zip lacking an
// image can exist without being found.
std::vector<ZipPackStatus> ScanFolderForPacks(const fs::path& folder) {
    std::vector<ZipPackStatus> list;
    for (const ZipPack& pack : GetKnownZipPacks()) {
        ZipPackStatus status{pack};
        const fs::path zip = FindFileNoCase(folder, pack.name);
        status.exists = !zip.empty();
        if (status.exists)
            status.found = std::all_of(pack.images.begin(), pack.images.end(),
                                       [&](const std::string& image) { return ZipContains(zip, image); });
        // all_of is true for an empty list, so without this test a pack that names no images would
        // be found in any folder.
        if (!status.found && !pack.images.empty())
            status.found = std::all_of(pack.images.begin(), pack.images.end(),
                                       [&](const std::string& image) { return Exists(folder, image); });
        list.push_back(std::move(status));
    }
    return list;
}

bool AnyGameReady(const std::vector<ZipPackStatus>& packs) {
    return std::any_of(packs.begin(), packs.end(),
                       [](const ZipPackStatus& status) { return status.pack.required && status.found; });
}

// A quick hint for the browser's star: it looks for the zip's name or the first image only and
// does not open the zip. A starred folder can therefore still fail the full scan in
// ScanFolderForPacks.
bool FolderHoldsGameFiles(const fs::path& folder) {
    for (const ZipPack& pack : GetKnownZipPacks()) {
        if (!pack.required)
            continue;
        if (Exists(folder, pack.name) || (!pack.images.empty() && Exists(folder, pack.images.front())))
            return true;
    }
    return false;
}

std::vector<fs::path> ListSubfolders(const fs::path& folder) {
    std::vector<fs::path> folders;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // A folder that cannot be opened gives an empty list, and an error on the way ends the loop
    // with the folders gathered so far. The error_code overloads keep the filesystem calls from
    // throwing these errors.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back(it->path());
    }
    // Compares lowered names, so "alpha" comes before "Beta"; plain order would put capitals
    // first.
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return Lowered(a.filename().string()) < Lowered(b.filename().string());
    });
    return folders;
}

// Drops characters from the front until the rest fits behind three dots. With 10 pixels a
// character and a limit of 60, "/a/games" becomes "...mes". When nothing fits, the dots alone are
// returned, even if they are wider than the limit.
std::string ShortenFromStart(const SFont_Font* font, const std::string& text, int maxWidth) {
    if (SFont_TextWidth(font, text.c_str()) <= maxWidth)
        return text;
    std::string rest = text;
    while (!rest.empty() && SFont_TextWidth(font, ("..." + rest).c_str()) > maxWidth)
        rest.erase(0, 1);
    return "..." + rest;
}

std::string CutToWidth(const SFont_Font* font, const std::string& text, int maxWidth) {
    std::string cut = text;
    while (!cut.empty() && SFont_TextWidth(font, cut.c_str()) > maxWidth)
        cut.pop_back();
    return cut;
}

SetupScreen::SetupScreen(SFont_Font* bee, SFont_Font* small, const std::vector<fs::path>& candidates)
    : bee_(bee), small_(small) {
    rowHeight_ = std::max(1, SFont_TextHeight(small) + 2);
    // Three row heights of the 148 pixels are kept for other lines: a row height of 10 gives (148
    // - 30) / 10 = 11 rows.
    visibleRows_ = (148 - 3 * rowHeight_) / rowHeight_;
    // The order of the candidates is their priority: the first folder with a required pack wins
    // and the others are not scanned.
    for (const fs::path& candidate : candidates) {
        std::vector<ZipPackStatus> packs = ScanFolderForPacks(candidate);
        if (AnyGameReady(packs)) {
            state_.chosenFolder = candidate;
            state_.chosenPacks = std::move(packs);
            state_.valid = true;
            break;
        }
    }
    if (!state_.valid) {
        std::error_code ec;
        state_.chosenFolder = fs::current_path(ec);
        state_.chosenPacks = ScanFolderForPacks(state_.chosenFolder);
        TellUnopenedAmigaZips(state_.chosenFolder);
    }
    // Has to match before the first Update, which would otherwise build the start button again.
    // BuildButtons comes after the scan because the start button's colour and action depend on
    // state_.valid.
    shownValid_ = state_.valid;
    BuildButtons();
    state_.focus = state_.valid ? kStartGame : kBrowse;
}

void SetupScreen::BuildButtons() {
    ButtonConfig browse;
    browse.rect = {15, 178, 90, 16};
    browse.text = "Browse";
    browse.font = small_;
    browse.faceColor = kBlack;
    browse.textColor = kWhite;
    browse.borderColor = kWhite;
    // The buttons' callbacks hold this pointer, so the screen must stay at the same address while
    // its buttons exist.
    browse.onClick = [this] { Browse(); };
    buttons_[kBrowse] = std::make_unique<Button>(browse);

    ButtonConfig quit = browse;
    quit.rect.x = 215;
    quit.text = "Quit";
    quit.onClick = [this] { Quit(); };
    buttons_[kQuit] = std::make_unique<Button>(quit);
    BuildStartButton();
}

// Replacing the button destroys the old one along with its callback, so this must not be called
// from inside that callback; Update runs it between events.
void SetupScreen::BuildStartButton() {
    ButtonConfig start;
    start.rect = {115, 178, 90, 16};
    start.text = "Start game";
    start.font = small_;
    start.faceColor = kBlack;
    start.textColor = state_.valid ? kWhite : kGreyedOut;
    start.borderColor = start.textColor;
    // Without an action the greyed button has nothing to run; StartGame checks state_.valid again
    // as well.
    if (state_.valid)
        start.onClick = [this] { StartGame(); };
    buttons_[kStartGame] = std::make_unique<Button>(start);
}

void SetupScreen::Browse() {
    std::error_code ec;
    const fs::path from = state_.chosenFolder.empty() ? fs::current_path(ec) : state_.chosenFolder;
    state_.browsedFolder = CanonicalOrSame(from);
    RefreshBrowser();
    state_.browsing = true;
}

void SetupScreen::StartGame() {
    if (!state_.valid)
        return;
    state_.result = state_.chosenFolder;
    state_.running = false;
}

// Leaves state_.result untouched, so the caller gets an empty path.
void SetupScreen::Quit() {
    state_.running = false;
}

// The start button is not touched here; Update notices the changed state_.valid. An unsuitable
// folder is still taken over, so the main page can show which packs are missing.
void SetupScreen::UseFolder(const fs::path& folder) {
    // The zip marked missing beside its name is told with its reason.
    TellUnopenedAmigaZips(folder);
    state_.chosenPacks = ScanFolderForPacks(folder);
    state_.chosenFolder = folder;
    state_.valid = AnyGameReady(state_.chosenPacks);
    state_.browsing = false;
}

// Adding 3 keeps the remainder from going negative: from 0 a step of -1 gives 2. The start button
// is stepped over while it is greyed out, and three tries are enough to come round the circle.
void SetupScreen::MoveFocus(int d) {
    for (int i = 0; i < 3; ++i) {
        state_.focus = (state_.focus + d + 3) % 3;
        if (state_.focus != kStartGame || state_.valid)
            return;
    }
}

void SetupScreen::ActivateFocused() {
    // The action may rebuild buttons (a use of another folder does not, but keep the
    // button alive for the pressed look either way).
    buttons_[static_cast<std::size_t>(state_.focus)]->Activate();
}

void SetupScreen::RefreshBrowser() {
    // entryTexts and entryPaths run in parallel, and each push to one needs a push to the other,
    // as OpenEntry uses the row as the index into the paths.
    state_.entryTexts.clear();
    state_.entryPaths.clear();
    state_.summary.clear();
    state_.holdsGameFiles = false;

    for (const ZipPackStatus& status : ScanFolderForPacks(state_.browsedFolder)) {
        if (!state_.summary.empty())
            state_.summary += "  ";
        state_.summary += (status.found ? "[+] " : "[-] ") + status.pack.name;
    }
    state_.entryTexts.push_back("[ Use this folder ]");
    // The empty path marks the entry that accepts the folder; OpenEntry tests for it.
    state_.entryPaths.emplace_back();

    // Linux has no drive letters: at the root there is simply no way up.
    const fs::path parent = state_.browsedFolder.parent_path();
    if (!parent.empty() && parent != state_.browsedFolder) {
        state_.entryTexts.push_back("..");
        state_.entryPaths.push_back(parent);
    }
    for (const fs::path& folder : ListSubfolders(state_.browsedFolder)) {
        std::string text = folder.filename().string();
        if (FolderHoldsGameFiles(folder)) {
            state_.holdsGameFiles = true;
            text += "  *";
        }
        state_.entryTexts.push_back(std::move(text));
        state_.entryPaths.push_back(folder);
    }
    state_.selected = 0;
    state_.firstVisible = 0;
}

void SetupScreen::OpenEntry(int index) {
    if (index < 0 || index >= static_cast<int>(state_.entryPaths.size()))
        return;
    // A copy, not a reference: RefreshBrowser clears entryPaths while the target is in use.
    const fs::path target = state_.entryPaths[static_cast<std::size_t>(index)];
    if (target.empty()) {
        UseFolder(state_.browsedFolder);
        return;
    }
    state_.browsedFolder = CanonicalOrSame(target);
    RefreshBrowser();
}

// Clamps at both ends, then scrolls just far enough to show the selection. With 11 visible rows
// and the first at 0, moving to row 11 makes row 1 the first. Page, Home and End keys rely on the
// clamp and may pass steps larger than the list.
void SetupScreen::MoveSelection(int d) {
    const int count = static_cast<int>(state_.entryTexts.size());
    if (count == 0)
        return;
    state_.selected = std::clamp(state_.selected + d, 0, count - 1);
    if (state_.selected < state_.firstVisible)
        state_.firstVisible = state_.selected;
    if (state_.selected >= state_.firstVisible + visibleRows_)
        state_.firstVisible = state_.selected - visibleRows_ + 1;
}

// Gives false only for SDL_QUIT; leaving by button or key shows in state_.running instead. Drops
// are handled before the page is chosen, so they work on both pages.
bool SetupScreen::HandleEvent(SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        state_.running = false;
        return false;
    }
    GetGamepad().HandleDeviceEvent(event);
    if (IsDropEvent(event)) {
        // HandleDrop has to read the path before ReleaseDropText gives the text back.
        if (event.type == SDL_DROPFILE)
            HandleDrop(event);
        ReleaseDropText(event);
        return true;
    }
    if (state_.browsing)
        HandleBrowserEvent(event);
    else
        HandleMainEvent(event);
    return true;
}

void SetupScreen::HandleDrop(const SDL_Event& event) {
    if (!event.drop.file)
        return;
    fs::path dropped(event.drop.file);
    std::error_code ec;
    // A dropped file stands for its folder: dropping "/games/a.zip" uses "/games".
    if (!fs::is_directory(dropped, ec))
        dropped = dropped.parent_path();
    if (!dropped.empty())
        UseFolder(CanonicalOrSame(dropped));
}

void SetupScreen::HandleBrowserEvent(const SDL_Event& event) {
    const int count = static_cast<int>(state_.entryTexts.size());
    switch (event.type) {
    case SDL_KEYDOWN:
        switch (event.key.keysym.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            OpenEntry(state_.selected);
            break;
        case SDL_SCANCODE_ESCAPE:
            state_.browsing = false;
            break;
        case SDL_SCANCODE_UP:
            MoveSelection(-1);
            break;
        case SDL_SCANCODE_DOWN:
            MoveSelection(1);
            break;
        case SDL_SCANCODE_PAGEUP:
            MoveSelection(-visibleRows_);
            break;
        case SDL_SCANCODE_PAGEDOWN:
            MoveSelection(visibleRows_);
            break;
        case SDL_SCANCODE_HOME:
            MoveSelection(-count);
            break;
        case SDL_SCANCODE_END:
            MoveSelection(count);
            break;
        default:
            break;
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START:
            OpenEntry(state_.selected);
            break;
        case SDL_CONTROLLER_BUTTON_B:
            state_.browsing = false;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            MoveSelection(-1);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            MoveSelection(1);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            MoveSelection(-visibleRows_);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            MoveSelection(visibleRows_);
            break;
        default:
            break;
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            const int direction = StickDirection(event.caxis.value);
            // Steps only when the direction changes, so a held stick moves one row however many
            // motion events it sends. Returning inside the dead zone stores 0 and allows the next
            // step.
            if (direction != 0 && direction != state_.browserStick)
                MoveSelection(direction);
            state_.browserStick = direction;
        }
        break;
    case SDL_MOUSEWHEEL:
        // SDL counts wheel turns away from the user as positive, which here means up the list.
        MoveSelection(-event.wheel.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.y >= kListTop) {
            // Turns the height of the click into a row: 25 pixels below kListTop with a row height
            // of 10 and a first row of 3 gives row 5. Clicks above the list are ruled out before
            // the division.
            const int row = state_.firstVisible + (event.button.y - kListTop) / rowHeight_;
            if (row >= 0 && row < count && row < state_.firstVisible + visibleRows_) {
                state_.selected = row;
                OpenEntry(row);
            }
        }
        break;
    default:
        break;
    }
}

void SetupScreen::HandleMainEvent(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        switch (event.key.keysym.scancode) {
        case SDL_SCANCODE_F:
            Browse();
            break;
        case SDL_SCANCODE_Q:
        case SDL_SCANCODE_ESCAPE:
            Quit();
            break;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            ActivateFocused();
            break;
        case SDL_SCANCODE_TAB:
        case SDL_SCANCODE_RIGHT:
            MoveFocus(1);
            break;
        case SDL_SCANCODE_LEFT:
            MoveFocus(-1);
            break;
        default:
            break;
        }
    } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START:
            ActivateFocused();
            break;
        case SDL_CONTROLLER_BUTTON_B:
            Quit();
            break;
        case SDL_CONTROLLER_BUTTON_X:
        case SDL_CONTROLLER_BUTTON_Y:
            Browse();
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            MoveFocus(-1);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            MoveFocus(1);
            break;
        default:
            break;
        }
    } else if (event.type == SDL_CONTROLLERAXISMOTION && event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        const int direction = StickDirection(event.caxis.value);
        if (direction != 0 && direction != state_.mainStick)
            MoveFocus(direction);
        state_.mainStick = direction;
    }
    // A key may have opened the browser; the buttons belong to the main page only.
    if (state_.browsing)
        return;
    for (auto& button : buttons_)
        button->HandleEvent(event);
}

// Compares with the last state the buttons were built for, so the start button is rebuilt and the
// focus moved only on a change, and the player's own focus is kept in all other frames.
void SetupScreen::Update() {
    if (state_.valid == shownValid_)
        return;
    shownValid_ = state_.valid;
    BuildStartButton();
    state_.focus = state_.valid ? kStartGame : kBrowse;
}

void SetupScreen::DrawPage(SDL_Surface* picture) const {
    if (state_.browsing)
        DrawFolderBrowser(picture, bee_, small_, state_, rowHeight_, visibleRows_);
    else
        DrawSetupMain(picture, bee_, small_, state_);
}

// Goes on top of the presented page picture, so it must follow PresentSetupPicture in the frame.
void SetupScreen::DrawControls(SDL_Renderer* renderer) {
    if (state_.browsing)
        return;
    for (auto& button : buttons_)
        button->Draw();
    DrawFocusOutline(renderer, buttons_[static_cast<std::size_t>(state_.focus)]->GetRect());
}

fs::path RunConfigScreen(SDL_Renderer* renderer) {
    // Buttons, page and mouse positions all use this 320 by 200 grid, whatever the window size; 0,
    // 0 turns the scaling off again on both ways out.
    SDL_RenderSetLogicalSize(renderer, 320, 200);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    // Declared before the screen and so destroyed after it, since the screen keeps plain pointers
    // to these fonts.
    SetupResources resources;
    if (!resources.Load(true)) {
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        return {};
    }
    // The buttons draw with the program's renderer; make sure it is this one.
    SDL_Renderer* previousRenderer = GetRenderer();
    SetRenderer(renderer);

    std::vector<fs::path> candidates;
    for (const GameSearchPath& candidate : GetGameSearchPaths())
        candidates.push_back(candidate.path);
    SetupScreen screen(resources.bee, resources.small, candidates);

    while (screen.State().running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // Leaves only the event loop; the frame is still finished before the outer loop sees
            // that running is false.
            if (!screen.HandleEvent(event))
                break;
        }
        screen.Update();
        screen.DrawPage(resources.picture);
        PresentSetupPicture(renderer, resources.picture);
        screen.DrawControls(renderer);
        SDL_RenderPresent(renderer);
        SDL_Delay(16);
    }

    // Puts back the renderer that was set before.
    SetRenderer(previousRenderer);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    return screen.State().result;
}
