/*
 * Declares the frame data and the bitmap class that plays it. An AnimationDef is plain data that
 * SetAnimation copies into the object, so the definition need not outlive the call. Timed frames
 * and grid cells share one frame list, so choosing a cell replaces a loaded animation.
 */
#pragma once
// A Bitmap that shows one part of its sheet at a time: timed frames, or one cell of
// a grid of equal cells.
#include "gfx/Bitmap.h"

#include <cstdint>
#include <vector>

struct AnimationFrame {
    std::int16_t x, y, w, h;
};

struct AnimationDef {
    std::uint16_t id;
    // Becomes the bitmap's frame count as it stands, so it should match the length of frames;
    // SetFrame and Update work by this number.
    std::uint16_t frameCount;
    std::uint16_t msPerFrame;
    std::uint8_t loop;
    std::vector<AnimationFrame> frames;
};

// First entry of the built-in table whose picture id is `id`, or null.
const AnimationDef* FindAnimationDef(std::uint16_t id);
double SampleDuration(std::uint32_t samples, std::uint32_t rate);

class AnimatedBitmap : public Bitmap {
  public:
    AnimatedBitmap() = default;
    AnimatedBitmap(const Bitmap& bitmap, const SDL_Rect& rect);
    AnimatedBitmap(const AnimatedBitmap&) = default;
    AnimatedBitmap& operator=(const AnimatedBitmap& other);

    void Draw() override;

    void Play() { playing_ = true; }
    void Stop() { playing_ = false; }
    bool IsPlaying() const { return playing_; }
    void SetFrame(int index);
    int GetFrame() const { return currentFrame_; }
    int GetFrameCount() const { return frameCount_; }
    void SetLooping(bool loop) { loop_ = loop; }
    void SetFrameDuration(float seconds) { frameDuration_ = seconds; }
    void SetFrames(const std::vector<SDL_Rect>& rects);
    void SetFrameGrid(int w, int h, int columns, int rows);
    void SetAnimation(const AnimationDef* def);

    void SetCellGrid(int rows, int columns);
    void SelectCell(int row, int column);
    void SelectCellIndex(int index);
    void NextCell();
    void PrevCell();
    int GetCellRows() const { return cellRows_; }
    int GetCellColumns() const { return cellColumns_; }
    int GetSelectedRow() const { return selectedRow_; }
    int GetSelectedColumn() const { return selectedColumn_; }

    SDL_Rect GetCurrentFrameRect() const;
    void Update(double seconds);

  private:
    // Starts at 1 although frames_ is empty, so Draw also checks the list.
    int frameCount_ = 1;
    int currentFrame_ = 0;
    float frameDuration_ = 0.0f;
    // Seconds since the last frame step; Stop keeps it, so Play resumes partway through a frame.
    float elapsed_ = 0.0f;
    bool loop_ = true;
    bool playing_ = false;
    std::vector<SDL_Rect> frames_;
    // Zero means no grid is set, and the cell functions then return without doing anything.
    int cellRows_ = 0;
    int cellColumns_ = 0;
    int selectedRow_ = 0;
    int selectedColumn_ = 0;
};
