#pragma once
// Game 2's finale after the King is beaten: a title card, then the game's own "VL2_end"
// script of sprites over a background, with the victory tune; it fades over to the hall of
// fame, at once when its data is incomplete. It draws its own 320 x 200 frame of colour indices.
#include "data/Vl2EndScript.h"
#include "data/VlLibColor.h"
#include "gfx/LazyTexture.h"
#include "scene/Scene.h"
#include "scenes/IntroPlayer.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

// A picture of the ending: width x height colour indices, row after row.
using Vl2EndPicture = IntroImage;

class Vl2Ending : public Scene {
  public:
    enum EndingState : int { kTitle = 0, kFrames = 1, kHold = 2, kFadeOut = 3 };
    static constexpr std::uint64_t kStepMs = 20;
    static constexpr int kMaxStepsPerUpdate = 10;
    static constexpr int kTitleSteps = 750;
    static constexpr int kFrameSteps = 10;
    static constexpr int kHoldSteps = 80;
    static constexpr int kTitleColourAmiga = 44;
    // The block of sprites B that the end code 255 copies into the background, and where.
    static constexpr SDL_Rect kPatchSource{96, 104, 136, 46};
    static constexpr SDL_Point kPatchDestination{136, 146};

    Vl2Ending();
    ~Vl2Ending() override;

    void Init(bool debug) override;
    void OnFadeComplete() override;
    void Update(std::uint64_t deltaMs) override;
    void OnSceneEnter() override;
    bool ShowsCursor() override { return false; }
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;

    void StartFrames();
    void Finish();
    void Tick();
    void Compose();
    void BlitToScreen(const Vl2EndPicture& picture, int sourceX, int sourceY, int width, int height,
                      int destX, int destY, bool transparent);

    bool IsReady() const { return ready_; }
    int GetEndingState() const { return state_; }
    int GetFrameIndex() const { return frameIndex_; }
    bool IsPatched() const { return patched_; }
    const Vl2EndScript& GetScript() const { return script_; }
    const std::vector<std::uint8_t>& GetScreen() const { return screen_; }
    const std::vector<std::uint8_t>& GetCanvas() const { return canvas_; }
    const Vl2EndPicture& GetPicture(int n) const { return pictures_[static_cast<std::size_t>(n)]; }
    // The colour table the frame is shown through.
    std::vector<VlLibColor> ColourTable() const;

  private:
    void ApplyPatch();

    // Background, title, sprites A, sprites B.
    std::array<Vl2EndPicture, 4> pictures_;
    std::vector<std::uint8_t> canvas_;
    bool patched_ = false;
    Vl2EndScript script_;
    IntroPalette palette_{};
    std::vector<VlLibColor> dosColours_;
    bool ready_ = false;
    int state_ = kTitle;
    int frameIndex_ = 0;
    int countdown_ = 0;
    std::uint64_t stepTime_ = 0;
    std::vector<std::uint8_t> screen_ = std::vector<std::uint8_t>(IntroPlayer::kBufferSize);
    LazyTexture frameTexture_;
};
