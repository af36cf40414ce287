/*
 * Plays the title animation as a list of operations on two buffers of colour indices and a
 * 32-colour palette. StartGame1 or StartGame2 resets the state and builds the whole list in
 * advance, drawing on the record tables at the top. Step then runs operations until one of them,
 * such as a flip, a wait or a fade stage, ends the step. Blits go to the back buffer and become
 * visible with FlipBuffers, while whole pictures and copy records are written to both buffers.
 * Sounds are not played here but returned as cue numbers for the caller.
 */
#include "scenes/IntroPlayer.h"

#include "data/LibStart.h"
#include "data/PlanarPicture.h"

#include <algorithm>
#include <utility>

namespace {

// clang-format off
constexpr IntroBlitRecord kBlitTable[] = {
    {1, 1, 318, 131, 1, 1, 2},       {205, 144, 79, 21, 137, 111, 2}, {2, 135, 16, 21, 50, 43, 2},
    {26, 135, 16, 21, 50, 43, 2},    {50, 135, 16, 21, 50, 43, 2},    {74, 135, 16, 21, 50, 43, 2},
    {98, 135, 16, 21, 50, 43, 2},    {2, 157, 16, 21, 159, 57, 2},    {122, 135, 16, 21, 50, 43, 2},
    {26, 157, 16, 21, 159, 57, 2},   {146, 135, 16, 21, 50, 43, 2},   {50, 157, 16, 21, 159, 57, 2},
    {170, 135, 15, 21, 50, 43, 2},   {74, 157, 16, 21, 159, 57, 2},   {98, 157, 16, 21, 159, 57, 2},
    {2, 179, 16, 20, 260, 44, 2},    {122, 157, 16, 21, 159, 57, 2},  {26, 179, 16, 20, 260, 44, 2},
    {146, 157, 16, 21, 159, 57, 2},  {50, 179, 16, 20, 260, 44, 2},   {170, 157, 15, 21, 159, 57, 2},
    {74, 179, 16, 20, 260, 44, 2},   {98, 179, 16, 20, 260, 44, 2},   {122, 179, 16, 20, 260, 44, 2},
    {146, 179, 16, 20, 260, 44, 2},  {170, 179, 15, 20, 260, 44, 2},
};

// Indices into kBlitTable, each list closed by -1. Every list opens with record 0, an opaque 318 x
// 131 block that wipes what the back buffer still holds from an earlier frame; the smaller records
// then go on top, inside that block, so their order within a list matters.
constexpr std::int16_t kBlitLists[] = {
    0, -1, 0, -1, 0, 1, -1, 0, 1, -1, 0, 1, 2, -1, 0, 1, 3, -1, 0, 1, 4, -1, 0, 1, 5, -1,
    0, 1, 6, 7, -1, 0, 1, 8, 9, -1, 0, 1, 10, 11, -1, 0, 1, 12, 13, -1, 0, 1, 10, 14, 15, -1,
    0, 1, 8, 16, 17, -1, 0, 1, 6, 18, 19, -1, 0, 1, 5, 20, 21, -1, 0, 1, 4, 18, 22, -1,
    0, 1, 3, 16, 23, -1, 0, 1, 2, 14, 24, -1, 0, 1, 13, 25, -1, 0, 1, 11, 24, -1,
    0, 1, 9, 23, -1, 0, 1, 7, 22, -1, 0, 1, 21, -1, 0, 1, 19, -1, 0, 1, 17, -1, 0, 1, 15, -1, 0, 1, -1,
};

// Each record takes the top left part of a picture. With xorFlag 0 it replaces the frame's pixels;
// with 1 it holds only the change from the frame before, so such records give the right image only
// when played in order, none left out.
constexpr IntroCopyRecord kCopyTable[] = {
    {157, 12, 48, 0, 0, 0},    {171, 41, 40, 0, 1, 0},    {182, 102, 32, 0, 2, 0},   {182, 102, 32, 0, 3, 0},
    {182, 101, 32, 0, 4, 0},   {32, 33, 288, 59, 8, 1},   {72, 109, 248, 59, 9, 1},  {72, 114, 224, 86, 10, 1},
    {48, 63, 208, 137, 11, 1}, {24, 31, 208, 169, 12, 1}, {16, 8, 208, 192, 13, 1},  {16, 136, 304, 56, 14, 0},
    {33, 143, 288, 49, 15, 0}, {33, 143, 272, 49, 15, 0}, {16, 143, 304, 49, 16, 0}, {33, 143, 256, 49, 15, 0},
    {25, 143, 288, 49, 17, 0}, {184, 101, 32, 0, 5, 0},   {33, 143, 241, 49, 15, 0}, {25, 143, 272, 49, 18, 0},
    {184, 101, 32, 0, 6, 0},   {57, 143, 224, 49, 19, 0}, {184, 102, 32, 0, 7, 0},   {41, 143, 216, 49, 20, 0},
    {161, 98, 0, 102, 23, 1},  {28, 143, 208, 49, 21, 0}, {152, 98, 0, 102, 24, 1},  {18, 143, 207, 49, 22, 0},
    {144, 98, 0, 102, 25, 1},  {120, 98, 0, 102, 26, 1},  {40, 67, 0, 133, 27, 1},   {32, 38, 0, 162, 28, 1},
    {136, 87, 16, 113, 36, 0}, {168, 106, 16, 94, 37, 0}, {232, 137, 0, 63, 38, 0},  {320, 200, 0, 0, 39, 0},
    {80, 79, 168, 69, 40, 1},  {64, 78, 184, 69, 41, 1},  {80, 79, 168, 69, 42, 1},  {80, 70, 168, 69, 43, 1},
    {80, 70, 160, 68, 44, 1},  {64, 56, 160, 68, 45, 1},  {56, 63, 160, 70, 46, 1},  {64, 53, 136, 70, 47, 1},
    {80, 47, 120, 70, 48, 1},  {64, 51, 112, 70, 49, 1},  {72, 52, 96, 69, 50, 1},   {72, 52, 88, 69, 51, 1},
    {64, 51, 88, 70, 52, 1},   {56, 50, 96, 71, 53, 1},   {56, 44, 104, 78, 54, 1},  {56, 41, 104, 81, 55, 1},
    {48, 29, 112, 92, 56, 1},  {40, 9, 120, 112, 57, 1},  {312, 87, 0, 98, 58, 1},   {320, 102, 0, 98, 59, 1},
    {320, 102, 0, 98, 60, 1},  {312, 102, 8, 98, 61, 1},  {288, 102, 32, 98, 62, 1}, {248, 102, 72, 98, 63, 1},
    {176, 102, 144, 98, 64, 1}, {56, 84, 264, 116, 65, 1},
};

// The sprite table keeps the frame's background (record 0) and the six sprites every frame
// shows; each of the 169 frames draws just these seven, so the animation keeps its length,
// its timing and its cues.
constexpr IntroBlitRecord kSpriteTable[] = {
    {28, 3, 270, 196, 28, 3, 2},     {225, 141, 36, 18, 88, 180, 5}, {265, 147, 34, 30, 233, 156, 5},
    {305, 74, 12, 22, 83, 18, 3},    {97, 44, 21, 29, 125, 11, 3},   {99, 173, 17, 15, 151, 5, 3},
    {118, 19, 6, 4, 193, 8, 3},
};

// Colours as 0RGB, four bits a channel. The rows are not palette numbers: Game1IntroPalette maps
// numbers 0, 4, 5 and 6 to rows 0 to 3.
constexpr std::uint16_t kGame1Palettes[4][32] = {
    {0x000, 0x810, 0x911, 0xb21, 0xd22, 0xf32, 0xf44, 0xf65, 0xf87, 0xf98, 0xfff, 0xeee, 0xccc, 0xbbb, 0xaaa, 0x999,
     0x888, 0x950, 0xc71, 0xf96, 0x333, 0x222, 0x05b, 0x07f, 0x0f0, 0x0d0, 0xfe9, 0xfd2, 0xb21, 0xf32, 0x09f, 0x0bf},
    {0x431, 0xffd, 0x974, 0x864, 0x853, 0x532, 0xeda, 0xcca, 0xeda, 0xdb9, 0x754, 0x543, 0x432, 0xcb8, 0xba7, 0xb97,
     0x532, 0x532, 0xeeb, 0xcb8, 0xeeb, 0xa85, 0x521, 0x000, 0x333, 0x555, 0x864, 0x876, 0xeda, 0xeda, 0xeeb, 0xeec},
    {0x000, 0xfff, 0xebe, 0xf8a, 0xd59, 0xb07, 0xea8, 0xf97, 0xfc5, 0xfa5, 0xd00, 0xb02, 0xa03, 0xf74, 0xf63, 0xf51,
     0x099, 0x147, 0x09f, 0x5d2, 0x5ff, 0xb50, 0x821, 0x000, 0x333, 0x555, 0x668, 0x876, 0xbbb, 0xccc, 0xcee, 0xdff},
    {0x000, 0xbbb, 0xfe3, 0xfd2, 0xfb2, 0xe80, 0x6ff, 0x0d0, 0x080, 0x050, 0xf00, 0xd00, 0xb00, 0x900, 0x555, 0xeee,
     0x800, 0x600, 0x400, 0x000, 0x666, 0x663, 0x266, 0x602, 0xd70, 0xc60, 0xb50, 0xa40, 0x710, 0xef1, 0x030, 0x020},
};
// clang-format on

std::vector<std::int16_t> BuildCopyLists() {
    // The first 19 lists, some of which combine several records. The remaining records, 29 to 61,
    // follow as 33 lists of one record each, which makes 52 lists, as many as BuildGame2Ops plays.
    const std::vector<std::vector<std::int16_t>> head = {
        {0},          {1},      {2},          {3},      {4, 5},   {2, 6},      {3, 7},
        {4, 8},       {2, 9},   {3, 10, 11},  {4, 12},  {2, 12},  {3, 13, 14}, {4, 15, 16},
        {17, 18, 19}, {20, 21}, {22, 23, 24}, {25, 26}, {27, 28},
    };
    std::vector<std::int16_t> lists;
    for (const auto& list : head) {
        lists.insert(lists.end(), list.begin(), list.end());
        lists.push_back(-1);
    }
    for (std::int16_t record = 29; record <= 61; ++record) {
        lists.push_back(record);
        lists.push_back(-1);
    }
    return lists;
}

// All the lists are alike: records 0 to 6 and a -1, so list n starts at entry 8n. Record 0 comes
// first because the other six are drawn over it.
std::vector<std::int16_t> BuildSpriteLists() {
    std::vector<std::int16_t> lists;
    for (int list = 0; list < kIntroSpriteListCount; ++list) {
        for (std::int16_t record = 0; record < 7; ++record)
            lists.push_back(record);
        lists.push_back(-1);
    }
    return lists;
}

// `which` is the cache slot: 0 for the blit lists, 1 for the copy lists, 2 for the sprite lists.
// After a slot's first use `table` and `lists` are ignored, so a slot must stay with one table.
const std::vector<std::size_t>& ListStarts(std::span<const std::int16_t> table, int lists, int which) {
    // Worked out once per table, on first use.
    static std::vector<std::size_t> starts[3];
    static bool made[3] = {false, false, false};
    if (!made[which]) {
        starts[which] = MakeListStarts(table, lists);
        made[which] = true;
    }
    return starts[which];
}

// The record indices of list n of a table, in order.
template <class Visit>
void ForEachInList(std::span<const std::int16_t> table, const std::vector<std::size_t>& starts, int n,
                   Visit visit) {
    // A list number outside the table draws nothing.
    if (n < 0 || static_cast<std::size_t>(n) >= starts.size())
        return;
    // The size test also ends a last list that lacks its -1.
    for (std::size_t i = starts[static_cast<std::size_t>(n)]; i < table.size() && table[i] >= 0; ++i)
        visit(table[i]);
}

// The drawing loops index pixels by width and height without further checks, so a picture whose
// pixel data is shorter than its dimensions claim is refused here, as is a blank one.
bool Drawable(const IntroImage& picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.pixels.size() >=
               static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
}

// Static, because GetPicture hands it out by reference.
const IntroImage& EmptyImage() {
    static const IntroImage empty;
    return empty;
}

// Shift 8 gives red, 4 green and 0 blue: for 0xf96 they are 15, 9 and 6.
int Channel(std::uint16_t colour, int shift) {
    return (colour >> shift) & 0xF;
}

} // namespace

std::span<const IntroBlitRecord> IntroBlitTable() {
    return kBlitTable;
}

std::span<const std::int16_t> IntroBlitLists() {
    return kBlitLists;
}

std::span<const IntroCopyRecord> IntroCopyTable() {
    return kCopyTable;
}

// Built on the first call and kept for the rest of the program, so the returned span stays valid.
std::span<const std::int16_t> IntroCopyLists() {
    static const std::vector<std::int16_t> lists = BuildCopyLists();
    return lists;
}

std::span<const IntroBlitRecord> IntroSpriteTable() {
    return kSpriteTable;
}

std::span<const std::int16_t> IntroSpriteLists() {
    static const std::vector<std::int16_t> lists = BuildSpriteLists();
    return lists;
}

// Finds where each list begins by walking past the -1 marks: a table of 0, -1, 0, -1, 0, 1, -1
// with three lists gives 0, 2 and 4. When the table holds fewer lists than asked for, the
// remaining starts equal its size, which ForEachInList treats as empty lists.
std::vector<std::size_t> MakeListStarts(std::span<const std::int16_t> table, int lists) {
    std::vector<std::size_t> starts;
    std::size_t at = 0;
    for (int n = 0; n < lists; ++n) {
        starts.push_back(at);
        while (at < table.size() && table[at] >= 0)
            ++at;
        if (at < table.size())
            ++at; // past the list's -1
    }
    return starts;
}

IntroPalette Game1IntroPalette(int n) {
    IntroPalette palette{};
    // Other numbers, among them the -1 that the fades use as their starting point, give an
    // all-black palette.
    const int row = n == 0 ? 0 : n == 4 ? 1 : n == 5 ? 2 : n == 6 ? 3 : -1;
    if (row >= 0)
        std::copy(std::begin(kGame1Palettes[row]), std::end(kGame1Palettes[row]), palette.begin());
    return palette;
}

bool LoadIntroImage(const std::vector<unsigned char>& bytes, const BitmapLibrary& library, int n,
                    IntroImage& picture, std::uint64_t& decodedPixels) {
    // Blanked before decoding, so after a false return nothing of an earlier picture remains and
    // Drawable turns the image down.
    picture = IntroImage{};
    std::vector<unsigned char> planar;
    if (DecodeLibStartPicture(bytes, library, n, decodedPixels, planar) != LibStartFault::None)
        return false;
    const BitmapEntry_t& entry = library.entries[static_cast<std::size_t>(n)];
    picture.width = entry.width;
    picture.height = entry.height;
    picture.pixels = PlanarToIndexed(planar, entry.width, entry.height, entry.depth);
    return true;
}

// Only the address of the pictures is kept, so the array must outlive the playing. Setting one
// game pointer and clearing the other is what GetPicture and GetPalette go by.
void IntroPlayer::StartGame1(const std::array<IntroImage, 6>& pictures) {
    game1_ = &pictures;
    game2_ = nullptr;
    palettes_.clear();
    blitPicture_ = 1;
    Reset();
    BuildGame1Ops();
}

void IntroPlayer::StartGame2(const std::vector<IntroImage>& pictures,
                             const std::vector<IntroPalette>& palettes) {
    game1_ = nullptr;
    game2_ = &pictures;
    // Unlike the pictures, the palettes are copied.
    palettes_ = palettes;
    blitPicture_ = 30;
    // Reset empties ops_, so it has to run before the script is built.
    Reset();
    BuildGame2Ops();
}

void IntroPlayer::Reset() {
    for (auto& buffer : buffers_)
        buffer.assign(kBufferSize, 0);
    front_ = 0;
    target_.fill(0);
    current_.fill(0);
    opIndex_ = 0;
    wait_ = 0;
    // -1 means that no fade is under way; FadeToPalette loads its two palettes when it sees this.
    fadeStep_ = -1;
    ops_.clear();
}

// The meaning of `argument` depends on the opcode: a picture, palette, list or cue number, or a
// number of steps. `second` and `frames` are read by FadeToPalette alone, as its target palette
// and the pause after each stage.
void IntroPlayer::AddOp(IntroOpcode opcode, int argument, int second, int frames) {
    ops_.push_back(Op{static_cast<int>(opcode), argument, second, frames});
}

const IntroImage& IntroPlayer::GetPicture(int n) const {
    if (n < 0)
        return EmptyImage();
    if (game2_)
        return static_cast<std::size_t>(n) < game2_->size() ? (*game2_)[static_cast<std::size_t>(n)]
                                                            : EmptyImage();
    if (game1_)
        return static_cast<std::size_t>(n) < game1_->size() ? (*game1_)[static_cast<std::size_t>(n)]
                                                            : EmptyImage();
    return EmptyImage();
}

// An unknown number gives black for either game, which is how -1 comes to mean a fade up from
// black.
IntroPalette IntroPlayer::GetPalette(int n) const {
    if (!game2_)
        return Game1IntroPalette(n);
    if (n < 0 || static_cast<std::size_t>(n) >= palettes_.size())
        return IntroPalette{};
    return palettes_[static_cast<std::size_t>(n)];
}

// Draws into the back buffer only, so nothing shows until the next flip. Source and destination
// are both clipped pixel by pixel, so a record may reach over either edge.
void IntroPlayer::BlitRect(const IntroImage& picture, int sourceX, int sourceY, int width, int height,
                           int destX, int destY, bool opaque) {
    if (!Drawable(picture))
        return;
    std::vector<std::uint8_t>& back = Back();
    for (int i = 0; i < height; ++i) {
        const int y = destY + i;
        const int sy = sourceY + i;
        if (y < 0 || y >= kHeight || sy < 0 || sy >= picture.height)
            continue;
        for (int j = 0; j < width; ++j) {
            const int x = destX + j;
            const int sx = sourceX + j;
            if (x < 0 || x >= kWidth || sx < 0 || sx >= picture.width)
                continue;
            const std::uint8_t value = picture.pixels[static_cast<std::size_t>(sy) * picture.width + sx];
            // Without `opaque`, index 0 is transparent and leaves the pixel beneath it.
            if (opaque || value != 0)
                back[static_cast<std::size_t>(y) * kWidth + x] = value;
        }
    }
}

// Writes to both buffers, so that each later XOR change finds the full result of the earlier ones
// whichever buffer is in front.
void IntroPlayer::CopyRect(const IntroImage& picture, int width, int height, int destX, int destY,
                           bool xorFlag) {
    if (!Drawable(picture))
        return;
    width = std::min(width, picture.width);
    height = std::min(height, picture.height);
    for (auto& buffer : buffers_)
        for (int i = 0; i < height; ++i) {
            const int y = destY + i;
            if (y < 0 || y >= kHeight)
                continue;
            for (int j = 0; j < width; ++j) {
                const int x = destX + j;
                if (x < 0 || x >= kWidth)
                    continue;
                const std::uint8_t value = picture.pixels[static_cast<std::size_t>(i) * picture.width + j];
                std::uint8_t& out = buffer[static_cast<std::size_t>(y) * kWidth + x];
                // For example index 5 with a change of 3 becomes 6, and a change of 0 leaves the
                // pixel alone.
                out = xorFlag ? static_cast<std::uint8_t>(out ^ value) : value;
            }
        }
}

// Uses up one step of a pending wait, or else runs operations until ExecuteOp returns true. A blit
// and the flip after it therefore happen in the same step. Cues are appended, so the caller can
// gather those of several steps in one vector.
void IntroPlayer::Step(std::vector<int>& cues) {
    if (wait_ > 0) {
        --wait_;
        return;
    }
    while (opIndex_ < ops_.size())
        if (ExecuteOp(cues))
            return;
}

// Returns true when the operation ends the step. Operations that last several steps, the fade and
// the darkening, leave opIndex_ where it is so that the next call resumes them.
bool IntroPlayer::ExecuteOp(std::vector<int>& cues) {
    const Op op = ops_[opIndex_];
    switch (static_cast<IntroOpcode>(op.opcode)) {
    case IntroOpcode::ClearBuffers:
        for (auto& buffer : buffers_)
            std::fill(buffer.begin(), buffer.end(), 0);
        break;
    case IntroOpcode::DrawPicture: {
        const IntroImage& picture = GetPicture(op.argument);
        if (!Drawable(picture))
            break;
        // Clipped to the frame; a smaller picture leaves the area beyond it as it was, which is
        // why the scripts clear the buffers first where that matters.
        const int columns = std::min(picture.width, kWidth);
        const int rows = std::min(picture.height, kHeight);
        for (auto& buffer : buffers_)
            for (int y = 0; y < rows; ++y) {
                const auto from = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
                std::copy(from, from + columns, buffer.begin() + static_cast<std::ptrdiff_t>(y) * kWidth);
            }
        break;
    }
    case IntroOpcode::FadeToPalette:
        // Only the first stage loads the palettes; later stages go on from the colours reached so
        // far.
        if (fadeStep_ < 0) {
            current_ = GetPalette(op.argument);
            target_ = GetPalette(op.second);
            fadeStep_ = 0;
        }
        for (std::size_t c = 0; c < current_.size(); ++c) {
            std::uint16_t colour = 0;
            for (int shift : {8, 4, 0}) {
                int value = Channel(current_[c], shift);
                const int goal = Channel(target_[c], shift);
                // Each channel moves one unit towards its goal, so channels arrive at different
                // times: from 0x000 to 0xf32 the colour is 0x332 after three stages and complete
                // after fifteen.
                value += value < goal ? 1 : value > goal ? -1 : 0;
                colour = static_cast<std::uint16_t>(colour | (value << shift));
            }
            current_[c] = colour;
        }
        wait_ = op.frames;
        // Two 4-bit channels differ by 15 at most, so sixteen stages reach the target in any case.
        // With `frames` at 5 each stage takes 6 steps and the whole fade 96.
        if (++fadeStep_ >= 16) {
            fadeStep_ = -1;
            ++opIndex_;
        }
        return true;
    // Each step lowers only the channels that equal the brightest value in the whole palette, so
    // strong colours sink to the level of the weaker ones before those start to move: alone, 0xf96
    // passes through 0x996 and then 0x886.
    case IntroOpcode::DarkenPalette: {
        int brightest = 0;
        for (std::uint16_t colour : current_)
            for (int shift : {8, 4, 0})
                brightest = std::max(brightest, Channel(colour, shift));
        // All black: the operation is over and the script goes on within the same step.
        if (brightest == 0)
            break;
        for (std::uint16_t& colour : current_)
            for (int shift : {8, 4, 0})
                if (Channel(colour, shift) == brightest)
                    colour = static_cast<std::uint16_t>(colour - (1 << shift));
        return true;
    }
    case IntroOpcode::SetPalette:
        current_ = GetPalette(op.argument);
        break;
    case IntroOpcode::Wait:
        // Moves on by itself and returns, bypassing the shared increment at the end, which would
        // skip an operation.
        ++opIndex_;
        if (op.argument > 0) {
            // This step counts as the first, so a wait of 2 takes exactly two steps.
            wait_ = op.argument - 1;
            return true;
        }
        return false;
    case IntroOpcode::PlaySound:
        cues.push_back(op.argument);
        break;
    case IntroOpcode::BlitList: {
        const IntroImage& picture = GetPicture(blitPicture_);
        ForEachInList(IntroBlitLists(), ListStarts(IntroBlitLists(), kIntroBlitListCount, 0), op.argument,
                      [&](int record) {
                          if (static_cast<std::size_t>(record) >= std::size(kBlitTable))
                              return;
                          const IntroBlitRecord& r = kBlitTable[record];
                          BlitRect(picture, r.sourceX, r.sourceY, r.width, r.height, r.destX, r.destY,
                                   (r.flags & 2) != 0);
                      });
        break;
    }
    case IntroOpcode::CopyRegions: {
        std::vector<std::uint8_t>& back = Back();
        const std::vector<std::uint8_t>& front = buffers_[front_];
        // The back buffer is completed from the front before the front is overwritten; the order
        // cannot be turned round.
        std::fill(back.begin(), back.end(), 0);
        // Left, top, width and height. The regions meet without a gap: the first covers columns 59
        // to 300 of rows 2 to 196, the second columns 18 to 58 of rows 45 to 196. Everything else
        // becomes index 0 in both buffers.
        constexpr int kRegions[2][4] = {{59, 2, 242, 195}, {18, 45, 41, 152}};
        for (const auto& region : kRegions)
            for (int y = region[1]; y < region[1] + region[3]; ++y) {
                const std::size_t at =
                    static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(region[0]);
                std::copy(front.begin() + static_cast<std::ptrdiff_t>(at),
                          front.begin() +
                              static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(region[2])),
                          back.begin() + static_cast<std::ptrdiff_t>(at));
            }
        buffers_[front_] = back;
        break;
    }
    case IntroOpcode::BlitSpriteList: {
        ForEachInList(IntroSpriteLists(), ListStarts(IntroSpriteLists(), kIntroSpriteListCount, 2),
                      op.argument, [&](int record) {
                          if (static_cast<std::size_t>(record) >= std::size(kSpriteTable))
                              return;
                          const IntroBlitRecord& r = kSpriteTable[record];
                          // Bit 0 chooses the picture and bit 1 opacity: flags 2 is picture 3
                          // opaque, 3 is picture 4 opaque, and 5 is picture 4 with index 0
                          // transparent.
                          const int n = (r.flags & 1) ? 4 : 3;
                          const IntroImage& picture =
                              game1_ ? (*game1_)[static_cast<std::size_t>(n)] : EmptyImage();
                          BlitRect(picture, r.sourceX, r.sourceY, r.width, r.height, r.destX, r.destY,
                                   (r.flags & 2) != 0);
                      });
        break;
    }
    case IntroOpcode::XorBlitList:
        ForEachInList(IntroCopyLists(), ListStarts(IntroCopyLists(), kIntroCopyListCount, 1), op.argument,
                      [&](int record) {
                          if (static_cast<std::size_t>(record) >= std::size(kCopyTable))
                              return;
                          const IntroCopyRecord& r = kCopyTable[record];
                          CopyRect(GetPicture(r.picture), r.width, r.height, r.destX, r.destY,
                                   r.xorFlag != 0);
                      });
        break;
    case IntroOpcode::FlipBuffers:
        // Ends the step, so the new front buffer can be shown before anything more is drawn.
        front_ = 1 - front_;
        ++opIndex_;
        return true;
    default:
        break;
    }
    // Reached by the operations that take no time; Step goes straight on to the next one.
    ++opIndex_;
    return false;
}

// The opening that both games share; only the picture behind the blit lists, blitPicture_, and the
// palettes differ.
void IntroPlayer::BuildCommonOps() {
    AddOp(IntroOpcode::ClearBuffers, 0, 0, 0);
    for (int i = 0; i < kIntroBlitListCount; ++i) {
        // This fade runs while the buffers are still empty, so palette 6 is fully in place when
        // list 0 appears.
        if (i == 0)
            AddOp(IntroOpcode::FadeToPalette, -1, 6, 5);
        // Holds list 0 for 150 further steps before the movement starts.
        if (i == 1)
            AddOp(IntroOpcode::Wait, 150, 0, 0);
        if (i == 4)
            AddSoundCue(0);
        if (i == 9)
            AddSoundCue(1);
        if (i == 15)
            AddSoundCue(2);
        // Blit and flip share one step and the wait takes two, so each list is on screen for three
        // steps.
        AddOp(IntroOpcode::BlitList, i, 0, 0);
        AddOp(IntroOpcode::FlipBuffers, 0, 0, 0);
        AddOp(IntroOpcode::Wait, 2, 0, 0);
    }
    // The palette reaches black before the callers replace the picture, so the change is not seen.
    AddOp(IntroOpcode::DarkenPalette, 0, 0, 0);
}

void IntroPlayer::BuildGame1Ops() {
    BuildCommonOps();
    AddOp(IntroOpcode::DrawPicture, 5, 0, 0);
    AddOp(IntroOpcode::FadeToPalette, -1, 4, 5);
    // Starts from the palette the previous fade ended on, so the colours do not jump.
    AddOp(IntroOpcode::FadeToPalette, 4, 5, 5);
    AddOp(IntroOpcode::CopyRegions, 0, 0, 0);
    // Pairs of sprite list and cue number. Cue 8, at list 50, is the one that starts the music.
    constexpr std::pair<int, int> kCues[] = {{4, 1},  {12, 2}, {19, 0}, {31, 3}, {38, 3},
                                             {43, 4}, {44, 5}, {45, 6}, {48, 7}, {50, 8}};
    for (int i = 0; i < kIntroSpriteListCount; ++i) {
        for (const auto& [frame, cue] : kCues)
            if (frame == i)
                AddSoundCue(cue);
        AddOp(IntroOpcode::BlitSpriteList, i, 0, 0);
        AddOp(IntroOpcode::FlipBuffers, 0, 0, 0);
        AddOp(IntroOpcode::Wait, 2, 0, 0);
    }
    // Darken first, then clear and draw: the last picture is put in place unseen and fades up from
    // black.
    AddOp(IntroOpcode::DarkenPalette, 0, 0, 0);
    AddOp(IntroOpcode::ClearBuffers, 0, 0, 0);
    AddOp(IntroOpcode::DrawPicture, 2, 0, 0);
    AddOp(IntroOpcode::FadeToPalette, -1, 0, 0);
}

void IntroPlayer::BuildGame2Ops() {
    BuildCommonOps();
    AddOp(IntroOpcode::DrawPicture, 29, 0, 0);
    // Shows the picture at once, without a fade.
    AddOp(IntroOpcode::SetPalette, 5, 0, 0);
    AddSoundCue(8);
    // Number of lists and the wait after each. `list` runs on across the three runs, 22 + 4 + 26 =
    // 52 lists, and must not restart, because the XOR records build on the frame before.
    constexpr std::pair<int, int> kRuns[] = {{22, 4}, {4, 10}, {26, 10}};
    int list = 0;
    for (std::size_t run = 0; run < std::size(kRuns); ++run)
        for (int frame = 0; frame < kRuns[run].first; ++frame) {
            AddOp(IntroOpcode::XorBlitList, list++, 0, 0);
            AddOp(IntroOpcode::FlipBuffers, 0, 0, 0);
            // This is list 25, whose record 35 replaces the whole frame with picture 39; the
            // colours then fade from palette 5 to 4 over it in 16 steps.
            if (run == 1 && frame == 3)
                AddOp(IntroOpcode::FadeToPalette, 5, 4, 0);
            AddOp(IntroOpcode::Wait, kRuns[run].second, 0, 0);
        }
    AddOp(IntroOpcode::DarkenPalette, 0, 0, 0);
    AddOp(IntroOpcode::ClearBuffers, 0, 0, 0);
    AddOp(IntroOpcode::DrawPicture, 31, 0, 0);
    AddOp(IntroOpcode::FadeToPalette, -1, 2, 0);
}
