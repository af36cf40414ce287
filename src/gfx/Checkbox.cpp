/*
 * Makes a checkbox from a transparent button: a click runs Toggle, which flips the flag, swaps the
 * picture and reports the new value. The flag lives in the caller's bool when one is bound, else
 * in own_. A bound bool changed from outside shows only after UpdateImage.
 */
#include "gfx/Checkbox.h"

#include "gfx/EmbeddedImages.h"

// The handler holds the raw self pointer, so it must not outlive the checkbox. A null self leaves
// onClick empty.
ButtonConfig Checkbox::CreateButtonConfig(const CheckboxConfig& config, Checkbox* self) {
    ButtonConfig button;
    button.rect = config.rect;
    button.isDefault = false;
    button.transparent = true;
    button.id = config.id;
    if (self)
        button.onClick = [self] { self->Toggle(); };
    return button;
}

Checkbox::Checkbox(const CheckboxConfig& config)
    : Button(CreateButtonConfig(config, this)), bound_(config.value), onChange_(config.onChange),
      rect_(config.rect) {
    UpdateImage();
}

void Checkbox::Toggle() {
    const bool now = !IsChecked();
    if (bound_)
        *bound_ = now;
    else
        own_ = now;
    UpdateImage();
    // Run a copy: the handler may destroy the dialog that owns this checkbox.
    if (auto onChange = onChange_)
        onChange(now);
}

// Unlike Toggle, this does not run onChange_.
void Checkbox::SetChecked(bool checked) {
    if (bound_)
        *bound_ = checked;
    else
        own_ = checked;
    UpdateImage();
}

void Checkbox::UpdateImage() {
    SDL_Surface* loaded =
        LoadEmbeddedImage(IsChecked() ? EmbeddedImage::CheckboxChecked : EmbeddedImage::CheckboxUnchecked);
    // A failed load keeps the previous picture.
    if (!loaded)
        return;
    auto picture = std::make_unique<Bitmap>();
    picture->LoadFromSurface(loaded);
    SDL_FreeSurface(loaded);
    picture->SetPosition(rect_.x, rect_.y);
    picture->SetSize(rect_.w, rect_.h);
    picture->SetVisible(true);
    picture_ = std::move(picture);
}

void Checkbox::Draw() {
    if (visible && picture_)
        picture_->Draw();
}
