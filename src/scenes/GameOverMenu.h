#pragma once
// The small menu after a game has ended: load a saved game, start a new one or quit.
#include "gfx/Button.h"
#include "gfx/Rectangle.h"
#include "scene/Scene.h"

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

// One button of the menu: dark text and border on the standard grey face.
std::unique_ptr<Button> MakeMenuButton(const SDL_Rect& rect, const std::string& text,
                                       std::function<void()> onClick);

class GameOverMenu : public Scene {
  public:
    GameOverMenu();
    ~GameOverMenu() override;

    void Init(bool debug) override;
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;

    Button* GetLoadGameButton() const { return loadGame_.get(); }
    Button* GetNewGameButton() const { return newGame_.get(); }
    Button* GetQuitButton() const { return quit_.get(); }

  private:
    void OpenLoadGame();
    void OpenNewGame();
    void Quit();

    std::unique_ptr<Rectangle> panel_;
    std::unique_ptr<Button> loadGame_;
    std::unique_ptr<Button> newGame_;
    std::unique_ptr<Button> quit_;
};
