#pragma once
// A checkbox: an invisible button that flips a flag and shows one of two pictures.
#include "gfx/Button.h"

#include <functional>
#include <memory>

class Checkbox : public Button {
  public:
    explicit Checkbox(const CheckboxConfig& config);

    static ButtonConfig CreateButtonConfig(const CheckboxConfig& config, Checkbox* self);
    void Toggle();
    void SetChecked(bool checked);
    bool IsChecked() const { return bound_ ? *bound_ : own_; }
    void UpdateImage();
    void Draw() override;
    const Bitmap* GetPicture() const { return picture_.get(); }

  private:
    bool* bound_ = nullptr;
    bool own_ = false;
    std::function<void(bool)> onChange_;
    std::unique_ptr<Bitmap> picture_;
    SDL_Rect rect_{0, 0, 0, 0};
};
