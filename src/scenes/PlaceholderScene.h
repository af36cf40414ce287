#pragma once
// The first scene until the town scenes exist: the game's first background picture with
// a few of its other pictures laid over it, and one hot spot.
#include "scene/Scene.h"

class PlaceholderScene : public Scene {
  public:
    PlaceholderScene();
    void Draw() override;
};
