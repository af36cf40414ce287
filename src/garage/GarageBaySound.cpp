// The part-mount sound the workshop's jobs share: a screw's ratchet or a part's clank, each at
// a slightly different pitch every time.
#include "garage/Garage.h"

#include "audio/AudioManager.h"
#include "game/PartTables.h"

#include <random>

namespace {

constexpr int kPartMountSound = 11;

} // namespace

void Garage::PlayBaySound(bool clank) {
    if (!audio_)
        return;
    const int period = (clank ? 620 : 820) + std::uniform_int_distribution<int>(0, 49)(GetRandomEngine());
    audio_->PlaySound(kPartMountSound, clank ? 60.0f / 64.0f : 40.0f / 64.0f, 3579545 / period);
}
