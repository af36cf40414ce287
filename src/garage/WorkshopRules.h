#pragma once
// The workshop's rules over plain values: what bodywork costs and says, how the paint
// dialog steps through the colours, and how the sticker grid is laid out and read back.
#include <SDL.h>

#include <string>

namespace garage {

// Garage bubbles of the bodywork, paint and sticker work.
inline constexpr int kBubblePaintNoMoney = 3;
inline constexpr int kBubbleBodyworkNoMoney = 4;
inline constexpr int kBubbleNoChoppedBody = 5;
inline constexpr int kBubbleNoBumperOverlay = 6;

inline constexpr int kBumperTicks = 1200;
inline constexpr int kRoofTicks = 4800;
inline constexpr int kRoofPrice = 70;
inline constexpr int kPaintPrice = 20;
inline constexpr int kPaintTicks = 1200;
inline constexpr int kStickerPrice = 5;
inline constexpr int kStickerTicks = 300;
inline constexpr int kBodyworkSound = 7;
inline constexpr int kPaintSound = 18;
inline constexpr int kStickerSound = 24;

int BumperPrice(bool game2);
// "Strip bumper - $20", "Restore bumper - $15" and the like.
std::string BumperOffer(bool stripped, int price);
std::string RoofOffer(bool chopped);

// The paint dialog offers 6 colours with the DOS art, else 13.
int PaintColorCount(bool dosArt);
// The colour `step` places on from `color` among 0..count-1. A saved colour outside the
// cycle (negative or too large) steps back into it rather than staying out.
int StepPaintColor(int color, int step, int count);

// The sticker grid: 4 per row, 2 rows shown at a time.
inline constexpr int kStickerColumns = 4;
inline constexpr int kStickerRowsShown = 2;
inline constexpr int kStickerCellW = 66;
inline constexpr int kStickerCellH = 33;
inline constexpr int kMaxCustomStickers = 16;
inline constexpr int kMaxStickerWidth = 72;
inline constexpr int kMaxStickerHeight = 25;

struct StickerGrid {
    int total = 0;
    int rows = 0;
    int maxScroll = 0;
};
StickerGrid MakeStickerGrid(bool dosStickers, int customCount);
// The cell of visible row `row` and column `column`.
SDL_Rect StickerCell(int row, int column);
// A w x h picture fitted into the cell at (x, y): shrunk to fit, centred.
SDL_Rect FitStickerIntoCell(int x, int y, int w, int h);
// The caption of a custom sticker file: its name without folder and extension, lower case
// with the first letter upper case.
std::string StickerCaption(const std::string& path);

// What a click on the sticker dialog's zone `id` applies.
struct StickerChoice {
    bool valid = false;
    int code = 0;
    int custom = -1; // the custom sticker's index for code 18
};
StickerChoice StickerChoiceOfZone(const std::string& id, int customCount);

} // namespace garage
