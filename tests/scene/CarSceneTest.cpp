// A car driving into and out of a scene: the stepped speeds, whole animation ticks, the cycle
// of a car that comes and goes, and the engine sound read back from fake sound players.
#include "scene/CarScene.h"

#include "audio/AudioManager.h"
#include "data/DosArtMode.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "support/FakeSoundPlayers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testsupport::FakeSoundWorld;

// Drives a car through a scene in simulated ticks, with no window or real sound, and checks
// position, animation state and engine sound after each phase. The subclass fixes the idle
// position and counts the callbacks, while the fixture wires an AudioManager to fake players that
// log their calls in a shared world. A test starts an arrival, feeds it ticks until the animation
// ends, then lets the parked car wait, leave or come back. The current car and the art mode live
// outside the scene, so whatever changes them has to put them back.
class TestCarScene : public CarScene {
  public:
    TestCarScene() : CarScene(Asset{kAssetPlain, 1, 0, 0}, 0) {}
    std::pair<int, int> GetIdlePosition() override { return {80, 0}; }
    void OnCarAnimationComplete() override { ++arrivals; }
    void OnCarExitComplete() override { ++exits; }
    bool CanInteractWithCar() override { return interactive; }

    // Counts finished animations, not just arrivals: a drive-off to the left ends through the same
    // callback and raises it too. A departure begun by StartCarExit or by the cycle raises exits
    // instead.
    int arrivals = 0;
    int exits = 0;
    bool interactive = true;
};

// Builds a new car on each call. The cycle test therefore keeps its car in a variable, so that the
// arriving car and the State's current car are the same object.
std::shared_ptr<Car> TestCar() {
    CarModel model;
    model.model_index = 179;
    model.body_width = 128;
    model.body_height = 58;
    return std::make_shared<Car>(model);
}

// The DOS art ticks twice as often with half the pixels, so the speed on screen is equal: 8 pixels
// at 35 ticks and 4 pixels at 70 ticks both make 280 pixels per second.
constexpr double kAmigaTick = 1.0 / 35.0;

class CarSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The engine base is drawn at random within 600 to 609, so a fixed seed gives each test
        // the same draws.
        SeedRandomEngine(7);
        audio_ = std::make_unique<AudioManager>(testsupport::MakeFakePlayerFactory(world_));
        audio_->SetEngineSource(AudioManager::EngineSource::PcSpeaker);
    }
    // The art mode outlives a test. SetUp doesn't set it, so tests that count in 1/35 s ticks rely
    // on this reset.
    void TearDown() override { SetDosArtMode(kAmigaArt); }

    // Runs ticks until the arrival ends; returns the x after every tick.
    std::vector<int> Arrive(TestCarScene& scene, double tick) {
        std::vector<int> xs;
        // The limit turns a car that never arrives into a failed check instead of a hang. A normal
        // arrival is far shorter: 13 fast, 54 middle and 40 slow ticks, 107 in all, with the Amiga
        // art.
        for (int i = 0; i < 1000 && scene.IsAnimatingCar(); ++i) {
            scene.UpdateCarAnimation(tick);
            xs.push_back(scene.GetCarX());
        }
        return xs;
    }

    // Declared before audio_ so that it is destroyed after it: the manager's fake players log into
    // this world.
    FakeSoundWorld world_;
    std::unique_ptr<AudioManager> audio_;
};

TEST_F(CarSceneTest, ArrivalStepsDownAndStopsAtTheIdlePosition) {
    struct Case {
        const char* name;
        int art;
        double tick;
        int fast, middle, slow; // pixels per tick
    };
    for (const Case& c :
         {Case{"amiga", kAmigaArt, kAmigaTick, 8, 4, 2}, Case{"dos", kGame1DosArt, 1.0 / 70.0, 4, 2, 1}}) {
        SCOPED_TRACE(c.name);
        SetDosArtMode(c.art);
        TestCarScene scene;
        scene.SetAudioManager(audio_.get());
        scene.StartAnimateCar(TestCar(), nullptr, CarScene::kArriveAndStay);
        ASSERT_TRUE(scene.IsAnimatingCar());
        ASSERT_NE(scene.GetCarBitmap(), nullptr);
        EXPECT_EQ(scene.GetCarX(), -320);
        EXPECT_TRUE(audio_->IsEngineLoopRunning());
        EXPECT_GE(scene.GetEngineBase(), 600);
        EXPECT_LE(scene.GetEngineBase(), 609);

        const std::vector<int> xs = Arrive(scene, c.tick);
        int previous = -320;
        for (int x : xs) {
            const int step = x - previous;
            // The speed follows where the car stood before the tick: fast for the first
            // quarter of the 400-pixel way (x < -220), then until x reaches 0, then slow.
            const int expected = previous < -220 ? c.fast : previous < 0 ? c.middle : c.slow;
            // The tick that lands on the idle position is left out, as a stop there may cut a step
            // short.
            if (x != 80) {
                ASSERT_EQ(step, expected) << "from " << previous;
            }
            previous = x;
        }
        EXPECT_EQ(xs.back(), 80);
        EXPECT_EQ(scene.arrivals, 1);
        EXPECT_FALSE(scene.IsAnimatingCar());
        EXPECT_FALSE(audio_->IsEngineLoopRunning());
        EXPECT_NE(scene.GetCarBitmap(), nullptr) << "the parked car keeps its picture";
        EXPECT_EQ(scene.GetCarBitmap()->GetShadow().GetRect().x, 80);
    }
}

TEST_F(CarSceneTest, FrameTimeTurnsIntoWholeTicks) {
    TestCarScene scene;
    // 0.1 s holds three 1/35 s ticks and leaves 0.0143 s for the next frame.
    EXPECT_EQ(scene.AdvanceFixedSteps(0.1, 280), 24);
    EXPECT_NEAR(scene.GetStepAccumulator(), 0.1 - 3 * kAmigaTick, 1e-9);
    // The 0.0143 s left over plus 0.015 s makes 0.0293 s, just more than one tick of 0.0286 s, so
    // one step of 140 / 35 = 4 pixels comes out. Without the carried remainder this call would
    // give 0.
    EXPECT_EQ(scene.AdvanceFixedSteps(0.015, 140), 4);
    EXPECT_NEAR(scene.GetStepAccumulator(), 0.1 + 0.015 - 4 * kAmigaTick, 1e-9);
    // 70 px/s over a 1/35 s tick is exactly 2 pixels; with the DOS art 1 per 1/70 s.
    SetDosArtMode(kGame2DosArt);
    TestCarScene dos;
    // The extra nanosecond keeps rounding from leaving the time just short of a whole tick.
    EXPECT_EQ(dos.AdvanceFixedSteps(1.0 / 70.0 + 1e-9, 70), 1);
}

TEST_F(CarSceneTest, WithoutSoundTheCarStillMoves) {
    // Drops anything logged during SetUp, so the empty list at the end speaks for this scene
    // alone.
    world_.Clear();
    TestCarScene scene;
    scene.StartAnimateCar(TestCar(), nullptr, CarScene::kArriveAndStay);
    Arrive(scene, kAmigaTick);
    EXPECT_EQ(scene.GetCarX(), 80);
    EXPECT_EQ(scene.arrivals, 1);
    EXPECT_EQ(scene.GetEngineBase(), 600) << "the engine base is drawn only with sound";
    EXPECT_TRUE(world_.calls.empty());
}

TEST_F(CarSceneTest, EmptyCarOrSecondArrivalBringsNoCarButRunsTheSound) {
    {
        TestCarScene scene;
        scene.SetAudioManager(audio_.get());
        scene.StartAnimateCar(nullptr, nullptr, CarScene::kArriveAndCycle);
        EXPECT_EQ(scene.GetAnimationType(), CarScene::kArriveAndCycle);
        EXPECT_EQ(scene.GetCarBitmap(), nullptr);
        EXPECT_FALSE(scene.IsAnimatingCar());
        EXPECT_TRUE(scene.IsReadyForCar());
        EXPECT_TRUE(audio_->IsEngineLoopRunning());
        // Both scenes share audio_, so the engine started here has to stop before the second one
        // begins.
        scene.OnSceneExit();
    }
    TestCarScene scene;
    scene.SetAudioManager(audio_.get());
    scene.StartAnimateCar(TestCar(), nullptr, CarScene::kArriveAndStay);
    Arrive(scene, kAmigaTick);
    CarBitmap* parked = scene.GetCarBitmap();
    // Forgets the first arrival's sounds, so the StartEngine found below can only come from the
    // second call.
    world_.Clear();
    scene.StartAnimateCar(TestCar(), nullptr, CarScene::kArriveAndStay);
    EXPECT_EQ(scene.GetCarBitmap(), parked);
    EXPECT_FALSE(scene.IsAnimatingCar());
    EXPECT_EQ(scene.GetCarX(), 80);
    EXPECT_TRUE(world_.Has("PcSpeakerSfx::StartEngine")) << "the sound steps still run";
    // Leaving the scene makes room for a new car.
    scene.OnSceneExit();
    EXPECT_EQ(scene.GetCarBitmap(), nullptr);
    EXPECT_FALSE(audio_->IsEngineLoopRunning());
    scene.StartAnimateCar(TestCar(), nullptr, CarScene::kArriveAndStay);
    EXPECT_TRUE(scene.IsAnimatingCar());
}

TEST_F(CarSceneTest, CycleParksLeavesAndComesBack) {
    auto car = TestCar();
    GetState().SetCurrentCar(car);
    TestCarScene scene;
    scene.SetAudioManager(audio_.get());
    scene.StartAnimateCar(car, nullptr, CarScene::kArriveAndCycle);
    Arrive(scene, kAmigaTick);
    ASSERT_EQ(scene.arrivals, 1);

    // A busy scene keeps the car parked however long it waits.
    scene.interactive = false;
    for (int i = 0; i < 35 * 10; ++i)
        scene.UpdateCarAnimation(kAmigaTick);
    EXPECT_FALSE(scene.IsExiting());
    EXPECT_EQ(scene.GetCarX(), 80);

    // Free again, the car leaves after 3 s parked, drives off to the right and is gone.
    scene.interactive = true;
    int ticks = 0;
    while (!scene.IsExiting() && ticks < 1000) {
        scene.UpdateCarAnimation(kAmigaTick);
        ++ticks;
    }
    // About 105 ticks. The ten busy seconds don't count towards the wait, or the car would have
    // left on the first free tick.
    EXPECT_NEAR(ticks * kAmigaTick, 3.0, kAmigaTick);
    int lastX = scene.GetCarX();
    while (scene.IsExiting() && ticks < 5000) {
        scene.UpdateCarAnimation(kAmigaTick);
        // The tick that ends the exit also removes the car, so the rightward movement is checked
        // only while it is still leaving.
        if (scene.IsExiting()) {
            EXPECT_GE(scene.GetCarX(), lastX);
        }
        lastX = scene.GetCarX();
        ++ticks;
    }
    EXPECT_EQ(scene.exits, 1);
    EXPECT_GT(scene.GetCarX(), 369);
    EXPECT_EQ(scene.GetCarBitmap(), nullptr);
    EXPECT_TRUE(scene.IsReadyForCar());

    // 2 s later the State's current car arrives again.
    for (int i = 0; i < 69; ++i)
        scene.UpdateCarAnimation(kAmigaTick);
    // 69 ticks are 1.97 s, one short of the 2 s wait; the 70th brings the car.
    EXPECT_FALSE(scene.IsAnimatingCar());
    scene.UpdateCarAnimation(kAmigaTick);
    EXPECT_TRUE(scene.IsAnimatingCar());
    EXPECT_EQ(scene.GetCarX(), -320);
    GetState().SetCurrentCar(nullptr);
}

TEST_F(CarSceneTest, CycleWithoutACurrentCarStaysSilentUntilThereIsOne) {
    GetState().SetCurrentCar(nullptr);
    TestCarScene scene;
    scene.SetAudioManager(audio_.get());
    scene.StartAnimateCar(nullptr, nullptr, CarScene::kArriveAndCycle);
    // Silences the engine that the empty arrival started, but the cycle goes on. The 3 s that
    // follow outlast its 2 s wait, so an arrival falls due while there is no car to bring.
    scene.OnSceneExit();
    ASSERT_FALSE(audio_->IsEngineLoopRunning());
    world_.Clear();
    for (int i = 0; i < 35 * 3; ++i)
        scene.UpdateCarAnimation(kAmigaTick);
    EXPECT_FALSE(audio_->IsEngineLoopRunning()) << "no engine without a car";
    EXPECT_FALSE(world_.Has("PcSpeakerSfx::StartEngine"));
    EXPECT_FALSE(scene.IsAnimatingCar());

    // Once the player has a car, it comes within the cycle's 2 s.
    GetState().SetCurrentCar(TestCar());
    for (int i = 0; i < 35 * 2 && !scene.IsAnimatingCar(); ++i)
        scene.UpdateCarAnimation(kAmigaTick);
    EXPECT_TRUE(scene.IsAnimatingCar());
    EXPECT_NE(scene.GetCarBitmap(), nullptr);
    EXPECT_TRUE(audio_->IsEngineLoopRunning());
    GetState().SetCurrentCar(nullptr);
}

TEST_F(CarSceneTest, DriveOffLeftStartsTheEngineAfterItsStartSound) {
    TestCarScene scene;
    scene.SetAudioManager(audio_.get());
    scene.StartAnimateCar(TestCar(), nullptr, CarScene::kArriveAndStay);
    Arrive(scene, kAmigaTick);
    // No car is passed: the one already parked drives off.
    scene.StartAnimateCar(nullptr, nullptr, CarScene::kDriveOffLeft);
    EXPECT_TRUE(scene.IsEngineStartPending());
    EXPECT_FALSE(audio_->IsEngineLoopRunning());
    scene.UpdateCarAnimation(0.7);
    EXPECT_FALSE(audio_->IsEngineLoopRunning()) << "the start sound lasts 7827 / 11025 s";
    // Brings the total to 0.72 s, just past the 0.71 s of the start sound.
    scene.UpdateCarAnimation(0.02);
    EXPECT_TRUE(audio_->IsEngineLoopRunning());
    Arrive(scene, kAmigaTick);
    EXPECT_LT(scene.GetCarX(), -319);
    EXPECT_EQ(scene.arrivals, 2);
    EXPECT_NE(scene.GetCarBitmap(), nullptr);
}

TEST_F(CarSceneTest, LeavingDuringTheEngineStartKeepsTheEngineOff) {
    TestCarScene scene;
    scene.SetAudioManager(audio_.get());
    scene.StartAnimateCar(TestCar(), nullptr, CarScene::kArriveAndStay);
    Arrive(scene, kAmigaTick);
    scene.StartAnimateCar(nullptr, nullptr, CarScene::kDriveOffLeft);
    scene.UpdateCarAnimation(0.3);
    scene.OnSceneExit();
    EXPECT_FALSE(scene.IsEngineStartPending());
    // Would carry the time to 1.3 s, well past the start sound, so a start still pending would
    // show up as a running engine.
    scene.UpdateCarAnimation(1.0);
    EXPECT_FALSE(audio_->IsEngineLoopRunning());
}

TEST_F(CarSceneTest, StartCarExitNeedsACarAndRunsOnce) {
    TestCarScene scene;
    scene.StartCarExit();
    EXPECT_FALSE(scene.IsExiting());
    scene.StartAnimateCar(TestCar(), nullptr, CarScene::kArriveAndStay);
    Arrive(scene, kAmigaTick);
    scene.StartCarExit();
    EXPECT_TRUE(scene.IsExiting());
    // The first second of a drive-off is slow: 2 pixels per tick until a fifth of the way.
    scene.UpdateCarAnimation(kAmigaTick);
    // One slow tick from the idle position: 80 + 2.
    EXPECT_EQ(scene.GetCarX(), 82);
    for (int i = 0; i < 1000 && scene.IsExiting(); ++i)
        scene.UpdateCarAnimation(kAmigaTick);
    EXPECT_EQ(scene.exits, 1);
    EXPECT_EQ(scene.GetCarBitmap(), nullptr);
    EXPECT_FALSE(scene.IsReadyForCar()) << "only a cycling car makes room by leaving";
}

} // namespace
