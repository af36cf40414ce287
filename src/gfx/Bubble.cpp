/*
 * Shows a picture with centred lines of text over it and hides both after a time limit. SetStyle
 * picks the picture and its place, RenderText lays the text out against them, and Draw paints the
 * picture first, then the text. A style change needs RenderText after it, or the text stays placed
 * for the old picture.
 */
#include "gfx/Bubble.h"

#include "app/PlayClock.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/Renderer.h"
#include "gfx/SFont/SFont.h"

#include <vector>

namespace {

struct BubbleStyle {
    int pictureId;
    SDL_Point at;
};

// The picture number stays within 0 to 2 for any style, as SetStyle uses it to index an array of
// three.
BubbleStyle StyleOf(int style) {
    switch (style) {
    case 1:
        return {0, {72, 30}};
    case 2:
        return {2, {80, 20}};
    default:
        return {1, {80, 30}};
    }
}

constexpr std::uint64_t kShowMs = 5000;

} // namespace

Bubble::Bubble(const std::string& text, int style, bool visible) {
    this->visible = visible;
    textTexture_.SetColorMod(0, 0, 0);
    SetStyle(style);
    RenderText(text);
    if (visible)
        shownAt_ = GetGameTicks();
}

Bubble::~Bubble() {
    SDL_FreeSurface(textSurface_);
}

void Bubble::SetStyle(int style) {
    style_ = style;
    const BubbleStyle s = StyleOf(style);
    anchor_ = s.at;
    background_ = LookUpAsset(Asset{kAssetPlain, 1, s.pictureId, 0});
    if (!background_) {
        // Game 2 without game 1's pictures has no bubble art: the text still shows.
        static bool told[3] = {};
        const int i = s.pictureId;
        if (!told[i]) {
            told[i] = true;
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "Bubble::SetStyle - no bubble picture %d, drawing the text alone", s.pictureId);
        }
        return;
    }
    background_->SetVisible(true);
    background_->SetPosition(s.at.x, s.at.y);
}

void Bubble::SetTextAndStyle(const std::string& text, int style) {
    SetStyle(style);
    RenderText(text);
}

// Only a change from hidden to shown restarts the time; showing a visible bubble again does not
// extend it.
void Bubble::SetVisible(bool show) {
    if (!visible && show)
        shownAt_ = GetGameTicks();
    visible = show;
}

void Bubble::RenderText(const std::string& text) {
    text_ = text;
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty text still gives one empty line, and a trailing newline adds one.
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    SFont_Font* font = LookUpMainFont();
    const int bw = background_ && background_->GetSurface() ? background_->GetSurface()->w : 0;
    int widest = 0;
    for (const std::string& line : lines) {
        const int w = SFont_TextWidth(font, line.c_str());
        if (w > widest)
            widest = w;
    }
    // Text wider than the picture overhangs it equally on both sides: with a picture 100 wide and
    // text 120 wide, width is 122, offset 11, the text starts at x 1 and the surface 11 left of
    // the picture. Without a picture, bw is 0 and the text centres on the anchor.
    const int width = bw > widest + 2 ? bw : widest + 2;
    const int offset = (width - bw) / 2;
    const int height = static_cast<int>(lines.size()) * 9 + 6;

    textTexture_.Renew();
    SDL_FreeSurface(textSurface_);
    textSurface_ = SDL_CreateRGBSurface(0, width, height, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (!textSurface_)
        return;
    SDL_FillRect(textSurface_, nullptr, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int x = (bw - SFont_TextWidth(font, lines[i].c_str())) / 2 + offset;
        SFont_Write(textSurface_, font, x, 6 + 9 * static_cast<int>(i), lines[i].c_str());
    }
    const SDL_Point at =
        background_ ? SDL_Point{background_->GetRect().x, background_->GetRect().y} : anchor_;
    textRect_ = {at.x - offset, at.y, width, height};
}

void Bubble::Draw() {
    const std::uint64_t now = GetGameTicks();
    // The first comparison keeps the unsigned subtraction from wrapping should the clock read
    // earlier than shownAt_.
    if (visible && now > shownAt_ && now - shownAt_ > kShowMs)
        SetVisible(false);
    if (!visible)
        return;
    if (background_)
        background_->Draw();
    SDL_Renderer* renderer = GetRenderer();
    if (SDL_Texture* text = textTexture_.Get(textSurface_); text && renderer)
        SDL_RenderCopy(renderer, text, nullptr, &textRect_);
}
