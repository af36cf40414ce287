// The garage's car-information panel and calendar on the real State: the lines of each game
// and art from one odd car, and the calendar picture of the month with today's mark.
#include "garage/Garage.h"

#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "scenes/NewspaperRules.h"
#include "support/DrawFixtures.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::SceneHarness;

// One text expected in the panel, with the left, top and width of its box. A part with a wear
// label takes two of these, both at the same y.
struct Line {
    std::string text;
    int x;
    int y;
    int w;
};

// A car as an odd save leaves it: a model whose maker follows from its body (Ford), a spec
// engine class, kinds no table knows, wear past the end and below nothing, and a tank below empty.
std::shared_ptr<Car> OddCar() {
    CarModel model;
    model.name = "Odd";
    // No maker is given, so the panel has to work out Ford from the body number; the manifold line
    // below depends on it.
    model.maker = kMakerAny;
    model.model_index = 204;
    auto car = std::make_shared<Car>(model);
    // Wear of 20000 is twice the 10000 at which a part already reads "(100% worn)", so the panel
    // must cap it.
    car->SetEngine(EnginePart(0, 20000, 0, kMakerFord, 290));
    // With this class set, the panel is expected to describe an engine of kind 7, although the
    // part fitted above is kind 0.
    car->SetSpecClasses(1, -1);
    car->SetManifold(MakeManifoldPart(99, kMakerAny));
    // Two carburetors, one of an unknown kind and one known, so the DOS list shows both outcomes
    // and the Amiga line has two to count.
    car->InstallCarburetor(0, MakeCarburetorPart(99));
    car->InstallCarburetor(1, MakeCarburetorPart(1));
    Part gearbox = MakeTransmissionPart(12);
    gearbox.wear = -3;
    car->SetGearbox(gearbox);
    // Tires of an unknown kind, which the panel is expected to list as kind 0, the stock ones.
    car->SetTires(Part(20000, 0, kMakerAny, 290, 99));
    car->SetUnderCarParts(99, 99, 99);
    // Below empty; the panel must show 0 gallons and no negative amount.
    car->SetFuelTenths(-5);
    return car;
}

class GarageInfo : public ::testing::Test {
  protected:
    void TearDown() override {
        // Takes the test font away even when a failed ASSERT left the test early, so that later
        // tests do not draw with it.
        SetMainFontForTesting(nullptr);
        harness.reset();
    }
    void Start(int game, bool dos, const std::string& folder = {}) {
        // The old harness goes first. Assigning the new one alone would build it while the old one
        // was still alive.
        harness.reset();
        testsupport::SceneHarnessOptions options{game, dos};
        options.folder = folder;
        harness = std::make_unique<SceneHarness>(options);
        harness->Enter(SCENE_GARAGE);
        // The cast gives null if another scene is current. The pointer belongs to the harness and
        // dies with it, so each Start fetches it again.
        garage = dynamic_cast<Garage*>(harness->CurrentScene());
        ASSERT_NE(garage, nullptr);
        // The garage does not take clicks at once. The limit of 600 steps makes a garage that
        // never gets ready fail the assertion below instead of hanging the test.
        for (int i = 0; i < 600 && !garage->AcceptsZoneClicks(); ++i)
            harness->Step();
        ASSERT_TRUE(garage->AcceptsZoneClicks());
    }

    std::unique_ptr<SceneHarness> harness;
    Garage* garage = nullptr;
};

TEST_F(GarageInfo, CarPartsOfEachGameAndArt) {
    // Glyphs of varied widths, 10 rows: a value's place depends on its own width.
    std::vector<int> widths;
    // Widths run 2, 3, 4, 5 and round again, so labels of equal length can still differ in width,
    // and a place worked out from the number of letters would not match.
    for (int i = 0; i < 94; ++i)
        widths.push_back(2 + i % 4);
    SFont_Font* font = testsupport::MakeBlockFont(widths, 10);
    // Taken from kind 7, the engine that the car's spec class stands for, not from the kind 0 part
    // it carries.
    const int cubicInches = EnginePart(7, 0, 0, kMakerFord, 290).cubic_inches;
    const std::string engine = "Ford V-8 engine. " + std::to_string(cubicInches) + " cu.in.";

    struct Case {
        const char* name;
        int game;
        bool dos;
    };
    for (const Case c : {Case{"game 1 Amiga", 1, false}, Case{"game 1 DOS", 1, true},
                         Case{"game 2 Amiga", 2, false}, Case{"game 2 DOS", 2, true}}) {
        SCOPED_TRACE(c.name);
        Start(c.game, c.dos);
        // Must be set before the panel is opened, because the labels are placed by their width in
        // this font.
        SetMainFontForTesting(font);
        State& state = harness->GetState();
        std::shared_ptr<Car> car = OddCar();
        state.AddOwnedCar(car);
        state.SetCurrentCar(car);
        // The panel's top speed is the car's rating, so it is read from the car instead of being
        // written here as a number.
        const int rating = car->GetRating();

        // Game 2 on DOS has a layout of its own; the other three share a frame and differ in line
        // spacing and height.
        const bool g2dos = c.game == 2 && c.dos;
        const SDL_Rect r = g2dos ? SDL_Rect{32, 25, 256, 140} : SDL_Rect{37, 27, 246, 116};
        const int x = g2dos ? 32 : 45;
        // Where the wear labels end. They are aligned to the right, so a label 30 wide starts at
        // 241 when this is 271.
        const int right = g2dos ? 272 : 271;
        const int step = 10;
        std::vector<Line> expected{{"Car parts", r.x + 3, g2dos ? r.y : r.y + 3, r.w - 6}};
        // Top of the first part line: 36 in game 2 on DOS, 27 + 14 = 41 on Amiga, and 27 + 20 = 47
        // in game 1.
        int y = c.game == 2 ? (g2dos ? 36 : r.y + 14) : r.y + 20;
        // The three helpers hold y by reference and move it down one step per line, so they must
        // be called in the order in which the panel lists its parts.
        auto plain = [&](const std::string& text) {
            expected.push_back({text, x, y, r.w - 16});
            y += step;
        };
        auto indented = [&](const std::string& text) {
            expected.push_back({text, x + (g2dos ? 5 : c.game == 2 ? 8 : 10), y, r.w - 26});
            y += step;
        };
        auto value = [&](const std::string& text, const std::string& label) {
            expected.push_back({text, x, y, r.w - 16});
            // Text and label are two entries on one line, so y moves only once, after both.
            const int w = SFont_TextWidth(font, label.c_str());
            expected.push_back({label, right - w, y, w});
            y += step;
        };
        int named = 0;
        if (c.game == 1) {
            value(engine, "(100% worn)");
            // The manifold was made for any maker, yet it is listed under the car's own, Ford. Its
            // unknown kind adds no word to the line.
            indented("  Ford manifold.");
            // DOS gives each carburetor a line and leaves the kind out when it is unknown; Amiga
            // sums them up in one line with their number.
            if (c.dos) {
                indented("  carburetor. Fits all models.");
                indented("  4-brl carb. Fits all models.");
            } else {
                indented("  2-carburetors. Fits all models.");
            }
            // Wear of -3 counts as new.
            value("Trnsmsn 4-spd Fits all.", "(new)");
            value("Stock tires.", "(100% worn)");
        } else {
            // Names from the game's own data; parts of kinds it does not know get no line.
            auto data = [&](int category, int maker, int kind, int wear, bool indent) {
                const std::string name = PartNameFromGameData(category, maker, kind);
                if (name.empty())
                    return;
                ++named;
                // Indented parts show no wear. For the others, of the wears passed below, 20000
                // gets the worn label and a negative one leaves the name alone on its line.
                if (indent)
                    indented(name);
                else if (wear < 0)
                    plain(name);
                else
                    value(name, wear >= 10000 ? "(100% worn)" : "(new)");
            };
            // Makes sure that kind 99 really has no name here, so the calls below do exercise the
            // skipped lines.
            EXPECT_EQ(PartNameFromGameData(3, kMakerFord, 99), "");
            EXPECT_EQ(PartNameFromGameData(5, kMakerFord, 99), "");
            data(0, kMakerFord, 7, 20000, false);
            data(3, kMakerFord, 99, 0, true);
            data(2, kMakerAny, 99, 0, true);
            data(2, kMakerAny, 1, 0, true);
            data(1, kMakerFord, 12, -3, false);
            data(4, kMakerAny, 0, 20000, false);
            data(5, kMakerFord, 99, -1, false);
            data(6, kMakerAny, 99, -1, false);
            data(7, kMakerAny, 99, -1, false);
        }
        // An empty row parts the fuel and speed lines from the parts; game 1 puts another between
        // fuel and speed.
        y += step;
        plain("Fuel     0 gallons.");
        if (c.game == 1)
            y += step;
        plain("Max speed " + std::to_string(rating) + " mph.");
        SDL_Rect rect = r;
        // These two layouts grow to hold their last line. In game 1 on DOS, six part lines take y
        // from 47 to 107, and two empty rows, fuel and speed bring it to 147; 147 - 27 + 6 = 126,
        // more than the fixed 116. Amiga has one line fewer and comes to exactly 116.
        if ((c.game == 2 && !g2dos) || (c.game == 1 && c.dos))
            rect.h = std::max(rect.h, y - r.y + 6);
        // The frame lies 3 pixels outside the text area on each side, giving 29, 22, 262 by 146.
        if (g2dos)
            rect = {r.x - 3, r.y - 3, r.w + 6, r.h + 6};

        const SDL_Rect zone = garage->GetZone("car_info").GetRect();
        harness->Click(zone.x + zone.w / 2, zone.y + zone.h / 2);
        Dialog* info = garage->GetCarInfoDialog();
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->IsOpen());
        EXPECT_EQ(garage->GetDialog(), info);
        const DialogConfig& config = info->GetConfig();
        EXPECT_EQ(config.rect.x, rect.x);
        EXPECT_EQ(config.rect.y, rect.y);
        EXPECT_EQ(config.rect.w, rect.w);
        EXPECT_EQ(config.rect.h, rect.h);
        // The only fill is the thin line under the title.
        ASSERT_EQ(config.fills.size(), 1u);
        const SDL_Rect line = config.fills[0];
        const SDL_Rect wantLine = c.game == 1 ? SDL_Rect{r.x + 3, r.y + 14, r.w - 6, 1}
                                  : g2dos     ? SDL_Rect{32, 34, 256, 1}
                                              : SDL_Rect{r.x + 3, r.y + 12, r.w - 6, 1};
        EXPECT_TRUE(line.x == wantLine.x && line.y == wantLine.y && line.w == wantLine.w && line.h == 1);
        // The counts must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(config.texts.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].text);
            EXPECT_EQ(config.texts[i].text, expected[i].text);
            EXPECT_EQ(config.texts[i].rect.x, expected[i].x);
            EXPECT_EQ(config.texts[i].rect.y, expected[i].y);
            EXPECT_EQ(config.texts[i].rect.w, expected[i].w);
            EXPECT_EQ(config.texts[i].centered, i == 0);
        }
        // Parts without a name add no line, so without this check game 2 could pass with an empty
        // list.
        if (c.game == 2) {
            EXPECT_GT(named, 0) << "no part of the odd car has a name in the generated data";
        }

        // A click outside closes it.
        harness->Click(2, 2);
        EXPECT_FALSE(info->IsOpen());
        EXPECT_EQ(garage->GetDialog(), nullptr);
        // The next round enters its garage with the usual font again.
        SetMainFontForTesting(nullptr);
    }
    // The font is freed last, once the harness and the dialogs measured with it are gone.
    harness.reset();
    SFont_FreeFont(font);
}

TEST_F(GarageInfo, WithoutACarOnlyTheTitle) {
    Start(1, false);
    // The car is taken away only after the garage has been entered, so the panel itself has to
    // cope with a null car.
    harness->GetState().SetCurrentCar(nullptr);
    garage->ShowCarInfoDialog();
    Dialog* info = garage->GetCarInfoDialog();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->GetConfig().texts.size(), 1u);
    EXPECT_EQ(info->GetConfig().texts[0].text, "Car parts");
    harness->Key(SDLK_ESCAPE);
    EXPECT_FALSE(info->IsOpen());
    EXPECT_EQ(garage->GetDialog(), nullptr);
}

TEST_F(GarageInfo, CalendarPictureAndTodaysMark) {
    // A moment in the game, the picture of its months, and the place of the mark on the screen,
    // not within the picture.
    struct Day {
        const char* name;
        int ticks;
        int picture;
        SDL_Point amiga; // game 1's art; the DOS arts differ as below
        SDL_Point game2Dos;
    };
    // A day is 3600 ticks counted from June 16, so 18 days lead to July 4 and 55 to August 10; the
    // 100 ticks more stay within that day. Times before the first day or after the last are held
    // at June 16 and September 15. Picture 320 serves June and July, 319 August and September.
    const Day days[] = {
        {"July 4", 18 * 3600, 320, {183, 111}, {203, 111}},
        {"August 10", 55 * 3600 + 100, 319, {219, 26}, {113, 33}},
        {"before the first day: June 16", -500, 320, {111, 39}, {131, 39}},
        {"after the last day: September 15", 1000000000, 319, {111, 123}, {131, 123}},
    };
    struct Art {
        int game;
        bool dos;
    };
    // Game 2 on Amiga is missing from this list because it needs game 1's files; the last test
    // covers it.
    for (const Art art : {Art{1, false}, Art{1, true}, Art{2, true}}) {
        Start(art.game, art.dos);
        AssetManager& assets = harness->Assets();
        for (const Day& day : days) {
            SCOPED_TRACE(::testing::Message() << day.name << " game " << art.game << " dos " << art.dos);
            // The time is set before the click because one garage serves all four days, and each
            // opening must show the new date.
            harness->GetState().SetElapsedTicks(day.ticks);
            const SDL_Rect zone = garage->GetZone("calendar").GetRect();
            harness->Click(zone.x + zone.w / 2, zone.y + zone.h / 2);
            Dialog* calendar = garage->GetCalendarDialog();
            ASSERT_NE(calendar, nullptr);
            ASSERT_TRUE(calendar->IsOpen());
            EXPECT_EQ(garage->GetDialog(), calendar);
            // Asked of the same asset manager that the garage uses, so the bitmaps can be compared
            // by pointer. Game 2 on DOS is also expected to show the game 1 asset.
            Bitmap* picture = assets.GetAsset(Asset{kAssetPlain, 1, day.picture, kGame1});
            Bitmap* mark = assets.GetAsset(Asset{kAssetPlain, 1, 279, kGame1});
            ASSERT_NE(picture, nullptr);
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(picture->GetRect().w, 160);
            EXPECT_EQ(mark->GetRect().w, 16);
            const DialogImage* image = calendar->FindImage("calendar");
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->bitmap, picture);
            EXPECT_EQ(image->dest.x, 80);
            EXPECT_EQ(image->dest.y, 4);
            EXPECT_EQ(calendar->GetConfig().rect.w, 160);
            EXPECT_EQ(calendar->GetConfig().rect.h, 192);
            const DialogImage* highlight = calendar->FindImage("date_highlight");
            ASSERT_NE(highlight, nullptr);
            EXPECT_EQ(highlight->bitmap, mark);
            // The mark has to lie above the calendar, or the pixel read below would show the
            // calendar's colour.
            EXPECT_EQ(highlight->layer, 1);
            SDL_Point at = art.game == 2 ? day.game2Dos : day.amiga;
            // Game 1's DOS art sits 2 pixels further right, so July 4 is marked at 185 instead of
            // 183.
            if (art.game == 1 && art.dos)
                at.x += 2;
            EXPECT_EQ(highlight->dest.x, at.x);
            EXPECT_EQ(highlight->dest.y, at.y);

            // Drawn: the mark's own colour over the calendar's at that place.
            harness->Step();
            const SDL_Color markColor = testsupport::ColorAt(mark->GetSurface(), 1, 1);
            const SDL_Color calendarColor =
                testsupport::ColorAt(picture->GetSurface(), at.x - 80 + 1, at.y - 4 + 1);
            // If both colours were the same, the pixel test below could not tell a drawn mark from
            // a missing one. The calendar's colour is read at the screen place less the picture's
            // corner: for 183, 111 that is 104, 108.
            EXPECT_FALSE(markColor.r == calendarColor.r && markColor.g == calendarColor.g &&
                         markColor.b == calendarColor.b);
            // One pixel inside the mark, the same point that its own colour was read from. The
            // pixel holds red, green and blue from the high byte down.
            const Uint32 pixel = harness->Pixel(at.x + 1, at.y + 1);
            EXPECT_EQ((pixel >> 16) & 0xFF, markColor.r);
            EXPECT_EQ((pixel >> 8) & 0xFF, markColor.g);
            EXPECT_EQ(pixel & 0xFF, markColor.b);

            // Closed before the next day, so that the next click reaches the calendar's zone.
            harness->Key(SDLK_ESCAPE);
            EXPECT_FALSE(calendar->IsOpen());
            EXPECT_EQ(garage->GetDialog(), nullptr);
        }
    }
}

TEST_F(GarageInfo, Game2AmigaBorrowsGame1sCalendar) {
    // Without game 1's files there is no calendar to show.
    {
        Start(2, false);
        testsupport::LogCapture log;
        // Called directly, as the point here is the failed load: it must be logged and leave no
        // dialog behind, not even a closed one.
        garage->ShowCalendarDialog();
        EXPECT_TRUE(log.Contains("Failed to load calendar bitmap"));
        EXPECT_EQ(garage->GetCalendarDialog(), nullptr);
        EXPECT_EQ(garage->GetDialog(), nullptr);
    }
    // With them, game 1's pictures are loaded on demand.
    testsupport::TempDir folder("quill-both-games");
    // Both games are written to one folder, which is what lets game 2 find game 1's pictures.
    testsupport::WriteGameFolder(folder.path(), {1, false, false, 375});
    testsupport::WriteGameFolder(folder.path(), {2, false, false, 375});
    Start(2, false, folder.path().string());
    // August 10 again, so picture 319 and the mark at 219, 26 must match game 1's Amiga row in the
    // test above.
    harness->GetState().SetElapsedTicks(55 * 3600);
    garage->ShowCalendarDialog();
    Dialog* calendar = garage->GetCalendarDialog();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->IsOpen());
    const DialogImage* image = calendar->FindImage("calendar");
    ASSERT_NE(image, nullptr);
    // The same bitmap that the asset manager hands out for game 1, and not a copy or a picture of
    // game 2's.
    EXPECT_EQ(image->bitmap, harness->Assets().GetAsset(Asset{kAssetPlain, 1, 319, kGame1}));
    EXPECT_EQ(image->dest.w, 160);
    const DialogImage* highlight = calendar->FindImage("date_highlight");
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->dest.x, 219);
    EXPECT_EQ(highlight->dest.y, 26);
}

} // namespace
