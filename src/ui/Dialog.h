/*
 * Keeps a dialog's widgets, config and open state together, and leaves input and drawing virtual
 * so that ListDialog can run these base versions first or in between its own steps. Derived
 * classes share the protected members: they write on the backdrop, add buttons and watch the
 * lifetime token.
 */
#pragma once
// The one modal dialog class, built in one step from a DialogConfig.
#include "gfx/Bitmap.h"
#include "gfx/Button.h"
#include "gfx/Rectangle.h"
#include "ui/DialogConfig.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

class Dialog {
  public:
    explicit Dialog(DialogConfig config);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // True when the event was consumed.
    virtual bool HandleEvent(const SDL_Event& event);
    virtual void Draw();
    virtual void Show();
    virtual void Hide();
    virtual bool IsOpen() const { return open_; }

    void AddButton(ButtonConfig config);
    void AddRectangle(const SDL_Rect& rect, const SDL_Color& fill, const SDL_Color& border);
    void FillArea(const SDL_Rect& rect, const SDL_Color& color);
    int GetColorScheme() const;
    void NotifyButtonPressed(int id);
    DialogImage* FindImage(const std::string& name);
    Zone* FindZone(const std::string& id);
    std::vector<SDL_Rect> GetNavRects() const;
    void WriteText(const std::string& text, int x, int y);

    const std::vector<std::unique_ptr<Button>>& GetButtons() const { return buttons_; }
    Bitmap& GetBackdrop() { return backdrop_; }
    const DialogConfig& GetConfig() const { return config_; }

  protected:
    Bitmap backdrop_{320, 200, 32};
    std::map<std::string, DialogImage> images_;
    // Growing the vector moves the owning pointers and not the buttons, so a raw Button pointer
    // kept by a derived class stays valid.
    std::vector<std::unique_ptr<Button>> buttons_;
    std::vector<std::unique_ptr<Rectangle>> panels_;
    DialogConfig config_;
    bool open_ = false;
    // ListDialog sets this in its constructor, since its row texts live on the backdrop.
    bool alwaysDrawBackdrop_ = false;
    // Expires with the dialog, so a handler that destroys it is noticed.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
