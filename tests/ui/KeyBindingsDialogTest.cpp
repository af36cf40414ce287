/*
 * Checks the key binding page as a list dialog whose rows show pictures: strips for the bindings
 * and wide headers for the sections. The rows from BuildKeyBindingRows are matched index by index
 * with the items and icons the dialog holds. Two further tests look at who frees the pictures and
 * at how a section header is painted in two art modes. The mode is global state, so the test that
 * changes it puts it back.
 */
#include "ui/KeyBindingsDialog.h"

#include "data/DosArtMode.h"
#include "gfx/SFont/SFont.h"
#include "support/DrawFixtures.h"
#include "support/Events.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using testsupport::Key;

TEST(KeyBindingsDialog, RowsCarryTheirStripsAndSectionHeaders) {
    SFont_Font* font = testsupport::MakeBlockFont(std::vector<int>(94, 3), 6);
    int closes = 0;
    std::unique_ptr<Dialog> dialog = MakeKeyBindingsDialog(font, [&closes] { ++closes; });
    auto* list = dynamic_cast<ListDialog*>(dialog.get());
    ASSERT_NE(list, nullptr);
    const ListDialogConfig& config = list->GetListConfig();
    const std::vector<KeyBindingRow> rows = BuildKeyBindingRows();
    ASSERT_EQ(rows.size(), 19u);
    ASSERT_EQ(config.items.size(), 19u);
    ASSERT_EQ(config.rowIcons.size(), 19u);
    EXPECT_EQ(list->GetVisibleRows(), 8);

    // Widths go in steps of 16: 48 is three steps and 80 is five. A row whose label isn't listed
    // here gets no width check.
    const struct {
        const char* label;
        int width;
    } widths[] = {{"Move the cursor", 16}, {"Back / close dialog", 48}, {"Steer", 80},
                  {"Shift", 64},           {"Fullscreen", 32},          {"Gamepad mode", 32}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].label);
        SDL_Surface* icon = config.rowIcons[i];
        ASSERT_NE(icon, nullptr);
        if (rows[i].isHeader) {
            EXPECT_EQ(config.items[i], "");
            EXPECT_EQ(icon->w, 287);
            EXPECT_EQ(icon->h, 18);
            continue;
        }
        EXPECT_EQ(config.items[i], rows[i].label);
        EXPECT_EQ(icon->h, 16);
        for (const auto& w : widths) {
            if (std::strcmp(w.label, rows[i].label) == 0) {
                EXPECT_EQ(icon->w, w.width);
            }
        }
    }

    list->Show();
    list->HandleEvent(Key(SDLK_RETURN));
    list->HandleEvent(Key(SDLK_ESCAPE));
    EXPECT_EQ(closes, 2) << "the one button is both default and cancel";

    SFont_FreeFont(font);
}

// Each page frees its own pictures when it goes, whoever holds it and however many are open.
TEST(KeyBindingsDialog, APageFreesItsPicturesWithItself) {
    SFont_Font* font = testsupport::MakeBlockFont(std::vector<int>(94, 3), 6);
    std::unique_ptr<Dialog> first = MakeKeyBindingsDialog(font, {});
    std::unique_ptr<Dialog> second = MakeKeyBindingsDialog(font, {});
    std::vector<SDL_Surface*> held;
    for (const Dialog* page : {first.get(), second.get()}) {
        for (SDL_Surface* icon : dynamic_cast<const ListDialog&>(*page).GetListConfig().rowIcons) {
            ASSERT_NE(icon, nullptr);
            // The extra reference keeps the surface readable after its page is gone. A count of 1
            // goes to 2 here and back to 1 when the page frees it, and the SDL_FreeSurface below
            // drops the last one. A page that kept its picture would leave the count at 2.
            ++icon->refcount;
            held.push_back(icon);
        }
    }
    first.reset();
    second.reset();
    for (SDL_Surface* icon : held) {
        EXPECT_EQ(icon->refcount, 1) << "the page let go of its picture";
        SDL_FreeSurface(icon);
    }
    SFont_FreeFont(font);
}

TEST(KeyBindingsDialog, SectionHeadersFollowTheArt) {
    // "AB" is 6 wide in this font: title at x 17, lines 0..12 and 27..39 at y 5.
    SFont_Font* font = testsupport::MakeBlockFont(std::vector<int>(94, 3), 4);
    ASSERT_EQ(SFont_TextWidth(font, "AB"), 6);
    for (int mode : {kAmigaArt, kGame1DosArt}) {
        SCOPED_TRACE(mode);
        // Set before the header is built, since the colours are painted into the surface at that
        // moment.
        SetDosArtMode(mode);
        SDL_Surface* header = MakeSectionHeader(font, "AB", 40, 11);
        ASSERT_NE(header, nullptr);
        const SDL_Color ink = mode == kAmigaArt ? SDL_Color{255, 255, 255, 255} : SDL_Color{0, 0, 0, 255};
        // The title covers x 17 to 22, as (40 - 6) / 2 = 17, with 4 clear pixels on either side.
        // The pairs 12, 13 and 26, 27 therefore straddle the inner ends of the lines. Row 5 is 11
        // / 2, and (5, 2) sits above the line.
        const struct {
            int x, y;
            bool line;
        } points[] = {{0, 5, true},  {12, 5, true}, {13, 5, false}, {26, 5, false},
                      {27, 5, true}, {39, 5, true}, {5, 2, false}};
        for (const auto& p : points) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            const SDL_Color c = testsupport::ColorAt(header, p.x, p.y);
            if (p.line) {
                EXPECT_EQ(c.r, ink.r);
                EXPECT_EQ(c.a, 255);
            } else {
                // The background has the same red value, 144, in both modes. Alpha tells them
                // apart: opaque in Amiga art, fully transparent in DOS art.
                EXPECT_EQ(c.a, mode == kAmigaArt ? 255 : 0);
                EXPECT_EQ(c.r, 144);
            }
        }
        const SDL_Color title = testsupport::ColorAt(header, 17, 4);
        EXPECT_EQ(title.a, 255);
        EXPECT_EQ(title.r, ink.r) << "title in the font's white, or black in DOS art";
        SDL_FreeSurface(header);
    }
    SetDosArtMode(kAmigaArt);
    SFont_FreeFont(font);
}

} // namespace
