#pragma once
// Reports one call of the sound front end to the test observer. Calls made from inside
// another reported call (an effect that plays another, a loop started by a tune loop) are
// not reported again.
#include "audio/AudioManager.h"

class AudioCallScope {
  public:
    AudioCallScope(const char* call, int id, float volume = 0.0f, int rate = 0);
    ~AudioCallScope();
    AudioCallScope(const AudioCallScope&) = delete;
    AudioCallScope& operator=(const AudioCallScope&) = delete;
};
