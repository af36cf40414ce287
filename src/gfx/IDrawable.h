#pragma once
// Anything a scene draws on its 320x200 target, once per frame, in its drawing order.
class IDrawable {
  public:
    IDrawable() = default;
    IDrawable(const IDrawable&) = default;
    IDrawable& operator=(const IDrawable&) = default;
    virtual ~IDrawable() = default;

    virtual void Draw() = 0;
    virtual void SetVisible(bool visible) { this->visible = visible; }

  protected:
    bool visible = false;
};
