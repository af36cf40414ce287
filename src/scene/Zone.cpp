#include "scene/Zone.h"

#include <utility>

Zone::Zone(std::string id, std::string text, int x, int y, int w, int h, bool enabled)
    : id_(std::move(id)), text_(std::move(text)), x_(x), y_(y), w_(w), h_(h), enabled_(enabled) {}

void Zone::SetRect(int x, int y, int w, int h) {
    x_ = x;
    y_ = y;
    w_ = w;
    h_ = h;
}

bool Zone::Contains(int px, int py) const {
    return enabled_ && px >= x_ && px < x_ + w_ && py >= y_ && py < y_ + h_;
}
