// The engine view of a car in each of its three builds, and game 1's bay screen, as drawn:
// which pictures show, where, and golden checksums of the frames.
#include "garage/EngineBayView.h"

#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/EngineBay.h"
#include "garage/Garage.h"
#include "gfx/Renderer.h"
#include "support/DrawFixtures.h"
#include "support/GoldenFile.h"
#include "support/SceneHarness.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

using testsupport::SceneHarness;

// An entry without a bitmap is left out, so a part the view keeps as an empty entry counts as
// absent. The set makes the comparison independent of the order of the images.
std::set<std::string> ImageNames(Dialog& dialog) {
    std::set<std::string> names;
    for (const auto& [name, image] : dialog.GetConfig().images)
        if (image.bitmap)
            names.insert(name);
    return names;
}

// The car with an engine of the type, a manifold of the kind and its slots filled.
void Equip(Car& car, int engineType, int manifoldKind, int carburetorKind) {
    // The manifold has to be on before the last loop, because the number of carburettor places
    // comes from its kind.
    car.SetEngine(EnginePart(engineType, 0, 500, kMakerAny, 289));
    car.SetManifold(MakeManifoldPart(manifoldKind, kMakerAny));
    // Empties all three places, also those the new manifold does not have, so nothing is left over
    // from the car's earlier equipment.
    for (int c = 0; c < 3; ++c)
        car.RemoveCarburetor(c);
    for (int c = 0; c < car.GetCarburetorSlots(); ++c)
        car.InstallCarburetor(c, MakeCarburetorPart(carburetorKind));
}

// Draws the dialog alone on a cleared frame and hashes the frame.
std::string DrawnHash(SceneHarness& harness, Dialog& dialog) {
    SDL_Renderer* renderer = GetRenderer();
    // Opaque black under the dialog gives the pixels no picture covers a fixed value; otherwise
    // the hash would depend on what was drawn before.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    dialog.Show();
    dialog.Draw();
    // The hash of no bytes is the start value; the 320 x 200 pixels are then folded in row by row,
    // so a picture moved by one pixel changes the result.
    std::uint64_t hash = testsupport::Fnv1a64(nullptr, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const Uint32 p = harness.Pixel(x, y);
            hash = testsupport::Fnv1a64(&p, sizeof p, hash);
        }
    return testsupport::HexOf(hash);
}

// The frame shows the image's own picture at a point of it that no other picture of the dialog
// covers and the picture's number leaves alone.
void ExpectPictureShown(SceneHarness& harness, Dialog& dialog, const std::string& name) {
    const DialogImage* image = dialog.FindImage(name);
    ASSERT_NE(image, nullptr) << name;
    ASSERT_NE(image->bitmap, nullptr) << name;
    SDL_Surface* surface = image->bitmap->GetSurface();
    ASSERT_NE(surface, nullptr) << name;
    // A source rectangle with a size means the picture is a cutout of a larger surface, and its
    // corner is added to the point looked up below. Without one the surface is read from 0,0.
    const bool cut = image->source.w > 0 && image->source.h > 0;
    const SDL_Rect d = image->dest;
    // Goes by rectangles alone: a visible picture covers a point even where it is transparent. One
    // on the same layer counts as covering too, so the point chosen does not depend on the drawing
    // order within a layer.
    auto covered = [&](int x, int y) {
        for (const auto& [other, o] : dialog.GetConfig().images) {
            const DialogImage* shown = dialog.FindImage(other);
            if (other == name || !shown->bitmap || !shown->bitmap->IsVisible())
                continue;
            const SDL_Rect r = shown->dest;
            if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h && shown->layer >= image->layer)
                return true;
        }
        return false;
    };
    // Searches upwards from the bottom and leaves out the outermost pixels on each side.
    for (int ly = d.h - 2; ly >= 1; --ly)
        for (int lx = 1; lx < d.w - 1; ++lx) {
            // The number is drawn over columns 4 to 28 of rows 4 to 13 of the picture, so the
            // pixels there need not match the surface.
            if (ly >= 4 && ly <= 13 && lx >= 4 && lx <= 28)
                continue;
            if (covered(d.x + lx, d.y + ly) || d.x + lx < 0 || d.y + ly < 0 || d.x + lx >= 320 ||
                d.y + ly >= 200)
                continue;
            const SDL_Color want = testsupport::ColorAt(surface, (cut ? image->source.x : 0) + lx,
                                                        (cut ? image->source.y : 0) + ly);
            // A transparent pixel shows what lies behind it and proves nothing about this picture.
            if (want.a == 0)
                continue;
            const Uint32 got = harness.Pixel(d.x + lx, d.y + ly);
            // The mask drops the alpha byte of the frame's pixel; the wanted color is packed the
            // same way, with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
            EXPECT_EQ(got & 0xFFFFFF, (Uint32{want.r} << 16) | (Uint32{want.g} << 8) | want.b)
                << name << " at " << d.x + lx << "," << d.y + ly;
            // One opaque, uncovered point decides; the rest of the picture is left to the golden
            // hashes.
            return;
        }
    ADD_FAILURE() << name << " has no point of its own on the screen";
}

// Start may be called several times in one test. Each call replaces the harness and the car, so
// views and dialogs made from the earlier ones must be gone by then.
class EngineView : public ::testing::Test {
  public:
    void Start(int game, bool dos) {
        harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{game, dos});
        car = harness->GetState().GetCurrentCarShared();
        ASSERT_NE(car, nullptr);
    }
    std::unique_ptr<SceneHarness> harness;
    std::shared_ptr<Car> car;
};

TEST_F(EngineView, Game1ShowsTheFittedPartsWithTheirScrews) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos);
        Start(1, dos);
        // Manifold kind 3 has three carburettor places, so every carburettor picture takes part.
        Equip(*car, 3, 3, 0);
        int closes = 0;
        EngineBayView view(*car, harness->GetState(), [&closes] { ++closes; });
        Dialog& dialog = *view.GetDialog();
        std::set<std::string> want = {"background",  "engine_body", "engine_wire", "manifold_body",
                                      "carb_body_0", "carb_body_1", "carb_body_2", "screw_0",
                                      "screw_1",     "screw_2",     "screw_3",     "screw_4",
                                      "screw_5"};
        // In the DOS art each carburettor has a second screw: 3 and 6 hold the first one, 4 and 7
        // the second, 5 and 8 the third.
        if (dos)
            want.insert({"screw_6", "screw_7", "screw_8"});
        EXPECT_EQ(ImageNames(dialog), want);
        // Called for the drawing only; the pixel checks below read the frame it leaves.
        DrawnHash(*harness, dialog);
        for (const char* name : {"engine_body", "manifold_body", "carb_body_1", "engine_wire"})
            ExpectPictureShown(*harness, dialog, name);

        // Without an engine: no engine, no wire, the manifold and carburettors stay.
        car->RemoveEngine();
        // A second view is built from the changed car, while the first one stays for the clicks
        // below.
        EngineBayView bare(*car, harness->GetState(), {});
        const std::set<std::string> names = ImageNames(*bare.GetDialog());
        EXPECT_FALSE(names.count("engine_body"));
        EXPECT_FALSE(names.count("engine_wire"));
        EXPECT_FALSE(names.count("screw_0"));
        EXPECT_TRUE(names.count("manifold_body"));

        // Any click closes: the "close" zone covers the screen, outside the view too.
        Zone* close = dialog.FindZone("close");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->GetRect().w, 320);
        EXPECT_EQ(close->GetRect().h, 200);
        dialog.Show();
        // The second point lies near the lower left corner. Two clicks must give two calls, so the
        // view may not stop answering after the first.
        for (SDL_Point p : {SDL_Point{150, 100}, SDL_Point{5, 195}}) {
            SDL_Event e{};
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = p.x;
            e.button.y = p.y;
            dialog.HandleEvent(e);
        }
        EXPECT_EQ(closes, 2);
    }
}

TEST_F(EngineView, Game2Builds) {
    struct Case {
        bool dos;
        int manifold, carburetor;
        std::set<std::string> images;
    };
    // The image sets are compared whole, so a picture too many fails just as a missing one does.
    const Case cases[] = {
        // Kind 1 is manifold row 1, with a place for carburettor kinds 1 and 2 but not 0.
        {false,
         1,
         0,
         {"bay", "engine", "plug", "loose_wire", "manifold", "screw_0", "screw_1", "screw_2", "screw_3"}},
        {false,
         1,
         1,
         {"bay", "engine", "plug", "loose_wire", "manifold", "screw_0", "screw_1", "screw_2", "screw_3",
          "carb_0", "filter_0", "screw_c0_0", "screw_c0_1"}},
        {true,
         0,
         0,
         {"backdrop", "engine", "bolt_0", "plug", "manifold", "bolt_1", "bolt_2", "carb_0", "bolt_3"}},
        // Rows 7 and 8 have no carburettors.
        {true, 7, 1, {"backdrop", "engine", "bolt_0", "plug", "manifold", "bolt_1", "bolt_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dos) + "/" + std::to_string(c.manifold) + "/" +
                     std::to_string(c.carburetor));
        Start(2, c.dos);
        Equip(*car, 0, c.manifold, c.carburetor);
        // Equip fills only the places the manifold counts. Filling place 0 in any case shows that
        // the view itself leaves out a carburettor the manifold has no place for.
        car->InstallCarburetor(0, MakeCarburetorPart(c.carburetor));
        EngineBayView view(*car, harness->GetState(), {});
        EXPECT_EQ(ImageNames(*view.GetDialog()), c.images);
        ASSERT_NE(view.GetDialog()->FindZone("close"), nullptr);
    }
}

TEST_F(EngineView, GoldenFrames) {
    // Holds eight hashes: one view for each of the four builds, then two bay screens for each art
    // of game 1.
    testsupport::GoldenFile golden(QUILL_SOURCE_DIR "/tests/garage/EngineViewGolden.txt",
                                   "# Frame hashes of the engine views and game 1's bay; rewrite with "
                                   "QUILL_UPDATE_GOLDEN=1\n");
    struct Build {
        const char* name;
        int game;
        bool dos;
    };
    for (const Build& b : {Build{"view_game1_amiga", 1, false}, Build{"view_game1_dos", 1, true},
                           Build{"view_game2_amiga", 2, false}, Build{"view_game2_dos", 2, true}}) {
        Start(b.game, b.dos);
        Equip(*car, 4, 1, 1);
        EngineBayView view(*car, harness->GetState(), {});
        golden.Check(b.name, DrawnHash(*harness, *view.GetDialog()));
    }
    // Game 1's bay: a complete car, the engine out, three carburettors in the DOS art.
    for (bool dos : {false, true}) {
        Start(1, dos);
        Equip(*car, 3, 3, 0);
        car->SetGearbox(MakeTransmissionPart(0));
        harness->Enter(SCENE_GARAGE);
        auto* garage = dynamic_cast<Garage*>(harness->CurrentScene());
        ASSERT_NE(garage, nullptr);
        harness->Step(5);
        // Brings the bay's slots in line with the car before its dialog is shown.
        garage->SyncBay();
        EngineBay* bay = garage->GetEngineBay();
        garage->ShowDialog(bay->CurrentDialog());
        const std::string art = dos ? "dos" : "amiga";
        golden.Check("bay_complete_" + art, DrawnHash(*harness, *bay->GetOverviewDialog()));
        // Besides the hash, each of the five slots must show its part at a point of its own, which
        // still holds after the golden file is rewritten.
        for (int slot = 0; slot < kBaySlotCount; ++slot)
            ExpectPictureShown(*harness, *bay->GetOverviewDialog(), BayPartImageName(slot));
        garage->OnBayWireClick();
        // With the wire already off, the second turn of screw 0 takes the engine out at once, and
        // the manifold and carburettors go with it.
        garage->OnBayScrewClick(0);
        garage->OnBayScrewClick(0);
        ASSERT_FALSE(car->IsEngineFitted());
        harness->Step(40);
        garage->ShowDialog(bay->CurrentDialog());
        golden.Check("bay_engine_out_" + art, DrawnHash(*harness, *bay->GetOverviewDialog()));
    }
    golden.Finish();
}

} // namespace
