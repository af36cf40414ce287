// Bodywork in the garage: the priced dialogs of the bumpers and the roof, what they charge,
// what they change on the car and its picture, and when they refuse.
#include "WorkshopFixture.h"

#include "game/CarBitmap.h"
#include "garage/GarageRules.h"
#include "garage/WorkshopRules.h"
#include "support/FrameHash.h"
#include "support/GoldenFile.h"
#include "support/LogCapture.h"
#include "support/TextParts.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LogCapture;
using workshoptest::DialogText;
using workshoptest::Workshop;

// The helpers below turn this value into the garage call, the dialog getter and the picture's
// flag, so one loop can run all three jobs. Front and Rear share the bumper calls and differ only
// in the bool passed; Roof has calls of its own.
enum class Job { Front, Rear, Roof };

class Bodywork : public Workshop {
  protected:
    // A car with its bumpers and roof as they left the factory (a new game's car may differ).
    void Start(int game = 1, bool dos = false, const std::function<void(State&)>& setup = {}) {
        // The lambda holds setup by reference, so it must have run before this Start returns. The
        // test on setup matters because calling an empty std::function throws.
        Workshop::Start(game, dos, [&setup](State& state) {
            if (setup)
                setup(state);
            // Both flags are cleared after setup, on whichever car is current by then, so a car
            // that setup swapped in also starts whole. A test that wants a stripped or chopped car
            // must therefore change it after Start, not in setup.
            state.GetCurrentCar()->SetBumpersStripped(false);
            state.GetCurrentCar()->SetRoofChopped(false);
        });
    }
    // Calls the garage directly rather than clicking the car, so a refusal can be tested apart
    // from the zones. CarZonesOpenTheDialogs covers the clicks.
    void Open(Job job) {
        if (job == Job::Roof)
            garage->ShowRoofDialog();
        else
            garage->ShowBumperDialog(job == Job::Front);
    }
    // The job's own dialog, null if none was made for it. It still points at the dialog after it
    // closes, while GetDialog goes back to null, which is why the tests can ask a closed one for
    // IsOpen.
    Dialog* Slot(Job job) {
        return job == Job::Roof ? garage->GetRoofDialog() : garage->GetBumperDialog(job == Job::Front);
    }
    // Reads the picture and not the car's flags. The two are kept apart so that the tests can
    // check that they agree.
    bool Done(Job job) {
        CarBitmap* picture = garage->GetCarBitmap();
        return job == Job::Roof    ? picture->IsRoofChopped()
               : job == Job::Front ? picture->IsFrontBumperStripped()
                                   : picture->IsRearBumperStripped();
    }
};

TEST_F(Bodywork, PricedJobsChargeOnlyWhatIsDone) {
    // One row is one visit: the car and money to start with, the offer expected, and what must
    // hold after Return.
    struct Case {
        const char* name;
        int game;
        bool dos;
        Job job;
        bool before;    // stripped or chopped already
        bool noPicture; // the model lacks the side's bumper overlay or the chopped body
        int bankroll;
        const char* offer; // nullptr: no dialog
        int bubble;        // shown instead of a dialog, or after "OK" (-1: none)
        int bankrollAfter;
        // Game time the job takes: 1200 ticks for a bumper, 4800 for a roof, 0 when nothing is
        // done.
        int ticks;
        bool after;
    };
    // A bumper costs $20 in game 1 and $15 in game 2, a roof $70 in both, and restoring costs as
    // much as the first job. Rows with exactly the price must succeed and end at 0; rows a dollar
    // short must change nothing. A missing overlay stops stripping but not restoring: that row
    // still sells, and 100 - 20 leaves 80.
    const Case cases[] = {
        {"strip front, exact money, game 1", 1, false, Job::Front, false, false, 20, "Strip bumper - $20", -1,
         0, 1200, true},
        {"strip front, game 2 DOS", 2, true, Job::Front, false, false, 15, "Strip bumper - $15", -1, 0, 1200,
         true},
        {"strip rear, game 1 DOS", 1, true, Job::Rear, false, false, 100, "Strip bumper - $20", -1, 80, 1200,
         true},
        {"restore front", 1, false, Job::Front, true, false, 25, "Restore bumper - $20", -1, 5, 1200, false},
        {"a dollar short", 1, false, Job::Front, false, false, 19, "Strip bumper - $20", 4, 19, 0, false},
        {"in debt", 2, false, Job::Rear, false, false, -5, "Strip bumper - $15", 4, -5, 0, false},
        {"no rear overlay", 1, false, Job::Rear, false, true, 100, nullptr, 6, 100, 0, false},
        {"no rear overlay, restoring", 1, false, Job::Rear, true, true, 100, "Restore bumper - $20", -1, 80,
         1200, false},
        {"chop, exact money", 1, false, Job::Roof, false, false, 70, "Chop roof - $70", -1, 0, 4800, true},
        {"restore roof, game 2 DOS", 2, true, Job::Roof, true, false, 100, "Restore roof - $70", -1, 30, 4800,
         false},
        {"chop short", 2, false, Job::Roof, false, false, 69, "Chop roof - $70", 4, 69, 0, false},
        {"no chopped body", 1, false, Job::Roof, false, true, 100, nullptr, 5, 100, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.game, c.dos, [&c](State& state) {
            if (!c.noPicture)
                return;
            // The model is copied, so the edit touches only the car made from it. Any job but the
            // roof clears the rear sprite, so noPicture suits only Rear and Roof rows; on a Front
            // row it would alter the wrong side.
            CarModel model = state.GetCurrentCar()->GetModel();
            (c.job == Job::Roof ? model.chopped_body_sprite : model.rear_bumper_sprite) = -1;
            auto car = MakeCarFromModel(model);
            state.AddOwnedCar(car);
            state.SetCurrentCar(car);
        });
        CarBitmap* picture = garage->GetCarBitmap();
        // The earlier work is done on the picture after Start, because Start clears the car's
        // flags.
        if (c.before) {
            if (c.job == Job::Roof)
                picture->ChopRoof();
            else if (c.job == Job::Front)
                picture->StripFrontBumper();
            else
                picture->StripRearBumper();
        }
        // Proves the starting state, so that an unchanged result later cannot come from a setup
        // step that did nothing.
        ASSERT_EQ(Done(c.job), c.before);
        state().SetBankroll(c.bankroll);
        // Ticks are compared as a difference from here, as Start may already have used some.
        const int ticks = state().GetElapsedTicks();
        LogCapture log;
        Open(c.job);
        // With no dialog there is nothing to accept: the bubble must be up as soon as the job is
        // asked for, and the row ends here.
        if (!c.offer) {
            EXPECT_EQ(Slot(c.job), nullptr);
            EXPECT_EQ(garage->GetDialog(), nullptr);
            EXPECT_TRUE(Shown(c.bubble));
            continue;
        }
        // The dialog opens even for a player who cannot pay. The money is checked only on OK, so
        // the short rows have an offer too.
        ASSERT_NE(Slot(c.job), nullptr);
        EXPECT_EQ(garage->GetDialog(), Slot(c.job));
        EXPECT_EQ(DialogText(Slot(c.job)), c.offer);
        harness->Key(SDLK_RETURN);
        EXPECT_EQ(state().GetBankroll(), c.bankrollAfter);
        EXPECT_EQ(state().GetElapsedTicks() - ticks, c.ticks);
        EXPECT_EQ(Done(c.job), c.after);
        // Ticks above 0 stand for a job that was done, which must sound exactly once; a refused
        // one must be silent.
        EXPECT_EQ(SoundCount(garage::kBodyworkSound), c.ticks > 0 ? 1 : 0);
        // The car's own flags follow the picture (and with them its rating).
        EXPECT_EQ(c.job == Job::Roof ? car().IsRoofChopped() : car().IsBumperStripped(0), c.after);
        if (c.bubble == 4) {
            EXPECT_TRUE(Shown(4));
            // The message names the full price, not the shortfall: with 19 of 20 dollars it still
            // says "Need $20".
            const int price = c.job == Job::Roof ? 70 : c.game == 2 ? 15 : 20;
            std::string refusal = "Not enough money! Need $";
            refusal += std::to_string(price);
            EXPECT_TRUE(log.Contains(refusal));
            EXPECT_TRUE(Slot(c.job)->IsOpen()) << "a refusal keeps the dialog";
            // The refused dialog is still open, so it has to be closed here for the two checks at
            // the end of the loop to hold for every row that had an offer.
            harness->Key(SDLK_ESCAPE);
            EXPECT_FALSE(Shown(4)) << "Forget it hides the money bubble";
        } else {
            EXPECT_FALSE(Shown(4));
        }
        EXPECT_FALSE(Slot(c.job)->IsOpen());
        EXPECT_EQ(garage->GetDialog(), nullptr);
    }
}

TEST_F(Bodywork, NothingIsChargedWithoutTheCarOnShow) {
    Start();
    state().SetBankroll(500);
    const int ticks = state().GetElapsedTicks();
    // Another car becomes current while the garage still shows the first one.
    auto other = MakeCarFromModel(car().GetModel());
    // The new car has the same model as the one on show, so the refusal must come from it being a
    // different car, not a different kind of car.
    state().AddOwnedCar(other);
    state().SetCurrentCar(other);
    for (Job job : {Job::Front, Job::Rear, Job::Roof}) {
        // Hidden before each job, or the bubble left by the previous one would satisfy the check.
        garage->GetGarageBubble(garage::kBubbleNoCar).SetVisible(false);
        Open(job);
        EXPECT_EQ(Slot(job), nullptr);
        EXPECT_TRUE(Shown(garage::kBubbleNoCar));
    }
    garage->ShowPaintDialog();
    EXPECT_EQ(garage->GetPaintDialog(), nullptr);

    // A dialog opened for the car on show, and the car gone before "OK": no job, no charge.
    Start();
    state().SetBankroll(500);
    garage->ShowRoofDialog();
    ASSERT_NE(garage->GetRoofDialog(), nullptr);
    // The dialog was opened properly, so only a second look at the current car when OK is pressed
    // can stop the charge.
    state().SetCurrentCar(nullptr);
    const int before = state().GetElapsedTicks();
    harness->Key(SDLK_RETURN);
    EXPECT_EQ(state().GetBankroll(), 500);
    EXPECT_EQ(state().GetElapsedTicks(), before);
    // Unlike a refusal for lack of money, this one closes the dialog.
    EXPECT_FALSE(garage->GetRoofDialog()->IsOpen());
    EXPECT_EQ(SoundCount(garage::kBodyworkSound), 0);
    (void)ticks;
}

TEST_F(Bodywork, ABodyThePictureCannotChopIsNotCharged) {
    // Odd car data: a chopped-roof picture named for one of the bodies that has none. The
    // picture refuses to chop it, so the garage must not sell the job.
    Start(1, false, [](State& state) {
        CarModel model = state.GetCurrentCar()->GetModel();
        // The model data must claim a chopped body, or the job would be refused for that reason
        // and the picture's own limit would go untested.
        ASSERT_TRUE(model.HasChoppedBody());
        model.model_index = 191;
        auto car = MakeCarFromModel(model);
        state.AddOwnedCar(car);
        state.SetCurrentCar(car);
    });
    // Checked again on the car in the garage, which also shows that the swap in the setup took
    // effect.
    ASSERT_FALSE(HasChoppedBodyPicture(car().GetModelRef().model_index));
    state().SetBankroll(100);
    const int ticks = state().GetElapsedTicks();
    garage->ShowRoofDialog();
    // If a dialog does open, it is accepted, so the checks below would also catch a charge made on
    // OK.
    if (garage->GetDialog())
        harness->Key(SDLK_RETURN);
    EXPECT_EQ(state().GetBankroll(), 100);
    EXPECT_EQ(state().GetElapsedTicks(), ticks);
    EXPECT_FALSE(car().IsRoofChopped());
    EXPECT_TRUE(Shown(garage::kBubbleNoChoppedBody));
    EXPECT_EQ(garage->GetDialog(), nullptr);
}

TEST_F(Bodywork, ABumperPatchMissingFromThePicturesIsNotSold) {
    // Odd car data: the front bumper's patch names a picture the files do not hold.
    Start(1, false, [](State& state) {
        CarModel model = state.GetCurrentCar()->GetModel();
        ASSERT_GE(model.front_bumper_sprite, 0);
        // Not negative, so the number alone does not say "no overlay" as -1 does; the lack shows
        // only when the picture is looked up.
        model.front_bumper_sprite = 30000;
        auto car = MakeCarFromModel(model);
        state.AddOwnedCar(car);
        state.SetCurrentCar(car);
    });
    state().SetBankroll(100);
    const int ticks = state().GetElapsedTicks();
    garage->ShowBumperDialog(true);
    if (garage->GetDialog())
        harness->Key(SDLK_RETURN);
    EXPECT_EQ(state().GetBankroll(), 100);
    EXPECT_EQ(state().GetElapsedTicks(), ticks);
    EXPECT_FALSE(garage->GetCarBitmap()->IsFrontBumperStripped());
    EXPECT_TRUE(Shown(garage::kBubbleNoBumperOverlay));
    // The rear patch is there, so that side is still sold.
    garage->ShowBumperDialog(false);
    // Game 1's bumper price, with the refusal of the front leaving the rear unaffected.
    EXPECT_EQ(DialogText(garage->GetDialog()), "Strip bumper - $20");
}

TEST_F(Bodywork, ForgetItChangesNothing) {
    Start();
    state().SetBankroll(500);
    const int ticks = state().GetElapsedTicks();
    garage->ShowBumperDialog(true);
    // Cancels with the mouse; the other tests cancel with Escape.
    ClickButton("Forget it");
    EXPECT_EQ(state().GetBankroll(), 500);
    EXPECT_EQ(state().GetElapsedTicks(), ticks);
    EXPECT_FALSE(garage->GetCarBitmap()->IsFrontBumperStripped());
    EXPECT_EQ(garage->GetDialog(), nullptr);
}

TEST_F(Bodywork, CarZonesOpenTheDialogs) {
    Start();
    state().SetBankroll(500);
    ClickZone("front_bumper");
    EXPECT_EQ(garage->GetDialog(), garage->GetBumperDialog(true));
    // Each dialog is closed before the next zone is clicked, so that the click reaches the car and
    // not an open dialog.
    harness->Key(SDLK_ESCAPE);
    ClickZone("rear_bumper");
    EXPECT_EQ(garage->GetDialog(), garage->GetBumperDialog(false));
    harness->Key(SDLK_ESCAPE);
    ClickZone("roof");
    EXPECT_EQ(garage->GetDialog(), garage->GetRoofDialog());
    ClickButton("OK");
    // Only the roof was accepted: 500 - 70 = 430, so the two cancelled bumper dialogs cost
    // nothing.
    EXPECT_EQ(state().GetBankroll(), 430);
    EXPECT_TRUE(car().IsRoofChopped());
}

// The car's rectangle in the drawn frame.
std::string CarPixels(testsupport::SceneHarness& harness, const SDL_Rect& r) {
    // A frame is stepped first so that the hash sees the latest change to the car.
    harness.Step();
    return testsupport::FrameHash(harness, r);
}

TEST_F(Bodywork, TheCarPictureChangesAndComesBack) {
    testsupport::GoldenFile golden(QUILL_SOURCE_DIR "/tests/garage/BodyworkGolden.txt",
                                   "# The garage's car through bodywork (FNV-1a of the car's rectangle).\n");
    for (int game : {1, 2})
        for (bool dos : {false, true}) {
            const std::string art = testsupport::Cat("g", std::to_string(game), dos ? "dos" : "amiga");
            SCOPED_TRACE(art);
            Start(game, dos);
            // Enough for the four jobs of each round; in game 1 they cost 20 + 20 + 70 + 70 = 180.
            state().SetBankroll(10000);
            const SDL_Rect body = garage->GetCarBitmap()->GetBody().GetRect();
            // Two pixels more on every side, hence 4 on each dimension, so that drawing just past
            // the body's edge changes the hash too.
            const SDL_Rect r{body.x - 2, body.y - 2, body.w + 4, body.h + 4};
            const std::string untouched = CarPixels(*harness, r);
            golden.Check(art + ".untouched", untouched);
            garage->ShowBumperDialog(true);
            harness->Key(SDLK_RETURN);
            const std::string stripped = CarPixels(*harness, r);
            EXPECT_NE(stripped, untouched);
            golden.Check(art + ".front_stripped", stripped);
            // The same call now offers to restore, because the front bumper is already stripped.
            garage->ShowBumperDialog(true);
            harness->Key(SDLK_RETURN);
            // Compared with this run's own first hash: restoring must bring back every pixel, and
            // the roof job then starts from the untouched car.
            EXPECT_EQ(CarPixels(*harness, r), untouched);
            garage->ShowRoofDialog();
            harness->Key(SDLK_RETURN);
            const std::string chopped = CarPixels(*harness, r);
            EXPECT_NE(chopped, untouched);
            golden.Check(art + ".roof_chopped", chopped);
            garage->ShowRoofDialog();
            harness->Key(SDLK_RETURN);
            EXPECT_EQ(CarPixels(*harness, r), untouched);
        }
    // By now twelve hashes have been checked: three states of the car in each of the four arts.
    golden.Finish();
}

} // namespace
