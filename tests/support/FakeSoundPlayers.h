#pragma once
// Sound players that record every call instead of making sound, for tests of the
// AudioManager's choices. Calls go to one shared list as "Class::Method args".
#include "audio/AudioManager.h"
#include "audio/SoundPlayers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// SDL's error after an AdLib player refused to open.
constexpr const char* kRefusedDevice = "the test refuses this device";

struct FakeSoundWorld {
    std::vector<std::string> calls;
    // Which players agree to open. An AdLib player that refuses leaves SDL's error as a device
    // that did not open does.
    bool amigaOpens = true;
    bool pcSpeakerOpens = true;
    bool adlibOpens = true;
    bool c64Opens = true;
    // False: the AdLib effects and engine players refuse, the AdLib music still opens.
    bool adlibEffectsAndEngineOpen = true;
    // Music players: the songs they accept and report; end flags the test raises.
    bool adlibHasWinPiece = true;
    bool c64HasWinSong = true;
    bool adlibSongEnded = false;
    bool c64SongEnded = false;
    bool pcSpeakerSongEnded = false;
    int adlibCurrent = 0;
    int c64Current = 0;
    std::vector<std::string> adlibSongs;
    // Songs and win pieces by these names the AdLib player refuses: as no song, or for their
    // length.
    std::vector<std::string> adlibNoSongs;
    std::vector<std::string> adlibTooLong;
    std::vector<std::string> c64Songs;
    bool musicPaused = false;
    // Device ids the effect and engine players report.
    SDL_AudioDeviceID pcSpeakerDevice = 0;

    void Clear() { calls.clear(); }
    int Count(const std::string& prefix) const;
    bool Has(const std::string& call) const;
};

std::unique_ptr<SoundPlayerFactory> MakeFakePlayerFactory(FakeSoundWorld& world);
// The same, but the Amiga music is its own player, which takes the files as the game does and
// renders without a device (a test's dummy sound driver opens one device, which the engine
// sound takes).
std::unique_ptr<SoundPlayerFactory> MakeFakePlayerFactoryWithAmigaMusic(FakeSoundWorld& world);

// A C64 disk image holding the named programs (each a few bytes of its own).
std::vector<std::uint8_t> MakeC64Disk(const std::vector<std::string>& programs);

// An AudioManager on fake players where every source can be chosen: AdLib patches are set,
// the C64 songs and program are loaded. Initialize is not run.
std::unique_ptr<AudioManager> MakeAudioWithEverySource(FakeSoundWorld& world);

} // namespace testsupport
