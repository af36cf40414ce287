#include "scene/Zone.h"

#include <cstdint>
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
    // In 64 bits: a layout may place a zone near the end of the int range.
    return enabled_ && px >= x_ && int64_t{px} < int64_t{x_} + w_ && py >= y_ &&
           int64_t{py} < int64_t{y_} + h_;
}
