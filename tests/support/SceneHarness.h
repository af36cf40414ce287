#pragma once
// One harness for every scene test: a generated game folder of the chosen game and art
// loaded into the real State, the settings in a folder of the test's own, the play clock
// driven by the test (16 ms a frame), the program's random engine seeded, and every call of
// the scenes to the sound system recorded. Input goes through the frame loop's own routing,
// so pause, the quit dialog and the global keys behave as in the program.
#include "app/FrameLoop.h"
#include "audio/AudioManager.h"
#include "support/TempDir.h"

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class AssetManager;
class Scene;
class State;

namespace testsupport {

struct SceneHarnessOptions {
    int game = 1;     // 1 or 2
    bool dos = false; // the DOS art
    bool mute = false;
    std::uint32_t seed = 1;
    bool debug = false; // the scenes in debug mode (their debug keys and panels)
    bool noMusic = false; // the generated first disk without the Amiga music files
    std::string folder = {}; // a game folder of the test's own; empty: the generated one
    // State::Init on a thread of its own, which has no renderer, as the program loads the
    // game while its window opens; the frames are drawn on the test's thread.
    bool loadOffThread = false;
};

class SceneHarness {
  public:
    static constexpr std::uint64_t kFrameMs = 16;

    explicit SceneHarness(const SceneHarnessOptions& options = {});
    ~SceneHarness();
    SceneHarness(const SceneHarness&) = delete;
    SceneHarness& operator=(const SceneHarness&) = delete;

    State& GetState();
    AssetManager& Assets();
    Scene* CurrentScene();
    const SceneHarnessOptions& Options() const { return options_; }

    // Makes the scene current as a load or a test would (no fuel, no cruise) and lets its
    // fade-in finish.
    void Enter(int sceneId);
    // Steps frames until the current scene's fade-in has finished (at most two seconds).
    void FinishFade();
    // Frames of the frame loop: queued events (a scene's quit), update, game clock, drawing.
    void Step(int frames = 1);
    // Frames of `frameMs` milliseconds each (a long frame, a slow machine).
    void Step(int frames, std::uint64_t frameMs);
    // Input, routed at once. Each click comes 250 ms after the one before, so no two of
    // them are taken for one double click.
    void Move(int x, int y);
    void Click(int x, int y);
    void Press(int x, int y, Uint8 button = SDL_BUTTON_LEFT);
    void Key(SDL_Keycode key);
    void KeyUp(SDL_Keycode key);
    void Type(const std::string& text);
    void Route(SDL_Event event);

    // Milliseconds of the driven play clock.
    std::uint64_t Now() const { return now_; }
    bool QuitRequested() const { return loop_.quitRequested; }
    bool QuitDialogOpen() const { return loop_.quitDialogOpen; }

    std::vector<AudioCallRecord>& AudioCalls() { return audioCalls_; }
    // The recorded calls of one name.
    std::vector<AudioCallRecord> AudioCallsNamed(const std::string& call) const;

    const std::filesystem::path& SettingsFolder() const { return settings_.path(); }
    // The settings file's value of a key (empty when missing).
    std::string Setting(const std::string& key) const;
    // The last drawn frame, 320 x 200, as 0xAARRGGBB.
    Uint32 Pixel(int x, int y) const;
    // The whole last drawn frame, row by row.
    std::vector<Uint32> Shot() const;

  private:
    SceneHarnessOptions options_;
    TempDir settings_{"quill-settings"};
    FrameLoopState loop_;
    std::uint64_t now_ = 1000;
    Uint32 eventTime_ = 1000;
    std::vector<AudioCallRecord> audioCalls_;
};

// How many pixels of two shots (SceneHarness::Shot) differ.
int DifferingPixels(const std::vector<Uint32>& a, const std::vector<Uint32>& b);

// The generated game folder of a game and art, written once per test program.
const std::filesystem::path& GeneratedGameFolder(int game, bool dos, bool noMusic = false);

} // namespace testsupport
