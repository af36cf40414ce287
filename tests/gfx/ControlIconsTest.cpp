/*
 * Checks the icon sheets behind the controls page, from a cell number to a finished strip. A sheet
 * number picks the surface and a cell index gives a 16 by 16 rectangle on it; MakeStrip joins such
 * cells into a new surface in two tones, and Recolor is tested alone on four pixels. The tests
 * judge pictures by counting pixels that aren't clear, so artwork may change while sizes, gaps and
 * cell numbers must hold.
 */
#include "gfx/ControlIcons.h"

#include "support/DrawFixtures.h"
#include "support/LogCapture.h"
#include "ui/KeyBindingsDialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::LogCapture;

const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kBlack{0, 0, 0, 255};

// Counts each pixel with non-zero alpha, so faint edge pixels count as well as solid ones.
int OpaquePixels(SDL_Surface* s, const SDL_Rect& r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            n += testsupport::AlphaAt(s, x, y) != 0;
    return n;
}

TEST(ControlIcons, SheetsDecodeAtTheirSizesAndHoldEveryCellTheControlsPageUses) {
    SDL_Surface* keyboard = icons::GetSheet(icons::kKeyboardSheet);
    SDL_Surface* controller = icons::GetSheet(icons::kControllerSheet);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(keyboard->w, 192);
    EXPECT_EQ(keyboard->h, 112);
    EXPECT_EQ(controller->w, 192);
    EXPECT_EQ(controller->h, 96);
    EXPECT_EQ(icons::GetSheet(5), controller) << "any non-zero number is the controller sheet";

    for (const KeyBindingRow& row : BuildKeyBindingRows()) {
        SCOPED_TRACE(row.label);
        std::vector<icons::Cell> cells = row.keys;
        cells.insert(cells.end(), row.pads.begin(), row.pads.end());
        for (const icons::Cell& cell : cells) {
            SCOPED_TRACE(cell.index);
            SDL_Surface* sheet = icons::GetSheet(cell.sheet);
            const SDL_Rect r = icons::CellRect(cell.index);
            // The count needs an alpha channel, so it reads a converted copy. Only the copy is
            // freed, since GetSheet's surface is used again for later cells.
            SDL_Surface* converted = SDL_ConvertSurfaceFormat(sheet, SDL_PIXELFORMAT_ARGB8888, 0);
            // A cell has 256 pixels; more than 30 drawn ones tell an icon from an empty cell.
            EXPECT_GT(OpaquePixels(converted, r), 30);
            SDL_FreeSurface(converted);
        }
    }
    // The first empty cell of the keyboard sheet.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(keyboard, SDL_PIXELFORMAT_ARGB8888, 0);
    EXPECT_EQ(OpaquePixels(converted, icons::CellRect(73)), 0);
    SDL_FreeSurface(converted);
}

TEST(ControlIcons, CellRectsCountTwelveToARow) {
    const struct {
        int index;
        // Index 11 ends the first row at x = 11 * 16 = 176, and 12 wraps to x = 0, y = 16.
        SDL_Rect rect;
    } cases[] = {{0, {0, 0, 16, 16}}, {11, {176, 0, 16, 16}}, {12, {0, 16, 16, 16}}, {72, {0, 96, 16, 16}}};
    for (const auto& c : cases) {
        const SDL_Rect r = icons::CellRect(c.index);
        EXPECT_TRUE(SDL_RectEquals(&r, &c.rect)) << c.index;
    }
}

TEST(ControlIcons, StripsJoinCellsAndGiveNullWhenNothingCouldBeCopied) {
    struct Case {
        const char* name;
        std::vector<icons::Cell> cells;
        // Each listed cell takes 16 pixels, gaps and off-sheet cells included: five cells make 80.
        // A strip with nothing copied is null whatever its length.
        int width; // 0: null
        // Index -1 is a deliberate gap and logs nothing. Keyboard cell 84 would start at y = 84 /
        // 12 * 16 = 112, the sheet's height, so it warns; on the shorter controller sheet 72 is
        // already off.
        int warnings;
    } cases[] = {
        {"Steer: two keys, a gap, two controller cells",
         {{0, 55}, {0, 56}, {0, -1}, {1, 17}, {1, 18}},
         80,
         0},
        {"one cell", {{1, 14}}, 16, 0},
        {"no cells", {}, 0, 0},
        {"only gaps", {{0, -1}, {1, -1}}, 0, 0},
        {"off the keyboard sheet", {{0, 84}}, 0, 1},
        {"off the controller sheet", {{1, 72}}, 0, 1},
        {"an off-sheet cell leaves its slot empty", {{1, 72}, {0, 0}}, 32, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        SDL_Surface* strip = icons::MakeStrip(c.cells, kWhite, kBlack);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "is off the sheet"), c.warnings);
        if (c.width == 0) {
            EXPECT_EQ(strip, nullptr);
            continue;
        }
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->w, c.width);
        EXPECT_EQ(strip->h, 16);
        EXPECT_EQ(strip->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ABGR8888));
        // Only the first case has five cells. Its gap is the third slot, at x = 32, and the next
        // icon must still land at x = 48.
        if (c.cells.size() == 5) {
            EXPECT_EQ(OpaquePixels(strip, {32, 0, 16, 16}), 0) << "the gap stays clear";
            EXPECT_GT(OpaquePixels(strip, {48, 0, 16, 16}), 30);
        }
        SDL_FreeSurface(strip);
    }
    LogCapture log;
    EXPECT_NE(icons::MakeStrip({{0, 72}}, kWhite, kBlack), nullptr) << "F12, the last keyboard cell";
}

TEST(ControlIcons, RecolorMakesTwoOpaqueTones) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 1, 32, SDL_PIXELFORMAT_ABGR8888);
    // Red alone decides the tone here: 128 with no green or blue takes the first colour, 127 with
    // both full takes the second. Alpha 1 and 200 both become 255, while alpha 0 stays clear.
    const SDL_Color in[] = {{128, 0, 0, 1}, {127, 255, 255, 255}, {255, 255, 255, 0}, {0, 0, 0, 200}};
    for (int x = 0; x < 4; ++x)
        reinterpret_cast<Uint32*>(s->pixels)[x] = SDL_MapRGBA(s->format, in[x].r, in[x].g, in[x].b, in[x].a);
    icons::Recolor(s, {144, 144, 144, 255}, {209, 209, 209, 255});
    const SDL_Color out[] = {{144, 144, 144, 255}, {209, 209, 209, 255}, {0, 0, 0, 0}, {209, 209, 209, 255}};
    for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        const SDL_Color c = testsupport::ColorAt(s, x, 0);
        EXPECT_EQ(c.a, out[x].a);
        if (out[x].a) {
            EXPECT_EQ(c.r, out[x].r);
            EXPECT_EQ(c.g, out[x].g);
            EXPECT_EQ(c.b, out[x].b);
        }
    }
    SDL_FreeSurface(s);
}

} // namespace
