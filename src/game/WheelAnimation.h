#pragma once
// The spinning wheels of a car: four frames, either cells of one wheel sheet or four
// separate car-set sprites. Both wheels of a car are drawn from one animation.
#include "gfx/AnimatedBitmap.h"

#include <vector>

class WheelAnimation {
  public:
    // A copy of the sheet; its cells are the frames, drawn w x h.
    void SetSheet(const AnimatedBitmap& sheet, int w, int h);
    // The frames point into the asset manager's caches and are not owned.
    void SetFrames(std::vector<Bitmap*> frames);
    // Any step wraps into the frames, negative ones from the end.
    void SetFrame(int index);
    void NextFrame() { SetFrame(current_ + 1); }
    void PrevFrame() { SetFrame(current_ - 1); }
    void DrawAt(int x, int y);

    int GetFrameCount() const { return frameCount_; }
    int GetCurrentFrame() const { return current_; }
    int GetFrameWidth() const { return frameWidth_; }
    int GetFrameHeight() const { return frameHeight_; }
    bool HasFrames() const { return frameCount_ > 0; }
    bool IsSheetMode() const { return sheetMode_; }
    const AnimatedBitmap& GetSheet() const { return sheet_; }

  private:
    AnimatedBitmap sheet_;
    std::vector<Bitmap*> frames_;
    bool sheetMode_ = false;
    int frameCount_ = 0;
    int current_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};
