#pragma once
// Game 1's finale after the King is beaten: a title, the King's car drives in, he gets out and
// walks, a last animation, his speech; a key then fades over to the hall of fame.
#include "game/Opponent.h"
#include "gfx/Bitmap.h"
#include "gfx/Bubble.h"
#include "scene/CarScene.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>

class Ending : public CarScene {
  public:
    enum Phase : int { kTitle = 0, kDriveIn = 1, kWalk = 2, kFinale = 3, kSpeech = 4, kFadeOut = 5 };

    // A frame of the King's walk (picture 297): where it is cut and how far right it stands.
    struct WalkFrame {
        SDL_Rect amiga;
        SDL_Rect dos;
        int dx = 0;
    };
    // A frame of the last animation (picture 298), drawn at its own place at the same size.
    struct FinaleFrame {
        SDL_Rect source;
        SDL_Point destination;
    };

    static constexpr int kWalkFrames = 20;
    static constexpr int kFinaleFrames = 9;
    static const std::array<WalkFrame, kWalkFrames> kWalkTable;
    static const std::array<FinaleFrame, kFinaleFrames> kFinaleTable;

    // Where a walk frame is cut from picture 297 and where it stands: its bottom edge on y 111,
    // or on 113 and 17 px further right in game 1's DOS art. Empty for rows outside the table.
    static SDL_Rect WalkSource(int row, bool dosArt);
    static SDL_Rect WalkDestination(int row, bool dosArt);

    Ending();
    ~Ending() override;

    void Init(bool debug) override;
    void OnFadeComplete() override;
    void OnSceneEnter() override;
    bool ShowsCursor() override { return state_ == kTitle; }
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;
    void OnCarAnimationComplete() override;
    std::pair<int, int> GetIdlePosition() override;

    int GetEndingState() const { return state_; }
    int GetFrameCounter() const { return frameCounter_; }
    int GetHeldFrame() const { return heldFrame_; }
    const Bubble* GetSpeechBubble() const { return bubble_.get(); }
    const Bitmap& GetPaintCan() const { return paintCan_; }
    SDL_Color GetTitleColor() const { return titleColor_; }

  private:
    void StartFinale();
    void DrawWalkFrame(int row);
    void DrawFinaleFrame(int row);

    int state_ = kTitle;
    int frameCounter_ = 1;
    int heldFrame_ = 1;
    std::uint64_t stateStart_ = 0;
    std::unique_ptr<Bubble> bubble_;
    Bitmap* walkPicture_ = nullptr;   // owned by the asset manager
    Bitmap* finalePicture_ = nullptr; // owned by the asset manager
    SDL_Color titleColor_{0, 0, 0, 255};
    Bitmap* titlePicture_ = nullptr; // owned by the asset manager
    Bitmap paintCan_;
    Opponent king_;
    bool hasKing_ = false;
};
