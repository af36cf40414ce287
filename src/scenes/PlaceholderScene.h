#pragma once
// The first scene until the town scenes exist: a plain backdrop.
#include "scene/Scene.h"

class PlaceholderScene : public Scene {
public:
    void Draw() override;
};
