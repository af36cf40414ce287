#pragma once
// The newspaper: front page, classified cars and parts ads.
// For now it shows its background and name until its own screen is built.
#include "scenes/StandInScene.h"

class Newspaper : public StandInScene {
  public:
    Newspaper();
    // Chooses the front page of this visit; called before the newspaper becomes current.
    void PickFrontPage();
    int GetFrontPagePicks() const { return frontPagePicks_; }

  private:
    int frontPagePicks_ = 0;
};
