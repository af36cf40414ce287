// The garage's spare-part lists, selling a spare and selling a car, on the real State through
// the frame loop's own input routing.
#include "garage/Garage.h"

#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/GarageRules.h"
#include "garage/SaleHaggle.h"
#include "support/LogCapture.h"
#include "scenes/Newspaper.h"
#include "support/DialogClicks.h"
#include "support/SceneHarness.h"
#include "ui/ListDialog.h"
#include "ui/NumberEntryDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::SceneHarness;

// Fills only the slots that are still empty, so parts a scenario's car already carries stay as
// they are. The carburetor slots are counted after the manifold is in place, and each one is
// checked by itself.
void MakeComplete(Car& car) {
    if (!car.IsEngineFitted())
        car.SetEngine(EnginePart(0, 0, 500, 4, 289));
    if (!car.IsManifoldFitted())
        car.SetManifold(MakeManifoldPart(0, 4));
    if (!car.IsGearboxFitted())
        car.SetGearbox(MakeTransmissionPart(0));
    for (int slot = 0; slot < car.GetCarburetorSlots(); ++slot)
        if (!car.HasCarburetorAt(slot))
            car.InstallCarburetor(slot, MakeCarburetorPart(0));
}

// Half sizes are integer divisions: a 66 by 16 button at (59, 127) gives the point (92, 135).
SDL_Point Middle(const SDL_Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// Every test calls Start itself, because some need a fresh game for each of their cases. The
// members are public so that the lambdas in the case tables can reach harness and garage through a
// fixture reference.
class GarageSpares : public ::testing::Test {
  public:
    // May be called again within one test. The assertions here only leave this helper, as gtest's
    // ASSERT macros return from the function they stand in, so a failed start does not stop the
    // calling test by itself.
    void Start(int game = 1, bool dos = false) {
        // Destroys the old harness before the next one is built. With the assignment alone, the
        // new harness would be constructed while the old one was still alive.
        harness.reset();
        harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{game, dos});
        State& state = harness->GetState();
        ASSERT_NE(state.GetCurrentCar(), nullptr);
        // The car is completed, fuelled and stripped of spares before the garage scene is entered,
        // so the scene starts out from this state.
        MakeComplete(*state.GetCurrentCar());
        state.GetCurrentCar()->SetFuelTenths(60);
        ClearSpares();
        harness->Enter(SCENE_GARAGE);
        garage = dynamic_cast<Garage*>(harness->CurrentScene());
        ASSERT_NE(garage, nullptr);
        // The garage does not take zone clicks at once after entering. The loop steps frames until
        // it does and gives up after 600, so a garage that never gets ready fails the assertion
        // below instead of hanging the test.
        for (int i = 0; i < 600 && !garage->AcceptsZoneClicks(); ++i)
            harness->Step();
        ASSERT_TRUE(garage->AcceptsZoneClicks());
    }
    // Starts the tests from empty lists, so the row numbers and sizes they expect count only the
    // spares they add themselves. The three under-car categories share one getter keyed by
    // category, while the other five have a getter each.
    void ClearSpares() {
        State& state = harness->GetState();
        state.GetSpareTires().clear();
        state.GetSpareTransmissions().clear();
        state.GetSpareManifolds().clear();
        state.GetSpareCarburetors().clear();
        state.GetSpareEngines().clear();
        for (int c : {kPartExhaust, kPartMuffler, kPartDifferential})
            state.GetUnderCarSpares(c).clear();
    }
    // One spare of every category, each of a cost and wear of its own.
    void OneOfEach() {
        // The first argument of Part is the wear in hundredths of a percent and the second the
        // cost; EnginePart has one more argument in front of these two. The engine here is thus
        // 25% worn and costs 1000. SpareListOrderRowsAndCosts relies on these exact numbers.
        State& state = harness->GetState();
        state.AddSpareEngine(EnginePart(5, 2500, 1000, kMakerGm, 290));
        state.AddSpareTransmission(Part(0, 333, kMakerGm, 290, 6));
        state.AddSpareManifold(Part(150, 200, kMakerFord, 290, 7));
        state.AddSpareCarburetor(Part(9999, 100, kMakerAny, 290, 2));
        state.AddSpareTires(Part(10000, 150, kMakerAny, 320, 1));
        state.GetUnderCarSpares(kPartExhaust).push_back(Part(0, 80, kMakerAny, 290, 0));
        state.GetUnderCarSpares(kPartMuffler).push_back(Part(0, 55, kMakerAny, 290, 0));
        // The differential is the only part that gets its own name here, so it must be named
        // before it is copied into the list.
        Part differential(0, 300, kMakerFord, 290, 1);
        differential.name = "Posi rear end";
        state.GetUnderCarSpares(kPartDifferential).push_back(differential);
    }
    void ClickButton(Dialog& dialog, const std::string& text) {
        testsupport::ClickDialogButton(*harness, dialog, text);
    }
    // Clicks the row's place on screen, so the selection runs through the same input routing as a
    // player's click. It needs the list to be the dialog that receives clicks.
    void ClickRow(::ListDialog& list, int row) {
        const SDL_Point p = Middle(list.GetRowRect(row));
        harness->Click(p.x, p.y);
    }
    bool Shown(int bubble) { return garage->GetGarageBubble(bubble).IsVisible(); }
    // Bubbles stay up from earlier actions, so tests call this right before the action they check.
    // A bubble seen afterwards then comes from that action.
    void HideBubbles() {
        for (int i = 0; i < Garage::kBubbleCount; ++i)
            garage->GetGarageBubble(i).SetVisible(false);
    }

    std::unique_ptr<SceneHarness> harness;
    // Not owned: it points at the harness's current scene and is valid only as long as that
    // harness lives. Start sets it again after replacing the harness.
    Garage* garage = nullptr;
};

TEST_F(GarageSpares, ListsTheirLayoutsTitlesButtonsAndZones) {
    // One row per list. The dialog is opened and fetched through functions because the garage
    // exists only once Start has run, after which each case calls open first and list second.
    struct Case {
        const char* title;
        std::function<void(Garage&)> open;
        std::function<::ListDialog*(Garage&)> list;
        const char* button0;
        const char* button1;
        std::vector<const char*> zones;
        SDL_Rect dialog;
        SDL_Rect listRect;
        SDL_Rect button0Rect;
        SDL_Rect button1Rect;
        SDL_Rect scrollTop;
        SDL_Rect scrollBottom;
        // Whether the second button is the cancel button. The tire list is the one case here where
        // it is not.
        bool cancel;
        // The row selected right after opening, -1 for none. The tire list opens with row 0
        // chosen, the others with no choice.
        int selected;
    };
    const std::vector<const char*> transZones = {"trans_switch_it",  "trans_forget_it",  "trans_scroll_top",
                                                 "trans_scroll_down", "trans_scroll_up", "trans_scroll_bottom"};
    const SDL_Rect narrow{20, 17, 245, 136};
    const SDL_Rect narrowList{24, 31, 227, 80};
    const SDL_Rect wide{36, 26, 260, 136};
    const SDL_Rect wideList{40, 40, 242, 80};
    const Case cases[] = {
        {"Spare transmissions", [](Garage& g) { g.ShowTransmissionDialog(); },
         [](Garage& g) { return g.GetTransmissionList(); }, "Change", "Forget it", transZones, narrow, narrowList,
         {59, 127, 66, 16}, {160, 127, 66, 16}, {254, 32, 15, 15}, {254, 98, 15, 15}, true, -1},
        {"Spare engines", [](Garage& g) { g.ShowEngineDialog(); }, [](Garage& g) { return g.GetEngineList(); },
         "Change", "Forget it",
         {"engine_switch_it", "engine_forget_it", "engine_scroll_top", "engine_scroll_down", "engine_scroll_up",
          "engine_scroll_bottom"},
         narrow, narrowList, {59, 127, 66, 16}, {160, 127, 66, 16}, {254, 32, 15, 15}, {254, 98, 15, 15}, true, -1},
        {"Spare manifolds", [](Garage& g) { g.ShowManifoldDialog(); },
         [](Garage& g) { return g.GetManifoldList(); }, "Change", "Forget it",
         {"manifold_switch_it", "manifold_forget_it", "manifold_scroll_top", "manifold_scroll_down",
          "manifold_scroll_up", "manifold_scroll_bottom"},
         narrow, narrowList, {59, 127, 66, 16}, {160, 127, 66, 16}, {254, 32, 15, 15}, {254, 98, 15, 15}, true, -1},
        {"Spare carburetors", [](Garage& g) { g.ShowCarburetorDialog(2); },
         [](Garage& g) { return g.GetCarburetorList(); }, "Change", "Forget it",
         {"carb_switch_it", "carb_forget_it", "carb_scroll_top", "carb_scroll_down", "carb_scroll_up",
          "carb_scroll_bottom"},
         narrow, narrowList, {59, 127, 66, 16}, {160, 127, 66, 16}, {254, 32, 15, 15}, {254, 98, 15, 15}, true, -1},
        {"Spare tires", [](Garage& g) { g.ShowTireDialog(); }, [](Garage& g) { return g.GetTireList(); },
         "Switch it", "Forget it",
         {"tire_switch_it", "tire_forget_it", "tire_scroll_top", "tire_scroll_down", "tire_scroll_up",
          "tire_scroll_bottom"},
         wide, wideList, {50, 138, 66, 16}, {201, 138, 66, 16}, {285, 41, 15, 15}, {285, 107, 15, 15}, false, 0},
        {"Spare parts", [](Garage& g) { g.ShowSparePartsDialog(); },
         [](Garage& g) { return g.GetSparePartsList(); }, "Sell it", "Close",
         {"spare_parts_sell_it", "spare_parts_close", "spare_parts_scroll_top", "spare_parts_scroll_down",
          "spare_parts_scroll_up", "spare_parts_scroll_bottom"},
         wide, wideList, {88, 138, 66, 16}, {178, 138, 66, 16}, {285, 41, 15, 15}, {285, 107, 15, 15}, true, -1},
    };
    Start();
    OneOfEach();
    // SDL_Rect is a plain C struct without an equality operator, so the fields are compared one by
    // one.
    auto same = [](const SDL_Rect& a, const SDL_Rect& b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.open(*garage);
        ::ListDialog* list = c.list(*garage);
        ASSERT_NE(list, nullptr);
        // Opening a list must also make it the garage's current dialog, since that is where the
        // other tests look for it.
        EXPECT_EQ(garage->GetDialog(), list);
        EXPECT_TRUE(list->IsOpen());
        EXPECT_EQ(list->GetSelectedIndex(), c.selected);
        const DialogConfig& config = list->GetConfig();
        EXPECT_TRUE(same(config.rect, c.dialog));
        ASSERT_EQ(config.texts.size(), 1u);
        EXPECT_EQ(config.texts[0].text, c.title);
        EXPECT_TRUE(same(list->GetListConfig().listRect, c.listRect));
        // The sizes are asserted, not just expected, because the lines after them index into the
        // vectors.
        ASSERT_EQ(config.buttons.size(), 2u);
        EXPECT_EQ(config.buttons[0].text, c.button0);
        EXPECT_EQ(config.buttons[1].text, c.button1);
        EXPECT_TRUE(same(config.buttons[0].rect, c.button0Rect));
        EXPECT_TRUE(same(config.buttons[1].rect, c.button1Rect));
        EXPECT_TRUE(config.buttons[0].isDefault);
        EXPECT_EQ(config.buttons[1].isCancel, c.cancel);
        EXPECT_TRUE(same(list->GetListConfig().topButtonRect, c.scrollTop));
        EXPECT_TRUE(same(list->GetListConfig().bottomButtonRect, c.scrollBottom));
        ASSERT_EQ(config.zones.size(), c.zones.size());
        for (std::size_t i = 0; i < c.zones.size(); ++i)
            EXPECT_EQ(config.zones[i].GetId(), c.zones[i]);
        // The click zone of the first button must cover exactly the drawn button, otherwise clicks
        // and picture would disagree.
        EXPECT_TRUE(same(config.zones[0].GetRect(), c.button0Rect));
        // The hover text goes to the status line.
        const SDL_Point p = Middle(config.zones[1].GetRect());
        harness->Move(p.x, p.y);
        // Both steps clean up for the next case: the list is closed, and the garage lets go of it
        // as its current dialog.
        list->Hide();
        garage->ShowDialog(nullptr);
    }
}

TEST_F(GarageSpares, EmptyCategoriesShowTheirBubbleOrNothing) {
    struct Case {
        const char* name;
        std::function<void(Garage&)> open;
        // The one bubble that must appear, or -1 for none. As the bubble loop counts from 0, -1
        // matches no index and every bubble is then expected to be hidden.
        int bubble;
    };
    const Case cases[] = {
        {"transmissions", [](Garage& g) { g.ShowTransmissionDialog(); }, 1},
        {"engines", [](Garage& g) { g.ShowEngineDialog(); }, 9},
        {"manifolds", [](Garage& g) { g.ShowManifoldDialog(); }, 10},
        {"carburetors", [](Garage& g) { g.ShowCarburetorDialog(0); }, 11},
        {"tires", [](Garage& g) { g.ShowTireDialog(); }, -1},
        {"spare parts", [](Garage& g) { g.ShowSparePartsDialog(); }, -1},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HideBubbles();
        c.open(*garage);
        // An empty category must not open an empty list, whether or not it has a bubble to show.
        EXPECT_EQ(garage->GetDialog(), nullptr);
        for (int i = 0; i < Garage::kBubbleCount; ++i)
            EXPECT_EQ(Shown(i), i == c.bubble) << i;
    }
}

TEST_F(GarageSpares, SpareListOrderRowsAndCosts) {
    Start();
    State& state = harness->GetState();
    OneOfEach();
    // Own names first; tires and under-car parts are named here without the paper.
    state.GetSpareEngines()[0].name = "Crate engine";
    state.GetSpareTransmissions()[0].name = "Close-ratio box";
    state.GetSpareManifolds()[0].name = "Injection";
    state.GetSpareCarburetors()[0].name = "Big carb";
    // Categories come in one set order, whatever order the spares were added in. The wear in the
    // label is cut down to whole percents: 150 reads 1% and 9999 reads 99%, while 10000 reads 100%
    // and 0 reads "new". The last two numbers of a row are the cost and the raw wear.
    const std::vector<Garage::SpareRef> expected = {
        {kPartEngine, 0, "Crate engine (25% worn)", 1000, 2500},
        {kPartTransmission, 0, "Close-ratio box (new)", 333, 0},
        {kPartManifold, 0, "Injection (1% worn)", 200, 150},
        {kPartCarburetor, 0, "Big carb (99% worn)", 100, 9999},
        {kPartTires, 0, "Brand name tires (100% worn)", 150, 10000},
        {kPartExhaust, 0, UnderCarPartName(kPartExhaust, Part(0, 80, kMakerAny, 290, 0)) + " (new)", 80, 0},
        {kPartMuffler, 0, UnderCarPartName(kPartMuffler, Part(0, 55, kMakerAny, 290, 0)) + " (new)", 55, 0},
        {kPartDifferential, 0, "Posi rear end (new)", 300, 0},
    };
    EXPECT_EQ(garage->BuildSpareList(), expected);

    // Without a name of its own a part takes the paper's name where the paper has one.
    const Newspaper* paper = state.GetNewspaper();
    ASSERT_NE(paper, nullptr);
    // The expected name is taken from the paper of the running game, so the check below holds both
    // when the paper names this gearbox and when it returns an empty name.
    const std::string papers = paper->TransmissionName(6, kMakerGm);
    state.AddSpareTransmission(Part(0, 40, kMakerGm, 290, 6));
    const auto again = garage->BuildSpareList();
    // The eight spares of OneOfEach plus the new gearbox. It joins the end of its own category, so
    // it is row 2 with index 1, and the manifold moves from row 2 to row 3. The index counts
    // within the category, not within the whole list.
    ASSERT_EQ(again.size(), 9u);
    EXPECT_EQ(again[2].category, kPartTransmission);
    EXPECT_EQ(again[2].index, 1);
    EXPECT_EQ(again[2].label, (papers.empty() ? std::string("4-speed (GM)") : papers) + " (new)");
    EXPECT_EQ(again[3].category, kPartManifold);
}

TEST_F(GarageSpares, SwapListsMarkTheChoiceAndLeaveTheSpares) {
    Start();
    State& state = harness->GetState();
    Car* car = state.GetCurrentCar();
    const int maker = car->GetModelRef().maker;
    // Picks a maker that is sure to differ from the car's: GM for a Ford, Ford for every other
    // car.
    const int otherMaker = maker == kMakerFord ? kMakerGm : kMakerFord;
    state.AddSpareTransmission(Part(0, 100, kMakerAny, 290, 12));
    // This mismatched gearbox is row 1, behind the one that belongs to any maker. The tests below
    // choose it on purpose to get a refusal.
    state.AddSpareTransmission(Part(0, 100, otherMaker, 290, 6));
    state.AddSpareEngine(EnginePart(5, 0, 900, otherMaker, 290));
    state.AddSpareCarburetor(Part(0, 60, kMakerAny, 290, 0));
    // Taken before any list is used and compared at the very end, to show that none of the choices
    // in between removed or reordered a spare.
    const auto spares = garage->BuildSpareList();

    // Change while the old gearbox is on: bubble 8 and the list stays.
    garage->ShowTransmissionDialog();
    ::ListDialog* trans = garage->GetTransmissionList();
    ClickRow(*trans, 1);
    EXPECT_EQ(trans->GetSelectedIndex(), 1);
    HideBubbles();
    ClickButton(*trans, "Change");
    EXPECT_TRUE(Shown(8));
    EXPECT_TRUE(trans->IsOpen());
    // The attempt stopped at the bubble, so the gearbox was not compared with the car yet and no
    // refusal may be marked.
    EXPECT_FALSE(garage->IsTransmissionRefused());
    // With the gearbox off, the other maker's one is marked and handed over.
    garage->SetTransmissionSlotState(2);
    ClickButton(*trans, "Change");
    EXPECT_FALSE(trans->IsOpen());
    // A car whose own maker is custom or any takes parts of every maker, so the refusal is
    // expected only for the others. The condition keeps the test valid whichever car the scenario
    // starts with.
    EXPECT_TRUE(garage->IsTransmissionRefused() == (maker != kMakerCustom && maker != kMakerAny));

    // No row chosen: nothing happens.
    garage->ShowEngineDialog();
    ::ListDialog* engines = garage->GetEngineList();
    // The engine list opens without a selection, so this click has no row to act on and must leave
    // the list open.
    ClickButton(*engines, "Change");
    EXPECT_TRUE(engines->IsOpen());
    ClickRow(*engines, 0);
    ClickButton(*engines, "Change");
    EXPECT_FALSE(engines->IsOpen());
    EXPECT_EQ(garage->IsPartRejected(0), maker != kMakerCustom && maker != kMakerAny);

    // With no car nothing is marked.
    std::shared_ptr<Car> current = state.GetCurrentCarShared();
    state.SetCurrentCar(nullptr);
    garage->ShowEngineDialog();
    ClickRow(*garage->GetEngineList(), 0);
    ClickButton(*garage->GetEngineList(), "Change");
    // For a car with a maker of its own the previous choice set this mark, so it must be cleared
    // by the new choice and not merely left alone.
    EXPECT_FALSE(garage->IsPartRejected(0));
    state.SetCurrentCar(current);

    // Forget it closes and takes nothing out.
    garage->ShowCarburetorDialog(1);
    ClickRow(*garage->GetCarburetorList(), 0);
    ClickButton(*garage->GetCarburetorList(), "Forget it");
    EXPECT_FALSE(garage->GetCarburetorList()->IsOpen());
    // Compares whole rows, so the gearbox and engine handed over above must also still be among
    // the spares. Choosing in these lists only marks the part, unlike tires, which move at once.
    EXPECT_EQ(garage->BuildSpareList(), spares);
}

TEST_F(GarageSpares, SwitchingTiresMovesTheSetsAsTheChangeStarts) {
    Start();
    State& state = harness->GetState();
    state.AddSpareTires(Part(0, 150, kMakerAny, 320, 2));
    state.AddSpareTires(Part(4000, 80, kMakerAny, 321, 1));
    // The spares and the fitted set are copied by value, because the switch below changes the
    // spare list these values are compared with.
    const std::vector<Part> before = state.GetSpareTires();
    const Part fitted = state.GetCurrentCar()->GetTires();
    const SDL_Point zone = Middle(garage->GetZone("tires").GetRect());
    harness->Click(zone.x, zone.y);
    ::ListDialog* list = garage->GetTireList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    ClickRow(*list, 1);
    ClickButton(*list, "Switch it");
    EXPECT_FALSE(list->IsOpen());
    EXPECT_EQ(garage->GetDialog(), nullptr);
    // The chosen set is on its way to the car, which keeps its own until the change ends.
    EXPECT_EQ(state.GetSpareTires(), (std::vector<Part>{before[0], fitted}));
    EXPECT_EQ(state.GetCurrentCar()->GetTires(), fitted);
    EXPECT_EQ(garage->GetTireChangePhase(), 1);
    // The list object outlives its closing, so its configuration can still be read.
    EXPECT_EQ(garage->GetTireList()->GetConfig().texts[0].text, "Spare tires");
}

TEST_F(GarageSpares, SellingASpare) {
    struct Case {
        const char* name;
        // How the player answers the price: a button's text, or a key.
        const char* button;
        // A case with neither button text nor key clicks at (5, 5), outside the dialog. 0 stands
        // for no key.
        SDL_Keycode key;
        bool sold;
    };
    const Case cases[] = {
        {"Yeah", "Yeah", 0, true},
        {"Enter", nullptr, SDLK_RETURN, true},
        {"No thanks", "No thanks", 0, false},
        {"Escape", nullptr, SDLK_ESCAPE, false},
        {"outside", nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        State& state = harness->GetState();
        state.AddSpareTransmission(Part(0, 333, kMakerGm, 290, 6));
        // Added after the gearbox, yet listed before it, since engines come first. The gearbox is
        // therefore row 1, the row clicked below.
        state.AddSpareEngine(EnginePart(5, 2500, 1000, kMakerGm, 290));
        state.SetBankroll(100);
        const int ticks = state.GetElapsedTicks();
        const SDL_Point zone = Middle(garage->GetZone("sell_parts").GetRect());
        harness->Click(zone.x, zone.y);
        ::ListDialog* list = garage->GetSparePartsList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(garage->GetDialog(), list);
        ClickRow(*list, 1);
        ClickButton(*list, "Sell it");
        Dialog* sell = garage->GetSellDialog();
        // The price dialog takes the place of the list as the current dialog; the list is closed,
        // not kept underneath.
        ASSERT_NE(sell, nullptr);
        ASSERT_EQ(garage->GetDialog(), sell);
        EXPECT_FALSE(list->IsOpen());
        EXPECT_EQ(sell->GetConfig().texts[0].text, garage->BuildSpareList()[1].label);
        // The buyer offers 295 for the unworn gearbox that cost 333. This is the amount the
        // bankroll must grow by: 100 + 295 = 395.
        EXPECT_EQ(sell->GetConfig().texts[1].text, GetGameTextWithNumber(6, 295));
        if (c.button)
            ClickButton(*sell, c.button);
        else if (c.key)
            harness->Key(c.key);
        else
            harness->Click(5, 5);
        EXPECT_EQ(garage->GetDialog(), nullptr);
        EXPECT_EQ(state.GetBankroll(), c.sold ? 395 : 100);
        // A sale costs 600 ticks of game time, and turning the price down costs none.
        EXPECT_EQ(state.GetElapsedTicks() - ticks, c.sold ? 600 : 0);
        EXPECT_EQ(state.GetSpareTransmissions().size(), c.sold ? 0u : 1u);
        // The engine in row 0 must survive in every case, which shows that the row was turned into
        // the right category and index.
        EXPECT_EQ(state.GetSpareEngines().size(), 1u);
        // The list comes back on the next frame, built afresh.
        harness->Step();
        ASSERT_EQ(garage->GetDialog(), garage->GetSparePartsList());
        EXPECT_EQ(garage->GetSparePartsList()->GetListConfig().items.size(), c.sold ? 1u : 2u);
    }
}

TEST_F(GarageSpares, SaleEdgesNoRowTiresAndTheLastSpare) {
    Start();
    State& state = harness->GetState();
    state.AddSpareTires(Part(0, 150, kMakerAny, 320, 2));
    state.SetBankroll(100);
    garage->ShowSparePartsDialog();
    ::ListDialog* list = garage->GetSparePartsList();
    // No row chosen: -1 sells nothing and the list stays.
    ClickButton(*list, "Sell it");
    EXPECT_EQ(garage->GetDialog(), list);
    // There is one spare, so row 1 is just past the end. It must be ignored like -1, without
    // opening a price dialog.
    garage->SellSparePart(1);
    EXPECT_EQ(garage->GetDialog(), list);
    // Enter on a chosen row sells it: tires are worth nothing and say so.
    ClickRow(*list, 0);
    // Enter presses the default button, which is "Sell it" in this list.
    harness->Key(SDLK_RETURN);
    Dialog* sell = garage->GetSellDialog();
    ASSERT_EQ(garage->GetDialog(), sell);
    // For tires the dialog shows a plain text in place of the one with a price. Agreeing still
    // removes the set, while the bankroll stays at 100.
    EXPECT_EQ(sell->GetConfig().texts[1].text, GetGameText(7));
    HideBubbles();
    ClickButton(*sell, "Yeah");
    EXPECT_EQ(state.GetBankroll(), 100);
    EXPECT_TRUE(state.GetSpareTires().empty());
    // The list is not reopened inside the sale itself but on the following frame, so the bubble
    // appears only after this step.
    harness->Step();
    // Nothing left: the message bubble says so instead of an empty list.
    EXPECT_EQ(garage->GetDialog(), nullptr);
    EXPECT_TRUE(Shown(14));
    EXPECT_EQ(garage->GetGarageBubble(14).GetText(), GetGameText(4));
    // The request to reopen must be dropped once there is nothing to list, or it would still be
    // pending on later frames.
    EXPECT_FALSE(garage->IsSpareListReopening());
}

TEST_F(GarageSpares, YeahSellsOnlyThePricedRow) {
    Start();
    State& state = harness->GetState();
    state.AddSpareTransmission(Part(0, 333, kMakerGm, 290, 6));
    state.AddSpareTransmission(Part(0, 1000, kMakerGm, 290, 9));
    state.SetBankroll(100);
    garage->ShowSparePartsDialog();
    // Prices the first gearbox, the one that cost 333, and leaves its dialog waiting for an
    // answer.
    garage->SellSparePart(0);
    // The priced part leaves before the answer: the other one must not be sold in its place.
    state.GetSpareTransmissions().erase(state.GetSpareTransmissions().begin());
    // Starts listening only now, so the message found below was logged while the answer was
    // handled.
    testsupport::LogCapture log;
    ClickButton(*garage->GetSellDialog(), "Yeah");
    EXPECT_EQ(state.GetBankroll(), 100);
    // After the erase the gearbox that cost 1000 has slid into index 0. A sale that trusted the
    // stored index alone would take it for the other one's price, so the part must be checked
    // again when the answer comes.
    EXPECT_EQ(state.GetSpareTransmissions().size(), 1u);
    EXPECT_TRUE(log.Contains("not sold"));
}

// Adds the way into a car sale to the spares fixture. The tests after this one use its helpers for
// clicks, bubbles and starting the game.
class CarSale : public GarageSpares {
  public:
    // Opens the sale of `car` from the car list's "Sell it".
    void SellFromList(const std::shared_ptr<Car>& car) {
        const SDL_Point zone = Middle(garage->GetZone("select_car").GetRect());
        harness->Click(zone.x, zone.y);
        ::ListDialog* cars = garage->GetCarList();
        ASSERT_EQ(garage->GetDialog(), cars);
        const auto& entries = garage->GetCarListEntries();
        int row = -1;
        // Shared pointers compare by identity, so this finds the very car asked for and not
        // another of the same model.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == car)
                row = static_cast<int>(i);
        ASSERT_GE(row, 0);
        // Sets the row directly, so the helper does not depend on where that row is drawn. The
        // button is still clicked as a player would.
        cars->SetSelection(row);
        ClickButton(*cars, "Sell it");
        ASSERT_NE(garage->GetSaleDialog(), nullptr);
        ASSERT_EQ(garage->GetDialog(), garage->GetSaleDialog());
    }
};

TEST_F(CarSale, SellingTheCurrentCarAtTheBuyersLimit) {
    Start();
    State& state = harness->GetState();
    std::shared_ptr<Car> car = state.GetCurrentCarShared();
    car->SetValue(2000);
    state.SetBankroll(100);
    const std::size_t owned = state.GetOwnedCars().size();
    const int ticks = state.GetElapsedTicks();
    // The picture and the sign must exist before the sale, otherwise finding them gone afterwards
    // would prove nothing.
    ASSERT_NE(garage->GetCarBitmap(), nullptr);
    ASSERT_FALSE(garage->GetSignText().empty());
    SellFromList(car);
    EXPECT_EQ(garage->GetSaleDialog()->GetConfig().texts[0].text, car->GetModelRef().name);
    EXPECT_EQ(garage->GetHaggle()->listPrice, 2000);
    // Nothing typed: the refused sound, and the dialog stays.
    harness->AudioCalls().clear();
    harness->Key(SDLK_RETURN);
    ASSERT_EQ(harness->AudioCallsNamed("PlaySound").size(), 1u);
    EXPECT_EQ(harness->AudioCallsNamed("PlaySound")[0].id, 22);
    EXPECT_EQ(garage->GetDialog(), garage->GetSaleDialog());
    // A typed 0 is refused just like an empty entry, and the text stays in the field.
    harness->Type("0");
    harness->Key(SDLK_RETURN);
    EXPECT_EQ(harness->AudioCallsNamed("PlaySound").size(), 2u);
    EXPECT_EQ(garage->GetSaleDialog()->GetText(), "0");
    // Removes the 0 that was left standing, so the next entry starts from an empty field.
    harness->Key(SDLK_BACKSPACE);

    // For a car worth 2000 the buyer takes 1500 at once, without a counter offer. The bankroll
    // goes from 100 to 1600 and the clock moves 1200 ticks, twice the time of a spare sale.
    harness->Type("1500");
    harness->Key(SDLK_RETURN);
    EXPECT_EQ(state.GetBankroll(), 1600);
    EXPECT_EQ(state.GetElapsedTicks() - ticks, 1200);
    EXPECT_EQ(state.GetOwnedCars().size(), owned - 1);
    // Selling the current car leaves the player without one, so everything the garage drew from
    // it, the picture and the sign, has to go in the same step.
    EXPECT_EQ(state.GetCurrentCar(), nullptr);
    EXPECT_EQ(garage->GetHaggle(), nullptr);
    EXPECT_EQ(garage->GetSaleCar(), nullptr);
    EXPECT_EQ(garage->GetDialog(), nullptr);
    EXPECT_EQ(garage->GetCarBitmap(), nullptr);
    EXPECT_TRUE(garage->GetSignText().empty());
    EXPECT_TRUE(Shown(14));
    EXPECT_EQ(garage->GetGarageBubble(14).GetText(), GetGameText(16));
}

TEST_F(CarSale, CounterOffersAndWaysOut) {
    struct Case {
        const char* name;
        // Plays the player's part once the sale dialog is open. An assertion that fails inside it
        // leaves only the lambda, and the checks after the call still run.
        std::function<void(CarSale&)> play;
        bool sold;
        int message; // the buyer's game text, 0 for none
    };
    const Case cases[] = {
        {"Never mind", [](CarSale& t) { t.ClickButton(*t.garage->GetSaleDialog(), "Never mind"); }, false, 0},
        {"Escape", [](CarSale& t) { t.harness->Key(SDLK_ESCAPE); }, false, 0},
        {"a click outside", [](CarSale& t) { t.harness->Click(5, 5); }, false, 0},
        {"65536", [](CarSale& t) {
             // One more than sixteen bits can hold. Cut down to that size it would become 0, which
             // leaves the dialog open; instead the sale must end with the buyer's text 10.
             t.harness->Type("65536");
             t.harness->Key(SDLK_RETURN);
         },
         false, 10},
        {"counter offer, Escape", [](CarSale& t) {
             // For a car worth 2000, asking 1900 is too much to be taken at once but brings a
             // counter offer in a dialog of its own.
             t.harness->Type("1900");
             t.harness->Key(SDLK_RETURN);
             ASSERT_EQ(t.garage->GetDialog(), t.garage->GetCounterOfferDialog());
             t.harness->Key(SDLK_ESCAPE);
         },
         false, 0},
        {"counter offer taken", [](CarSale& t) {
             t.harness->Type("1900");
             t.harness->Key(SDLK_RETURN);
             Dialog* counter = t.garage->GetCounterOfferDialog();
             ASSERT_EQ(t.garage->GetDialog(), counter);
             // Read before the answer, because the haggle is gone as soon as the sale is over.
             const int offer = t.garage->GetHaggle()->offer;
             EXPECT_EQ(counter->GetConfig().texts[1].text, GetGameTextWithNumber(14, offer));
             EXPECT_EQ(offer % 5, 0);
             t.ClickButton(*counter, "Yeah");
         },
         true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        State& state = harness->GetState();
        std::shared_ptr<Car> current = state.GetCurrentCarShared();
        // These cases sell a car that is not the current one, so the last owned car must be a
        // different one.
        std::shared_ptr<Car> other = state.GetOwnedCars().back();
        ASSERT_NE(other, current);
        other->SetValue(2000);
        state.SetBankroll(100);
        const std::size_t owned = state.GetOwnedCars().size();
        SellFromList(other);
        // Done after the sale is opened, so bubble 14 can only come from the player's answer.
        HideBubbles();
        c.play(*this);
        EXPECT_EQ(garage->GetDialog(), nullptr);
        EXPECT_EQ(garage->GetHaggle(), nullptr);
        EXPECT_EQ(state.GetOwnedCars().size(), c.sold ? owned - 1 : owned);
        // Checks only that money came in, as the accepted offer is not a set number here.
        EXPECT_EQ(state.GetBankroll() > 100, c.sold);
        // Selling another car leaves the current one where it is.
        EXPECT_EQ(state.GetCurrentCarShared(), current);
        EXPECT_EQ(Shown(14), c.message != 0);
        if (c.message) {
            EXPECT_EQ(garage->GetGarageBubble(14).GetText(), GetGameText(c.message));
        }
    }
}

TEST_F(CarSale, BuyerMessagesAndCounterText) {
    Start();
    // Each row holds the haggle message number, the game text it shows and the bubble style. The
    // texts do not simply follow the numbers: 5 shows text 16 and 6 shows text 15, and 6 is the
    // only one with style 0.
    const int messages[][3] = {{1, 10, 1}, {2, 11, 1}, {3, 12, 1}, {4, 13, 1}, {5, 16, 1}, {6, 15, 0}};
    for (const auto& m : messages) {
        SCOPED_TRACE(m[0]);
        HideBubbles();
        garage->ShowHaggleMessage(m[0]);
        EXPECT_TRUE(Shown(14));
        EXPECT_EQ(garage->GetGarageBubble(14).GetText(), GetGameText(m[1]));
        EXPECT_EQ(garage->GetGarageBubble(14).GetStyle(), m[2]);
    }
    HideBubbles();
    // Message 0 means the buyer has nothing to say, so no bubble may appear.
    garage->ShowHaggleMessage(0);
    EXPECT_FALSE(Shown(14));
    // The buyer's last word gets its own five seconds, though the previous one is still up.
    garage->ShowHaggleMessage(1);
    harness->Step(250);
    garage->ShowHaggleMessage(6);
    // The bubble must be up 190 steps after the second message and gone after 320. That is 440
    // steps after the first message, longer than one bubble lasts, so it can still be visible here
    // only if the second message started the time anew.
    harness->Step(190);
    EXPECT_TRUE(Shown(14));
    harness->Step(130);
    EXPECT_FALSE(Shown(14));
    HideBubbles();
    // Opens the counter offer directly, with no haggle behind it, which sets up the answer below.
    garage->ShowCounterOfferDialog(635);
    EXPECT_EQ(garage->GetCounterOfferDialog()->GetConfig().texts[1].text, GetGameTextWithNumber(14, 635));
    // A counter answered with no sale running ends quietly.
    ClickButton(*garage->GetCounterOfferDialog(), "Yeah");
    EXPECT_EQ(garage->GetDialog(), nullptr);
}

// Values a damaged or odd save may hold: every list and sale opens, nothing wraps.
TEST_F(CarSale, OddSaveValues) {
    Start();
    State& state = harness->GetState();
    // Negative wear and cost, and a maker and type of 99 that no name belongs to. The label must
    // still read "new" and fall back to an unknown name.
    state.AddSpareTransmission(Part(-5, -50, 99, 290, 99));
    // A wear of 20000 is twice the full 10000 and must show as 100%. The cost lies just under the
    // largest int, so adding to it or multiplying it can overflow.
    state.AddSpareManifold(Part(20000, 2000000000, kMakerGm, 290, 99));
    state.AddSpareCarburetor(Part(0, -50, kMakerAny, 290, 99));
    state.AddSpareTires(Part(0, 2000000000, kMakerAny, 320, 99));
    state.AddSpareEngine(EnginePart(99, 0, 2000000000, 99, 290));
    state.GetUnderCarSpares(kPartMuffler).push_back(Part(0, -50, 99, 290, 99));
    // Only 647 below the largest 32-bit int, 2147483647, so nearly any sale would run past the
    // end.
    state.SetBankroll(2147483000);
    // Without this the gearbox choice would stop at the bubble that asks for the old one to come
    // off first.
    garage->SetTransmissionSlotState(2);
    // Copied before the loop, because the tire list in it starts a change that moves the car's set
    // among the spares.
    const Part carTires = state.GetCurrentCar()->GetTires();
    for (auto open : std::vector<std::function<void()>>{
             [&] { garage->ShowTransmissionDialog(); }, [&] { garage->ShowEngineDialog(); },
             [&] { garage->ShowManifoldDialog(); }, [&] { garage->ShowCarburetorDialog(0); },
             [&] { garage->ShowTireDialog(); }, [&] { garage->ShowSparePartsDialog(); }}) {
        open();
        // The cast confirms that a list is up. Even one odd spare per category must open its list
        // and not be skipped.
        auto* list = dynamic_cast<::ListDialog*>(garage->GetDialog());
        ASSERT_NE(list, nullptr);
        harness->Step();
        // Chooses the first row and presses the default button, so each list also acts on its odd
        // part and does not merely draw it.
        list->SetSelection(0);
        harness->Key(SDLK_RETURN);
        harness->Step();
        // The spare parts list leads on to a price dialog. Escape turns the price down, so no
        // spare is lost and six rows remain below.
        if (garage->GetDialog() && garage->GetDialog() != list)
            harness->Key(SDLK_ESCAPE);
        garage->ShowDialog(nullptr);
    }
    const auto rows = garage->BuildSpareList();
    // One each of engine, transmission, manifold, carburetor, tires and muffler. The tire change
    // replaced a set and did not reduce the count.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].label, "Unknown Engine (new)");
    EXPECT_EQ(rows[1].label, "Unknown transmission (new)");
    EXPECT_EQ(rows[2].label, "Unknown manifold (100% worn)");
    EXPECT_EQ(rows[3].label, "Unknown carburetor (new)");
    // The odd set went on the car's jack: the car's own set is the spare now.
    EXPECT_EQ(rows[4].label, garage::SpareRowText(garage::TireRowName(carTires), carTires.wear));
    EXPECT_EQ(garage->GetTireChangePhase(), 1);

    // The -50 transmission sells for nothing; the 2000000000 engine tops the bankroll up.
    for (int row : {1, 0}) {
        garage->ShowSparePartsDialog();
        garage->SellSparePart(row);
        ClickButton(*garage->GetSellDialog(), "Yeah");
        // The step lets the list reopen after the sale, and the line after it closes that list so
        // the next round starts without a dialog.
        harness->Step();
        garage->ShowDialog(nullptr);
    }
    // The bankroll stops at the largest int. A plain addition would overflow, which is undefined
    // for signed numbers and commonly ends up negative.
    EXPECT_EQ(state.GetBankroll(), 2147483647);
    EXPECT_TRUE(state.GetSpareTransmissions().empty());
    EXPECT_TRUE(state.GetSpareEngines().empty());

    // A car worth nothing is not sold.
    std::shared_ptr<Car> other = state.GetOwnedCars().back();
    // A value of 0 gives no list price to haggle over, so the sale must end before any dialog or
    // haggle is created and leave a message in the log.
    other->SetValue(0);
    testsupport::LogCapture log;
    garage->StartSellCar(other);
    EXPECT_EQ(garage->GetDialog(), nullptr);
    EXPECT_EQ(garage->GetHaggle(), nullptr);
    EXPECT_TRUE(log.Contains("no list price known for this car, not selling"));
    // A null car must be turned away in the same manner, with no haggle left behind.
    garage->StartSellCar(nullptr);
    EXPECT_EQ(garage->GetHaggle(), nullptr);

    // A sale at the top of the bankroll stays there.
    other->SetValue(99999);
    garage->StartSellCar(other);
    harness->Type("70000");
    harness->Key(SDLK_RETURN);
    EXPECT_EQ(state.GetBankroll(), 2147483647);
}

} // namespace
