/*
 * Draws a block of text lines at the upper right of the 320-pixel-wide screen. Clear and AddLine
 * only change the list and mark it dirty; the next Draw with lines present has Refresh render them
 * once, and later frames reuse the result.
 */
#include "scene/DebugPanels.h"

#include "gfx/SFont/SFont.h"

DebugOverlay::DebugOverlay(SFont_Font* font) : font_(font) {
    visible = true;
}

void DebugOverlay::Clear() {
    lines_.clear();
    dirty_ = true;
}

void DebugOverlay::AddLine(const std::string& text) {
    lines_.push_back(text);
    dirty_ = true;
}

void DebugOverlay::Refresh() {
    const int lineHeight = SFont_TextHeight(font_);
    int textWidth = 0;
    for (const std::string& line : lines_) {
        const int w = SFont_TextWidth(font_, line.c_str());
        if (w > textWidth)
            textWidth = w;
    }
    const int textHeight = static_cast<int>(lines_.size()) * lineHeight;
    // The panel grows at once but shrinks only below 70 percent of its width, which stops it from
    // jittering as figures change. From 300, a text width of 250 keeps 300, while 209 shrinks it
    // to 209.
    const int width = textWidth > 200 ? textWidth : 200;
    // The panel does not shrink for small changes.
    if (width >= width_ || width * 10 < width_ * 7)
        width_ = width;
    const int w = width_ + 2 * margin_;
    const int h = textHeight + 2 * margin_;
    if (!surface_ || surface_->w != w || surface_->h != h) {
        SDL_FreeSurface(surface_);
        surface_ = SDL_CreateRGBSurface(0, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    }
    // Leaves the overlay dirty, so the next Draw tries again.
    if (!surface_)
        return;
    OwnSurface();
    // The surface is reused while its size stays the same, so the old text has to be painted over
    // first.
    SDL_FillRect(surface_, nullptr,
                 SDL_MapRGBA(surface_->format, background_.r, background_.g, background_.b, background_.a));
    for (std::size_t i = 0; i < lines_.size(); ++i)
        SFont_Write(surface_, font_, margin_, margin_ + static_cast<int>(i) * lineHeight, lines_[i].c_str());
    UpdateTexture();
    SetPosition(320 - w, margin_);
    SetSize(w, h);
    source_ = {0, 0, w, h};
    dirty_ = false;
}

void DebugOverlay::Draw() {
    if (lines_.empty())
        return;
    if (dirty_)
        Refresh();
    Bitmap::Draw();
}
