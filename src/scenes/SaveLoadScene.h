#pragma once
// The screen on which the player saves the running game under a name of their own or loads
// a saved game: this program's TOML saves, the games' own ".sav" files in the game folder and
// the sample saves on the second Amiga disk. A save never writes over another one unasked, and
// a failed save or load leaves the game as it was and says so on the status line.
#include "scene/Scene.h"

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Dialog;
class ListDialog;

// Name rules of the save list. Only the blank ' ' counts as a blank.
std::string TrimRight(const std::string& s);
// TrimRight of `s`, or `fallback` when that is empty.
std::string TrimRightOr(const std::string& fallback, const std::string& s);
std::string Trim(const std::string& s);
// Trimmed, A-Z made small; two save names are the same when these are equal.
std::string NormaliseSaveName(const std::string& name);
// The file name stem for a save name: letters, digits, '-' and '_' stay, a blank becomes '_',
// the rest goes; "save" when nothing is left.
std::string SaveFileStem(const std::string& name);
// The first of stem.toml, stem-2.toml ... stem-99.toml in `folder` that no file (or link)
// takes; nullopt when all are taken, so no save is ever written over unasked.
std::optional<std::filesystem::path> FreeSaveFile(const std::filesystem::path& folder,
                                                  const std::string& stem);

class SaveLoadScene : public Scene {
  public:
    static constexpr int kModeLoad = 0;
    static constexpr int kModeSave = 1;
    static constexpr std::size_t kMaxNameLength = 20;

    enum EntryKind {
        ENTRY_TOML_SAVE = 0,
        ENTRY_GAME_SAVE = 1,
        ENTRY_DISK_SAMPLE = 2,
        ENTRY_NEW_SAVE = 3,
    };

    struct Entry {
        int kind = ENTRY_TOML_SAVE;
        std::string label;
        std::filesystem::path path;
        std::string disk_name;
    };

    SaveLoadScene();
    ~SaveLoadScene() override;

    void Init(bool debug) override;
    void OnFadeComplete() override;
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;

    // Prepares the next visit (save or load, and the scene to go back to) and shows the list.
    void Configure(int mode, int returnScene);

    int GetMode() const { return mode_; }
    int GetReturnScene() const { return returnScene_; }
    const std::vector<Entry>& GetEntries() const { return entries_; }
    const std::vector<Entry>& GetSamples() const { return samples_; }
    const std::string& GetTypedName() const { return typedName_; }
    const std::string& GetStatusText() const { return statusText_; }
    ListDialog* GetListDialog() const { return listDialog_.get(); }
    Dialog* GetOverwriteDialog() const { return overwriteDialog_.get(); }
    // The first TOML save whose name is the same as `name`, or -1.
    int FindEntryByName(const std::string& name) const;

    // Tests hand in a second disk image of their own (nullopt: the running game's again)
    // and the samples are listed anew from it.
    void SetDisk2ImageForTesting(std::optional<std::vector<unsigned char>> image);

  private:
    const std::vector<unsigned char>& Disk2Image() const;
    void ListDisk2Samples();
    void RebuildList();
    void BuildDialog();
    void SyncNewEntry();
    void ActivateEntry();
    void SaveUnderName(const std::string& name);
    void WriteSave(const std::filesystem::path& path, const std::string& name);
    void ConfirmOverwrite(const std::filesystem::path& path, const std::string& name);
    bool LoadEntry(const Entry& entry);
    bool LoadEntryUnguarded(const Entry& entry);
    void BackToList();
    void Leave();
    void LeaveTo(int sceneId);
    void SetStatusText(const std::string& text);
    // A failed save or load: the list is rebuilt at the next Draw, never inside the handler
    // of the dialog it replaces, and the failure stays on the status line.
    void RequestRebuild(const std::string& failure);
    void DrawCaret();
    bool OverwriteOpen() const;

    int mode_ = kModeSave;
    int returnScene_ = 0;
    std::vector<Entry> entries_;
    std::vector<Entry> samples_;
    std::unique_ptr<ListDialog> listDialog_;
    std::unique_ptr<Dialog> overwriteDialog_;
    std::string typedName_;

    std::string statusText_;
    // A failure shown on the status line stays until a button is hovered.
    bool failureShown_ = false;
    // The zone the pointer was last seen over; it stays across rebuilds of the list.
    std::string hoveredZone_;
    bool rebuildRequested_ = false;
    std::string pendingFailure_;
    std::optional<std::vector<unsigned char>> disk2Override_;
};
