/*
 * Collects typed digits into a string and shows them, with a prompt and a trailing underscore, as
 * one line painted on the dialog's backdrop. Show and Hide switch SDL text input and the numeric
 * keyboard layout on and off as a pair, so digits arrive as text events only in between.
 * HandleEvent filters them into text_, Draw repaints the line each frame, and GetValue turns the
 * text into a number on request.
 */
#include "ui/NumberEntryDialog.h"

#include "app/OnScreenKeyboard.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "game/State.h"
#include "gfx/SFont/SFont.h"

#include <limits>

namespace {

constexpr SoundId kRejectedKeySound = 22;

std::function<void()>& RejectSoundOverride() {
    static std::function<void()> play;
    return play;
}

} // namespace

void NumberEntryDialog::SetRejectSoundForTesting(std::function<void()> play) {
    RejectSoundOverride() = std::move(play);
}

NumberEntryDialog::NumberEntryDialog(DialogConfig config, std::string prompt, SDL_Rect textRect,
                                     int maxLength, SDL_Color textColor)
    : Dialog(std::move(config)), prompt_(std::move(prompt)), textRect_(textRect), maxLength_(maxLength),
      textColor_(textColor) {
    alwaysDrawBackdrop_ = true;
}

NumberEntryDialog::~NumberEntryDialog() {
    if (IsOpen())
        NumberEntryDialog::Hide();
}

// An empty text gives 0, just as "0" does; GetText tells the two apart.
int NumberEntryDialog::GetValue() const {
    long long value = 0;
    for (char c : text_) {
        // The limit is tested after each digit, so the long long cannot overflow however long the
        // text is: 2147483648 passes the limit at its last digit and returns 2147483647.
        value = value * 10 + (c - '0');
        // Only digits get in; a text longer than an int can hold stops at the largest.
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

void NumberEntryDialog::PlayRejectSound() {
    if (const auto& play = RejectSoundOverride()) {
        play();
        return;
    }
    AssetManager* assets = GetState().GetAssetManager();
    if (AudioManager* audio = assets ? assets->GetAudio() : nullptr)
        audio->PlaySound(kRejectedKeySound, 1.0f, 0);
}

void NumberEntryDialog::Show() {
    Dialog::Show();
    GetOnScreenKeyboard().SetNumericLayout(true);
    SDL_StartTextInput();
}

void NumberEntryDialog::Hide() {
    SDL_StopTextInput();
    GetOnScreenKeyboard().SetNumericLayout(false);
    Dialog::Hide();
}

bool NumberEntryDialog::HandleEvent(const SDL_Event& event) {
    if (!IsOpen())
        return false;
    if (event.type == SDL_TEXTINPUT) {
        // One event can carry several characters, each judged alone: "1a2" with room left adds 12
        // and plays the reject sound once.
        for (const char* c = event.text.text; *c != '\0'; ++c) {
            // The text is UTF-8: the trailing bytes of a character were answered with
            // its first byte.
            if ((static_cast<unsigned char>(*c) & 0xC0) == 0x80)
                continue;
            const bool digit = *c >= '0' && *c <= '9';
            if (digit && static_cast<int>(text_.size()) < maxLength_)
                text_ += *c;
            else
                PlayRejectSound();
        }
        return true;
    }
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_BACKSPACE) {
        // Backspace on an empty text does nothing but still counts as handled, so the base dialog
        // does not see it.
        if (!text_.empty())
            text_.pop_back();
        return true;
    }
    return Dialog::HandleEvent(event);
}

void NumberEntryDialog::Draw() {
    if (!IsOpen()) {
        return;
    }
    // The entry line goes onto the backdrop before it is drawn, so a frame shows its own text.
    if (SDL_Surface* backdrop = backdrop_.GetSurface()) {
        SDL_Rect area = textRect_;
        // Wipes the previous line first; otherwise the old characters would show through after a
        // backspace.
        SDL_FillRect(backdrop, &area, 0);
        const std::string line = prompt_ + text_ + "_";
        SFont_Write(backdrop, config_.font, textRect_.x, textRect_.y, line.c_str());
    }
    backdrop_.UpdateTexture();
    // The colour mod multiplies the whole texture, so it tints the rest of the backdrop along with
    // the text.
    if (SDL_Texture* texture = backdrop_.GetTexture())
        SDL_SetTextureColorMod(texture, textColor_.r, textColor_.g, textColor_.b);
    Dialog::Draw();
}
