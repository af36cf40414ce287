#pragma once
// The Amiga title animation of either game: a small interpreter of operations that draw the
// pictures of the game's "libstart.p" into two 320 x 200 buffers of colour indices, fade and
// switch a 32-colour palette of 12-bit colours, wait, and raise sound cues. The intro scene
// steps it every 20 ms and shows the front buffer; nothing here touches SDL.
#include "data/BitmapLibrary.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// One picture of the library: width x height colour indices (0-63), row after row.
struct IntroImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// 32 colours as 0RGB, four bits a channel.
using IntroPalette = std::array<std::uint16_t, 32>;

enum class IntroOpcode : int {
    ClearBuffers = 0,
    DrawPicture = 1,
    FadeToPalette = 2,
    DarkenPalette = 3,
    SetPalette = 4,
    Wait = 5,
    PlaySound = 6,
    BlitList = 7,
    CopyRegions = 8,
    BlitSpriteList = 9,
    XorBlitList = 10,
    FlipBuffers = 11,
};

// A rectangle of a picture drawn at a place: flags bit 1 draws colour 0 too; in the sprite
// table bit 0 takes picture 4 instead of picture 3.
struct IntroBlitRecord {
    std::int16_t sourceX, sourceY, width, height, destX, destY;
    std::uint8_t flags;
};

// A whole picture's top-left block drawn into both buffers, XORed when `xorFlag` is set.
struct IntroCopyRecord {
    std::int16_t width, height, destX, destY;
    std::uint8_t picture;
    std::uint8_t xorFlag;
};

// The record tables and their lists (runs of record indices, each ended by -1).
std::span<const IntroBlitRecord> IntroBlitTable();
std::span<const std::int16_t> IntroBlitLists();
std::span<const IntroCopyRecord> IntroCopyTable();
std::span<const std::int16_t> IntroCopyLists();
std::span<const IntroBlitRecord> IntroSpriteTable();
std::span<const std::int16_t> IntroSpriteLists();
inline constexpr int kIntroBlitListCount = 28;
inline constexpr int kIntroCopyListCount = 52;
inline constexpr int kIntroSpriteListCount = 169;

// Where each of the first `lists` lists of `table` starts; a list the table does not reach
// starts at its end (and so is empty).
std::vector<std::size_t> MakeListStarts(std::span<const std::int16_t> table, int lists);

// Game 1's own palettes 0, 4, 5 and 6; every other number is black.
IntroPalette Game1IntroPalette(int n);

// Picture n of a library as colour indices; false, and an empty picture, when the record is
// missing, not of a real size, would take the library's decoded pixels (`decodedPixels`,
// added to) past kMaxLibraryPixels, or its bytes are not in the file.
bool LoadIntroImage(const std::vector<unsigned char>& bytes, const BitmapLibrary& library, int n,
                    IntroImage& picture, std::uint64_t& decodedPixels);

class IntroPlayer {
  public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    static constexpr std::size_t kBufferSize = std::size_t{kWidth} * kHeight;

    struct Op {
        int opcode = 0;
        int argument = 0;
        int second = 0;
        int frames = 0;
    };

    void StartGame1(const std::array<IntroImage, 6>& pictures);
    void StartGame2(const std::vector<IntroImage>& pictures, const std::vector<IntroPalette>& palettes);
    void Reset();

    // One 20 ms step; the sound cues raised in it are appended to `cues`.
    void Step(std::vector<int>& cues);
    bool IsFinished() const { return opIndex_ >= ops_.size(); }
    const std::vector<std::uint8_t>& GetFrontPixels() const { return buffers_[front_]; }
    const std::vector<std::uint8_t>& GetBackPixels() const { return buffers_[1 - front_]; }
    const IntroPalette& GetCurrentPalette() const { return current_; }

    void AddOp(IntroOpcode opcode, int argument, int second, int frames);
    void AddSoundCue(int n) { AddOp(IntroOpcode::PlaySound, n, 0, 0); }
    // A picture the library did not give is empty and draws nothing.
    const IntroImage& GetPicture(int n) const;
    IntroPalette GetPalette(int n) const;
    void BlitRect(const IntroImage& picture, int sourceX, int sourceY, int width, int height, int destX,
                  int destY, bool opaque);
    void CopyRect(const IntroImage& picture, int width, int height, int destX, int destY, bool xorFlag);

    const std::vector<Op>& GetOps() const { return ops_; }
    std::size_t GetOpIndex() const { return opIndex_; }
    int GetWait() const { return wait_; }
    int GetFadeStep() const { return fadeStep_; }

  private:
    void BuildCommonOps();
    void BuildGame1Ops();
    void BuildGame2Ops();
    // Runs the op at the op index; true when it ends the step.
    bool ExecuteOp(std::vector<int>& cues);
    std::vector<std::uint8_t>& Back() { return buffers_[1 - front_]; }

    const std::array<IntroImage, 6>* game1_ = nullptr;
    const std::vector<IntroImage>* game2_ = nullptr;
    std::vector<IntroPalette> palettes_;
    int blitPicture_ = 1;
    std::vector<Op> ops_;
    std::size_t opIndex_ = 0;
    int wait_ = 0;
    int fadeStep_ = -1;
    IntroPalette target_{};
    std::array<std::vector<std::uint8_t>, 2> buffers_{std::vector<std::uint8_t>(kBufferSize),
                                                      std::vector<std::uint8_t>(kBufferSize)};
    int front_ = 0;
    IntroPalette current_{};
};
