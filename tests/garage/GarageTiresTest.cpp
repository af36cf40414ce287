// The tire change on the garage floor, on the real State through the frame loop: its phases on
// the driven clock, the sounds of each game, where the sets go and what the car wears after.
#include "garage/Garage.h"

#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "support/FrameHash.h"
#include "support/GoldenFile.h"
#include "support/LogCapture.h"
#include "support/DialogClicks.h"
#include "support/SceneHarness.h"
#include "support/TextParts.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::SceneHarness;

constexpr float kFrame = SceneHarness::kFrameMs / 1000.0f;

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

SDL_Point Middle(const SDL_Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

class TireChange : public ::testing::Test {
  public:
    void Start(int game, bool dos) {
        harness.reset();
        harness = std::make_unique<SceneHarness>(
            testsupport::SceneHarnessOptions{game, dos, false, 1, false, true});
        State& state = harness->GetState();
        ASSERT_NE(state.GetCurrentCar(), nullptr);
        MakeComplete(*state.GetCurrentCar());
        state.GetCurrentCar()->SetFuelTenths(60);
        state.GetSpareTires().clear();
        harness->Enter(SCENE_GARAGE);
        garage = dynamic_cast<Garage*>(harness->CurrentScene());
        ASSERT_NE(garage, nullptr);
        for (int i = 0; i < 600 && !garage->AcceptsZoneClicks(); ++i)
            harness->Step();
        ASSERT_TRUE(garage->AcceptsZoneClicks());
    }
    CarBitmap* Picture() { return garage->GetCarPicture(harness->GetState().GetCurrentCarShared()); }
    void ClickButton(Dialog& dialog, const std::string& text) {
        testsupport::ClickDialogButton(*harness, dialog, text);
    }
    // Steps until the phase changes; the frames it took.
    int FramesOfPhase() {
        const int phase = garage->GetTireChangePhase();
        int frames = 0;
        while (garage->GetTireChangePhase() == phase && frames < 1000) {
            harness->Step();
            ++frames;
        }
        return frames;
    }

    std::unique_ptr<SceneHarness> harness;
    Garage* garage = nullptr;
};

// A phase of d seconds ends on the first 16 ms frame that reaches d.
void ExpectLasts(int frames, float seconds) {
    EXPECT_GE(frames * kFrame + 1e-4f, seconds);
    EXPECT_LT((frames - 1) * kFrame, seconds + 1e-4f);
}

TEST_F(TireChange, PhasesSoundsAndTheLiftOnTheClock) {
    struct Case {
        int game;
        bool dos;
    };
    for (const Case c : {Case{1, false}, Case{1, true}, Case{2, false}, Case{2, true}}) {
        SCOPED_TRACE(std::to_string(c.game) + (c.dos ? " DOS" : " Amiga"));
        Start(c.game, c.dos);
        State& state = harness->GetState();
        const Part tires(0, 150, kMakerAny, TirePictureId(2), 2);
        state.AddSpareTires(tires);
        CarBitmap* picture = Picture();
        ASSERT_NE(picture, nullptr);
        const SDL_Rect w1 = picture->GetWheelRect1();
        const SDL_Rect w2 = picture->GetWheelRect2();
        const float d1 = (w1.x + 31) / 100.0f;
        const float d2 = (w2.x + 31) / 100.0f;
        const int ticks = state.GetElapsedTicks();
        harness->AudioCalls().clear();
        // Rolling at 100 pixels a second: the second wheel's roll time follows its place.
        SCOPED_TRACE("wheel 2 at x " + std::to_string(w2.x));
        ASSERT_TRUE(garage->StartTireChange(tires));
        EXPECT_FALSE(garage->AcceptsZoneClicks());
        EXPECT_FLOAT_EQ(garage->GetJackY(), c.game == 2 ? 157.0f : static_cast<float>(w2.y + w2.h));

        ExpectLasts(FramesOfPhase(), 0.5f);
        EXPECT_FLOAT_EQ(garage->GetJackY(), 123.0f);
        // Raising: the car goes up a pixel as each of the seven strokes ends.
        std::vector<int> lifts;
        int frames = 0;
        while (garage->GetTireChangePhase() == 2 && frames < 1000) {
            if (lifts.empty() || lifts.back() != garage->GetCarLift())
                lifts.push_back(garage->GetCarLift());
            harness->Step();
            ++frames;
        }
        ExpectLasts(frames, 3.57f);
        EXPECT_EQ(lifts, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(garage->GetCarLift(), 7);
        ExpectLasts(FramesOfPhase(), 0.3f + d2);
        EXPECT_FLOAT_EQ(garage->GetTireChangeWheel(1).x, -31.0f);
        ExpectLasts(FramesOfPhase(), 0.3f + d1);
        EXPECT_FLOAT_EQ(garage->GetTireChangeWheel(0).x, -31.0f);
        ExpectLasts(FramesOfPhase(), d2 + 0.3f);
        EXPECT_FLOAT_EQ(garage->GetTireChangeWheel(1).x, static_cast<float>(w2.x));
        EXPECT_FLOAT_EQ(garage->GetTireChangeWheel(1).y, static_cast<float>(w2.y - 7));
        ExpectLasts(FramesOfPhase(), d1 + 0.3f);
        // The car keeps its old tires until the jack is gone.
        EXPECT_NE(state.GetCurrentCar()->GetTires(), tires);
        ExpectLasts(FramesOfPhase(), 3.57f);
        EXPECT_EQ(garage->GetCarLift(), 0);
        // Only the garage's own time has passed so far.
        EXPECT_LT(state.GetElapsedTicks() - ticks, 600);
        frames = 0;
        int before = 0;
        while (garage->GetTireChangePhase() == 8 && frames < 1000) {
            before = state.GetElapsedTicks();
            harness->Step();
            ++frames;
        }
        ExpectLasts(frames, 0.5f);
        EXPECT_EQ(garage->GetTireChangePhase(), 0);
        EXPECT_EQ(state.GetCurrentCar()->GetTires(), tires);
        // The frame that ends the change adds its 600 ticks to the frame's own.
        EXPECT_GE(state.GetElapsedTicks() - before, 600);
        EXPECT_LE(state.GetElapsedTicks() - before, 602);
        EXPECT_TRUE(garage->AcceptsZoneClicks());

        std::vector<int> sounds;
        std::vector<int> pumpPeriods;
        for (const AudioCallRecord& call : harness->AudioCallsNamed("PlaySound")) {
            sounds.push_back(call.id);
            if (call.id == 10 && call.volume == 0.8125f)
                pumpPeriods.push_back(static_cast<int>(std::lround(3579545.0 / call.rate)));
        }
        if (c.game == 2) {
            EXPECT_EQ(pumpPeriods, (std::vector<int>{390, 386, 382, 378, 374, 370, 366, 362, 366, 370, 374,
                                                     378, 382, 386}));
            // Pumps, wheel sounds, the clank and ratchet of the part mount, the two nuts.
            const std::vector<int> expected = {10, 10, 10, 10, 10, 10, 10, 19, 19, 20, 11, 20,
                                               11, 21, 10, 10, 10, 10, 10, 10, 10, 10, 10};
            EXPECT_EQ(sounds, expected);
            EXPECT_EQ(harness->AudioCallsNamed("StartTireChangeLoop").size(), 4u);
            EXPECT_EQ(harness->AudioCallsNamed("StopTireChangeLoop").size(), 4u);
        } else {
            const std::vector<int> expected = {8, 8, 8, 8, 8, 8, 8, 19, 19, 20, 20, 21, 8, 8, 8, 8, 8, 8, 8};
            EXPECT_EQ(sounds, expected);
            EXPECT_TRUE(harness->AudioCallsNamed("StartTireChangeLoop").empty());
        }
    }
}

TEST_F(TireChange, ALongFrameEndsOnePhaseAndZonesWait) {
    Start(1, false);
    State& state = harness->GetState();
    const Part tires(0, 150, kMakerAny, TirePictureId(1), 1);
    state.AddSpareTires(tires);
    ASSERT_TRUE(garage->StartTireChange(tires));
    // A second change cannot start while one runs.
    EXPECT_FALSE(garage->StartTireChange(tires));
    harness->Step(1, 10000);
    EXPECT_EQ(garage->GetTireChangePhase(), 2);
    EXPECT_FLOAT_EQ(garage->GetTireChangeTime(), 0.0f);
    harness->Step(1, 10000);
    EXPECT_EQ(garage->GetTireChangePhase(), 3);
    EXPECT_EQ(garage->GetCarLift(), 7);
    // The garage's hot spots do nothing meanwhile.
    const SDL_Point zone = Middle(garage->GetZone("tires").GetRect());
    harness->Click(zone.x, zone.y);
    EXPECT_EQ(garage->GetDialog(), nullptr);
    for (int phase = 4; phase <= 8; ++phase) {
        harness->Step(1, 10000);
        EXPECT_EQ(garage->GetTireChangePhase(), phase);
    }
    harness->Step(1, 10000);
    EXPECT_EQ(garage->GetTireChangePhase(), 0);
    EXPECT_EQ(state.GetCurrentCar()->GetTires(), tires);
}

// The floor around the car at the end of each phase, in every art: the jack under the raised
// car, the wheels gone and back, the car down again on its new tires.
TEST_F(TireChange, TheFloorAtEachPhaseEnd) {
    testsupport::GoldenFile golden(QUILL_SOURCE_DIR "/tests/garage/TireChangeGolden.txt",
                                   "# The garage floor at each tire-change phase end (FNV-1a of the car's surroundings).\n");
    struct Case {
        int game;
        bool dos;
    };
    for (const Case c : {Case{1, false}, Case{1, true}, Case{2, false}, Case{2, true}}) {
        const std::string art = testsupport::Cat("g", std::to_string(c.game), c.dos ? "dos" : "amiga");
        SCOPED_TRACE(art);
        Start(c.game, c.dos);
        State& state = harness->GetState();
        state.GetCurrentCar()->SetTires(Part(0, 60, kMakerAny, TirePictureId(0), 0));
        const Part tires(0, 150, kMakerAny, TirePictureId(2), 2);
        state.AddSpareTires(tires);
        CarBitmap* picture = Picture();
        ASSERT_NE(picture, nullptr);
        const SDL_Rect body = picture->GetBody().GetRect();
        const SDL_Rect w2 = picture->GetWheelRect2();
        // From the picture's left edge, where the wheels roll out, to below the jack's rest.
        const int top = std::max(0, body.y - 10);
        const int right = std::min(320, body.x + body.w + 4);
        const int bottom = std::min(200, std::max({w2.y + w2.h, body.y + body.h, 157 + 29}) + 2);
        auto hash = [&] { return testsupport::FrameHash(*harness, SDL_Rect{0, top, right, bottom - top}); };
        harness->Step();
        const std::string parked = hash();
        ASSERT_TRUE(garage->StartTireChange(tires));
        std::vector<std::string> ends;
        for (int phase = 1; phase <= 8; ++phase) {
            FramesOfPhase();
            ASSERT_EQ(garage->GetTireChangePhase(), phase == 8 ? 0 : phase + 1);
            ends.push_back(hash());
            golden.Check(art + ".phase" + std::to_string(phase), ends.back());
        }
        // Jack in, car up, each wheel off, each new wheel on: every end shows something new.
        for (std::size_t i = 1; i < 6; ++i)
            EXPECT_NE(ends[i], ends[i - 1]) << "phase " << i + 1;
        EXPECT_NE(ends[0], parked) << "the jack has rolled in";
        // Down again, with the jack gone: only the wheels can differ from the parked car.
        EXPECT_NE(ends[6], ends[5]) << "the car is down";
        EXPECT_NE(ends[7], ends[6]) << "the jack has gone";
    }
    golden.Finish();
}

// Two sets of a kind told apart by their wear: the one chosen is the one that leaves.
TEST_F(TireChange, SwitchItMovesExactlyTheChosenSet) {
    struct Case {
        int game;
        bool dos;
    };
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.game);
        Start(c.game, c.dos);
        State& state = harness->GetState();
        Car* car = state.GetCurrentCar();
        car->SetTires(Part(7000, 80, kMakerAny, TirePictureId(0), 0));
        const Part old = car->GetTires();
        const Part first(3000, 150, kMakerAny, TirePictureId(2), 2);
        const Part second(500, 150, kMakerAny, TirePictureId(2), 2);
        state.AddSpareTires(first);
        state.AddSpareTires(second);
        const int bankroll = state.GetBankroll();
        const SDL_Point zone = Middle(garage->GetZone("tires").GetRect());
        harness->Click(zone.x, zone.y);
        ::ListDialog* list = garage->GetTireList();
        ASSERT_NE(list, nullptr);
        const SDL_Point row = Middle(list->GetRowRect(1));
        harness->Click(row.x, row.y);
        ClickButton(*list, "Switch it");
        EXPECT_EQ(state.GetSpareTires(), (std::vector<Part>{first, old}));
        EXPECT_EQ(car->GetTires(), old);
        EXPECT_EQ(garage->GetTireChangePhase(), 1);
        for (int i = 0; i < 2000 && garage->GetTireChangePhase() != 0; ++i)
            harness->Step();
        EXPECT_EQ(car->GetTires(), second);
        // The rating follows the new set.
        const int rating = car->GetRating();
        car->SetTires(second);
        EXPECT_EQ(car->GetRating(), rating);
        EXPECT_EQ(state.GetSpareTires(), (std::vector<Part>{first, old}));
        EXPECT_EQ(state.GetBankroll(), bankroll);
    }
}

TEST_F(TireChange, NothingMovesWhenTheChangeCannotStart) {
    Start(1, false);
    State& state = harness->GetState();
    const Part fitted = state.GetCurrentCar()->GetTires();
    const Part chosen(0, 150, kMakerAny, TirePictureId(1), 1);
    // A set that is not among the spares.
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(garage->StartTireChange(chosen));
        EXPECT_TRUE(state.GetSpareTires().empty());
    }
    // No car picture on show.
    state.AddSpareTires(chosen);
    std::shared_ptr<Car> current = state.GetCurrentCarShared();
    state.SetCurrentCar(nullptr);
    EXPECT_FALSE(garage->StartTireChange(chosen));
    state.SetCurrentCar(current);
    EXPECT_EQ(state.GetSpareTires(), std::vector<Part>{chosen});
    EXPECT_EQ(state.GetCurrentCar()->GetTires(), fitted);
    EXPECT_EQ(garage->GetTireChangePhase(), 0);
}

// Odd values: tires of no known kind, a car standing so far left its wheels have no way to roll.
TEST_F(TireChange, UnknownKindAndWheelsWithNoWayToRoll) {
    Start(2, false);
    State& state = harness->GetState();
    const Part odd(0, 2000000000, kMakerAny, 999, 99);
    state.AddSpareTires(odd);
    CarBitmap* picture = Picture();
    ASSERT_NE(picture, nullptr);
    picture->SetPosition(-400, 100);
    ASSERT_LE(picture->GetWheelRect2().x, -31);
    ASSERT_TRUE(garage->StartTireChange(odd));
    int frames = 0;
    for (; frames < 2000 && garage->GetTireChangePhase() != 0; ++frames) {
        harness->Step();
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(std::isfinite(garage->GetTireChangeWheel(i).x));
    }
    EXPECT_EQ(garage->GetTireChangePhase(), 0);
    // Jack in and out, two pump runs and the drops and rises: no rolling time at all.
    EXPECT_LE(frames * kFrame, 0.5f + 3.57f + 4 * 0.3f + 3.57f + 0.5f + 8 * kFrame);
    EXPECT_EQ(state.GetCurrentCar()->GetTires(), odd);
    EXPECT_EQ(state.GetCurrentCar()->GetTireClass(), 0);
}

} // namespace
