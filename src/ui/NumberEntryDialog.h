#pragma once
// A dialog that takes a whole number of limited length; with a controller the
// on-screen keyboard shows its numeric pad while the dialog is open.
#include "ui/Dialog.h"

#include <SDL.h>

#include <functional>
#include <string>

class NumberEntryDialog : public Dialog {
  public:
    NumberEntryDialog(DialogConfig config, std::string prompt, SDL_Rect textRect, int maxLength,
                      SDL_Color textColor);
    // Hides itself when still open, so text input does not stay on.
    ~NumberEntryDialog() override;

    int GetValue() const;
    void ClearText() { text_.clear(); }
    const std::string& GetText() const { return text_; }

    bool HandleEvent(const SDL_Event& event) override;
    void Draw() override;
    void Show() override;
    void Hide() override;

    // Tests watch the rejected-key sound through this; an empty function goes back to
    // playing it.
    static void SetRejectSoundForTesting(std::function<void()> play);

  private:
    void PlayRejectSound();

    std::string prompt_;
    SDL_Rect textRect_;
    int maxLength_;
    SDL_Color textColor_;
    std::string text_;
};
