/*
 * Lists saved games from the save folders, the game folder and a disk image held in memory, and
 * saves or loads the one chosen. Configure starts a visit: it builds entries_, then the dialog
 * over them, so a row number in the dialog is an index into entries_. Saving goes through
 * SaveUnderName, which either asks before overwriting or finds an unused file for WriteSave;
 * loading goes through LoadEntry. Success leaves through LeaveTo, while failure only sets a flag,
 * and the next Draw runs Configure again and shows the message.
 */
#include "scenes/SaveLoadScene.h"

#include "app/PlayClock.h"
#include "audio/AudioManager.h"
#include "data/AdfReader.h"
#include "data/AssetManager.h"
#include "data/GameId.h"
#include "data/LibPRules.h"
#include "data/Settings.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "game/TomlSave.h"
#include "game/save_loader.h"
#include "gfx/AssetLookups.h"
#include "gfx/SFont/SFont.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kBackgroundPicture = 300;

// Without an asset manager game 1 is assumed, so there is still a folder name and a game to filter
// by.
GameId RunningGame() {
    AssetManager* assets = GetState().GetAssetManager();
    return assets ? assets->GetGame() : kGame1;
}

// Only the bytes A-Z change, whatever the locale, so the bytes of other characters pass through
// intact.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Any error other than a missing file counts as taken, so a path that can't be examined is passed
// over instead of being written to.
bool TakenOnDisk(const fs::path& path) {
    std::error_code ec;
    // A dangling link counts as taken too: writing through it would land somewhere else.
    const fs::file_status status = fs::symlink_status(path, ec);
    return ec ? ec != std::errc::no_such_file_or_directory : status.type() != fs::file_type::not_found;
}

std::string FileName(const fs::path& path) {
    return path.filename().string();
}

} // namespace

std::string TrimRight(const std::string& s) {
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string TrimRightOr(const std::string& fallback, const std::string& s) {
    std::string trimmed = TrimRight(s);
    return trimmed.empty() ? fallback : trimmed;
}

std::string Trim(const std::string& s) {
    const std::size_t begin = s.find_first_not_of(' ');
    if (begin == std::string::npos)
        return std::string();
    return TrimRight(s.substr(begin));
}

std::string NormaliseSaveName(const std::string& name) {
    return LowerAscii(Trim(name));
}

// Different names can share a stem: "My Car #2" and "My Car 2!" give "My_Car_2" and "My_Car_2".
// That is why the result still goes through FreeSaveFile, and why the name shown in the list is
// read from inside the save.
std::string SaveFileStem(const std::string& name) {
    std::string stem;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || digit || c == '-' || c == '_')
            stem += c;
        else if (c == ' ')
            stem += '_';
    }
    return stem.empty() ? "save" : stem;
}

std::optional<fs::path> FreeSaveFile(const fs::path& folder, const std::string& stem) {
    fs::path candidate = folder / (stem + ".toml");
    // The candidate tested in a round was made in the round before: k = 2 tests stem.toml and k =
    // 100 tests stem-99.toml. Only when that last one is taken too does the search give up.
    for (int k = 2; TakenOnDisk(candidate); ++k) {
        if (k > 99)
            return std::nullopt;
        candidate = folder / (stem + "-" + std::to_string(k) + ".toml");
    }
    return candidate;
}

SaveLoadScene::SaveLoadScene() : Scene(Asset{kAssetPlain, 1, kBackgroundPicture, kGame1}, 0) {}

// Defined here, where Dialog and ListDialog are complete types; the header only declares them, and
// the unique_ptr members need the full types to delete their objects.
SaveLoadScene::~SaveLoadScene() = default;

void SaveLoadScene::Init(bool debug) {
    // Game 1's picture, or the DOS art's in its place (game 2's DOS art has its own whether game
    // 1's files are there or not). One neither has leaves the screen black instead of being
    // asked for anew.
    const Asset background = LibPAsset(kBackgroundPicture, kGame1);
    AssetManager* assets = GetState().GetAssetManager();
    backgroundAsset_ =
        assets && assets->HasPictureFor(background) ? background : Asset{kAssetPlain, 1, 0, kGame1};
    Scene::Init(debug);
    // The disk is searched here once and the result kept in samples_; RebuildList merely copies
    // it, so a new visit doesn't parse the disk image again.
    ListDisk2Samples();
}

void SaveLoadScene::OnFadeComplete() {
    Scene::OnFadeComplete();
}

// An empty image means there is no second disk. The result is a reference, which is why the empty
// fallback is static: it must outlive the call.
const std::vector<unsigned char>& SaveLoadScene::Disk2Image() const {
    static const std::vector<unsigned char> kNone;
    if (disk2Override_)
        return *disk2Override_;
    AssetManager* assets = GetState().GetAssetManager();
    return assets ? assets->GetDisk2Image() : kNone;
}

// This renews samples_ only; entries_ and the dialog take up the new samples at the next Configure
// in load mode.
void SaveLoadScene::SetDisk2ImageForTesting(std::optional<std::vector<unsigned char>> image) {
    disk2Override_ = std::move(image);
    ListDisk2Samples();
}

void SaveLoadScene::ListDisk2Samples() {
    const std::uint64_t start = SDL_GetTicks64();
    samples_.clear();
    const std::vector<unsigned char>& image = Disk2Image();
    if (image.empty())
        return;
    AdfFileList* list = list_adf_files_from_buffer(image.data(), image.size(), ".sav");
    if (!list) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene: failed to list .sav files on disk2");
        return;
    }
    // One bad file doesn't spoil the list: a sample whose name can't be parsed keeps its place
    // under its file name on the disk. The exception is caught inside the loop, so the file data
    // and, at the end, the list are still freed.
    for (int32_t i = 0; i < list->count; ++i) {
        Entry entry;
        entry.kind = ENTRY_DISK_SAMPLE;
        entry.disk_name = list->names[i];
        std::string name;
        if (AdfFileData* file = extract_adf_file_from_buffer(image.data(), image.size(), list->names[i])) {
            try {
                const std::vector<std::uint8_t> bytes(file->data, file->data + file->size);
                name = ParseSaveFile(bytes).name;
            } catch (const std::exception& e) {
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene: couldn't read name from %s: %s",
                            entry.disk_name.c_str(), e.what());
            }
            free_adf_file_data(file);
        }
        entry.label = "[adf] " + TrimRightOr(entry.disk_name, name);
        samples_.push_back(std::move(entry));
    }
    free_adf_file_list(list);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene: %d sample save(s) on disk2 in %llums",
                static_cast<int>(samples_.size()), static_cast<unsigned long long>(SDL_GetTicks64() - start));
}

// The order matters: mode_ and typedName_ come first because RebuildList reads both, and
// BuildDialog comes after it because the dialog shows entries_. The call also resets the status
// line and the failure flags, so a message meant to survive must be set afterwards, as Draw does.
void SaveLoadScene::Configure(int mode, int returnScene) {
    const std::uint64_t start = SDL_GetTicks64();
    mode_ = mode;
    returnScene_ = returnScene;
    rebuildRequested_ = false;
    failureShown_ = false;
    if (overwriteDialog_)
        overwriteDialog_->Hide();
    // The name being typed starts as the running game's own, cut to the 20 bytes that typing
    // allows.
    typedName_ = GetState().GetSaveName().substr(0, kMaxNameLength);
    if (mode_ == kModeSave)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();

    RebuildList();
    const std::uint64_t listed = SDL_GetTicks64();
    BuildDialog();
    const std::uint64_t built = SDL_GetTicks64();

    // The cursor starts on the save that already bears this name, else on the last row, which in
    // save mode is the new save.
    if (mode_ == kModeSave && listDialog_ && !entries_.empty()) {
        const int row = FindEntryByName(typedName_);
        listDialog_->SetSelection(row >= 0 ? row : static_cast<int>(entries_.size()) - 1);
    }
    ShowDialog(listDialog_.get());
    SetStatusText("");
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "SaveLoadScene::Configure: RebuildList %llums, BuildDialog %llums, total %llums",
                static_cast<unsigned long long>(listed - start),
                static_cast<unsigned long long>(built - listed),
                static_cast<unsigned long long>(built - start));
}

void SaveLoadScene::RebuildList() {
    entries_.clear();
    const GameId game = RunningGame();
    const fs::path saves = GetSavesDirectory();
    if (!saves.empty()) {
        // The game's own folder comes before the shared one. FindEntryByName returns the first
        // match, so for a name present in both it finds the save in the game's folder.
        std::vector<fs::path> files = ListTomlSaves(saves / GameIdString(game));
        const std::vector<fs::path> shared = ListTomlSaves(saves);
        files.insert(files.end(), shared.begin(), shared.end());
        for (const fs::path& file : files) {
            Entry entry;
            entry.kind = ENTRY_TOML_SAVE;
            entry.path = file;
            entry.label = file.stem().string();
            try {
                const SaveSummary summary = ReadSaveSummary(file);
                // The shared folder can hold saves of both games, so those that don't suit the
                // running one are left out. A file that throws in ReadSaveSummary never gets this
                // far and stays listed, marked as unreadable.
                if (!SaveGameMatchesGame(summary.game, game))
                    continue;
                if (!summary.save_name.empty())
                    entry.label = summary.save_name;
            } catch (const std::exception& e) {
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene: couldn't read %s: %s",
                            file.string().c_str(), e.what());
                entry.label += "  (unreadable)";
            }
            entries_.push_back(std::move(entry));
        }
    }

    // Saving offers TOML saves only, followed by the row for a new one. That row must stay last:
    // SyncNewEntry looks for it at the back, and Configure selects the last row when no name
    // matches.
    if (mode_ == kModeSave) {
        Entry entry;
        entry.kind = ENTRY_NEW_SAVE;
        entry.label = typedName_;
        entries_.push_back(std::move(entry));
        return;
    }

    // The game's own saves, by file name: the folder's own order differs between systems.
    std::vector<fs::path> gameSaves;
    if (AssetManager* assets = GetState().GetAssetManager(); assets && !assets->GetGameFolder().empty()) {
        // An error in opening or advancing the iterator ends the listing without an exception. The
        // type check has an error code of its own, so one entry that can't be examined is skipped
        // and the rest are still listed.
        std::error_code ec;
        for (fs::directory_iterator it(assets->GetGameFolder(), ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code typeError;
            if (it->is_regular_file(typeError) && LowerAscii(it->path().extension().string()) == ".sav")
                gameSaves.push_back(it->path());
        }
    }
    std::sort(gameSaves.begin(), gameSaves.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    // The name is read from inside each save; when that fails or gives only blanks, the file name
    // stands in, so no row is left without a label.
    for (const fs::path& file : gameSaves) {
        Entry entry;
        entry.kind = ENTRY_GAME_SAVE;
        entry.path = file;
        std::string name;
        try {
            name = ReadSaveFile(file).name;
        } catch (const std::exception& e) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene: couldn't read name from %s: %s",
                        file.string().c_str(), e.what());
        }
        entry.label = TrimRightOr(FileName(file), name);
        entries_.push_back(std::move(entry));
    }
    entries_.insert(entries_.end(), samples_.begin(), samples_.end());
}

// Only TOML saves are compared. The new row carries the typed name as its label and would
// otherwise match itself, making every new save look like an overwrite. " Bob" and "bob " count as
// the same name.
int SaveLoadScene::FindEntryByName(const std::string& name) const {
    const std::string wanted = NormaliseSaveName(name);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].kind == ENTRY_TOML_SAVE && NormaliseSaveName(entries_[i].label) == wanted)
            return static_cast<int>(i);
    return -1;
}

// Called after each edit of typedName_. It relabels the last row and moves the cursor as the name
// changes: onto an existing save once the name equals its own, and back to the new row when it no
// longer does.
void SaveLoadScene::SyncNewEntry() {
    if (mode_ != kModeSave || !listDialog_ || entries_.empty() || entries_.back().kind != ENTRY_NEW_SAVE)
        return;
    entries_.back().label = typedName_;
    std::vector<std::string> labels;
    for (const Entry& entry : entries_)
        labels.push_back(entry.label);
    listDialog_->SetItems(std::move(labels), {});
    const int row = FindEntryByName(typedName_);
    listDialog_->SetSelection(row >= 0 ? row : static_cast<int>(entries_.size()) - 1);
}

void SaveLoadScene::ActivateEntry() {
    const int row = listDialog_ ? listDialog_->GetSelectedIndex() : -1;
    // With no valid row selected nothing is saved or loaded; the list is simply shown again.
    if (row < 0 || row >= static_cast<int>(entries_.size())) {
        if (listDialog_)
            ShowDialog(listDialog_.get());
        return;
    }
    const Entry entry = entries_[static_cast<std::size_t>(row)];
    if (mode_ == kModeSave) {
        // An existing row hands over its own label, which FindEntryByName then finds again, so
        // choosing it leads to the overwrite question. The new row hands over the typed name,
        // which may match an existing save as well.
        SaveUnderName(entry.kind == ENTRY_NEW_SAVE ? typedName_ : entry.label);
        return;
    }
    if (LoadEntry(entry)) {
        AssetManager* assets = GetState().GetAssetManager();
        // A win piece still playing belongs to the game just left, so the music is started afresh
        // for the loaded one.
        if (AudioManager* audio = assets ? assets->GetAudio() : nullptr; audio && audio->IsWinPiecePlaying())
            audio->RestartMusic();
        LeaveTo(SCENE_GARAGE);
        return;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene: load '%s' FAILED", entry.label.c_str());
    RequestRebuild("Load failed");
}

// A name of blanks only brings back the list. The search for an equal name comes before the search
// for a free file; otherwise a second save of the same name would appear beside the first without
// a question.
void SaveLoadScene::SaveUnderName(const std::string& name) {
    const std::string n = Trim(name);
    if (n.empty()) {
        ShowDialog(listDialog_.get());
        return;
    }
    if (const int i = FindEntryByName(n); i >= 0) {
        ConfirmOverwrite(entries_[static_cast<std::size_t>(i)].path, n);
        return;
    }
    const fs::path saves = GetSavesDirectory();
    // New saves go into the running game's subfolder, never the shared one. With no saves
    // directory there is no file either, and both cases end as a failed save.
    const std::optional<fs::path> file =
        saves.empty() ? std::nullopt : FreeSaveFile(saves / GameIdString(RunningGame()), SaveFileStem(n));
    if (!file) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene: no free file name for '%s'", n.c_str());
        RequestRebuild("Save failed");
        return;
    }
    WriteSave(*file, n);
}

// The name is set before writing because SaveGameToml receives only the state and the path. An
// exception counts the same as a false result: the scene stays, and the old name is put back.
void SaveLoadScene::WriteSave(const fs::path& path, const std::string& name) {
    State& state = GetState();
    const std::string previous = state.GetSaveName();
    state.SetSaveName(name);
    bool written = false;
    try {
        written = SaveGameToml(state, path);
    } catch (const std::exception& e) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene: %s", e.what());
    }
    if (written) {
        LeaveTo(returnScene_);
        return;
    }
    // The game goes on under the name it had.
    state.SetSaveName(previous);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene: save '%s' FAILED", path.string().c_str());
    RequestRebuild("Save failed");
}

bool SaveLoadScene::LoadEntry(const Entry& entry) {
    // Whatever a reader throws, the scene stays: the load counts as failed.
    try {
        return LoadEntryUnguarded(entry);
    } catch (const std::exception& e) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene: %s", e.what());
    }
    return false;
}

bool SaveLoadScene::LoadEntryUnguarded(const Entry& entry) {
    State& state = GetState();
    switch (entry.kind) {
    case ENTRY_TOML_SAVE:
        return state.LoadGameToml(entry.path);
    case ENTRY_GAME_SAVE:
        return LoadSaveGame(state, entry.path);
    case ENTRY_DISK_SAMPLE: {
        // Loaded straight from memory: nothing of the disk is ever written out.
        const std::vector<unsigned char>& image = Disk2Image();
        AdfFileData* file = extract_adf_file_from_buffer(image.data(), image.size(), entry.disk_name.c_str());
        if (!file) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene: failed to extract %s from disk2",
                        entry.disk_name.c_str());
            return false;
        }
        // The bytes are copied and the C buffer is freed before loading, so an exception from
        // LoadSaveGame can't leak it. The copy itself may throw when memory runs out, hence the
        // separate catch that frees the buffer and passes the exception on.
        std::vector<std::uint8_t> bytes;
        try {
            bytes.assign(file->data, file->data + file->size);
        } catch (...) {
            free_adf_file_data(file);
            throw;
        }
        free_adf_file_data(file);
        return LoadSaveGame(state, bytes);
    }
    // The row for a new save has nothing to load and counts as a failure.
    default:
        return false;
    }
}

void SaveLoadScene::BackToList() {
    if (overwriteDialog_)
        overwriteDialog_->Hide();
    // Typing needs SDL's text events, so they are switched on again whenever the list returns in
    // save mode.
    if (mode_ == kModeSave)
        SDL_StartTextInput();
    ShowDialog(listDialog_.get());
}

void SaveLoadScene::Leave() {
    LeaveTo(returnScene_);
}

// Each way out of the scene passes through here, so text input doesn't stay on and no dialog stays
// open when the next scene takes over.
void SaveLoadScene::LeaveTo(int sceneId) {
    SDL_StopTextInput();
    ShowDialog(nullptr);
    if (listDialog_)
        listDialog_->Hide();
    GetState().SetScene(sceneId);
}

// The text is kept even without a status line to draw on, so GetStatusText still reports it. It is
// centred on the 320-pixel screen: a text 100 pixels wide starts at x = 110.
void SaveLoadScene::SetStatusText(const std::string& text) {
    statusText_ = text;
    if (!hud_)
        return;
    hud_->SetPlainText("");
    hud_->DrawTextAt((320 - SFont_TextWidth(LookUpMainFont(), text.c_str())) / 2, 0, text);
}

void SaveLoadScene::RequestRebuild(const std::string& failure) {
    rebuildRequested_ = true;
    pendingFailure_ = failure;
}

bool SaveLoadScene::OverwriteOpen() const {
    return overwriteDialog_ && overwriteDialog_->IsOpen();
}

bool SaveLoadScene::HandleEvent(const SDL_Event& event) {
    // Escape goes back one step at a time: it first closes the overwrite question, and only from
    // the list does it leave the scene.
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
        if (OverwriteOpen())
            BackToList();
        else
            Leave();
        return true;
    }
    // While the overwrite question is open, typing and Enter skip this block and go to the base
    // scene, so the name can't change underneath the question.
    if (mode_ == kModeSave && !OverwriteOpen()) {
        if (event.type == SDL_TEXTINPUT) {
            for (const char* c = event.text.text; *c != '\0' && typedName_.size() < kMaxNameLength; ++c) {
                const auto byte = static_cast<unsigned char>(*c);
                // Only printable ASCII is taken, so each accepted character is one byte and
                // Backspace can remove it with a single pop_back. A typed "é" arrives as two bytes
                // above 126 and adds nothing.
                if (byte >= 32 && byte <= 126)
                    typedName_ += static_cast<char>(byte);
            }
            SyncNewEntry();
            return true;
        }
        if (event.type == SDL_KEYDOWN) {
            const SDL_Keycode key = event.key.keysym.sym;
            // The key is used up even when the name is already empty, so it never reaches the base
            // scene.
            if (key == SDLK_BACKSPACE) {
                if (!typedName_.empty()) {
                    typedName_.pop_back();
                    SyncNewEntry();
                }
                return true;
            }
            // Enter saves under the typed name whichever row is selected, unlike ActivateEntry,
            // which goes by the row.
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                SaveUnderName(typedName_);
                return true;
            }
        }
    }
    return Scene::HandleEvent(event);
}

void SaveLoadScene::Draw() {
    // Configure clears the request, the status text and failureShown_, so the message and the flag
    // are set after it. It also takes the typed name from the state again, so a name whose save
    // failed has to be typed anew.
    if (rebuildRequested_) {
        const std::string failure = pendingFailure_;
        Configure(mode_, returnScene_);
        SetStatusText(failure);
        failureShown_ = true;
    }
    Scene::Draw();
    if (dialog_ && dialog_->IsOpen())
        dialog_->Draw();
    DrawCaret();
}
