/*
 * Holds the rules of the paper that need no Newspaper object: what each part ad sells, which front
 * page is shown, how pages turn and where the ad lines go. Each game has a catalogue whose row
 * order has to match the order of its part ads, because buying and naming a part both pair row and
 * ad by index. The layout draws nothing; it takes texts and a way to measure them and returns
 * positions for the caller to draw. Where no game is passed in, the current one is asked for
 * through the State, with game 1 standing in when there is no asset manager.
 */
#include "scenes/NewspaperRules.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameDataFile.h"
#include "game/PartTables.h"
#include "game/State.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace {

constexpr int kChr = kMakerChrysler;
constexpr int kFrd = kMakerFord;
constexpr int kGm = kMakerGm;
constexpr int kAny = kMakerAny;

struct MakerKind {
    int maker;
    int kind;
};

// Appends rows in the order given. The one kind number goes into the field that belongs to the
// category, and PartCatalogueKind reads it back by the same choice, so a new category with its own
// field needs a case in both.
void AddRows(std::vector<PartCatalogueRow>& rows, int category, std::initializer_list<MakerKind> list) {
    for (const MakerKind& mk : list) {
        PartCatalogueRow row;
        row.category = category;
        row.maker = mk.maker;
        switch (category) {
        case kPartEngine:
            row.engine_kind = mk.kind;
            break;
        case kPartTransmission:
            row.transmission_kind = mk.kind;
            break;
        case kPartCarburetor:
            row.carburetor_kind = mk.kind;
            break;
        case kPartManifold:
            row.manifold_kind = mk.kind;
            break;
        case kPartTires:
            row.tire_kind = mk.kind;
            break;
        default:
            row.under_car_kind = mk.kind;
            break;
        }
        rows.push_back(row);
    }
}

// The order is that of the ads, so rows must not be sorted or regrouped; transmission 12, for one,
// stands between 8 and 9. The 40 rows (6 + 13 + 3 + 15 + 3) are also the number of ads
// LoadClassifieds insists on for this game.
std::vector<PartCatalogueRow> Game1Catalogue() {
    std::vector<PartCatalogueRow> rows;
    AddRows(rows, kPartEngine, {{kGm, 4}, {kFrd, 7}, {kChr, 1}, {kGm, 5}, {kFrd, 8}, {kChr, 2}});
    AddRows(rows, kPartTransmission,
            {{kGm, 0},
             {kFrd, 1},
             {kChr, 2},
             {kGm, 3},
             {kFrd, 4},
             {kChr, 5},
             {kGm, 6},
             {kFrd, 7},
             {kChr, 8},
             {kAny, 12},
             {kGm, 9},
             {kFrd, 10},
             {kChr, 11}});
    AddRows(rows, kPartCarburetor, {{kAny, 0}, {kAny, 1}, {kAny, 2}});
    for (int kind = 0; kind <= 4; ++kind)
        AddRows(rows, kPartManifold, {{kGm, kind}, {kFrd, kind}, {kChr, kind}});
    AddRows(rows, kPartTires, {{kAny, 0}, {kAny, 1}, {kAny, 2}});
    return rows;
}

// 64 rows, with the same demands on order and number as for game 1. The last 11 are the exhausts,
// mufflers and differentials that game 1 does not sell.
std::vector<PartCatalogueRow> Game2Catalogue() {
    std::vector<PartCatalogueRow> rows;
    AddRows(rows, kPartEngine,
            {{kGm, 3}, {kFrd, 6}, {kChr, 0}, {kGm, 4}, {kFrd, 7}, {kChr, 1}, {kGm, 5}, {kFrd, 8}, {kChr, 2}});
    AddRows(rows, kPartTransmission,
            {{kGm, 0},
             {kFrd, 1},
             {kChr, 2},
             {kGm, 3},
             {kFrd, 4},
             {kChr, 5},
             {kGm, 6},
             {kFrd, 7},
             {kChr, 8},
             {kGm, 9},
             {kFrd, 10},
             {kChr, 11}});
    AddRows(rows, kPartCarburetor, {{kAny, 0}, {kAny, 1}, {kAny, 2}});
    for (int kind = 0; kind <= 7; ++kind)
        AddRows(rows, kPartManifold, {{kGm, kind}, {kFrd, kind}, {kChr, kind}});
    // Kind 8 has no Ford manifold.
    AddRows(rows, kPartManifold, {{kGm, 8}, {kChr, 8}});
    AddRows(rows, kPartTires, {{kAny, 0}, {kAny, 1}, {kAny, 2}});
    AddRows(rows, kPartExhaust, {{kGm, 0}, {kFrd, 0}, {kChr, 0}, {kGm, 1}, {kFrd, 1}, {kChr, 1}});
    AddRows(rows, kPartMuffler, {{kAny, 0}, {kAny, 1}});
    AddRows(rows, kPartDifferential, {{kAny, 0}, {kAny, 1}, {kAny, 2}});
    return rows;
}

// Both tables are built before main runs.
const std::vector<PartCatalogueRow> g_game1Catalogue = Game1Catalogue();
const std::vector<PartCatalogueRow> g_game2Catalogue = Game2Catalogue();

constexpr std::array<int, 5> kGame1FrontPages = {6, 7, 8, 9, 10};
// Picture numbers in the order of the weeks, as Game2FrontPageIndex counts them. Its upper limit
// of 11 is tied to the length of this table.
constexpr std::array<int, 12> kGame2FrontPages = {152, 33, 34, 35, 36, 37, 153, 154, 155, 156, 157, 158};

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

GameId CurrentGame() {
    AssetManager* assets = Assets();
    return assets ? assets->GetGame() : kGame1;
}

} // namespace

const std::vector<PartCatalogueRow>& PartCatalogueOf(GameId game) {
    return game == kGame2 ? g_game2Catalogue : g_game1Catalogue;
}

const std::vector<PartCatalogueRow>& PartCatalogueRows() {
    return PartCatalogueOf(CurrentGame());
}

int PartCatalogueSize() {
    return static_cast<int>(PartCatalogueRows().size());
}

int PartCatalogueKind(const PartCatalogueRow& row) {
    switch (row.category) {
    case kPartEngine:
        return row.engine_kind;
    case kPartTransmission:
        return row.transmission_kind;
    case kPartCarburetor:
        return row.carburetor_kind;
    case kPartManifold:
        return row.manifold_kind;
    case kPartTires:
        return row.tire_kind;
    default:
        return row.under_car_kind;
    }
}

// A row for any maker fits every maker asked for, but not the other way round: a carburetor row
// matches a question about Ford, while a Ford engine row does not match a question for kMakerAny.
bool PartRowMatches(const PartCatalogueRow& row, int category, int maker, int kind) {
    return row.category == category && PartCatalogueKind(row) == kind &&
           (row.maker == kMakerAny || row.maker == maker);
}

// One value serves for red, green and blue: pure white with DOS art, a slightly grey 240
// otherwise.
int PaperShade() {
    return IsDosArt() ? 255 : 240;
}

// Gives 0 to 4 with DOS art and 0 to 12 otherwise. Each call takes one number from the shared
// random engine.
int RandomPaintIndex() {
    AssetManager* assets = Assets();
    const std::uint32_t r = GetRandomEngine()();
    return static_cast<int>(r % (assets && assets->UsesDosArt() ? 5u : 13u));
}

int FrontPageCount(GameId game) {
    return game == kGame2 ? static_cast<int>(kGame2FrontPages.size())
                          : static_cast<int>(kGame1FrontPages.size());
}

int FrontPagePicture(GameId game, int index) {
    const int count = FrontPageCount(game);
    // An index outside the table gets the nearest page: for game 1, index 9 becomes 4 and gives
    // picture 10.
    const int i = std::clamp(index, 0, count - 1);
    return game == kGame2 ? kGame2FrontPages[static_cast<std::size_t>(i)]
                          : kGame1FrontPages[static_cast<std::size_t>(i)];
}

// A new page every seven days: days 0 to 6 give 0, day 20 gives 2, and from day 77 on it stays at
// 11.
int Game2FrontPageIndex(int gameDay) {
    return std::clamp(gameDay / 7, 0, 11);
}

// A repeat of the current page is drawn again once, not until it differs, so the same page can
// still come up about one time in 25.
int DrawGame1DosFrontPage(int current, std::mt19937& engine) {
    int r = static_cast<int>(engine() % 5u);
    if (r == current)
        r = static_cast<int>(engine() % 5u);
    return r;
}

// Turning forward wraps to page 1, not to page 0: of 5 pages, 5 leads to 1. PreviousPaperPage goes
// from 1, and from 0, to the last.
int NextPaperPage(int page, int total) {
    return page >= total ? 1 : page + 1;
}

int PreviousPaperPage(int page, int total) {
    return page < 2 ? total : page - 1;
}

// The titles are read once and kept until the game changes; an empty list is read again on the
// next call. The first matching row names the part, and the result is empty when none matches or
// its title is missing.
std::string PartNameFromGameData(int category, int maker, int kind) {
    static std::vector<std::string> titles;
    static GameId titlesGame = -1;
    AssetManager* assets = Assets();
    if (!assets)
        return "";
    const GameId game = assets->GetGame();
    if (titles.empty() || titlesGame != game) {
        titles.clear();
        titlesGame = game;
        for (const ClassifiedAd& ad : ReadClassifiedAds(assets->GetCurrentAmigaExe(), game))
            titles.push_back(ad.title);
    }
    const std::vector<PartCatalogueRow>& rows = PartCatalogueOf(game);
    for (std::size_t i = 0; i < rows.size() && i < titles.size(); ++i)
        if (PartRowMatches(rows[i], category, maker, kind))
            return titles[i];
    return "";
}

// Runs one y down through the parts and then the cars, so all positions count from the top of a
// single picture. Even a section without ads takes 23 pixels for its header and line.
AdsLayout LayoutAds(const std::vector<AdCopy>& parts, const std::vector<AdCopy>& cars, int lineHeight,
                    const std::function<int(const std::string&)>& textWidth) {
    AdsLayout layout;
    int y = 0;
    auto section = [&](const std::vector<AdCopy>& ads, bool isCar) {
        layout.header_y.push_back(y);
        y += 20;
        y += 1;
        layout.separator_y.push_back(y);
        y += 2;
        for (std::size_t t = 0; t < ads.size(); ++t) {
            const AdCopy& ad = ads[t];
            const int top = y;
            layout.texts.push_back({1, y, ad.title});
            // Text after a tab starts at 96, or 5 pixels past a longer title: a title 80 wide
            // gives 96, one 120 wide gives 125.
            const int indent = std::max(96, textWidth(ad.title) + 5);
            std::size_t start = 0;
            while (start < ad.text.size()) {
                std::size_t end = ad.text.find('\n', start);
                if (end == std::string::npos)
                    end = ad.text.size();
                const std::string line = ad.text.substr(start, end - start);
                // A line with a leading tab stays on the current row, so as the first line it
                // stands beside the title; other lines go down one first. With a line height of 10
                // and an ad at 23, a tabbed price lands at 23 and the next line at 33. The ad ends
                // at 43, its separator is at 47 and the next ad starts at 49.
                if (!line.empty() && line[0] == '\t') {
                    layout.texts.push_back({indent, y, line.substr(1)});
                } else {
                    y += lineHeight;
                    layout.texts.push_back({1, y, line});
                }
                start = end + 1;
            }
            // At this point y is the top of the ad's last row, so one more line height gives the
            // exclusive bottom.
            layout.ads.push_back({static_cast<int>(t), top, y + lineHeight, isCar});
            y += lineHeight;
            if (t + 1 < ads.size()) {
                y += 4;
                layout.separator_y.push_back(y);
                y += 2;
            }
        }
    };
    section(parts, false);
    layout.parts_height = y;
    section(cars, true);
    layout.total_height = y;
    return layout;
}

// Rounds up and gives at least one page, so a section one pixel taller than a page takes two.
int PaperPagesFor(int sectionHeight) {
    return std::max(1, (sectionHeight + kPaperPageHeight - 1) / kPaperPageHeight);
}
