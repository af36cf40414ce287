// Game 2's car lift and the view of the car's underside on the real State, driven through the
// frame loop's own input: the lift's climb and path on screen, the dialog at the top, the
// picker, fitting, refusing and removing parts, and the view as drawn.
#include "garage/UnderCarView.h"

#include "WorkshopFixture.h"
#include "data/AssetManager.h"
#include "data/DosLibrary.h"
#include "data/GameTexts.h"
#include "garage/UnderCarParts.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/Bitmap.h"
#include "gfx/Bubble.h"
#include "support/DosFolderWriter.h"
#include "support/FrameHash.h"
#include "support/GameFolderWriter.h"
#include "support/GoldenFile.h"
#include "support/LibraryWriter.h"
#include "support/TempDir.h"
#include "support/WholeFile.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace garage;

SDL_Point Middle(const SDL_Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// A picture's own pixel at (x, y) of its surface, as 0xAARRGGBB.
Uint32 OwnColour(Bitmap& picture, int x, int y) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(picture.GetSurface(), SDL_PIXELFORMAT_ARGB8888, 0);
    const Uint32 colour = static_cast<const Uint32*>(argb->pixels)[y * argb->pitch / 4 + x];
    SDL_FreeSurface(argb);
    return colour;
}

int MakerOf(const Car& car) {
    const CarModel& model = car.GetModelRef();
    return model.maker == kMakerAny ? MakerOfBody(model.model_index) : model.maker;
}

class UnderCar : public workshoptest::Workshop {
  protected:
    // A game-2 car with a stock exhaust, a glass pack and the 2.78 rear end, worth $1000, and
    // no under-car spares.
    void Begin(bool dos, const std::string& folder = {}) {
        Start(2, dos, {}, folder);
        car().SetUnderCarParts(0, 1, 0);
        car().SetMufflerRemoved(false);
        car().SetValue(1000);
        for (int c : {kPartExhaust, kPartMuffler, kPartDifferential})
            state().GetUnderCarSpares(c).clear();
    }
    Bitmap* Picture(int id) { return harness->Assets().GetAsset(Asset{kAssetPlain, 1, id, kGame2}); }
    // Clicks "under_car" and steps until the dialog is up; the frames it took.
    int Raise() {
        ClickZone("under_car");
        int frames = 0;
        while (garage->GetLift().raise != kLiftUp && frames < 200) {
            harness->Step();
            ++frames;
        }
        return frames;
    }
    void ClickDialogZone(const std::string& id) {
        Dialog* dialog = garage->GetDialog();
        ASSERT_NE(dialog, nullptr);
        Zone* zone = dialog->FindZone(id);
        ASSERT_NE(zone, nullptr) << id;
        const SDL_Point p = Middle(zone->GetRect());
        harness->Click(p.x, p.y);
    }
    // In the picker: row `row`, then "Change".
    void Choose(int row) {
        ::ListDialog* picker = garage->GetUnderCarPicker();
        ASSERT_NE(picker, nullptr);
        ASSERT_EQ(garage->GetDialog(), picker);
        picker->SetSelection(row);
        const SDL_Point p = Middle(picker->GetRowRect(row));
        harness->Click(p.x, p.y);
        ClickButton("Change");
    }
    std::vector<std::string> PickerRows() {
        ::ListDialog* picker = garage->GetUnderCarPicker();
        return picker ? picker->GetListConfig().items : std::vector<std::string>{};
    }
    Bitmap* PictureAt(const std::string& id) {
        DialogImage* image =
            garage->GetUnderCarDialog() ? garage->GetUnderCarDialog()->FindImage(id) : nullptr;
        return image ? image->bitmap : nullptr;
    }
};

TEST_F(UnderCar, TheLiftClimbsTheDialogOpensAtTheTopAndDoneBringsItDown) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS art" : "Amiga art");
        Begin(dos);
        Bitmap* lift = garage->GetLiftPicture();
        ASSERT_NE(lift, nullptr);
        EXPECT_EQ(lift->GetRect().x, 80);
        EXPECT_EQ(lift->GetRect().y, 172);

        ClickZone("under_car");
        int frames = 0;
        while (garage->GetLift().offset < 28 && frames < 100) {
            harness->Step();
            ++frames;
        }
        ASSERT_EQ(garage->GetLift().offset, 28);
        EXPECT_EQ(lift->GetRect().x, 107);
        EXPECT_EQ(lift->GetRect().y, 158);
        // Raised, the lift is drawn in front of the car.
        const SDL_Rect at = lift->GetRect();
        ASSERT_NE(lift->GetSurface(), nullptr);
        const int px = at.w - 3;
        const int py = at.h / 2;
        EXPECT_EQ(harness->Pixel(at.x + px, at.y + py) & 0xFFFFFF, OwnColour(*lift, px, py) & 0xFFFFFF);
        // And the jack beside it in front of the lift, where the two meet.
        Bitmap* jack = garage->GetJack();
        ASSERT_NE(jack, nullptr);
        const SDL_Point meet{UnderCarOverlayX() + 12, at.y + py};
        ASSERT_LT(meet.x, at.x + at.w);
        const Uint32 jackOwn = OwnColour(*jack, 32 + 12, meet.y - 157);
        EXPECT_EQ(jackOwn >> 24, 0xFFu) << "the jack is solid there";
        ASSERT_NE(jackOwn & 0xFFFFFF, OwnColour(*lift, meet.x - at.x, py) & 0xFFFFFF)
            << "the jack and the lift must differ there to tell which is in front";
        EXPECT_EQ(harness->Pixel(meet.x, meet.y) & 0xFFFFFF, jackOwn & 0xFFFFFF);

        // Another click on "under_car" while the lift moves changes nothing.
        ClickZone("under_car");
        EXPECT_EQ(garage->GetLift().raise, kLiftRaising);
        EXPECT_GE(garage->GetLift().offset, 28);
        while (garage->GetLift().raise != kLiftUp && frames < 200) {
            EXPECT_EQ(garage->GetDialog(), nullptr);
            harness->Step();
            ++frames;
        }
        // 55 steps of 0.02 s: the frame that passes 1.1 s.
        EXPECT_GE(frames * 16, 1100);
        EXPECT_LT(frames * 16, 1100 + 16);
        EXPECT_EQ(garage->GetLift().offset, 55);
        Dialog* view = garage->GetUnderCarDialog();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(garage->GetDialog(), view);
        harness->Step();
        EXPECT_EQ(lift->GetRect().x, 134);
        EXPECT_EQ(lift->GetRect().y, 144);

        // The dialog: the backdrop's size at (24, 21), the three zones in the art's places,
        // each with its part's picture, and Done.
        const SDL_Rect back = Picture(kUnderCarBackground)->GetRect();
        EXPECT_EQ(view->GetConfig().rect.x, 24);
        EXPECT_EQ(view->GetConfig().rect.w, back.w);
        EXPECT_EQ(view->GetConfig().rect.h, back.h);
        const int pictures[] = {266, 272, 269}; // differential 0, muffler 1, exhaust 0
        for (std::size_t i = 0; i < UnderCarRows().size(); ++i) {
            const UnderCarRow& row = UnderCarRows()[i];
            const Zone* zone = view->FindZone(row.id);
            ASSERT_NE(zone, nullptr);
            const SDL_Rect want = dos ? row.game2Dos : row.amiga;
            const SDL_Rect got = zone->GetRect();
            EXPECT_EQ(std::vector<int>({got.x, got.y, got.w, got.h}),
                      std::vector<int>({want.x, want.y, want.w, want.h}));
            EXPECT_EQ(zone->GetText(), row.text);
            EXPECT_EQ(PictureAt(row.id), Picture(pictures[i])) << row.id;
            const DialogImage* image = view->FindImage(row.id);
            EXPECT_EQ(image->dest.x, want.x);
            EXPECT_EQ(image->dest.y, want.y);
            EXPECT_EQ(image->dest.w, Picture(pictures[i])->GetRect().w);
        }
        ASSERT_EQ(view->GetButtons().size(), 1u);
        const SDL_Rect done = view->GetButtons()[0]->GetRect();
        EXPECT_EQ(done.w, dos ? 45 : 44);

        // Hovering a part names it on the status line.
        const SDL_Point over = Middle(view->FindZone("exhaust")->GetRect());
        harness->Move(over.x, over.y);
        EXPECT_EQ(garage->GetHud()->GetText(), "Exhaust manifold");

        const int money = state().GetBankroll();
        harness->Key(SDLK_ESCAPE);
        EXPECT_EQ(garage->GetDialog(), nullptr);
        EXPECT_EQ(garage->GetLift().raise, kLiftLowering);
        frames = 0;
        while (garage->GetLift().raise != kLiftDown && frames < 200) {
            harness->Step();
            ++frames;
        }
        EXPECT_GE(frames * 16, 1100 - 16);
        EXPECT_LT(frames * 16, 1100 + 16);
        EXPECT_EQ(lift->GetRect().x, 80);
        EXPECT_EQ(lift->GetRect().y, 172);
        EXPECT_EQ(state().GetBankroll(), money);
        EXPECT_EQ(SoundCount(10), 0);
        // Down again, the lift goes up again.
        EXPECT_GT(Raise(), 60);
        EXPECT_EQ(garage->GetDialog(), garage->GetUnderCarDialog());
    }
}

TEST_F(UnderCar, ALiftThatFindsNoCarAtTheTopComesBackDown) {
    // A lift that finds the car gone at the top goes down again instead of standing in front
    // of the garage for good, and "Under the car" answers again once the car is back.
    Begin(false);
    const std::shared_ptr<Car> parked = state().GetCurrentCarShared();
    ClickZone("under_car");
    harness->Step(20);
    ASSERT_EQ(garage->GetLift().raise, kLiftRaising);
    state().SetCurrentCar(nullptr);
    int frames = 0;
    while (garage->GetLift().raise == kLiftRaising && frames < 100) {
        harness->Step();
        ++frames;
    }
    EXPECT_EQ(garage->GetDialog(), nullptr);
    EXPECT_EQ(garage->GetLift().raise, kLiftLowering);
    while (garage->GetLift().raise != kLiftDown && frames < 300) {
        harness->Step();
        ++frames;
    }
    ASSERT_EQ(garage->GetLift().raise, kLiftDown);
    EXPECT_EQ(garage->GetLift().offset, 0);

    state().SetCurrentCar(parked);
    Raise();
    EXPECT_EQ(garage->GetLift().raise, kLiftUp);
    EXPECT_EQ(garage->GetDialog(), garage->GetUnderCarDialog());
}

TEST_F(UnderCar, ABackdropTheStartLeftOutCostsTheViewOnlyItsPicture) {
    // Without its backdrop the view still opens at the top of the lift, as large as the
    // backdrop's record says (black where the picture would be), and its parts are worked on.
    struct Case {
        const char* name;
        bool dos;
    };
    const Case cases[] = {
        {"Amiga art, a size no screen holds", false},
        {"DOS art, the DOS backdrop and lib.p's both left out", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(c.dos);
        Raise();
        ASSERT_NE(garage->GetUnderCarDialog(), nullptr);
        const SDL_Rect intact = garage->GetUnderCarDialog()->GetConfig().rect;

        testsupport::TempDir damaged("quill-undercar");
        testsupport::GameFolderOptions options{2, c.dos, true, 375};
        options.patch = [](const std::string& name, std::vector<unsigned char>& bytes) {
            if (name != "lib.p")
                return;
            bytes = testsupport::ClaimPictureSizes(bytes, {{kUnderCarBackground, {4096, 4096, 8}}});
        };
        testsupport::WriteGameFolder(damaged.path(), options);
        if (c.dos) {
            // The DOS backdrop's packed bytes made to start with another byte than the mark.
            const int picture = DosIdForGame2Picture(kUnderCarBackground) % 1000;
            for (auto [name, bytes] : testsupport::MakeDosFiles(2))
                if (name == "LIB2") {
                    const DOSBitmapEntry_t entry =
                        ReadDosBitmapLibrary(bytes, true).entries.at(static_cast<std::size_t>(picture));
                    bytes.at(static_cast<std::size_t>(entry.headerSize) + entry.offset) = kDosPackedStart + 1;
                    testsupport::WriteWholeFile(damaged.path() / name, bytes);
                }
        }
        Begin(c.dos, damaged.path().string());
        ASSERT_EQ(Picture(kUnderCarBackground), nullptr);
        EXPECT_LT(Raise(), 200);
        EXPECT_EQ(garage->GetLift().raise, kLiftUp);
        ASSERT_NE(garage->GetUnderCarDialog(), nullptr);
        ASSERT_EQ(garage->GetDialog(), garage->GetUnderCarDialog());
        const DialogConfig& config = garage->GetUnderCarDialog()->GetConfig();
        EXPECT_EQ(config.images.at("background").bitmap, nullptr);
        if (c.dos) {
            EXPECT_EQ(config.rect.w, intact.w);
            EXPECT_EQ(config.rect.h, intact.h);
        }
        for (const UnderCarRow& row : UnderCarRows()) {
            const SDL_Rect& zone = c.dos ? row.game2Dos : row.amiga;
            SDL_Rect inside{};
            EXPECT_TRUE(SDL_IntersectRect(&config.rect, &zone, &inside) && SDL_RectEquals(&inside, &zone))
                << row.id;
        }

        ClickDialogZone("muffler");
        ASSERT_EQ(garage->GetDialog(), garage->GetUnderCarPicker());
        Choose(0);
        EXPECT_TRUE(car().IsMufflerRemoved());
        EXPECT_EQ(car().GetValue(), 1000 - 15);
        EXPECT_EQ(garage->GetDialog(), garage->GetUnderCarDialog());
        ClickButton("Done");
        EXPECT_EQ(garage->GetDialog(), nullptr);
        EXPECT_EQ(garage->GetLift().raise, kLiftLowering);
    }
}

TEST_F(UnderCar, TheMufflerComesOffAndGoesBackOn) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS art" : "Amiga art");
        Begin(dos);
        const int maker = MakerOf(car());
        Raise();
        const int ticks = state().GetElapsedTicks();
        const int money = state().GetBankroll();

        // With no spare mufflers the picker still opens with the removal alone.
        ClickDialogZone("muffler");
        ASSERT_EQ(garage->GetDialog(), garage->GetUnderCarPicker());
        EXPECT_FALSE(garage->GetUnderCarDialog()->IsOpen());
        EXPECT_EQ(PickerRows(), (std::vector<std::string>{"Remove current muffler"}));
        Choose(0);
        EXPECT_EQ(garage->GetDialog(), garage->GetUnderCarDialog());
        EXPECT_TRUE(garage->GetUnderCarDialog()->IsOpen());
        EXPECT_TRUE(car().IsMufflerRemoved());
        EXPECT_EQ(car().GetMuffler(), 1);
        EXPECT_EQ(car().GetValue(), 1000 - 15);
        Part glassPack;
        MakeUnderCarPart(glassPack, kPartMuffler, 1, maker);
        EXPECT_EQ(state().GetUnderCarSpares(kPartMuffler), std::vector<Part>{glassPack});
        EXPECT_EQ(glassPack.vendor, kMakerAny);
        // The muffler's place shows the removed muffler in the Amiga art and nothing in DOS.
        EXPECT_EQ(PictureAt("muffler"), dos ? nullptr : Picture(kRemovedMufflerPicture));

        // No removal row now; an exhaust leaves the muffler off.
        ClickDialogZone("muffler");
        EXPECT_EQ(PickerRows(), (std::vector<std::string>{"Glass Pack Muffler"}));
        ClickButton("Forget it");
        EXPECT_EQ(garage->GetDialog(), garage->GetUnderCarDialog());
        state().GetUnderCarSpares(kPartExhaust).push_back(Part(0, 65, kMakerAny, 290, 1));
        ClickDialogZone("exhaust");
        Choose(0);
        EXPECT_EQ(car().GetExhaust(), 1);
        EXPECT_TRUE(car().IsMufflerRemoved());
        EXPECT_EQ(PictureAt("exhaust"), Picture(270));
        EXPECT_EQ(PictureAt("muffler"), dos ? nullptr : Picture(kRemovedMufflerPicture));
        const int stockExhaust = UnderCarPartPrice(kPartExhaust, 0, maker);
        EXPECT_EQ(car().GetValue(), 1000 - 15 + 65 - stockExhaust);

        // A muffler onto the bare pipe: nothing goes back to the spares, only its price on.
        state()
            .GetUnderCarSpares(kPartMuffler)
            .insert(state().GetUnderCarSpares(kPartMuffler).begin(), Part(0, 5, kMakerAny, 290, 0));
        ClickDialogZone("muffler");
        Choose(0);
        EXPECT_FALSE(car().IsMufflerRemoved());
        EXPECT_EQ(car().GetMuffler(), 0);
        EXPECT_EQ(state().GetUnderCarSpares(kPartMuffler), std::vector<Part>{glassPack});
        EXPECT_EQ(car().GetValue(), 1000 - 15 + 65 - stockExhaust + 5);
        EXPECT_EQ(PictureAt("muffler"), Picture(271));

        EXPECT_EQ(state().GetElapsedTicks(), ticks);
        EXPECT_EQ(state().GetBankroll(), money);
        EXPECT_TRUE(harness->AudioCallsNamed("PlaySound").empty());
    }
}

TEST_F(UnderCar, NothingToOfferAndAPartForAnotherMaker) {
    Begin(false);
    const int maker = MakerOf(car());
    ASSERT_LT(maker, kMakerCustom) << "the generated car has a maker of its own";
    Raise();
    struct Case {
        const char* zone;
        int text;
    };
    for (const Case& c : {Case{"differential", 124}, Case{"exhaust", 122}}) {
        SCOPED_TRACE(c.zone);
        ClickDialogZone(c.zone);
        EXPECT_EQ(garage->GetDialog(), garage->GetUnderCarDialog()) << "no picker opens";
        EXPECT_TRUE(Shown(21));
        EXPECT_EQ(garage->GetGarageBubble(21).GetText(), GetGameText(c.text));
        garage->GetGarageBubble(21).SetVisible(false);
    }

    const Part misfit(0, 65, (maker + 1) % 3, 290, 1);
    state().GetUnderCarSpares(kPartExhaust).push_back(misfit);
    ClickDialogZone("exhaust");
    Choose(0);
    EXPECT_TRUE(Shown(12));
    EXPECT_EQ(car().GetExhaust(), 0);
    EXPECT_EQ(car().GetValue(), 1000);
    EXPECT_EQ(state().GetUnderCarSpares(kPartExhaust), std::vector<Part>{misfit});
    EXPECT_EQ(garage->GetDialog(), garage->GetUnderCarDialog());

    // "Forget it" and a "Change" without a row leave everything as it was.
    ClickDialogZone("exhaust");
    ClickButton("Change");
    EXPECT_EQ(state().GetUnderCarSpares(kPartExhaust), std::vector<Part>{misfit});
    EXPECT_EQ(garage->GetDialog(), garage->GetUnderCarDialog());
}

TEST_F(UnderCar, KindsOutsideTheTablesShowNoPicture) {
    Begin(false);
    car().SetUnderCarParts(7, -1, 3);
    Raise();
    EXPECT_EQ(PictureAt("differential"), nullptr) << "differential 3 is no exhaust picture";
    EXPECT_EQ(PictureAt("muffler"), nullptr);
    EXPECT_EQ(PictureAt("exhaust"), nullptr);
    harness->Step(3);
    // A good part fitted over one of no kind shows.
    state().GetUnderCarSpares(kPartDifferential).push_back(Part(0, 80, kMakerAny, 290, 1));
    ClickDialogZone("differential");
    Choose(0);
    EXPECT_EQ(PictureAt("differential"), Picture(267));
    EXPECT_EQ(state().GetUnderCarSpares(kPartDifferential).size(), 1u);
    EXPECT_EQ(state().GetUnderCarSpares(kPartDifferential)[0].type, 3);
}

TEST_F(UnderCar, TheDrawnView) {
    testsupport::GoldenFile golden(QUILL_SOURCE_DIR "/tests/garage/UnderCarGolden.txt",
                                   "# The under-car view as drawn (FNV-1a of its rectangle).\n");
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos);
        Begin(dos);
        Raise();
        harness->Step();
        const SDL_Rect r = garage->GetUnderCarDialog()->GetConfig().rect;
        golden.Check(dos ? "g2dos" : "g2amiga", testsupport::FrameHash(*harness, r));
    }
    golden.Finish();
}

} // namespace
