#pragma once
// The title sequence. For now a black screen with its name; any key or click goes on to
// name entry.
#include "scenes/StandInScene.h"

class Intro : public StandInScene {
  public:
    Intro();
    bool HandleEvent(const SDL_Event& event) override;
};
