#pragma once
// The exchange between the player and the opponent standing at the diner: the kind of race,
// the stake, the opponent's answer in a speech bubble, a second try after a refusal, the fuel
// and money checks, the openings of a race against the King and the taunts. It owns at most
// one choice dialog and one bubble, records an accepted race in the game state and tells the
// diner through two flags when the race is to start and when the opponent has had enough.
#include "gfx/Bubble.h"
#include "ui/Dialog.h"

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SFont_Font;

// A uniform draw 0 to n - 1 from the program's random engine (0 when n < 1).
int RandomBelow(int n);

// One 16-pixel button per item, stacked around the screen's middle at x with the given
// width; button i passes i to the action. The first button is the default, the last the
// cancel. The dialog is shown at once.
std::unique_ptr<Dialog> MakeChoiceDialog(SFont_Font* font, std::function<void(int)> action, int x, int width,
                                         const std::vector<std::string>& items);

class Challenge {
  public:
    // Challenge stages.
    static constexpr int kIdle = 0;
    static constexpr int kRaceTypeDialog = 1;
    static constexpr int kDragBetDialog = 2;
    static constexpr int kRoadBetDialog = 3;

    // How long the accepted race waits before it starts, and how long a word is heard.
    static constexpr float kStartDelay = 1.5f;
    static constexpr float kSpeechTime = 2.0f;

    Challenge() = default;
    Challenge(const Challenge&) = delete;
    Challenge& operator=(const Challenge&) = delete;

    // The race-type dialog, unless busy.
    void Open(SFont_Font* font);
    // A race against the King (game 2's rules in OpenKingVl2), unless busy.
    void OpenKing(SFont_Font* font);
    void OpenKingVl2(SFont_Font* font);
    // The opponent says a taunt and stays, unless busy.
    void Taunt(bool dosRules);

    bool IsBusy() const;
    // Gives the event to the open dialog; true when it was consumed.
    bool HandleEvent(const SDL_Event& event);
    // Draws the bubble and the dialog and runs the timers (frame time in seconds).
    void Update(float seconds);
    bool ShouldStartRace() const { return startRace_; }
    bool IsOver() const { return over_; }
    Dialog* GetVisibleDialog() const;
    // Back to idle; the font and the race type of the last bet stay.
    void Reset();

    // What tests and the diner's debug rows read.
    int GetStage() const { return stage_; }
    Dialog* GetDialog() const { return dialog_.get(); }
    Bubble* GetBubble() const { return bubble_.get(); }
    // The game text id last said, -1 none since the last reset.
    int GetLastTextId() const { return lastText_; }
    int GetLastStyle() const { return lastStyle_; }
    int GetFailedAttempts() const { return failedAttempts_; }
    int GetRaceType() const { return raceType_; }
    bool IsTaunting() const { return taunting_; }
    float GetStartTimer() const { return startTimer_; }
    float GetSpeechTimer() const { return speechTimer_; }

  private:
    void ShowRaceTypeDialog();
    void ShowDragBetDialog();
    void ShowRoadBetDialog(int raceType);
    void OnRaceTypeChosen(int index);
    void OnStakeChosen(bool drag, int index);
    bool RefuseIfLowOnFuel(int raceType);
    void Say(int textId, int style);
    void SayAndWait(int textId, int style);
    void Accept(bool drag);
    void Reject();
    void NotEnoughMoney();
    void OpponentRejectsBet(bool drag);
    void DropDialog();

    SFont_Font* font_ = nullptr; // not owned
    std::unique_ptr<Dialog> dialog_;
    std::unique_ptr<Bubble> bubble_;
    int stage_ = kIdle;
    float startTimer_ = -1.0f;
    float speechTimer_ = -1.0f;
    bool startRace_ = false;
    bool over_ = false;
    int lastRefusal_ = -1;
    int failedAttempts_ = 0;
    bool offerAgain_ = false;
    int raceType_ = 1;
    bool taunting_ = false;
    int lastText_ = -1;
    int lastStyle_ = 0;
};
