// The newspaper on the real State and the generated game folders: the front page of each
// visit, the page buttons and zones, the classified pages, buying cars and parts, and the
// part names taken from the ads.
#include "scenes/Newspaper.h"

#include "data/AssetManager.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "support/Events.h"
#include "support/GameDataWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/DialogClicks.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"
#include "support/TextParts.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::SceneHarness;
using testsupport::SceneHarnessOptions;

// Ticks in one day of the game's clock. Day 7 begins at 25200, and the 600 ticks a car purchase
// costs are a sixth of a day.
constexpr int kDayTicks = 3600;

// Start builds a State for one game and art, Visit enters the paper, and the helpers then click
// where the paper says its zones and ads are. They ask for positions instead of using fixed ones,
// so the tests keep working when the generated ads change length. A test may call Start again to
// switch game or art; paper then points to the new State's newspaper, and pointers taken from the
// old one are no longer valid.
class NewspaperScene : public ::testing::Test {
  protected:
    void Start(int game = 1, bool dos = false) {
        // The old harness has to be gone before the next is built. The assignment alone would
        // construct the new one while the old still lived.
        harness.reset();
        harness = std::make_unique<SceneHarness>(SceneHarnessOptions{game, dos});
        paper = harness->GetState().GetNewspaper();
        ASSERT_NE(paper, nullptr);
    }
    void Visit() {
        harness->Enter(SCENE_NEWSPAPER);
        ASSERT_EQ(harness->CurrentScene(), paper);
    }
    void ClickZone(const std::string& id) {
        const SDL_Rect r = paper->GetZone(id).GetRect();
        // Aims at the middle of the zone, but no more than 20 pixels below its top, because the
        // lower part of "next" is covered by a garage strip that would take the click.
        harness->Click(r.x + r.w / 2, r.y + std::min(r.h / 2, 20));
    }
    void Wheel(int x, int y, int direction) {
        // The wheel event carries only a direction, so the pointer must be moved first to say
        // where the turning happens.
        harness->Move(x, y);
        harness->Route(testsupport::Wheel(direction));
    }
    int TotalPages() const { return paper->GetPartsPages() + paper->GetCarPages(); }
    // The screen y of an ad position's middle on the current page.
    int ScreenY(int entry) const {
        const auto& p = paper->GetAdPositions().at(static_cast<std::size_t>(entry));
        // Ad positions are rows of the whole ads picture, and taking off the view's top gives the
        // screen row. An ad from 23 to 55 has its middle at 39, or at 19 once the view has
        // scrolled by 20. The result lies outside 0 to 189 when that middle is not on the page.
        return (p.top + p.bottom) / 2 - paper->GetViewRect().y;
    }
    int FirstCarEntry() const {
        const auto& positions = paper->GetAdPositions();
        // The positions list holds the parts first and the cars after them, so the first car's
        // entry is also the number of part ads. The result is an index into this list, not into
        // the car ads.
        for (std::size_t i = 0; i < positions.size(); ++i)
            if (positions[i].is_car)
                return static_cast<int>(i);
        return -1;
    }
    // Opens the used cars and clicks the first car ad.
    int OpenFirstCar() {
        ClickZone("used_cars");
        const int entry = FirstCarEntry();
        // An EXPECT, because gtest's fatal ASSERT needs a function that returns void. With -1 the
        // at() calls that follow throw, which ends the test.
        EXPECT_GE(entry, 0);
        harness->Click(160, ScreenY(entry));
        // Returns the index among the car ads, the one that GetCarAds and GetClassifiedCars take,
        // not the entry in the positions list.
        return paper->GetAdPositions().at(static_cast<std::size_t>(entry)).ad_index;
    }
    void ClickButton(Dialog* dialog, const std::string& text) {
        ASSERT_NE(dialog, nullptr);
        testsupport::ClickDialogButton(*harness, *dialog, text);
    }

    std::unique_ptr<SceneHarness> harness;
    Newspaper* paper = nullptr;
};

TEST_F(NewspaperScene, Game1AmigaTurnsOneFrontPageAVisit) {
    Start();
    EXPECT_EQ(paper->GetFrontPagePicture(), 6) << "set up with the first page";
    std::vector<int> shown;
    for (int i = 0; i < 6; ++i) {
        Visit();
        shown.push_back(paper->GetFrontPagePicture());
    }
    // The page turns on entry, so the first visit already shows 7 and not the 6 it was set up
    // with. After 10 it goes back to 6.
    EXPECT_EQ(shown, (std::vector<int>{7, 8, 9, 10, 6, 7}));
    EXPECT_TRUE(paper->GetFrontPage().IsVisible());
    EXPECT_EQ(paper->GetFrontPage().GetRect().y, 136);
    EXPECT_EQ(paper->GetFrontPage().GetRect().h, 54);
}

TEST_F(NewspaperScene, Game2FrontPageFollowsTheWeek) {
    Start(2);
    for (auto [day, picture] : {std::pair{0, 152}, {7, 33}, {77, 158}, {200, 158}}) {
        SCOPED_TRACE(day);
        // The clock is set before the visit, since the picture is expected to follow the day on
        // which the paper is opened.
        harness->GetState().SetElapsedTicks(day * kDayTicks);
        Visit();
        EXPECT_EQ(paper->GetFrontPagePicture(), picture);
    }
}

TEST_F(NewspaperScene, Game1DosKeepsItsPageForTheDayAndDrawsANewOneNextDay) {
    Start(1, true);
    for (int day = 0; day < 6; ++day) {
        SCOPED_TRACE(day);
        harness->GetState().SetElapsedTicks(day * kDayTicks + 100);
        // Works on a copy of the game's random engine, so the forecast does not use up numbers
        // that the visit will draw. Both the copy and the current page index must be taken before
        // Visit changes them.
        std::mt19937 copy = GetRandomEngine();
        const int expected = DrawGame1DosFrontPage(paper->GetFrontPageIndex(), copy);
        Visit();
        EXPECT_EQ(paper->GetFrontPageIndex(), expected);
        const int picture = paper->GetFrontPagePicture();
        // The day's first visit was at tick 100, so this makes it 1100 of 3600, still the same
        // day. A second draw here would show up as a changed picture.
        harness->GetState().AddTicks(1000);
        Visit();
        EXPECT_EQ(paper->GetFrontPagePicture(), picture) << "the same day shows the same page";
    }
}

TEST_F(NewspaperScene, PageButtonsWrapAndTheGarageStripsWinOverNext) {
    Start();
    Visit();
    EXPECT_EQ(paper->GetPage(), 0);
    EXPECT_TRUE(paper->GetZone("auto_parts").IsEnabled());
    EXPECT_FALSE(paper->GetZone("next").IsEnabled());
    ClickZone("auto_parts");
    ASSERT_EQ(paper->GetPage(), 1);
    EXPECT_FALSE(paper->GetZone("auto_parts").IsEnabled());
    EXPECT_TRUE(paper->GetZone("ads_area").IsEnabled());
    EXPECT_TRUE(paper->GetAdsArea().IsVisible());
    EXPECT_FALSE(paper->GetFrontPage().IsVisible());
    ASSERT_GE(TotalPages(), 3) << "parts and cars fill at least three pages";

    ClickZone("previous");
    // Page numbers run through both sections, parts first and cars after them, so the last car
    // page has the number of all pages.
    EXPECT_EQ(paper->GetPage(), TotalPages()) << "previous on page 1 shows the last car page";
    ClickZone("next");
    EXPECT_EQ(paper->GetPage(), 1) << "next on the last page shows auto-parts page 1";
    ClickZone("next");
    EXPECT_EQ(paper->GetPage(), 2);

    harness->Click(290, 170); // inside both "back_to_garage3" and "next"
    EXPECT_EQ(harness->GetState().GetSceneId(), SCENE_GARAGE);

    Visit();
    EXPECT_EQ(paper->GetPage(), 0) << "every visit opens on the front page";
    ClickZone("used_cars");
    // With three parts pages the used cars would open on page 4.
    EXPECT_EQ(paper->GetPage(), paper->GetPartsPages() + 1);
    harness->Click(100, 199);
    EXPECT_EQ(harness->GetState().GetSceneId(), SCENE_GARAGE) << "the bottom row leads home on every page";
}

TEST_F(NewspaperScene, ClicksDuringTheFadeDoNothing) {
    Start();
    harness->GetState().SetSceneDirect(SCENE_NEWSPAPER);
    // SetSceneDirect leaves the fade running, while the other tests go through the harness's
    // Enter. This check makes sure that the clicks below really fall within the fade.
    ASSERT_NE(paper->GetFadeState(), Scene::FADE_SHOWN);
    harness->Click(160, 16);
    harness->Click(160, 100);
    EXPECT_EQ(paper->GetPage(), 0);
    EXPECT_EQ(harness->GetState().GetSceneId(), SCENE_NEWSPAPER);
}

TEST_F(NewspaperScene, TheWheelScrollsInsideASectionAndStopsAtItsEnds) {
    Start();
    Visit();
    Wheel(160, 50, -1);
    EXPECT_EQ(paper->GetScroll(), 0) << "nothing on the front page";

    ClickZone("auto_parts");
    // The ads window covers x 64 to 255, so a pointer at x 30 is beside it and the turn must be
    // ignored.
    Wheel(30, 50, -1);
    EXPECT_EQ(paper->GetScroll(), 0) << "nothing outside the ads area";
    Wheel(160, 50, -1);
    EXPECT_EQ(paper->GetScroll(), 20);
    EXPECT_EQ(paper->GetViewRect().y, 20);
    Wheel(160, 50, 1);
    EXPECT_EQ(paper->GetViewRect().y, 0);

    // The last parts page shows the section's last 190 pixels however far it is scrolled.
    const int parts = paper->GetPartsPages();
    while (paper->GetPage() < parts)
        ClickZone("next");
    // Thirty turns of 20 rows make 600, more than a page's 190, so the view is sure to meet its
    // limit.
    for (int i = 0; i < 30; ++i)
        Wheel(160, 50, -1);
    EXPECT_EQ(paper->GetViewRect().y, paper->GetPartsHeight() - 190);
    // Scroll is counted from the page's own start, and on the last parts page it can be negative.
    // For 500 rows and three pages the view starts at 310, which is 70 above the page start of
    // 380, so scroll is -70.
    EXPECT_EQ(paper->GetScroll(), paper->GetViewRect().y - (parts - 1) * 190);

    ClickZone("next");
    // The cars begin at the row where the parts end, which need not be a multiple of 190. Turning
    // the wheel up from there must not bring parts back into view.
    EXPECT_EQ(paper->GetViewRect().y, paper->GetPartsHeight()) << "the first car page starts at its header";
    Wheel(160, 50, 1);
    EXPECT_EQ(paper->GetViewRect().y, paper->GetPartsHeight());
    EXPECT_EQ(paper->GetScroll(), 0);
}

TEST_F(NewspaperScene, ClassifiedsHoldTheGamesPartAdsAndOneAdPerCar) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        Start(game);
        const auto& parts = paper->GetPartAds();
        ASSERT_EQ(static_cast<int>(parts.size()), testsupport::GeneratedPartAdCount(game));
        EXPECT_EQ(parts[3].title, testsupport::GeneratedPartAdTitle(game, 3));
        EXPECT_EQ(parts[3].amount, testsupport::GeneratedPartAdPrice(game, 3));
        EXPECT_FALSE(paper->GetCarAds().empty());
        // The two lists run side by side: the model id at an index belongs to the car ad at the
        // same index.
        EXPECT_EQ(paper->GetCarAds().size(), paper->GetCarAdModelIds().size());
        EXPECT_EQ(paper->GetAdPositions().size(), parts.size() + paper->GetCarAds().size());
        const SDL_Surface* all = paper->GetAllAdsSurface().GetSurface();
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(all->w, 192);
        EXPECT_EQ(all->h, paper->GetTotalHeight());
        // The picture is exactly as tall as the layout, and the last ad ends on its last row, with
        // no spare rows below and nothing cut off.
        EXPECT_EQ(paper->GetAdPositions().back().bottom, paper->GetTotalHeight());
    }
}

// Whether any pixel of the rows [top, bottom) differs from the paper.
bool Inked(const SDL_Surface* surface, int top, int bottom) {
    for (int y = top; y < bottom && y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x) {
            // The pitch is in bytes and may include padding, so dividing by 4 gives the row length
            // in pixels. This relies on a surface with 32-bit pixels.
            const Uint32 pixel = static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(pixel, surface->format, &r, &g, &b);
            // Red alone decides: a value below 128 counts as ink, which works as long as the paper
            // is light and the print dark.
            if (r < 128)
                return true;
        }
    return false;
}

TEST_F(NewspaperScene, TenLineAdsAllFitOnTheAdsPictureAndTheLastIsDrawn) {
    Start();
    // A reference to the bytes the asset manager holds, so a change here is what the newspaper
    // reads at its next reload. The copy on the next line is there to undo it.
    std::vector<unsigned char>& exe = harness->Assets().GetCurrentAmigaExe();
    const std::vector<unsigned char> original = exe;
    std::vector<std::vector<std::string>> ads;
    // Game 1's paper expects exactly 40 part ads. Each gets a title, nine lines and a price line,
    // and the prices run from $10 to $49.
    for (int i = 0; i < 40; ++i) {
        std::vector<std::string> ad = {"PART " + std::to_string(i)};
        for (int line = 0; line < 9; ++line)
            ad.push_back("LINE " + std::to_string(line));
        ad.push_back(testsupport::Cat("$", std::to_string(10 + i)));
        ads.push_back(ad);
    }
    const std::vector<unsigned char> bytes = testsupport::EncodeClassifiedAds(ads);
    std::copy(bytes.begin(), bytes.end(),
              exe.begin() + static_cast<std::ptrdiff_t>(testsupport::GeneratedPartAdsOffset(1)));
    // The paper keeps what it has read, so the program's bytes can be put back right after the
    // reload. Anything else that reads them later then finds the original data.
    paper->ReloadClassifieds();
    exe = original;

    ASSERT_EQ(paper->GetPartAds().size(), 40u);
    const SDL_Surface* all = paper->GetAllAdsSurface().GetSurface();
    ASSERT_NE(all, nullptr);
    const int estimate = 20 + 40 * 40 + 20 + 40 * static_cast<int>(paper->GetCarAds().size()) + 100;
    EXPECT_GT(paper->GetTotalHeight(), estimate) << "these ads are longer than the estimate allows";
    for (const auto& position : paper->GetAdPositions())
        ASSERT_LE(position.bottom, all->h);
    // The 40 parts fill entries 0 to 39 and the cars follow, so entry 39 is the last part.
    const auto& lastPart = paper->GetAdPositions()[39];
    EXPECT_TRUE(Inked(all, lastPart.bottom - 10, lastPart.bottom))
        << "the last part ad's price line is drawn";
    const auto& lastCar = paper->GetAdPositions().back();
    EXPECT_TRUE(Inked(all, lastCar.top, lastCar.bottom));

    // The last part ad is reached and bought like any other.
    Visit();
    ClickZone("auto_parts");
    while (paper->GetPage() < paper->GetPartsPages())
        ClickZone("next");
    // Scrolls the last parts page to its end, so that the last ad's middle is on screen when
    // ScreenY works out where to click.
    for (int i = 0; i < 30; ++i)
        Wheel(160, 50, -1);
    harness->Click(160, ScreenY(39));
    ASSERT_NE(paper->GetPartPurchaseDialog(), nullptr);
    EXPECT_TRUE(paper->GetPartPurchaseDialog()->IsOpen());
    // The last ad was made with i = 39 and so asks 10 + 39 = $49, which shows that the click
    // opened that ad and not a neighbour.
    EXPECT_EQ(paper->GetPartPurchaseDialog()->GetConfig().texts.at(1).text, "You want to buy it for $49 ?");
}

TEST_F(NewspaperScene, ClicksOutsideTheAdsWindowOpenNothing) {
    Start();
    Visit();
    ClickZone("auto_parts");
    for (int i = 0; i < 10 && paper->AdAtY(190) < 0; ++i)
        Wheel(160, 50, -1);
    // AdAtY gives a negative number where there is no ad. Without an ad beneath row 190 the click
    // would open nothing anyway and the test would prove nothing. Row 190 is the first below the
    // window, whose rows are 0 to 189.
    ASSERT_GE(paper->AdAtY(190), 0) << "an ad lies under y 190";
    ASSERT_GE(paper->AdAtY(100), 0);
    harness->Press(100, 190);
    // The handler is called directly after the press, so it must turn the position away itself,
    // whatever zone took the press.
    paper->OnAdAreaClicked();
    EXPECT_EQ(paper->GetDialog(), nullptr) << "y 190";
    // The window starts at x 64 and is 192 wide, so 255 is its last column and 256 the first one
    // outside.
    harness->Press(256, 100); // turns the page, too
    paper->OnAdAreaClicked();
    EXPECT_EQ(paper->GetDialog(), nullptr) << "x 256";
}

TEST_F(NewspaperScene, BuyingAPartPaysItAndStaysInThePaper) {
    Start();
    Visit();
    State& state = harness->GetState();
    const int price = testsupport::GeneratedPartAdPrice(1, 0);
    // Having exactly the price must be enough, and the balance after buying is 0. The second
    // attempt further down relies on that zero.
    state.SetBankroll(price); // exactly the price
    const std::size_t engines = state.GetSpareEngines().size();
    const int ticks = state.GetElapsedTicks();
    ClickZone("auto_parts");
    harness->Click(160, ScreenY(0));
    Dialog* dialog = paper->GetPartPurchaseDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetConfig().texts.at(0).text, testsupport::GeneratedPartAdTitle(1, 0));
    ClickButton(dialog, "Yeah");
    EXPECT_EQ(state.GetBankroll(), 0);
    EXPECT_EQ(state.GetElapsedTicks() - ticks, 300);
    ASSERT_EQ(state.GetSpareEngines().size(), engines + 1);
    const EnginePart& engine = state.GetSpareEngines().back();
    EXPECT_EQ(engine.type, 4) << "game 1's first ad sells GM engine 4";
    EXPECT_EQ(engine.vendor, kMakerGm);
    EXPECT_EQ(engine.cost, price);
    EXPECT_EQ(engine.name, testsupport::GeneratedPartAdTitle(1, 0));
    EXPECT_EQ(state.GetSceneId(), SCENE_NEWSPAPER);
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_EQ(paper->GetDialog(), nullptr);

    // Short of money: the bubble names the shortfall and nothing is bought.
    testsupport::LogCapture log;
    harness->Click(160, ScreenY(0));
    ClickButton(paper->GetPartPurchaseDialog(), "Yeah");
    EXPECT_EQ(state.GetSpareEngines().size(), engines + 1);
    EXPECT_TRUE(paper->GetBubble()->IsVisible());
    // The money is at 0, so the amount missing is the whole price.
    EXPECT_EQ(paper->GetBubbleText(), "  " + GetGameTextWithNumber(1, price));
    EXPECT_TRUE(
        log.Contains("Not enough money to buy part 0 (need $" + std::to_string(price) + ", have $0)"));
}

TEST_F(NewspaperScene, EveryCategoryOfGame2PartsGoesToItsSpares) {
    Start(2);
    State& state = harness->GetState();
    struct Case {
        int ad;
        int category;
        int vendor;
    };
    // The first ad of each category; an exhaust keeps its maker, a muffler or a rear end fits all.
    const Case cases[] = {{0, 0, kMakerGm},   {9, 1, -1},        {21, 2, -1},        {24, 3, kMakerGm},
                          {50, 4, kMakerAny}, {53, 5, kMakerGm}, {59, 6, kMakerAny}, {61, 7, kMakerAny}};
    // Categories 0 to 4 have a list each, while the parts under the car share one getter that
    // takes the category number.
    auto count = [&state](int category) -> std::size_t {
        switch (category) {
        case 0:
            return state.GetSpareEngines().size();
        case 1:
            return state.GetSpareTransmissions().size();
        case 2:
            return state.GetSpareCarburetors().size();
        case 3:
            return state.GetSpareManifolds().size();
        case 4:
            return state.GetSpareTires().size();
        default:
            return state.GetUnderCarSpares(category).size();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ad);
        // Filled up again for each case, so that no purchase fails because of what the earlier
        // ones cost.
        state.SetBankroll(10000);
        const std::size_t before = count(c.category);
        paper->ShowPartPurchaseDialog(c.ad);
        // Opens the offer and answers it without the mouse, since most of these ads are not on the
        // first page. Choice 0 is the one that buys.
        paper->PartPurchaseChoice(0);
        const int price = testsupport::GeneratedPartAdPrice(2, c.ad);
        EXPECT_EQ(state.GetBankroll(), 10000 - price);
        ASSERT_EQ(count(c.category), before + 1);
        // Engines have their own type, EnginePart, so they are checked here and skip the checks
        // below, which read a Part.
        if (c.category == 0) {
            EXPECT_EQ(state.GetSpareEngines().back().cost, price);
            continue;
        }
        const Part& part = c.category == 1   ? state.GetSpareTransmissions().back()
                           : c.category == 2 ? state.GetSpareCarburetors().back()
                           : c.category == 3 ? state.GetSpareManifolds().back()
                           : c.category == 4 ? state.GetSpareTires().back()
                                             : state.GetUnderCarSpares(c.category).back();
        EXPECT_EQ(part.cost, price);
        EXPECT_EQ(part.wear, 0);
        EXPECT_EQ(part.name, testsupport::GeneratedPartAdTitle(2, c.ad));
        if (c.vendor >= 0) {
            EXPECT_EQ(part.vendor, c.vendor);
        }
        if (c.category >= 5) {
            EXPECT_EQ(part.picture_id, 290);
        }
        if (c.category == 4) {
            EXPECT_EQ(part.picture_id, TirePictureId(0));
        }
    }
}

TEST_F(NewspaperScene, LookingAtACarFixesItsPaintAndBuyingTakesItHome) {
    Start();
    Visit();
    State& state = harness->GetState();
    state.SetBankroll(100000);
    const int ad = OpenFirstCar();
    Dialog* purchase = paper->GetCarPurchaseDialog();
    ASSERT_NE(purchase, nullptr);
    ASSERT_TRUE(purchase->IsOpen());
    const int price = paper->GetCarAds()[static_cast<std::size_t>(ad)].ad.amount;
    EXPECT_EQ(purchase->GetConfig().texts.at(1).text,
              "You want to buy it for $" + std::to_string(price) + " ?");
    // A shared pointer of its own keeps the car alive and comparable after the sale has emptied
    // the slot in the classified list.
    std::shared_ptr<Car> car = state.GetClassifiedCars().at(static_cast<std::size_t>(ad));
    ASSERT_NE(car, nullptr);

    ClickButton(purchase, "See it");
    ASSERT_NE(paper->GetCarViewDialog(), nullptr);
    EXPECT_TRUE(paper->GetCarViewDialog()->IsOpen());
    EXPECT_FALSE(purchase->IsOpen());
    const int paint = paper->GetChosenPaint();
    EXPECT_GE(paint, 0);
    EXPECT_LT(paint, 13);
    // The paint picked for the view is written to the car itself. If it lived only in the dialog,
    // the car brought home could have another colour than the one shown.
    EXPECT_EQ(car->GetColor(), paint);
    EXPECT_NE(paper->GetCarViewDialog()->FindImage("car_body"), nullptr);
    // Lets a frame run with the car view open before Escape closes it.
    harness->Step();
    harness->Key(SDLK_ESCAPE);
    EXPECT_FALSE(paper->GetCarViewDialog()->IsOpen());
    ASSERT_TRUE(paper->GetCarPurchaseDialog()->IsOpen()) << "closing the view comes back to the offer";

    state.SetBankroll(price);
    const int ticks = state.GetElapsedTicks();
    const std::size_t owned = state.GetOwnedCars().size();
    ClickButton(paper->GetCarPurchaseDialog(), "Yeah");
    EXPECT_EQ(state.GetBankroll(), 0);
    EXPECT_EQ(state.GetElapsedTicks() - ticks, 600);
    EXPECT_EQ(state.GetOwnedCars().size(), owned + 1);
    // Compares addresses: the car now driven is the very object that was for sale, not a copy of
    // it.
    EXPECT_EQ(state.GetCurrentCar(), car.get());
    EXPECT_EQ(car->GetColor(), paint) << "the car seen is the car bought";
    // The slot is set to null and not removed, so every other car keeps the index that its ad
    // uses.
    EXPECT_EQ(state.GetClassifiedCars().at(static_cast<std::size_t>(ad)), nullptr);
    EXPECT_EQ(state.GetSceneId(), SCENE_GARAGE);

    // The ad stays in the paper, but the car is gone.
    Visit();
    testsupport::LogCapture log;
    paper->ShowCarPurchaseDialog(ad);
    // With plenty of money, the refusal can only come from the car having been sold.
    state.SetBankroll(100000);
    ClickButton(paper->GetCarPurchaseDialog(), "Yeah");
    EXPECT_TRUE(log.Contains("Car " + std::to_string(ad) + " already sold"));
    EXPECT_EQ(state.GetBankroll(), 100000);
    EXPECT_EQ(state.GetOwnedCars().size(), owned + 1);
    EXPECT_EQ(state.GetSceneId(), SCENE_NEWSPAPER);
}

// Game 2 with its Amiga art has no bubble picture of its own (those are game 1's): the line
// still says how much is missing.
TEST_F(NewspaperScene, ACarTooDearShowsTheShortfall) {
    const struct {
        int game;
        bool dos;
    } forms[] = {{2, false}, {2, true}, {1, false}};
    for (const auto& form : forms) {
        SCOPED_TRACE(::testing::Message() << "game " << form.game << (form.dos ? " DOS" : " Amiga"));
        Start(form.game, form.dos);
        Visit();
        State& state = harness->GetState();
        const int ad = OpenFirstCar();
        const int price = paper->GetCarAds()[static_cast<std::size_t>(ad)].ad.amount;
        // Being $37 short makes the amount in the bubble differ from both the price and the money,
        // so showing the wrong one of the three would be noticed.
        state.SetBankroll(price - 37);
        const std::size_t owned = state.GetOwnedCars().size();
        ClickButton(paper->GetCarPurchaseDialog(), "Yeah");
        EXPECT_EQ(paper->GetBubbleText(), "  " + GetGameTextWithNumber(1, 37));
        // The space after the number matters: without it "$370" would match as well.
        EXPECT_NE(paper->GetBubbleText().find("$37 "), std::string::npos) << "the amount short";
        EXPECT_TRUE(paper->GetBubble()->IsVisible());
        EXPECT_EQ(state.GetBankroll(), price - 37);
        EXPECT_EQ(state.GetOwnedCars().size(), owned);
        EXPECT_EQ(state.GetSceneId(), SCENE_NEWSPAPER);
    }
}

TEST_F(NewspaperScene, PartNamesComeFromTheAds) {
    Start(1);
    // The title of ad n names catalogue row n. Row 29 is game 1's Ford manifold 2, so that ad
    // supplies the name, and both ways of asking must agree.
    EXPECT_EQ(paper->ManifoldName(2, kMakerFord), testsupport::GeneratedPartAdTitle(1, 29));
    EXPECT_EQ(PartNameFromGameData(kPartManifold, kMakerFord, 2), testsupport::GeneratedPartAdTitle(1, 29));
    // A carburettor fits every maker, so all three must get the same row: 19, where game 1's
    // carburettors begin, plus 1.
    for (int maker : {kMakerChrysler, kMakerFord, kMakerGm})
        EXPECT_EQ(paper->PartName(kPartCarburetor, maker, 1), testsupport::GeneratedPartAdTitle(1, 20));
    EXPECT_EQ(paper->CarburetorName(1), testsupport::GeneratedPartAdTitle(1, 20));
    EXPECT_EQ(paper->TransmissionName(12, kMakerFord), testsupport::GeneratedPartAdTitle(1, 15));
    EXPECT_EQ(paper->EngineName(7, kMakerFord), testsupport::GeneratedPartAdTitle(1, 1));
    EXPECT_EQ(paper->TireName(2), testsupport::GeneratedPartAdTitle(1, 39));

    Start(2);
    // Game 2's catalogue has no row for this transmission, and a part without a row has an empty
    // name.
    EXPECT_EQ(paper->TransmissionName(12, kMakerGm), "");
    EXPECT_EQ(PartNameFromGameData(kPartExhaust, kMakerGm, 1), testsupport::GeneratedPartAdTitle(2, 56));
    EXPECT_EQ(paper->PartName(kPartExhaust, kMakerGm, 1), "") << "the paper names categories 0-4 only";
    EXPECT_EQ(PartNameFromGameData(9, kMakerGm, 1), "");
}

TEST_F(NewspaperScene, ABrokenAdLeavesThePartsEmptyAndNamesAreReadAgainLater) {
    Start(2);
    // Game 2's names are read first on purpose. Were they kept past the switch, the lookup in the
    // broken game 1 data below would give one of them instead of an empty name.
    ASSERT_FALSE(PartNameFromGameData(kPartTires, kMakerAny, 0).empty()) << "the names of game 2 are read";
    Start(1);
    std::vector<unsigned char>& exe = harness->Assets().GetCurrentAmigaExe();
    const std::vector<unsigned char> original = exe;
    // The ads run into the end of the file with no end to their last line.
    exe.resize(testsupport::GeneratedPartAdsOffset(1) + 200);
    // With the last 20 bytes filled there is no zero left to end the final line, so the reader
    // meets the end of the data in the middle of an ad. It must then drop all the ads and not keep
    // those read so far.
    std::fill(exe.end() - 20, exe.end(), static_cast<unsigned char>('X'));
    testsupport::LogCapture log;
    paper->ReloadClassifieds();
    EXPECT_TRUE(paper->GetPartAds().empty());
    EXPECT_TRUE(log.Contains("WARNING: expected 40 AUTO PARTS classifieds, got 0"));
    EXPECT_EQ(paper->GetPartsPages(), 1) << "the parts section holds only its header";
    EXPECT_EQ(paper->TireName(0), "");
    // This lookup runs while the data is still cut short. Its empty result must not be remembered,
    // or the same question after the bytes are restored would get the wrong answer.
    EXPECT_EQ(PartNameFromGameData(kPartTires, kMakerAny, 0), "");
    exe = original;
    EXPECT_EQ(PartNameFromGameData(kPartTires, kMakerAny, 0), testsupport::GeneratedPartAdTitle(1, 37))
        << "a failed read is tried again";
}

TEST_F(NewspaperScene, TheDateFollowsTheClockInEachArtsPlace) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos);
        Start(1, dos);
        Visit();
        State& state = harness->GetState();
        const Label& label = paper->GetDateLabel();
        // Reads the label anew on each call, so that the check after the clock has moved sees the
        // new text.
        auto shown = [&] { return label.GetLines().at(0); };
        EXPECT_TRUE(label.IsVisible());
        // With Amiga art the date has two spaces on either side, with DOS art it stands alone. The
        // later check therefore searches for the date within the line.
        EXPECT_EQ(shown(), dos ? state.GetDateString() : "  " + state.GetDateString() + "  ");
        EXPECT_EQ(label.GetRect().x, dos ? 97 : 0);
        EXPECT_EQ(label.GetRect().y, dos ? 121 : 120);
        state.AddTicks(3 * kDayTicks);
        // The paper stays open while the days pass, so one frame has to run before the label can
        // take up the new date.
        harness->Step();
        EXPECT_NE(shown().find(state.GetDateString()), std::string::npos) << "a new day shows at once";
        ClickZone("auto_parts");
        EXPECT_FALSE(label.IsVisible());
    }
}

TEST_F(NewspaperScene, ControllerStopsAreTheZonesAndTheAdsInView) {
    Start();
    Visit();
    std::vector<SDL_Rect> front = paper->GetNavRects();
    ASSERT_EQ(front.size(), 4u) << "auto parts, used cars, the garage and the bottom row";
    EXPECT_EQ(front[0].y, 0);
    EXPECT_EQ(front[3].y, 199);
    ClickZone("auto_parts");
    const std::vector<SDL_Rect> page = paper->GetNavRects();
    // The garage strip, previous, next, the bottom row, then the ads that show.
    ASSERT_GT(page.size(), 4u);
    // The first four stops are zones and the rest are ads. An ad that runs past the window must be
    // clipped to rows 0 to 190, so that the controller's cursor stays on the visible page.
    for (std::size_t i = 4; i < page.size(); ++i) {
        EXPECT_EQ(page[i].x, 64);
        EXPECT_EQ(page[i].w, 192);
        EXPECT_GE(page[i].y, 0);
        EXPECT_LE(page[i].y + page[i].h, 190);
    }
    // The first parts page is not scrolled, so rows of the ads picture and rows of the screen are
    // the same here.
    EXPECT_EQ(page[4].y, paper->GetAdPositions()[0].top);
}

TEST_F(NewspaperScene, Game1DosSellsTheCarAdvertisedAt575For475) {
    // Car 16 of the generated game 1 wears body 236; its ad is made to ask $575.
    const std::string from =
        testsupport::Cat("$", std::to_string(testsupport::GeneratedCarPrice(1, 16)), " OR");
    const std::string to = "$575  OR";
    ASSERT_EQ(testsupport::GeneratedCarBody(1, 16), 236);
    // The text is overwritten in place, so both must have the same length or the bytes after it
    // would be damaged. The second space in the new text fills the place of the longer price's
    // last digit.
    ASSERT_EQ(from.size(), to.size());
    testsupport::TempDir folder("quill-paper-236");
    testsupport::GameFolderOptions options{1, true, false, 375};
    options.patch = [&](const std::string& name, std::vector<unsigned char>& bytes) {
        if (name != "VL_Data")
            return;
        const std::string text(bytes.begin(), bytes.end());
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        std::copy(to.begin(), to.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    testsupport::WriteGameFolder(folder.path(), options);
    for (bool dos : {true, false}) {
        SCOPED_TRACE(dos);
        Start(1, dos);
        // Start has loaded the generated folder, and Init then loads the patched one with the same
        // art. The newspaper must be fetched again afterwards, as the pointer set by Start belongs
        // to the earlier load.
        harness->GetState().Init(false, folder.path().string(), true, 0, dos);
        paper = harness->GetState().GetNewspaper();
        ASSERT_NE(paper, nullptr);
        const auto& ids = paper->GetCarAdModelIds();
        const auto it = std::find(ids.begin(), ids.end(), 236);
        ASSERT_NE(it, ids.end());
        // Model ids and car ads share their indexes, so the place of body 236 among the ids finds
        // its ad.
        const ClassifiedAd& ad = paper->GetCarAds()[static_cast<std::size_t>(it - ids.begin())].ad;
        EXPECT_EQ(ad.amount, dos ? 475 : 575);
        // The price must change in the printed text as well as in the amount, or the ad would ask
        // for one sum and the sale take another. With Amiga art both stay at 575.
        EXPECT_NE(ad.text.find(dos ? "$475  OR" : "$575  OR"), std::string::npos) << ad.text;
    }
}

} // namespace
