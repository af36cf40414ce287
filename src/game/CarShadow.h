#pragma once
// The black bar with cut corners under a car, redrawn on every frame.
#include "gfx/Bitmap.h"

class CarShadow : public Bitmap {
  public:
    explicit CarShadow(int width);
    void Draw() override;
    int GetWidth() const { return width_; }

  private:
    int width_ = 0;
};
