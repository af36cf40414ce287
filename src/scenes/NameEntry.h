#pragma once
// The new-game screen: the player types a name, ticks the extra car sets that take part
// and starts with "OK" or Return; "Old Game" opens the load screen instead.
#include "gfx/Checkbox.h"
#include "gfx/Label.h"
#include "scene/Scene.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

class NameEntry : public Scene {
  public:
    static constexpr std::size_t kMaxNameLength = 16;

    // One offered car set: its checkbox is bound to `enabled`.
    struct SetRow {
        int car_set_index = 0;
        bool enabled = false;
        Label label;
        std::unique_ptr<Checkbox> checkbox;
    };

    NameEntry();
    ~NameEntry() override;

    void Init(bool debug) override;
    void OnSceneEnter() override;
    void OnSceneExit() override;
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;

    // Sets the name, the car sets and the starting money, starts a new game and opens the
    // newspaper.
    void StartNewGame();
    void UpdateNameLabel();
    // Opens the save and load screen to load a game, coming back here.
    void OpenOldGame();

    const std::string& GetTypedName() const { return name_; }
    const Label& GetNameLabel() const { return nameLabel_; }
    const std::vector<std::unique_ptr<SetRow>>& GetRows() const { return rows_; }
    Button* GetOldGameButton() const { return oldGameButton_.get(); }
    Button* GetOkButton() const { return okButton_.get(); }

  private:
    // Clears the black the scene drew for a missing picture of its own.
    void UncoverPicture();

    std::string name_;
    Label nameLabel_;
    std::unique_ptr<Button> oldGameButton_;
    std::unique_ptr<Button> okButton_;
    std::vector<std::unique_ptr<SetRow>> rows_;
};
