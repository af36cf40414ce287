#pragma once
// What the town scenes and the garage show until their own screens exist: their
// background picture (when the game's library holds it) and their name on the status line. The scenes a car drives into stand in on a CarScene.
#include "scene/CarScene.h"
#include "scene/Scene.h"

#include <string>

template <class Base> class StandInSceneOf : public Base {
  public:
    // `background` is a lib.p picture of `game` (0 game 1, 1 game 2); id 0 means none.
    StandInSceneOf(std::string name, int background, int game);
    // The same scene with one picture per game (game 1's, game 2's).
    StandInSceneOf(std::string name, int game1Background, int game2Background, bool perGame);

    void Init(bool debug) override;

    const std::string& GetName() const { return name_; }

  private:
    std::string name_;
    int picture_[2] = {0, 0};
    int pictureGame_[2] = {0, 1};
};

extern template class StandInSceneOf<Scene>;
extern template class StandInSceneOf<CarScene>;

using StandInScene = StandInSceneOf<Scene>;
using CarStandInScene = StandInSceneOf<CarScene>;
