#pragma once
// The newspaper's rules over plain values: which front page a visit shows, how the page
// buttons wrap, what each auto-parts ad sells, the paper's shade, a bought car's paint, and
// the layout of the classified ads on the one tall picture they are drawn into.
#include "data/GameId.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

// What one auto-parts ad sells. Only the kind of the row's own category means anything.
struct PartCatalogueRow {
    int category = 0; // 0 engine .. 7 differential (PartCategory)
    int maker = 0;    // 0 Chrysler, 1 Ford, 2 GM, 4 fits all
    int engine_kind = 0;
    int transmission_kind = 0;
    int carburetor_kind = 0;
    int manifold_kind = 0;
    int tire_kind = 0;
    int under_car_kind = 0;
};

// The catalogue of a game: row i describes auto-parts ad i (40 rows in game 1, 64 in game 2).
const std::vector<PartCatalogueRow>& PartCatalogueOf(GameId game);
// The same for the running game.
const std::vector<PartCatalogueRow>& PartCatalogueRows();
int PartCatalogueSize();
// The kind a row carries for its category.
int PartCatalogueKind(const PartCatalogueRow& row);
// The row sells a part of this category and kind that fits this maker.
bool PartRowMatches(const PartCatalogueRow& row, int category, int maker, int kind);

// The grey of the classified pages: white with the DOS art, a light grey with the Amiga art.
int PaperShade();
// A paint for a car bought from the paper: 0-12, or 0-4 when the DOS art was chosen.
int RandomPaintIndex();

// Front pages: their number, and the lib.p picture of page i.
int FrontPageCount(GameId game);
int FrontPagePicture(GameId game, int index);
// Game 2's paper follows the week.
int Game2FrontPageIndex(int gameDay);
// Game 1 with the DOS art draws a new page each day, drawing once more when it is the old one
// (the second draw stands).
int DrawGame1DosFrontPage(int current, std::mt19937& engine);

// The page buttons: page 0 is the front page, 1..total the classified pages.
int NextPaperPage(int page, int total);
int PreviousPaperPage(int page, int total);

// The name of a part in the game's own ads, read from the executable once per game (and
// again after a failed read). Empty when no ad sells it.
std::string PartNameFromGameData(int category, int maker, int kind);

// The classified ads laid out on the all-ads picture, 192 pixels wide.
struct AdText {
    int x = 0;
    int y = 0;
    std::string text;
};
struct AdPlacement {
    int index = 0; // into the part or the car ads
    int top = 0;
    int bottom = 0; // exclusive
    bool is_car = false;
};
struct AdsLayout {
    std::vector<int> header_y;    // parts, then cars
    std::vector<int> separator_y; // one-pixel black lines across the width
    std::vector<AdText> texts;
    std::vector<AdPlacement> ads;
    int parts_height = 0; // the cars section begins here
    int total_height = 0;
};
struct AdCopy {
    std::string title;
    std::string text; // lines split at '\n'; a line starting with '\t' sits beside the title
};
inline constexpr int kAdsWidth = 192;
inline constexpr int kPaperPageHeight = 190;
AdsLayout LayoutAds(const std::vector<AdCopy>& parts, const std::vector<AdCopy>& cars, int lineHeight,
                    const std::function<int(const std::string&)>& textWidth);
// Pages a section of this height fills (at least one).
int PaperPagesFor(int sectionHeight);
