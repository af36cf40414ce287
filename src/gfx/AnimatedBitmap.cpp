/*
 * Picks which rectangle of the sheet is drawn and steps through the rectangles over time. The
 * frame setters and SelectCell all fill frames_, and Draw copies the entry at currentFrame_ into
 * the bitmap's own rect. Timed playback needs frames, a duration and Play, after which Update has
 * to be called regularly. The cell functions instead need SetCellGrid and a loaded surface, and
 * keep just one frame in the list.
 */
#include "gfx/AnimatedBitmap.h"

#include "gfx/Renderer.h"

// No frames are set here, so Draw shows nothing until a frame setter or SelectCell has run.
AnimatedBitmap::AnimatedBitmap(const Bitmap& bitmap, const SDL_Rect& rect) : Bitmap(bitmap) {
    Bitmap::SetPosition(rect.x, rect.y);
    Bitmap::SetSize(rect.w, rect.h);
    Bitmap::SetVisible(true);
}

// Each field is copied by hand, so a new member has to be added here; the copy constructor is
// defaulted and picks it up itself.
AnimatedBitmap& AnimatedBitmap::operator=(const AnimatedBitmap& other) {
    if (this == &other)
        return *this;
    Bitmap::operator=(other);
    frameCount_ = other.frameCount_;
    currentFrame_ = other.currentFrame_;
    frameDuration_ = other.frameDuration_;
    elapsed_ = other.elapsed_;
    loop_ = other.loop_;
    playing_ = other.playing_;
    frames_ = other.frames_;
    cellRows_ = other.cellRows_;
    cellColumns_ = other.cellColumns_;
    selectedRow_ = other.selectedRow_;
    selectedColumn_ = other.selectedColumn_;
    return *this;
}

void AnimatedBitmap::Draw() {
    if (!Bitmap::IsVisible())
        return;
    // The index is checked against the list itself because SetAnimation takes frameCount_ from the
    // definition, not from the list's length.
    if (frameCount_ <= 0 || currentFrame_ >= static_cast<int>(frames_.size()))
        return;
    SDL_Texture* texture = GetTexture();
    SDL_Renderer* renderer = GetRenderer();
    if (!texture || !renderer)
        return;
    SDL_RenderCopy(renderer, texture, &frames_[static_cast<std::size_t>(currentFrame_)], &rect_);
}

void AnimatedBitmap::SetFrame(int index) {
    if (index >= 0 && index < frameCount_)
        currentFrame_ = index;
}

// Unlike SetFrameGrid and SetAnimation, this keeps currentFrame_ as it was.
void AnimatedBitmap::SetFrames(const std::vector<SDL_Rect>& rects) {
    frames_ = rects;
    frameCount_ = static_cast<int>(rects.size());
}

void AnimatedBitmap::SetFrameGrid(int w, int h, int columns, int rows) {
    frames_.clear();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            frames_.push_back({w * c, h * r, w, h});
    frameCount_ = columns * rows > 0 ? columns * rows : 0;
    currentFrame_ = 0;
    if (!frames_.empty())
        source_ = frames_.front();
}

// A null definition leaves the present animation alone. Loading one rewinds to frame 0 but does
// not start it; playing_ is untouched.
void AnimatedBitmap::SetAnimation(const AnimationDef* def) {
    if (!def)
        return;
    frames_.clear();
    for (const AnimationFrame& f : def->frames)
        frames_.push_back({f.x, f.y, f.w, f.h});
    frameCount_ = def->frameCount;
    loop_ = def->loop != 0;
    currentFrame_ = 0;
    frameDuration_ = static_cast<float>(def->msPerFrame) / 1000.0f;
    if (!frames_.empty())
        source_ = frames_.front();
}

void AnimatedBitmap::SetCellGrid(int rows, int columns) {
    cellRows_ = rows;
    cellColumns_ = columns;
    selectedRow_ = 0;
    selectedColumn_ = 0;
}

// The cell size is the sheet's size divided by the grid, with leftover pixels dropped. The bitmap
// is resized to one cell, and with a single frame Update has nothing to step. Row and column are
// not range-checked.
void AnimatedBitmap::SelectCell(int row, int column) {
    if (cellRows_ <= 0 || cellColumns_ <= 0 || !surface_)
        return;
    const int cellW = surface_->w / cellColumns_;
    const int cellH = surface_->h / cellRows_;
    selectedRow_ = row;
    selectedColumn_ = column;
    frames_.assign(1, SDL_Rect{column * cellW, row * cellH, cellW, cellH});
    frameCount_ = 1;
    currentFrame_ = 0;
    Bitmap::SetSize(cellW, cellH);
}

void AnimatedBitmap::SelectCellIndex(int index) {
    if (cellColumns_ <= 0)
        return;
    // Cells count along the rows: index 5 with 4 columns is row 1, column 1.
    SelectCell(index / cellColumns_, index % cellColumns_);
}

void AnimatedBitmap::NextCell() {
    if (cellRows_ <= 0 || cellColumns_ <= 0)
        return;
    int row = selectedRow_;
    int column = selectedColumn_ + 1;
    if (column >= cellColumns_) {
        column = 0;
        row = row + 1 >= cellRows_ ? 0 : row + 1;
    }
    SelectCell(row, column);
}

void AnimatedBitmap::PrevCell() {
    if (cellRows_ <= 0 || cellColumns_ <= 0)
        return;
    int row = selectedRow_;
    int column = selectedColumn_ - 1;
    if (column < 0) {
        column = cellColumns_ - 1;
        row = row - 1 < 0 ? cellRows_ - 1 : row - 1;
    }
    SelectCell(row, column);
}

SDL_Rect AnimatedBitmap::GetCurrentFrameRect() const {
    if (frames_.empty() || currentFrame_ < 0 || currentFrame_ >= static_cast<int>(frames_.size()))
        return {0, 0, 0, 0};
    return frames_[static_cast<std::size_t>(currentFrame_)];
}

void AnimatedBitmap::Update(double seconds) {
    if (!playing_ || frameCount_ < 2)
        return;
    elapsed_ += static_cast<float>(seconds);
    if (elapsed_ < frameDuration_)
        return;
    // At most one step per call; the remainder is dropped.
    elapsed_ = 0.0f;
    ++currentFrame_;
    if (currentFrame_ >= frameCount_) {
        if (loop_) {
            currentFrame_ = 0;
        } else {
            // A one-shot animation rests on its last frame. Play alone would stop again at the
            // next step, so a replay also needs SetFrame(0).
            currentFrame_ = frameCount_ - 1;
            playing_ = false;
        }
    }
}

double SampleDuration(std::uint32_t samples, std::uint32_t rate) {
    return rate == 0 ? 0.0 : static_cast<double>(samples) / static_cast<double>(rate);
}
