/*
 * Holds the arithmetic and texts behind bodywork, painting and stickers, with no state of its own.
 * MakeStickerGrid counts the stickers and StickerChoiceOfZone turns a clicked zone's id back into
 * a sticker code, so both need the same custom sticker count.
 */
#include "garage/WorkshopRules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace garage {

int BumperPrice(bool game2) {
    return game2 ? 15 : 20;
}

std::string BumperOffer(bool stripped, int price) {
    return (stripped ? "Restore bumper - $" : "Strip bumper - $") + std::to_string(price);
}

// The price is part of the text here, so a change to kRoofPrice has to be made in both strings
// too.
std::string RoofOffer(bool chopped) {
    return chopped ? "Restore roof - $70" : "Chop roof - $70";
}

int PaintColorCount(bool dosArt) {
    return dosArt ? 6 : 13;
}

// The sum is widened so it can't overflow, and a negative remainder is lifted back into range:
// colour 0, step -1, count 6 gives 5.
int StepPaintColor(int color, int step, int count) {
    if (count <= 0)
        return 0;
    const long long next = static_cast<long long>(color) + step;
    const long long r = next % count;
    return static_cast<int>(r < 0 ? r + count : r);
}

StickerGrid MakeStickerGrid(bool dosStickers, int customCount) {
    StickerGrid grid;
    grid.total = 8 + (dosStickers ? 8 : 0) + std::max(0, customCount);
    // Rounds up so a part-filled row counts: 19 stickers make 5 rows, and maxScroll is 3.
    grid.rows = (grid.total + kStickerColumns - 1) / kStickerColumns;
    grid.maxScroll = std::max(0, grid.rows - kStickerRowsShown);
    return grid;
}

SDL_Rect StickerCell(int row, int column) {
    return {25 + column * kStickerCellW, 13 + row * kStickerCellH, kStickerCellW, kStickerCellH};
}

// One scale for both sides keeps the proportions, and smaller pictures are not enlarged. A 132 x
// 33 picture becomes 66 x 16, 8 pixels down.
SDL_Rect FitStickerIntoCell(int x, int y, int w, int h) {
    if (w > kStickerCellW || h > kStickerCellH) {
        const float s = std::min(static_cast<float>(kStickerCellW) / static_cast<float>(w),
                                 static_cast<float>(kStickerCellH) / static_cast<float>(h));
        w = static_cast<int>(static_cast<float>(w) * s);
        h = static_cast<int>(static_cast<float>(h) * s);
    }
    return {x + (kStickerCellW - w) / 2, y + (kStickerCellH - h) / 2, w, h};
}

std::string StickerCaption(const std::string& path) {
    std::string name = std::filesystem::path(path).stem().string();
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// The rest of the id must be a number in range, so "decal_3x" stays invalid. "dos_2" gives code
// 10; custom stickers share code 18 and differ by index.
StickerChoice StickerChoiceOfZone(const std::string& id, int customCount) {
    auto number = [&id](std::size_t prefix, int& n) {
        const char* first = id.data() + prefix;
        const char* last = id.data() + id.size();
        const auto [end, ec] = std::from_chars(first, last, n);
        return ec == std::errc() && end == last && first != last;
    };
    StickerChoice choice;
    int n = 0;
    if (id.rfind("decal_", 0) == 0 && number(6, n) && n >= 0 && n < 8) {
        choice.valid = true;
        choice.code = n;
    } else if (id.rfind("dos_", 0) == 0 && number(4, n) && n >= 0 && n < 8) {
        choice.valid = true;
        choice.code = 8 + n;
    } else if (id.rfind("custom_", 0) == 0 && number(7, n) && n >= 0 && n < customCount) {
        choice.valid = true;
        choice.code = 18;
        choice.custom = n;
    }
    return choice;
}

} // namespace garage
