/*
 * Renders text of one or more lines into the bitmap's surface and makes a texture of it. Init must
 * come before SetText, as it supplies the font and the line height that set the size of the
 * picture. Each SetText splits the text, measures it and replaces the surface.
 */
#include "gfx/Label.h"

#include "gfx/SFont/SFont.h"

Label::Label(const Label& other)
    : Bitmap(other), font_(other.font_), color_(other.color_), lineHeight_(other.lineHeight_),
      lines_(other.lines_) {}

void Label::Init(SFont_Font* font, int x, int y, int color) {
    font_ = font;
    color_ = color;
    lineHeight_ = SFont_TextHeight(font);
    Bitmap::SetPosition(x, y);
    visible = true;
}

// An empty line in the middle is kept, but a final line break adds none: "a\n\nb" gives three
// lines, "a\n" one, and empty text none.
void Label::SplitLines(const std::string& text) {
    lines_.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines_.push_back(text.substr(start));
            break;
        }
        lines_.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void Label::SetText(const std::string& text, bool centered, int width) {
    SplitLines(text);
    const int height = lineHeight_ * static_cast<int>(lines_.size());
    int contentWidth = 0;
    for (const std::string& line : lines_) {
        const int w = SFont_TextWidth(font_, line.c_str());
        if (w > contentWidth)
            contentWidth = w;
    }
    const int surfaceWidth = width > 0 ? width : contentWidth + 2;
    SDL_Surface* s =
        SDL_CreateRGBSurface(0, surfaceWidth, height, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (!s) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Label::SetText: no surface for %dx%d: %s", surfaceWidth,
                     height, SDL_GetError());
        return;
    }
    // The old surface goes only once the new one exists, so a failure above keeps the old picture,
    // though lines_ already holds the new text.
    SDL_FreeSurface(surface_);
    surface_ = s;
    Bitmap::SetSize(surfaceWidth, height);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    if (font_) {
        // The font is shared, so its tint is set for this text only and returned to white below. A
        // colour of 0xFF8000 gives 255, 128, 0.
        SDL_SetSurfaceColorMod(font_->surface, (color_ >> 16) & 0xFF, (color_ >> 8) & 0xFF, color_ & 0xFF);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            int x = 0;
            if (centered && width > 0)
                x += (width - SFont_TextWidth(font_, lines_[i].c_str())) / 2;
            SFont_Write(s, font_, x, static_cast<int>(i) * lineHeight_, lines_[i].c_str());
        }
        SDL_SetSurfaceColorMod(font_->surface, 255, 255, 255);
    }
    MakeTexture();
}
