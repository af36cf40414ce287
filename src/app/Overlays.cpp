/*
 * Builds and draws the quit dialog and the pause screen. Each is made on first use and kept in a
 * file-level pointer, so later frames only draw it. Events and drawing for the dialog do nothing
 * until it has been built, and its answers come back through the caller's flags rather than a
 * return value.
 */
#include "app/Overlays.h"

#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/ControlIcons.h"
#include "gfx/Renderer.h"
#include "gfx/SFont/SFont.h"
#include "ui/Dialog.h"

#include <memory>

namespace {

std::unique_ptr<Dialog> g_quitDialog;
std::unique_ptr<Bitmap> g_pauseBanner;

// The controller's menu (start) button, white on black; a new surface or null.
SDL_Surface* StartButtonIcon() {
    return icons::MakeStrip({{icons::kControllerSheet, 14}}, {255, 255, 255, 255}, {0, 0, 0, 255});
}

} // namespace

Dialog* QuitConfirmDialog(bool* open, bool* quit) {
    if (g_quitDialog)
        return g_quitDialog.get();
    DialogConfig config;
    config.font = LookUpMainFont();
    // Centred in the 320 by 200 picture: (320 - 160) / 2 = 80 and (200 - 46) / 2 = 77. The buttons
    // span 88 to 154 and 166 to 232, leaving 8 pixels at either side.
    config.rect = {80, 77, 160, 46};
    config.fillColor = {144, 144, 144, 255};
    config.borderColor = {255, 255, 255, 255};
    config.colorScheme = 7;
    config.panels = {{80, 77, 160, 46}};
    config.texts = {{{80, 83, 160, 10}, "Really quit?", {255, 255, 255, 255}, true}};
    ButtonConfig quitButton;
    quitButton.text = "Quit";
    quitButton.rect = {88, 101, 66, 16};
    quitButton.id = 0;
    quitButton.isDefault = true;
    quitButton.textColor = {0, 0, 0, 255};
    quitButton.faceColor = {144, 144, 144, 255};
    quitButton.borderColor = {0, 0, 0, 255};
    // Copied for its colours, so the default mark has to be taken off again below.
    ButtonConfig forget = quitButton;
    forget.text = "Forget it";
    forget.rect = {166, 101, 66, 16};
    forget.id = 1;
    forget.isDefault = false;
    forget.isCancel = true;
    config.buttons = {quitButton, forget};
    // The pointers are captured by value and used long after this call returns. Either button
    // clears the open flag; only id 0 sets the quit flag, and nothing here sets it back to false.
    config.onButtonPressed = [open, quit](int id) {
        *open = false;
        if (id == 0)
            *quit = true;
    };
    config.onClose = [open] { *open = false; };
    g_quitDialog = std::make_unique<Dialog>(config);
    return g_quitDialog.get();
}

void OpenQuitDialog(bool* open, bool* quit) {
    *open = true;
    QuitConfirmDialog(open, quit)->Show();
}

void QuitDialogHandleEvent(const SDL_Event& event) {
    if (g_quitDialog)
        g_quitDialog->HandleEvent(event);
}

void DrawQuitDialog() {
    if (g_quitDialog)
        g_quitDialog->Draw();
}

// The font must not be null, and the caller frees the returned surface. Without an icon its width
// and height count as 0 and the two text parts simply join up.
SDL_Surface* RenderPauseBanner(SFont_Font* font) {
    SDL_Surface* icon = StartButtonIcon();
    const int iconW = icon ? icon->w : 0;
    const int iconH = icon ? icon->h : 0;
    const int lineH = SFont_TextHeight(font);
    const int rowH = lineH > iconH ? lineH : iconH;
    const int width2 = SFont_TextWidth(font, "Press P or ") + iconW + SFont_TextWidth(font, " to unpause");
    SDL_Surface* s = SDL_CreateRGBSurface(0, 320, rowH + lineH + 6, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    if (!s) {
        SDL_FreeSurface(icon);
        return nullptr;
    }
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    SFont_Write(s, font, (320 - SFont_TextWidth(font, "PAUSED")) / 2, 0, "PAUSED");
    // The second row starts 6 pixels below the first, and text and icon are each centred in its
    // height. With text 8 high and an icon 12 high, the text goes to 2 + 8 + 6 = 16 and the icon
    // to 14, ending at the surface's height of 26.
    const int y2 = (rowH - lineH) / 2 + lineH + 6;
    int x = (320 - width2) / 2;
    SFont_Write(s, font, x, y2, "Press P or ");
    x += SFont_TextWidth(font, "Press P or ");
    if (icon) {
        // Copies the icon's pixels as they are, alpha included, instead of mixing them with the
        // transparent background.
        SDL_SetSurfaceBlendMode(icon, SDL_BLENDMODE_NONE);
        SDL_Rect at{x, (rowH - iconH) / 2 + lineH + 6, iconW, iconH};
        SDL_BlitSurface(icon, nullptr, s, &at);
        SDL_FreeSurface(icon);
        x += iconW;
    }
    SFont_Write(s, font, x, y2, " to unpause");
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    return s;
}

void DrawPauseOverlay() {
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    const SDL_Rect all{0, 0, 320, 200};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // The veil goes on before the banner so that it darkens only the scene: at alpha 160 a white
    // pixel drops from 255 to about 95.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 160);
    SDL_RenderFillRect(renderer, &all);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);

    // If the font or the surface is not to be had, only the veil shows and the next call tries
    // again.
    if (!g_pauseBanner) {
        SFont_Font* font = LookUpMainFont();
        if (!font)
            return;
        SDL_Surface* banner = RenderPauseBanner(font);
        if (!banner)
            return;
        g_pauseBanner = std::make_unique<Bitmap>();
        g_pauseBanner->LoadFromSurface(banner);
        g_pauseBanner->SetPosition(0, (200 - banner->h) / 2);
        g_pauseBanner->SetVisible(true);
        SDL_FreeSurface(banner);
    }
    g_pauseBanner->Draw();
}
