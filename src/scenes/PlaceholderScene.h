#pragma once
// The first scene until the town scenes exist: a plain street with one hot spot.
#include "scene/Scene.h"

class PlaceholderScene : public Scene {
  public:
    PlaceholderScene();
    void Draw() override;
};
