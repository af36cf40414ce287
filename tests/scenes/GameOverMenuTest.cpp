// The menu after a game: load a saved game, start anew or quit.
#include "scenes/GameOverMenu.h"

#include "game/State.h"
#include "scenes/SaveLoadScene.h"
#include "support/Events.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::SceneHarness;

namespace {

// Sends clicks and keys to the menu and checks which scene the state ends up in. SetUp builds a
// fresh harness for each test and enters the game over scene, so no test sees another's clicks.
// The menu pointer is borrowed from the state's current scene, and the assertion stops SetUp if
// that scene is of another type.
class GameOverMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness = std::make_unique<SceneHarness>();
        harness->Enter(SCENE_GAME_OVER);
        menu = dynamic_cast<GameOverMenu*>(GetState().GetCurrentScene());
        ASSERT_NE(menu, nullptr);
    }

    std::unique_ptr<SceneHarness> harness;
    GameOverMenu* menu = nullptr;
};

// The sums give (160, 76), (160, 96) and (160, 116): one column of buttons, 20 pixels apart.
constexpr SDL_Point kLoadGame{122 + 38, 67 + 9};
constexpr SDL_Point kNewGame{122 + 38, 87 + 9};
constexpr SDL_Point kQuit{122 + 38, 107 + 9};

} // namespace

TEST_F(GameOverMenuTest, LoadGameOpensTheLoadListAndForgetItComesBack) {
    harness->Click(kLoadGame.x, kLoadGame.y);
    State& state = GetState();
    EXPECT_EQ(state.GetSceneId(), SCENE_SAVE_LOAD);
    SaveLoadScene* list = state.GetSaveLoadScene();
    EXPECT_EQ(list->GetMode(), SaveLoadScene::kModeLoad);
    EXPECT_EQ(list->GetReturnScene(), SCENE_GAME_OVER);
    // The scene id has already changed on the click, while the fade still has to be run out before
    // the list is used.
    harness->FinishFade();
    harness->Click(240 + 28, 140 + 20);
    EXPECT_EQ(state.GetSceneId(), SCENE_GAME_OVER);

    // Escape in the list comes back here too.
    harness->FinishFade();
    harness->Click(kLoadGame.x, kLoadGame.y);
    harness->FinishFade();
    harness->Key(SDLK_ESCAPE);
    EXPECT_EQ(state.GetSceneId(), SCENE_GAME_OVER);
    EXPECT_FALSE(harness->QuitDialogOpen());
}

TEST_F(GameOverMenuTest, NewGameAndQuit) {
    harness->Click(kNewGame.x, kNewGame.y);
    EXPECT_EQ(GetState().GetSceneId(), SCENE_NAME_ENTRY);

    harness->Enter(SCENE_GAME_OVER);
    harness->Click(kQuit.x, kQuit.y);
    // The click alone does not raise the request: it shows up after the next step, and the scene
    // stays the same.
    EXPECT_FALSE(harness->QuitRequested());
    harness->Step();
    EXPECT_TRUE(harness->QuitRequested());
    EXPECT_EQ(GetState().GetSceneId(), SCENE_GAME_OVER);
}

TEST_F(GameOverMenuTest, ClicksAreTheMenusAndKeysAreNot) {
    // A click beside the buttons does nothing but is taken.
    EXPECT_TRUE(menu->HandleEvent(testsupport::Mouse(SDL_MOUSEBUTTONDOWN, 10, 10)));
    // HandleEvent is called directly here because its return value, whether the menu took the
    // event, is what counts.
    EXPECT_TRUE(menu->HandleEvent(testsupport::Mouse(SDL_MOUSEBUTTONUP, 10, 10)));
    EXPECT_EQ(GetState().GetSceneId(), SCENE_GAME_OVER);
    for (SDL_Keycode key : {SDLK_RETURN, SDLK_a, SDLK_ESCAPE})
        EXPECT_FALSE(menu->HandleEvent(testsupport::Key(key))) << key;
    // So Escape reaches the program's own quit question.
    harness->Key(SDLK_ESCAPE);
    EXPECT_TRUE(harness->QuitDialogOpen());
}
