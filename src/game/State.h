#pragma once
// The one global game object.
//
// Stand-in: it holds the asset manager, the current scene, the frame time and the game
// clock, which is all the frame loop needs until the game state itself is built.
#include <cstdint>
#include <memory>
#include <string>

class Scene;
class AssetManager;

class State {
  public:
    State();
    ~State();

    // Sets up the chosen game and its scenes.
    void Init(bool debug, const std::string& gameDir, bool mute, int game, bool dos);
    void SetScene(int id);

    Scene* GetCurrentScene() const { return currentScene_; }
    int GetSceneId() const { return sceneId_; }
    void SetFrameDelta(std::uint64_t delta) { frameDelta_ = delta; }
    std::uint64_t GetFrameDelta() const { return frameDelta_; }
    void AdvanceClock(std::uint64_t ms);
    std::int32_t GetElapsedTicks() const { return elapsedTicks_; }
    AssetManager* GetAssetManager() const { return assets_.get(); }
    bool IsDebug() const { return debug_; }
    // The "skip_intro" setting.
    bool SkipIntro() const;
    // Writes the settings back (at exit).
    void SaveSettings();

    // Tests put a scene of their own in front of the frame loop.
    void SetCurrentSceneForTesting(Scene* scene) { currentScene_ = scene; }

  private:
    bool debug_ = false;
    int sceneId_ = 0;
    Scene* currentScene_ = nullptr;
    std::uint64_t frameDelta_ = 0;
    std::int32_t elapsedTicks_ = 0;
    std::uint64_t clockRemainder_ = 0;
    std::unique_ptr<AssetManager> assets_;
    std::unique_ptr<Scene> placeholder_;
};

State& GetState();
