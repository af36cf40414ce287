#pragma once
// The title sequence at start-up. In the Amiga art the game's libstart.p animation plays
// through a 32-colour palette with its sound cues; in the DOS art three pictures of the first
// DOS library follow each other over the music. A press skips (the DOS art: to the next
// picture); the new-game screen follows.
#include "gfx/Bitmap.h"
#include "gfx/LazyTexture.h"
#include "scene/Scene.h"
#include "scenes/IntroPlayer.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Intro : public Scene {
  public:
    static constexpr std::uint64_t kStepMs = 20;
    static constexpr int kMaxStepsPerUpdate = 10;
    static constexpr int kEndSteps = 150;
    // 400 (600) ticks of a 73-per-second clock.
    static constexpr std::uint64_t kDosPictureMs = 400 * 1000 / 73;
    static constexpr std::uint64_t kLongDosPictureMs = 600 * 1000 / 73;

    Intro();
    ~Intro() override;

    void Init(bool debug) override;
    void OnFadeComplete() override;
    void Update(std::uint64_t deltaMs) override;
    void OnSceneEnter() override;
    bool ShowsCursor() override { return false; }
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;

    void NextPicture();
    void Finish();
    void PlayCue(int n);

    bool IsDosForm() const { return dosForm_; }
    bool IsDone() const { return done_; }
    bool MusicStarted() const { return musicStarted_; }
    int GetDosStage() const { return dosStage_; }
    const IntroPlayer& GetPlayer() const { return player_; }
    const Bitmap* GetDosPicture(int stage) const;

  private:
    std::array<IntroImage, 6> game1Pictures_;
    std::vector<IntroImage> game2Pictures_;
    std::vector<IntroPalette> game2Palettes_;
    IntroPlayer player_;
    LazyTexture frameTexture_;
    std::uint64_t stepTime_ = 0;
    int finishedSteps_ = 0;
    bool done_ = false;
    bool musicStarted_ = false;
    std::array<std::unique_ptr<Bitmap>, 3> dosPictures_;
    int dosStage_ = -1;
    // The art set in force at Init: a DOS picture left out leaves its stage black, the others
    // and the stages' times as they are.
    bool dosForm_ = false;
    bool game2Dos_ = false;
    std::uint64_t pictureTime_ = 0;
};
