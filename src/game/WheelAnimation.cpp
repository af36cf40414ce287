/*
 * Steps through the pictures of a turning wheel, held either as cells of one copied sheet or as
 * separate bitmaps. Calling one setter replaces the other's mode, frame count and size, then
 * starts again at frame 0. After that SetFrame picks the frame and DrawAt draws it; with no frames
 * both do nothing.
 */
#include "game/WheelAnimation.h"

#include <algorithm>
#include <utility>

void WheelAnimation::SetSheet(const AnimatedBitmap& sheet, int w, int h) {
    sheet_ = sheet;
    sheetMode_ = true;
    frames_.clear();
    const int cells = sheet_.GetCellRows() * sheet_.GetCellColumns();
    frameCount_ = cells > 0 ? cells : 1;
    frameWidth_ = w;
    frameHeight_ = h;
    sheet_.SetVisible(true);
    sheet_.SetSize(w, h);
    SetFrame(0);
}

void WheelAnimation::SetFrames(std::vector<Bitmap*> frames) {
    frames_ = std::move(frames);
    sheetMode_ = false;
    frameCount_ = static_cast<int>(frames_.size());
    frameWidth_ = 0;
    frameHeight_ = 0;
    for (Bitmap* frame : frames_) {
        if (!frame)
            continue;
        frame->SetVisible(true);
        frameWidth_ = std::max(frameWidth_, frame->GetRect().w);
        frameHeight_ = std::max(frameHeight_, frame->GetRect().h);
    }
    SetFrame(0);
}

void WheelAnimation::SetFrame(int index) {
    if (frameCount_ <= 0)
        return;
    // The second modulo is for negative steps, as C++ keeps the sign of the remainder. With four
    // frames, -1 gives (-1 + 4) % 4 = 3 and 4 gives 0.
    current_ = ((index % frameCount_) + frameCount_) % frameCount_;
    if (sheetMode_)
        sheet_.SelectCellIndex(current_);
}

void WheelAnimation::DrawAt(int x, int y) {
    if (frameCount_ <= 0)
        return;
    if (sheetMode_) {
        sheet_.SetPosition(x, y);
        sheet_.Draw();
        return;
    }
    if (static_cast<std::size_t>(current_) >= frames_.size())
        return;
    if (Bitmap* frame = frames_[static_cast<std::size_t>(current_)]) {
        frame->SetPosition(x, y);
        frame->Draw();
    }
}
