// The transmission view: its places per art, the screws, the slide of a chosen spare, refusal,
// and what the car and the spares hold after each step, on the real State through the frame
// loop's own input routing.
#include "garage/Garage.h"

#include "data/AssetManager.h"

#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/TransmissionView.h"
#include "gfx/Asset.h"
#include "gfx/Bitmap.h"
#include "support/DialogClicks.h"
#include "support/GameFolderWriter.h"
#include "support/FrameHash.h"
#include "support/GoldenFile.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"
#include "support/TextParts.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace garage;
using testsupport::SceneHarness;

SDL_Point Middle(const SDL_Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

bool Same(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

TEST(TransmissionViewRules, PicturesRestsScrewsAndTheSlide) {
    const int pictures[] = {284, 284, 284, 283, 283, 283, 285, 285, 285, 282, 282, 282, 285};
    for (int kind = 0; kind <= 12; ++kind)
        EXPECT_EQ(garage::TransmissionPictureId(kind), pictures[kind]) << kind;
    for (int kind : {-1, 13, 99, -2147483647 - 1})
        EXPECT_EQ(garage::TransmissionPictureId(kind), 284) << kind;

    struct Rest {
        bool refused, dos, game2Dos;
        int x, y;
    };
    for (const Rest& r : {Rest{false, false, false, 167, 100}, Rest{false, true, false, 160, 95},
                          Rest{false, true, true, 160, 95}, Rest{true, false, false, 143, 100},
                          Rest{true, true, false, 136, 95}, Rest{true, true, true, 144, 95}}) {
        const SDL_Point p = TransmissionRestPosition(40, 30, r.refused, r.dos, r.game2Dos);
        EXPECT_EQ(p.x, r.x) << r.refused << r.dos << r.game2Dos;
        EXPECT_EQ(p.y, r.y) << r.refused << r.dos << r.game2Dos;
    }

    // Amiga screws stick out 4, 8, 12 pixels to the left of the anchor; DOS frames count down.
    for (int state = 0; state <= 2; ++state) {
        const SDL_Rect amiga = TransScrewArea(false, {203, 88}, 88, state);
        EXPECT_TRUE(Same(amiga, {203 - 4 * (state + 1), 88, 4 * (state + 1), 7})) << state;
        EXPECT_TRUE(Same(TransScrewArea(true, {184, 88}, 50, state), {184, 50, 16, 6}));
        EXPECT_EQ(TransScrewFrame(false, state), 3 - state);
        EXPECT_EQ(TransScrewFrame(true, state), 4);
    }

    // Up from (151, 185) to (151, 100) in 1.1 s, then right to (167, 100) by 1.5 s.
    struct Slide {
        float t;
        int x, y;
    };
    for (const Slide& s : {Slide{0.0f, 151, 185}, Slide{0.55f, 151, 142}, Slide{1.1f, 151, 100},
                           Slide{1.3f, 159, 100}, Slide{1.5f, 167, 100}, Slide{9.0f, 167, 100}}) {
        const SDL_Point p = TransSlidePosition({151, 185}, {151, 100}, {167, 100}, s.t);
        EXPECT_EQ(p.x, s.x) << s.t;
        EXPECT_EQ(p.y, s.y) << s.t;
    }
}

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

class TransmissionInstall : public ::testing::Test {
  public:
    // `folder`: a game folder of the test's own (empty: the generated one of the game).
    void Start(int game, bool dos, const std::string& folder = {}) {
        harness.reset();
        harness = std::make_unique<SceneHarness>(
            testsupport::SceneHarnessOptions{game, dos, false, 1, false, true, folder});
        State& state = harness->GetState();
        ASSERT_NE(state.GetCurrentCar(), nullptr);
        MakeComplete(*state.GetCurrentCar());
        state.GetCurrentCar()->SetFuelTenths(60);
        state.GetSpareTransmissions().clear();
        harness->Enter(SCENE_GARAGE);
        garage = dynamic_cast<Garage*>(harness->CurrentScene());
        ASSERT_NE(garage, nullptr);
        for (int i = 0; i < 600 && !garage->AcceptsZoneClicks(); ++i)
            harness->Step();
        ASSERT_TRUE(garage->AcceptsZoneClicks());
    }
    Car& TheCar() { return *harness->GetState().GetCurrentCar(); }
    int Ticks() { return harness->GetState().GetElapsedTicks(); }
    const TransmissionView& View() { return garage->GetTransmissionView(); }
    Dialog* Open() {
        const SDL_Point p = Middle(garage->GetZone("transmission").GetRect());
        harness->Click(p.x, p.y);
        harness->Step();
        return garage->GetTransmissionInstallView();
    }
    void ClickScrew(int i) {
        Dialog* view = garage->GetTransmissionInstallView();
        ASSERT_NE(view, nullptr);
        Zone* zone = view->FindZone("trans_screw_" + std::to_string(i));
        ASSERT_NE(zone, nullptr);
        const SDL_Point p = Middle(zone->GetRect());
        harness->Click(p.x, p.y);
    }
    void ClickButton(Dialog& dialog, const std::string& text) {
        testsupport::ClickDialogButton(*harness, dialog, text);
    }
    // Both screws out: the old gearbox goes to the spares.
    void TakeOut() {
        for (int i : {1, 1, 0, 0})
            ClickScrew(i);
        harness->Step();
    }
    // "Select", the row, "Change".
    void Choose(int row) {
        ClickButton(*garage->GetTransmissionInstallView(), "Select");
        ::ListDialog* list = garage->GetTransmissionList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(garage->GetDialog(), list);
        const SDL_Point p = Middle(list->GetRowRect(row));
        harness->Click(p.x, p.y);
        ClickButton(*list, "Change");
    }
    // Steps until the slide ends; its frames.
    int Slide() {
        int frames = 0;
        while (garage->GetTransmissionSlotState() == kTransSliding && frames < 500) {
            harness->Step();
            ++frames;
        }
        return frames;
    }
    int CarMaker() { return TheCar().GetModelRef().maker; }

    std::unique_ptr<SceneHarness> harness;
    Garage* garage = nullptr;
};

TEST_F(TransmissionInstall, OutAndInAgainInEveryArt) {
    struct Case {
        int game;
        bool dos;
        SDL_Point rest;
    };
    for (const Case& c : {Case{1, false, {167, 100}}, Case{1, true, {160, 95}}, Case{2, true, {160, 95}},
                          Case{2, false, {167, 100}}}) {
        SCOPED_TRACE(std::to_string(c.game) + (c.dos ? " DOS" : " Amiga"));
        Start(c.game, c.dos);
        State& state = harness->GetState();
        const Part old = TheCar().GetGearbox();
        // A 4-speed of no maker in particular fits every car.
        const Part fourSpeed(0, 275, kMakerAny, ::TransmissionPictureId(12), 12);
        state.AddSpareTransmission(fourSpeed);
        const int bankroll = state.GetBankroll();

        Dialog* view = Open();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(garage->GetDialog(), view);
        const TransViewLayout& layout = TransmissionViewLayout(c.dos);
        EXPECT_TRUE(Same(view->GetConfig().rect, {32, 10, 200, 175}));
        // Game 2's Amiga art borrows game 1's pictures, which this folder lacks: the view works
        // without them, and its buttons show their faces.
        const bool pictures = c.game == 1 || c.dos;
        EXPECT_EQ(view->FindImage("background") != nullptr, pictures);
        for (const auto& button : view->GetButtons())
            EXPECT_EQ(button->GetConfig().transparent, pictures);
        const DialogImage* picture = view->FindImage("transmission");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->bitmap != nullptr, pictures);
        auto shown = [&picture] { return picture->bitmap && picture->bitmap->IsVisible(); };
        EXPECT_EQ(shown(), pictures);
        if (pictures) {
            EXPECT_TRUE(Same(picture->dest, {c.rest.x, c.rest.y, 40, 30}));
        }
        EXPECT_TRUE(Same(view->FindZone("trans_screw_1")->GetRect(), layout.screwZone[1]));
        EXPECT_EQ(garage->GetTransmissionSlotState(), kTransFitted);

        // Screw 1 a step out, then out; the gearbox stays until screw 0 is out as well.
        ClickScrew(1);
        EXPECT_EQ(garage->GetTransmissionSlotState(), kTransLoosening);
        EXPECT_EQ(View().screws[1], kTransScrewHalfOut);
        if (!c.dos && pictures) {
            EXPECT_EQ(view->FindImage("screw_1")->dest.w, 8);
        }
        ClickScrew(1);
        EXPECT_EQ(View().screws[1], kTransScrewOut);
        EXPECT_EQ(View().screwAnimating[1], pictures);
        const int ticks = Ticks();
        ClickScrew(0);
        ClickScrew(0);
        EXPECT_EQ(garage->GetTransmissionSlotState(), kTransEmpty);
        EXPECT_FALSE(TheCar().IsGearboxFitted());
        EXPECT_EQ(state.GetSpareTransmissions(), (std::vector<Part>{fourSpeed, old}));
        EXPECT_GE(Ticks() - ticks, 900);
        EXPECT_LE(Ticks() - ticks, 901);
        harness->Step(30);
        EXPECT_FALSE(View().screwAnimating[0]);
        EXPECT_FALSE(shown());

        // The 4-speed slides in and lands at 1.5 s; 900 ticks.
        Choose(0);
        EXPECT_EQ(garage->GetDialog(), view);
        EXPECT_EQ(garage->GetTransmissionSlotState(), kTransSliding);
        picture = view->FindImage("transmission");
        // It starts below the view's window.
        EXPECT_EQ(picture->dest.w, 0);
        int before = Ticks();
        const int frames = Slide();
        EXPECT_EQ(frames, 94); // 1.5 s of 16 ms frames
        EXPECT_EQ(garage->GetTransmissionSlotState(), kTransPlaced);
        if (pictures) {
            EXPECT_TRUE(Same(picture->dest, {c.rest.x, c.rest.y, 40, 30}));
        }
        // The garage's own time runs during the 94 frames of the slide as well.
        EXPECT_GE(Ticks() - before, 900);
        EXPECT_LE(Ticks() - before, 900 + 16);
        // Screw 1 drops from y 3 at once, screw 0 waits 0.35 s hidden.
        if (pictures) {
            EXPECT_TRUE(View().screwAnimating[1]);
            EXPECT_FALSE(View().screwFlyingOut[1]);
            EXPECT_EQ(View().screwStartY[1], 3);
            EXPECT_EQ(View().screwEndY[1], layout.screwAnchor[1].y);
            EXPECT_FALSE(View().screwAnimating[0]);
            EXPECT_FLOAT_EQ(View().screwDelay[0], 0.35f);
            EXPECT_FALSE(View().screwShown[0]);
            harness->Step(22);
            EXPECT_FALSE(View().screwAnimating[1]);
            EXPECT_TRUE(View().screwAnimating[0]);
            EXPECT_TRUE(View().screwShown[0]);
            harness->Step(22);
            EXPECT_FALSE(View().screwAnimating[0]);
        }

        // Done does nothing while the new gearbox waits for its screws.
        ClickButton(*view, "Done");
        EXPECT_EQ(garage->GetDialog(), view);
        before = Ticks();
        for (int i : {0, 1, 0})
            ClickScrew(i);
        EXPECT_EQ(garage->GetTransmissionSlotState(), kTransPlaced);
        EXPECT_FALSE(TheCar().IsGearboxFitted());
        ClickScrew(1);
        EXPECT_EQ(garage->GetTransmissionSlotState(), kTransFitted);
        EXPECT_EQ(TheCar().GetGearbox(), fourSpeed);
        EXPECT_TRUE(TheCar().IsGearboxFitted());
        EXPECT_EQ(state.GetSpareTransmissions(), std::vector<Part>{old});
        EXPECT_LE(Ticks() - before, 1);
        EXPECT_EQ(state.GetBankroll(), bankroll);
        ClickButton(*view, "Done");
        EXPECT_EQ(garage->GetDialog(), nullptr);
        EXPECT_FALSE(view->IsOpen());
    }
}

TEST_F(TransmissionInstall, DoneAfterOneScrewTurnsItBack) {
    Start(1, false);
    Dialog* view = Open();
    ASSERT_NE(view, nullptr);
    ClickScrew(0);
    EXPECT_EQ(garage->GetTransmissionSlotState(), kTransLoosening);
    ClickButton(*view, "Done");
    EXPECT_EQ(garage->GetTransmissionSlotState(), kTransFitted);
    EXPECT_EQ(View().screws[0], kTransScrewIn);
    EXPECT_EQ(garage->GetDialog(), view);
    EXPECT_TRUE(TheCar().IsGearboxFitted());
    // Escape is Done.
    harness->Key(SDLK_ESCAPE);
    EXPECT_EQ(garage->GetDialog(), nullptr);
}

// Every maker against the car's: a misfit stops short, is refused with bubble 12 and 1200 ticks,
// and goes when the bubble goes; the spare stays.
TEST_F(TransmissionInstall, MakersFitOrAreRefused) {
    for (int maker = 0; maker <= 4; ++maker) {
        SCOPED_TRACE(maker);
        Start(1, false);
        State& state = harness->GetState();
        const bool fits = PartFitsMake(maker, CarMaker());
        const Part spare(250, 175, maker, 290, 3);
        state.AddSpareTransmission(spare);
        Dialog* view = Open();
        ASSERT_NE(view, nullptr);
        for (int i : {0, 0, 1, 1})
            ClickScrew(i);
        const Part old = TheCar().GetGearbox();
        Choose(0);
        EXPECT_EQ(garage->IsTransmissionRefused(), !fits);
        const int before = Ticks();
        Slide();
        const DialogImage* picture = view->FindImage("transmission");
        EXPECT_EQ(picture->dest.x, fits ? 167 : 143);
        EXPECT_GE(Ticks() - before, fits ? 900 : 1200);
        EXPECT_LE(Ticks() - before, (fits ? 900 : 1200) + 16);
        if (fits) {
            EXPECT_EQ(garage->GetTransmissionSlotState(), kTransPlaced);
            for (int i : {0, 0, 1, 1})
                ClickScrew(i);
            EXPECT_EQ(TheCar().GetGearbox(), spare);
            EXPECT_EQ(state.GetSpareTransmissions(), std::vector<Part>{old});
            continue;
        }
        EXPECT_EQ(garage->GetTransmissionSlotState(), kTransRefused);
        EXPECT_TRUE(garage->GetGarageBubble(12).IsVisible());
        EXPECT_FALSE(garage->IsTransmissionRefused());
        ClickButton(*view, "Done");
        EXPECT_EQ(garage->GetDialog(), view);
        for (int i = 0; i < 400 && garage->GetGarageBubble(12).IsVisible(); ++i)
            harness->Step();
        harness->Step();
        EXPECT_EQ(garage->GetTransmissionSlotState(), kTransEmpty);
        EXPECT_FALSE(picture->bitmap->IsVisible());
        EXPECT_FALSE(TheCar().IsGearboxFitted());
        EXPECT_EQ(state.GetSpareTransmissions(), (std::vector<Part>{spare, old}));
    }
}

// Two spares of a kind told apart by their wear: the one chosen is the one the car gets.
TEST_F(TransmissionInstall, TheChosenOfTwoAlikeIsTheOneFitted) {
    Start(2, true);
    State& state = harness->GetState();
    const Part first(4000, 275, kMakerAny, 9, 12);
    const Part second(100, 275, kMakerAny, 9, 12);
    state.AddSpareTransmission(first);
    state.AddSpareTransmission(second);
    Dialog* view = Open();
    ASSERT_NE(view, nullptr);
    const Part old = TheCar().GetGearbox();
    TakeOut();
    Choose(1);
    Slide();
    harness->Step(50);
    for (int i : {0, 0, 1, 1})
        ClickScrew(i);
    EXPECT_EQ(TheCar().GetGearbox(), second);
    EXPECT_EQ(state.GetSpareTransmissions(), (std::vector<Part>{first, old}));

    // Had the placed one gone meanwhile, nothing is fitted and nothing doubles.
    TakeOut();
    Choose(2);
    Slide();
    state.GetSpareTransmissions().pop_back();
    for (int i : {0, 0, 1, 1})
        ClickScrew(i);
    EXPECT_FALSE(TheCar().IsGearboxFitted());
    EXPECT_EQ(garage->GetTransmissionSlotState(), kTransEmpty);
    EXPECT_EQ(state.GetSpareTransmissions(), (std::vector<Part>{first, old}));
}

// A folder holding both games, as a player who owns both has it: game 2's Amiga art borrows
// game 1's pictures for the view.
const std::string& BothGamesFolder() {
    static testsupport::TempDir* folder = [] {
        auto* dir = new testsupport::TempDir("quill-both-games");
        testsupport::WriteGameFolder(dir->path(), {1, false, false, 375});
        testsupport::WriteGameFolder(dir->path(), {2, false, false, 375});
        return dir;
    }();
    static const std::string path = folder->path().string();
    return path;
}

// The colour of a picture's pixel (x, y) as 0xRRGGBB.
Uint32 PictureColour(const Bitmap& bitmap, int x, int y) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(bitmap.GetSurface(), SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb)
        return 0xFFFFFFFFu;
    const Uint32 value =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch)[x];
    SDL_FreeSurface(argb);
    return value & 0xFFFFFF;
}

// Each gearbox picture in the view, at rest and stopped short as refused, in every art: the
// drawn view against its golden checksum, and a probe inside the gearbox showing the colour of
// exactly the picture of that kind.
TEST_F(TransmissionInstall, EachPictureAtRestAndRefused) {
    testsupport::GoldenFile golden(QUILL_SOURCE_DIR "/tests/garage/TransmissionViewGolden.txt",
                                   "# The transmission view as drawn (FNV-1a of the dialog's rectangle).\n");
    struct Case {
        int game;
        bool dos;
        bool bothGames;
    };
    for (const Case& c : {Case{1, false, false}, Case{1, true, false}, Case{2, true, false}, Case{2, false, true}}) {
        const std::string art = testsupport::Cat("g", std::to_string(c.game), c.dos ? "dos" : "amiga");
        SCOPED_TRACE(art);
        Start(c.game, c.dos, c.bothGames ? BothGamesFolder() : std::string());
        State& state = harness->GetState();
        const bool game2Dos = c.game == 2 && c.dos;
        auto hash = [&] { return testsupport::FrameHash(*harness, SDL_Rect{32, 10, 200, 175}); };
        std::set<Uint32> colours;
        std::set<std::string> restFrames;
        std::set<std::string> refusedFrames;
        // The first kind of each picture's range: 3-speed automatics, 3-speeds, 4-speeds, the
        // close-ratio 4-speeds.
        const std::pair<int, int> kinds[] = {{0, 284}, {3, 283}, {6, 285}, {9, 282}};
        for (const auto& [kind, id] : kinds) {
            SCOPED_TRACE(id);
            Bitmap* source = harness->Assets().GetAsset(Asset{0, 1, id, 0});
            ASSERT_NE(source, nullptr);
            ASSERT_EQ(source->GetRect().w, 40);
            ASSERT_EQ(source->GetRect().h, 30);
            const Uint32 colour = PictureColour(*source, 30, 20);
            colours.insert(colour);

            TheCar().SetGearbox(MakeTransmissionPart(kind));
            Dialog* view = Open();
            ASSERT_NE(view, nullptr);
            harness->Step();
            const SDL_Point rest = TransmissionRestPosition(40, 30, false, c.dos, game2Dos);
            EXPECT_EQ(harness->Pixel(rest.x + 30, rest.y + 20) & 0xFFFFFF, colour) << "at rest";
            const std::string atRest = hash();
            restFrames.insert(atRest);
            golden.Check(art + ".rest" + std::to_string(id), atRest);

            // A gearbox of the same picture by a maker the car refuses.
            int misfit = -1;
            for (int k = kind; k < kind + 3 && misfit < 0; ++k)
                if (!PartFitsMake(TransmissionVendor(k), CarMaker()))
                    misfit = k;
            ASSERT_GE(misfit, 0);
            state.GetSpareTransmissions() = {MakeTransmissionPart(misfit)};
            TakeOut();
            Choose(0);
            // A frame before it stops, the refusal's bubble is not up yet: the gearbox stands a
            // pixel short of where it stops.
            for (int i = 0; i < 500 && View().slideTime + 0.02f < kTransLandSeconds; ++i)
                harness->Step();
            ASSERT_EQ(garage->GetTransmissionSlotState(), kTransSliding);
            const SDL_Point refused = TransmissionRestPosition(40, 30, true, c.dos, game2Dos);
            EXPECT_EQ(harness->Pixel(refused.x + 20, refused.y + 20) & 0xFFFFFF, colour) << "stopping short";
            harness->Step();
            ASSERT_EQ(garage->GetTransmissionSlotState(), kTransRefused);
            EXPECT_TRUE(Same(view->FindImage("transmission")->dest, {refused.x, refused.y, 40, 30}));
            // The generated Amiga bubble is large enough to hide the view.
            if (c.dos) {
                EXPECT_EQ(harness->Pixel(refused.x + 30, refused.y + 20) & 0xFFFFFF, colour) << "refused";
            }
            const std::string stopped = hash();
            refusedFrames.insert(stopped);
            golden.Check(art + ".refused" + std::to_string(id), stopped);

            // The refusal goes; an empty view closes.
            for (int i = 0; i < 400 && garage->GetTransmissionSlotState() != kTransEmpty; ++i)
                harness->Step();
            ClickButton(*view, "Done");
            ASSERT_EQ(garage->GetDialog(), nullptr);
            state.GetSpareTransmissions().clear();
        }
        // Four pictures of their own colours, four views at rest, and refusals that differ
        // from them (each its own where the bubble leaves the gearbox in sight).
        EXPECT_EQ(colours.size(), 4u);
        EXPECT_EQ(restFrames.size(), 4u);
        EXPECT_EQ(refusedFrames.size(), c.dos ? 4u : 1u);
        for (const std::string& frame : refusedFrames)
            EXPECT_EQ(restFrames.count(frame), 0u);
    }
    golden.Finish();
}

// A saved gearbox of no known kind shows the 3-speeds' picture; no car, no view.
TEST_F(TransmissionInstall, OddKindAndNoCar) {
    Start(1, true);
    TheCar().SetGearbox(Part(0, 0, 99, 290, 99));
    Dialog* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Same(view->FindImage("transmission")->dest, {160, 95, 40, 30}));
    ClickButton(*view, "Done");
    EXPECT_EQ(garage->GetDialog(), nullptr);
    std::shared_ptr<Car> current = harness->GetState().GetCurrentCarShared();
    harness->GetState().SetCurrentCar(nullptr);
    garage->ShowTransmissionInstallDialog();
    EXPECT_EQ(garage->GetDialog(), nullptr);
    harness->GetState().SetCurrentCar(current);
}

} // namespace
