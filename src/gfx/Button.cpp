/*
 * Draws a framed push button from up to three layers and turns mouse events into a click.
 * RebuildFace makes the face, the pressed highlight and the content bitmap from config_ and
 * pressed_, and Draw only paints what is there, bottom to top. A change of pressed_ therefore
 * shows only after another RebuildFace. HandleEvent runs onClick after the button has popped back
 * up, while Activate runs it with the button still pressed.
 */
#include "gfx/Button.h"

#include "gfx/AssetLookups.h"
#include "gfx/DosColors.h"
#include "gfx/SFont/SFont.h"

Button::Button(ButtonConfig config) : config_(std::move(config)) {
    visible = true;
    RebuildFace();
}

Button::~Button() = default;

// The right and bottom edges lie outside: a button at x 20 with width 10 takes 20 to 29, so two
// buttons side by side do not share a pixel.
bool Button::Contains(int x, int y) const {
    const SDL_Rect& r = config_.rect;
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Builds the layers anew from config_ and pressed_. A transparent button returns at once and makes
// no layers, yet it still takes clicks.
void Button::RebuildFace() {
    if (config_.transparent)
        return;
    const SDL_Color white{255, 255, 255, 255};
    RectangleConfig face;
    face.rect = config_.rect;
    face.fillColor = MapButtonFaceColor(config_.faceColor);
    face.borderColor = MapButtonBorderColor(config_.isDefault, config_.faceColor,
                                            config_.isDefault ? white : config_.borderColor);
    face.borderInset = 1;
    face_ = std::make_unique<Rectangle>(face);
    face_->SetVisible(true);

    // The highlight is inset by 2 on each side, so a 60x20 button gets a 56x16 one and the frame
    // of the face stays in view.
    if (pressed_) {
        const SDL_Rect& r = config_.rect;
        RectangleConfig hi;
        hi.rect = {r.x + 2, r.y + 2, r.w - 4, r.h - 4};
        hi.fillColor = {177, 177, 177, 255};
        hi.borderColor = {177, 177, 177, 255};
        hi.borderInset = 0;
        highlight_ = std::make_unique<Rectangle>(hi);
        highlight_->SetVisible(true);
    } else {
        highlight_.reset();
    }

    if (config_.image) {
        // A source rectangle without area means the whole picture; otherwise that part is cut out.
        // Either way the text is skipped.
        if (config_.imageSource.w < 1 || config_.imageSource.h < 1) {
            content_ = std::make_unique<Bitmap>();
            content_->CopyFrom(config_.image);
            content_->SetPosition(config_.rect.x, config_.rect.y);
            content_->SetVisible(true);
        } else {
            BuildImageStates();
        }
        return;
    }

    const SDL_Rect& r = config_.rect;
    auto content = std::make_unique<Bitmap>(r.w, r.h, 32);
    content->SetPosition(r.x, r.y);
    content->SetVisible(true);
    SFont_Font* font = config_.font ? config_.font : LookUpMainFont();
    if (font && content->GetSurface()) {
        SDL_FillRect(content->GetSurface(), nullptr, 0);
        // Centres the text: width 60 with 40 of text starts at x 10. Text wider than the button
        // gives a negative x and loses both ends.
        const int x = (r.w - SFont_TextWidth(font, config_.text.c_str())) / 2;
        const int y = (r.h - SFont_TextHeight(font)) / 2;
        SFont_Write(content->GetSurface(), font, x, y, config_.text.c_str());
    }
    content->UpdateTexture();
    content->SetColorMod(config_.textColor.r, config_.textColor.g, config_.textColor.b);
    content_ = std::move(content);
}

// content_ is replaced only at the very end, so a failure keeps whatever content the button had
// before.
void Button::BuildImageStates() {
    const SDL_Rect src = config_.imageSource;
    SDL_Surface* image = config_.image ? config_.image->GetSurface() : nullptr;
    SDL_Surface* cropped = SDL_CreateRGBSurfaceWithFormat(0, src.w, src.h, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!cropped || !image) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to create cropped surface: %s", SDL_GetError());
        // Freeing null does nothing in SDL, so this serves both failures.
        SDL_FreeSurface(cropped);
        return;
    }
    SDL_Rect from = src;
    // Blending is off during the copy so that alpha arrives unchanged instead of being mixed into
    // the empty target. The picture belongs to the configuration, so its own mode is put back.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(image, &mode);
    SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(image, &from, cropped, nullptr);
    SDL_SetSurfaceBlendMode(image, mode);
    auto content = std::make_unique<Bitmap>();
    content->LoadFromSurface(cropped);
    content->SetPosition(config_.rect.x, config_.rect.y);
    content->SetVisible(true);
    SDL_FreeSurface(cropped);
    content_ = std::move(content);
}

void Button::Draw() {
    if (!visible || config_.transparent)
        return;
    if (face_)
        face_->Draw();
    if (highlight_)
        highlight_->Draw();
    if (content_)
        content_->Draw();
}

// Without onClick the mouse is ignored altogether and the button never looks pressed.
void Button::HandleEvent(const SDL_Event& event) {
    if (!visible || !config_.onClick)
        return;
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        if (Contains(event.button.x, event.button.y)) {
            pressed_ = true;
            RebuildFace();
        }
    } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT && pressed_) {
        // A release outside still ends the press and restores the look; it just skips the handler.
        pressed_ = false;
        RebuildFace();
        if (Contains(event.button.x, event.button.y)) {
            // The handler may destroy this button and config_ with it, so a local copy runs and no
            // member is touched after it.
            auto onClick = config_.onClick;
            onClick();
        }
    }
}

void Button::Activate() {
    if (!visible || !config_.onClick)
        return;
    pressed_ = true;
    RebuildFace();
    // The handler may destroy the dialog that owns this button: run a copy, and touch
    // nothing afterwards unless the button still exists.
    const std::weak_ptr<int> alive = alive_;
    auto onClick = config_.onClick;
    onClick();
    if (alive.expired())
        return;
    pressed_ = false;
    RebuildFace();
}
