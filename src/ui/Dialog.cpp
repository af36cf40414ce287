/*
 * Runs a dialog built from a config: it draws panels, pictures, buttons and text, and turns input
 * into the config's callbacks. The constructor makes the panels and buttons and paints fills and
 * texts once onto a backdrop surface, which Draw then lays over the rest. Show and Hide switch
 * open_ and the visibility of the parts together, and a closed dialog neither draws nor takes
 * events. Callbacks may destroy the dialog, so they are run from copies, and HandleEvent watches
 * alive_ before it touches a member again.
 */
#include "ui/Dialog.h"

#include "gfx/AnimatedBitmap.h"
#include "gfx/DosColors.h"
#include "gfx/SFont/SFont.h"

#include <algorithm>

namespace {

bool HasArea(const SDL_Rect& r) {
    return r.w > 0 && r.h > 0;
}

// The right and bottom edges are outside: a rectangle at x 34 with width 252 holds x 34 to 285,
// and 286 is out.
bool Outside(const SDL_Rect& r, int x, int y) {
    return x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h;
}

} // namespace

// Cuts an image lying at `area` down to `clip`, taking one source pixel per screen pixel. With
// area {10, 10, 50, 50} and clip {30, 0, 100, 40}, dest becomes {30, 10, 30, 30} and source {20,
// 0, 30, 30}. Without overlap both become empty.
void ClipDialogImage(DialogImage& image, const SDL_Rect& clip, const SDL_Rect& area) {
    SDL_Rect visible;
    if (SDL_IntersectRect(&area, &clip, &visible)) {
        image.dest = visible;
        image.source = {visible.x - area.x, visible.y - area.y, visible.w, visible.h};
    } else {
        image.dest = {0, 0, 0, 0};
        image.source = {0, 0, 0, 0};
    }
}

Dialog::Dialog(DialogConfig config) : config_(std::move(config)) {
    backdrop_.SetPosition(0, 0);
    backdrop_.SetVisible(true);
    for (const SDL_Rect& panel : config_.panels)
        AddRectangle(panel, config_.fillColor, config_.borderColor);
    for (const ButtonConfig& button : config_.buttons)
        AddButton(button);
    for (Button* extra : config_.extraButtons)
        buttons_.emplace_back(extra);
    // The dialog owns them now; the copy in the config must not be used to free them again.
    config_.extraButtons.clear();
    // Fills go onto the backdrop before the texts, which would otherwise be painted over.
    for (const SDL_Rect& fill : config_.fills)
        FillArea(fill, config_.borderColor);

    SFont_Font* font = config_.font;
    SDL_Surface* backdrop = backdrop_.GetSurface();
    if (font && backdrop) {
        for (const DialogTextConfig& text : config_.texts) {
            int x = text.rect.x;
            // Centres within the rectangle: at x 38 and width 248, a text 100 wide starts at 38 +
            // 74 = 112.
            if (text.centered)
                x += (text.rect.w - SFont_TextWidth(font, text.text.c_str())) / 2;
            const SDL_Color c =
                config_.panels.empty() ? text.color : MapDialogTextColor(GetColorScheme(), text.color);
            // The tint sits on the font's own surface, so it is set back to white after each text;
            // otherwise the next user of the font would inherit it.
            SDL_SetSurfaceColorMod(font->surface, c.r, c.g, c.b);
            SFont_Write(backdrop, font, x, text.rect.y, text.text.c_str());
            SDL_SetSurfaceColorMod(font->surface, 255, 255, 255);
        }
    }
    backdrop_.UpdateTexture();

    images_ = config_.images;
    for (auto& [name, image] : images_) {
        if (!image.bitmap)
            continue;
        // An image without a source region is drawn whole, stretched to dest. One with a region
        // keeps its bitmap's size and goes through DrawRegion.
        if (!HasArea(image.source)) {
            image.bitmap->SetPosition(image.dest.x, image.dest.y);
            image.bitmap->SetSize(image.dest.w, image.dest.h);
        }
        image.bitmap->SetVisible(true);
    }
}

Dialog::~Dialog() = default;

void Dialog::AddButton(ButtonConfig config) {
    if (!config.onClick) {
        // The id is copied out because config is moved into the button. The handler holds `this`,
        // so the dialog must stay at its address while its buttons live.
        const int id = config.id;
        config.onClick = [this, id] { NotifyButtonPressed(id); };
    }
    buttons_.push_back(std::make_unique<Button>(std::move(config)));
}

void Dialog::AddRectangle(const SDL_Rect& rect, const SDL_Color& fill, const SDL_Color& border) {
    RectangleConfig rc;
    rc.rect = rect;
    rc.fillColor = MapDialogFillColor(GetColorScheme(), fill);
    rc.borderColor = MapDialogBorderColor(GetColorScheme(), border);
    rc.borderInset = 1;
    panels_.push_back(std::make_unique<Rectangle>(rc));
}

void Dialog::FillArea(const SDL_Rect& rect, const SDL_Color& color) {
    SDL_Surface* s = backdrop_.GetSurface();
    if (!s)
        return;
    const SDL_Color c = MapDialogBorderColor(GetColorScheme(), color);
    SDL_Rect r = rect;
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, c.r, c.g, c.b));
    backdrop_.UpdateTexture();
}

int Dialog::GetColorScheme() const {
    return GetDialogColorScheme(config_.colorScheme, config_.fillColor);
}

void Dialog::NotifyButtonPressed(int id) {
    // Run a copy: the handler may destroy this dialog, and with it the original.
    if (auto onButtonPressed = config_.onButtonPressed)
        onButtonPressed(id);
}

DialogImage* Dialog::FindImage(const std::string& name) {
    auto it = images_.find(name);
    return it == images_.end() ? nullptr : &it->second;
}

// With duplicate ids the first zone wins. The pointer leads into config_.zones and lasts only
// while that list is unchanged.
Zone* Dialog::FindZone(const std::string& id) {
    for (Zone& zone : config_.zones)
        if (zone.GetId() == id)
            return &zone;
    return nullptr;
}

// Buttons come first, then zones; hidden or empty buttons and disabled zones are left out.
std::vector<SDL_Rect> Dialog::GetNavRects() const {
    std::vector<SDL_Rect> rects;
    for (const auto& button : buttons_)
        if (button->IsVisible() && HasArea(button->GetRect()))
            rects.push_back(button->GetRect());
    for (const Zone& zone : config_.zones)
        if (zone.IsEnabled())
            rects.push_back(zone.GetRect());
    return rects;
}

void Dialog::WriteText(const std::string& text, int x, int y) {
    SFont_Write(backdrop_.GetSurface(), config_.font, x, y, text.c_str());
}

void Dialog::Draw() {
    if (!open_)
        return;
    for (const auto& panel : panels_)
        panel->Draw();

    std::vector<DialogImage*> sorted;
    for (auto& [name, image] : images_)
        sorted.push_back(&image);
    // Lower layers are drawn first, and a stable sort keeps the order of images_ within a layer.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DialogImage* a, const DialogImage* b) { return a->layer < b->layer; });
    // Animations advance a fixed sixtieth of a second per Draw, so their speed follows the drawing
    // rate. A null bitmap simply fails the cast.
    for (DialogImage* image : sorted)
        if (auto* animated = dynamic_cast<AnimatedBitmap*>(image->bitmap))
            animated->Update(1.0f / 60.0f);
    for (DialogImage* image : sorted) {
        if (!image->bitmap)
            continue;
        if (!HasArea(image->source)) {
            // Set again on each draw, so a dest changed through FindImage takes effect.
            image->bitmap->SetPosition(image->dest.x, image->dest.y);
            image->bitmap->SetSize(image->dest.w, image->dest.h);
            image->bitmap->Draw();
        } else if (image->bitmap->IsVisible()) {
            image->bitmap->DrawRegion(image->source, image->dest);
        }
    }

    for (const auto& button : buttons_)
        button->Draw();
    // The backdrop comes last, so its text lies over the buttons and pictures.
    if (alwaysDrawBackdrop_ || !config_.panels.empty() || !config_.texts.empty() || !config_.fills.empty())
        backdrop_.Draw();
}

void Dialog::Show() {
    open_ = true;
    backdrop_.SetVisible(true);
    for (const auto& panel : panels_)
        panel->SetVisible(true);
    for (const auto& button : buttons_)
        button->SetVisible(true);
    for (auto& [name, image] : images_)
        if (image.bitmap)
            image.bitmap->SetVisible(true);
}

void Dialog::Hide() {
    open_ = false;
    backdrop_.SetVisible(false);
    for (const auto& panel : panels_)
        panel->SetVisible(false);
    for (const auto& button : buttons_)
        button->SetVisible(false);
    // Visibility is set on the bitmap itself, so anything else that uses the same bitmap sees the
    // change.
    for (auto& [name, image] : images_)
        if (image.bitmap)
            image.bitmap->SetVisible(false);
}

bool Dialog::HandleEvent(const SDL_Event& event) {
    if (!open_)
        return false;
    // A handler may destroy this dialog (scenes rebuild dialogs from their buttons):
    // stop as soon as that happens, the event counts as consumed.
    const std::weak_ptr<int> alive = alive_;
    bool consumed = false;

    // An index stays valid if a handler adds buttons and the vector moves its storage.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->HandleEvent(event);
        if (alive.expired())
            return true;
    }

    // Returns straight after Activate without stepping the loop, since the handler may have
    // destroyed the buttons.
    auto activateFirst = [this](auto pred) {
        for (const auto& button : buttons_) {
            if (pred(*button)) {
                button->Activate();
                return true;
            }
        }
        return false;
    };

    if (event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_RETURN) {
            consumed = true;
            activateFirst([](const Button& b) { return b.IsDefault(); });
            if (alive.expired())
                return true;
        } else if (key == SDLK_ESCAPE) {
            consumed = true;
            // A cancel button takes precedence over onClose. Once one has been activated, config_
            // is not read, which matters if the dialog is gone.
            if (!activateFirst([](const Button& b) { return b.IsCancel(); }) && config_.onClose) {
                auto onClose = config_.onClose;
                onClose();
            }
            if (alive.expired())
                return true;
        }
        if (activateFirst([key](const Button& b) { return b.HasHotkey(key); }))
            consumed = true;
        if (alive.expired())
            return true;
    }

    // A press of any mouse button outside the dialog closes it. The return follows at once because
    // onClose may destroy the dialog.
    if (config_.onClose && event.type == SDL_MOUSEBUTTONDOWN &&
        Outside(config_.rect, event.button.x, event.button.y)) {
        auto onClose = config_.onClose;
        onClose();
        return true;
    }

    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT && config_.onZoneClick) {
        for (Zone& zone : config_.zones) {
            if (zone.Contains(event.button.x, event.button.y)) {
                auto onZoneClick = config_.onZoneClick;
                onZoneClick(zone);
                return true;
            }
        }
    }

    if (event.type == SDL_MOUSEMOTION) {
        // Only the first zone under the pointer is reported, so overlapping zones depend on their
        // order. The handler gets a copy, and the loop ends without reading the zones again.
        for (const Zone& zone : config_.zones) {
            if (zone.Contains(event.motion.x, event.motion.y)) {
                if (config_.onZoneHover) {
                    Zone copy = zone;
                    auto onZoneHover = config_.onZoneHover;
                    onZoneHover(copy);
                }
                break;
            }
        }
    }

    // An open dialog consumes all these mouse events, even where nothing was hit. Only locals and
    // the event are read from here on.
    if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
        event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL)
        consumed = true;
    return consumed;
}
