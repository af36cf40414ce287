/*
 * Holds a rectangle's config by value beside an SDL surface pointer and a texture; copying is
 * deleted, so no second object can hold the same surface pointer through a copy, and GetSurface
 * lends that pointer without copying pixels.
 */
#pragma once
// A framed, opaque rectangle: dialog panels and button faces.
#include "gfx/IDrawable.h"
#include "gfx/LazyTexture.h"
#include "gfx/WidgetConfig.h"

#include <SDL.h>

class Rectangle : public IDrawable {
  public:
    explicit Rectangle(RectangleConfig config);
    ~Rectangle() override;
    Rectangle(const Rectangle&) = delete;
    Rectangle& operator=(const Rectangle&) = delete;

    void Fill();
    void Draw() override;
    void SetVisible(bool visible) override { this->visible = visible; }
    bool IsVisible() const { return visible; }
    SDL_Surface* GetSurface() const { return surface_; }
    const RectangleConfig& GetConfig() const { return config_; }

  private:
    RectangleConfig config_;
    SDL_Surface* surface_ = nullptr;
    LazyTexture texture_;
};
