/*
 * Shows a panel with three buttons and turns each click into a scene change or a request to end
 * the program. Init builds the panel and the buttons, whose callbacks hold a pointer to this
 * scene, so the scene owns them and they can't outlive it. Draw paints the panel before the
 * buttons.
 */
#include "scenes/GameOverMenu.h"

#include "game/SceneIds.h"
#include "game/State.h"
#include "scenes/SaveLoadScene.h"

namespace {

constexpr SDL_Color kDark{31, 31, 32, 255};

} // namespace

std::unique_ptr<Button> MakeMenuButton(const SDL_Rect& rect, const std::string& text,
                                       std::function<void()> onClick) {
    ButtonConfig config;
    config.rect = rect;
    config.text = text;
    config.onClick = std::move(onClick);
    config.textColor = kDark;
    config.borderColor = kDark;
    config.faceColor = {144, 144, 144, 255};
    return std::make_unique<Button>(std::move(config));
}

GameOverMenu::GameOverMenu() = default;

GameOverMenu::~GameOverMenu() = default;

void GameOverMenu::Init(bool debug) {
    Scene::Init(debug);
    RectangleConfig panel;
    // The panel spans x 100 to 219, and the 76 px buttons start at 122, which leaves 22 px on
    // either side. They are 18 px high and 20 px apart, so a 2 px gap separates them.
    panel.rect = {100, 50, 120, 90};
    panel.fillColor = {0, 0, 0, 255};
    panel.borderColor = kDark;
    panel_ = std::make_unique<Rectangle>(panel);
    panel_->SetVisible(true);
    loadGame_ = MakeMenuButton({122, 67, 76, 18}, "Load Game", [this] { OpenLoadGame(); });
    newGame_ = MakeMenuButton({122, 87, 76, 18}, "New Game", [this] { OpenNewGame(); });
    quit_ = MakeMenuButton({122, 107, 76, 18}, "Quit", [this] { Quit(); });
}

void GameOverMenu::OpenLoadGame() {
    State& state = GetState();
    // The scene is told its mode and given this menu's id before the switch.
    if (SaveLoadScene* scene = state.GetSaveLoadScene())
        scene->Configure(SaveLoadScene::kModeLoad, SCENE_GAME_OVER);
    state.SetScene(SCENE_SAVE_LOAD);
}

void GameOverMenu::OpenNewGame() {
    GetState().SetScene(SCENE_NAME_ENTRY);
}

void GameOverMenu::Quit() {
    SDL_Event quit{};
    // SDL copies the event into its queue, so a local variable is enough, and the event loop ends
    // the program.
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void GameOverMenu::Draw() {
    Scene::Draw();
    if (panel_)
        panel_->Draw();
    for (Button* button : {loadGame_.get(), newGame_.get(), quit_.get()})
        if (button)
            button->Draw();
}

bool GameOverMenu::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        // A click may switch scenes; the buttons live as long as the scene, so all three
        // still see the event.
        for (Button* button : {loadGame_.get(), newGame_.get(), quit_.get()})
            if (button)
                button->HandleEvent(event);
        return true;
    }
    return Scene::HandleEvent(event);
}
