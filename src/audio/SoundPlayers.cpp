/*
 * Makes the concrete player behind each sound interface, a new one per request that the caller
 * owns; the players get no shared state from here except the C64 ones, which are all handed the
 * factory's one loop-search object.
 */
#include "audio/SoundPlayers.h"

#include "audio/AdlibPlayers.h"
#include "audio/AmigaMusicPlayer.h"
#include "audio/C64Sound.h"
#include "audio/PcSpeakerMusicPlayer.h"
#include "audio/PcSpeakerSfxPlayer.h"

namespace {

class DefaultPlayerFactory final : public SoundPlayerFactory {
  public:
    std::unique_ptr<AmigaMusic> MakeAmigaMusic() override { return std::make_unique<AmigaMusicPlayer>(); }
    std::unique_ptr<PcSpeakerMusic> MakePcSpeakerMusic() override {
        return std::make_unique<PcSpeakerMusicPlayer>();
    }
    std::unique_ptr<AdlibMusic> MakeAdlibMusic() override { return std::make_unique<AdlibMusicPlayer>(); }
    // Passed as an lvalue so the member stays set: moving it out here would leave every C64 player
    // made afterwards with a null pointer.
    std::unique_ptr<C64Music> MakeC64Music() override { return std::make_unique<SidC64Music>(c64Searches_); }
    std::unique_ptr<PcSpeakerSfx> MakePcSpeakerSfx() override {
        return std::make_unique<PcSpeakerSfxPlayer>();
    }
    std::unique_ptr<AdlibSfx> MakeAdlibSfx() override { return std::make_unique<AdlibSfxPlayer>(); }
    std::unique_ptr<C64Sfx> MakeC64Sfx() override { return std::make_unique<SidC64Sfx>(c64Searches_); }
    std::unique_ptr<AdlibEngine> MakeAdlibEngine() override { return std::make_unique<AdlibEnginePlayer>(); }
    std::unique_ptr<C64Engine> MakeC64Engine() override {
        return std::make_unique<SidC64Engine>(c64Searches_);
    }

  private:
    // The AudioManager keeps its factory for the run of the game: the C64 sources it makes share
    // one loop search per program file.
    std::shared_ptr<C64LoopSearches> c64Searches_ = std::make_shared<C64LoopSearches>();
};

} // namespace

// Each call builds a separate factory with its own C64 loop searches, so C64 players share them
// only when they come from the same factory.
std::unique_ptr<SoundPlayerFactory> MakeDefaultPlayerFactory() {
    return std::make_unique<DefaultPlayerFactory>();
}
