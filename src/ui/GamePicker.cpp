/*
 * Runs the game choice as a modal loop of its own: events are polled and handed to the picker,
 * then a frame is drawn, until a pick, a cancel or a quit clears running_. Mouse clicks, keys and
 * controller input end in the same button handler, which writes the chosen entry to the caller's
 * output and sets the result. The button order follows the choices, so selected_ indexes both.
 */
#include "ui/GamePicker.h"

#include "app/Gamepad.h"
#include "gfx/Renderer.h"
#include "gfx/SFont/SFont.h"
#include "ui/DropEvents.h"
#include "ui/SetupScreen.h"

namespace {

constexpr int kStickDeadZone = 8000;

} // namespace

GamePicker::Layout GamePicker::MakeLayout(int c) {
    Layout layout;
    // Centres the whole block in 200 lines: from the first title to the bottom of the last button
    // it is 3 * c + 98 high. With c = 10 the titles stand at 36, 66 and 126, and the last button
    // ends at 164, which leaves 36 below as above.
    layout.pickY = (102 - 3 * c) / 2;
    layout.game1Y = layout.pickY + c + 20;
    layout.game2Y = layout.game1Y + c + 50;
    return layout;
}

SDL_Rect GamePicker::ButtonRect(const Layout& layout, int c, const GameChoice& choice) {
    const int rowY = choice.game == kGame2 ? layout.game2Y : layout.game1Y;
    // The columns span 20 to 156 and 164 to 300, so both side margins are 20 on a 320 wide screen.
    // A game other than kGame2 falls in the first row.
    return {choice.dos ? 164 : 20, rowY + c + 8, 136, 20};
}

GamePicker::GamePicker(SFont_Font* bee, SFont_Font* small, const std::vector<GameChoice>& choices,
                       GameChoice* output)
    : bee_(bee), small_(small), layout_(MakeLayout(SFont_TextHeight(bee))) {
    const int c = SFont_TextHeight(bee);
    for (const GameChoice& choice : choices) {
        ButtonConfig config;
        config.rect = ButtonRect(layout_, c, choice);
        config.text = choice.dos ? " DOS" : " Amiga";
        config.font = small_;
        config.textColor = {255, 255, 255, 255};
        config.borderColor = {255, 255, 255, 255};
        // The choice is captured by value because the loop variable is gone when the click comes.
        // The output pointer must stay valid as long as the picker.
        config.onClick = [this, choice, output] {
            *output = choice;
            result_ = true;
            running_ = false;
        };
        buttons_.push_back(std::make_unique<Button>(config));
    }
    // Without a match the selection stays on the first button.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i] == *output)
            selected_ = static_cast<int>(i);
    }
}

void GamePicker::Move(int d) {
    const int count = ButtonCount();
    if (count == 0)
        return;
    // Adding count keeps the remainder from going negative: with 4 buttons, a step of -1 from 0
    // gives 3.
    selected_ = (selected_ + d + count) % count;
}

void GamePicker::ActivateSelected() {
    // With no choices selected_ is still 0, so the test keeps the index inside the empty vector.
    if (selected_ < ButtonCount())
        buttons_[static_cast<std::size_t>(selected_)]->Activate();
}

bool GamePicker::HandleEvent(SDL_Event& event) {
    if (IsDropEvent(event)) {
        ReleaseDropText(event);
        return true;
    }
    if (event.type == SDL_QUIT) {
        running_ = false;
        // The result stays as it was, so quitting without a pick reports false.
        return false;
    }
    GetGamepad().HandleDeviceEvent(event);
    if (event.type == SDL_KEYDOWN) {
        switch (event.key.keysym.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            ActivateSelected();
            break;
        case SDL_SCANCODE_ESCAPE:
            running_ = false;
            break;
        case SDL_SCANCODE_TAB:
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_DOWN:
            Move(1);
            break;
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_UP:
            Move(-1);
            break;
        default:
            break;
        }
    } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START:
            ActivateSelected();
            break;
        case SDL_CONTROLLER_BUTTON_B:
            running_ = false;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            Move(-1);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            Move(1);
            break;
        default:
            break;
        }
    } else if (event.type == SDL_CONTROLLERAXISMOTION && event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        // The stick acts like a key press: a push to -9000 moves once, and further motion past the
        // dead zone on that side does nothing. Coming back to the middle stores 0 and arms it
        // again.
        const int direction = event.caxis.value < -kStickDeadZone  ? -1
                              : event.caxis.value > kStickDeadZone ? 1
                                                                   : 0;
        if (direction != 0 && direction != lastStick_)
            Move(direction);
        lastStick_ = direction;
    }
    for (auto& button : buttons_)
        button->HandleEvent(event);
    return true;
}

void GamePicker::Draw(SDL_Renderer* renderer, SDL_Surface* picture) {
    DrawSetupFrame(picture);
    SFont_WriteCenter(picture, bee_, layout_.pickY, "Pick a game");
    SFont_WriteCenter(picture, bee_, layout_.game1Y, "Vorlance 1");
    SFont_WriteCenter(picture, bee_, layout_.game2Y, "Vorlance 2");
    // The titles are painted into the picture, which must be presented before the buttons and the
    // outline are drawn over it.
    PresentSetupPicture(renderer, picture);
    for (auto& button : buttons_)
        button->Draw();
    if (selected_ < ButtonCount())
        DrawFocusOutline(renderer, buttons_[static_cast<std::size_t>(selected_)]->GetRect());
}

bool RunGamePicker(SDL_Renderer* renderer, const std::vector<GameChoice>& choices, GameChoice& current) {
    // Declared before the picker so that the fonts outlive it.
    SetupResources resources;
    if (!resources.Load(false))
        return true;
    SDL_RenderSetLogicalSize(renderer, 320, 200);
    SDL_Renderer* previousRenderer = GetRenderer();
    // Button::Draw takes no renderer, so the shared one is switched for the length of the loop and
    // put back afterwards.
    SetRenderer(renderer);

    GamePicker picker(resources.bee, resources.small, choices, &current);
    while (picker.IsRunning()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (!picker.HandleEvent(event))
                break;
        }
        picker.Draw(renderer, resources.picture);
        SDL_RenderPresent(renderer);
        SDL_Delay(16);
    }

    SetRenderer(previousRenderer);
    // A size of 0 by 0 turns SDL's logical scaling off.
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    return picker.Result();
}
