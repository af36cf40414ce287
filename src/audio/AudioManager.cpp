/*
 * Runs the sound system's life cycle: choosing the player factory, opening SDL audio and the
 * one-shot device, setting volume and mute, pausing and shutting down. Initialize loads the disk
 * samples first, because the engine loop is built from sample 0. Volumes are kept as steps from 0
 * to 10 and turned into player levels here, so a player that could not be made is simply skipped
 * by its null pointer. PauseAll records what it silenced and ResumeAll wakes only that.
 * AudioCallScope, at the end, reports outermost calls to a test observer.
 */
#include "audio/AudioManager.h"

#include "audio/AudioCallScope.h"

#include <algorithm>

namespace {

// The static lives inside the function, so it is built on first use and is ready even if another
// file's static set-up calls it.
std::function<std::unique_ptr<SoundPlayerFactory>()>& TestPlayerFactory() {
    static std::function<std::unique_ptr<SoundPlayerFactory>()> make;
    return make;
}

} // namespace

void AudioManager::SetPlayerFactoryForTesting(std::function<std::unique_ptr<SoundPlayerFactory>()> make) {
    TestPlayerFactory() = std::move(make);
}

// Asks the test's function for a factory if one is set. A null result still ends in the default
// factory, through the constructor below.
AudioManager::AudioManager()
    : AudioManager(TestPlayerFactory() ? TestPlayerFactory()() : MakeDefaultPlayerFactory()) {}

AudioManager::AudioManager(std::unique_ptr<SoundPlayerFactory> playerFactory)
    : factory(playerFactory ? std::move(playerFactory) : MakeDefaultPlayerFactory()) {}

AudioManager::~AudioManager() {
    Shutdown();
}

// Each pointer is reset after closing, so a second call finds nothing left to close.
void AudioManager::Shutdown() {
    if (pcSpeakerMusic) {
        pcSpeakerMusic->Stop();
        pcSpeakerMusic->Close();
        pcSpeakerMusic.reset();
    }
    if (amigaMusic) {
        amigaMusic->Stop();
        amigaMusic->Close();
        amigaMusic.reset();
    }
    if (adlibMusic) {
        adlibMusic->Stop();
        adlibMusic->Close();
        adlibMusic.reset();
    }
    if (c64Music) {
        c64Music->Stop();
        c64Music->Clear();
        c64Music.reset();
    }
    if (engineSound) {
        engineSound->Close();
        engineSound.reset();
    }
    if (oneShotDevice != 0) {
        SDL_CloseAudioDevice(oneShotDevice);
        oneShotDevice = 0;
    }
    samples.clear();
}

// Returns false only when SDL's audio subsystem cannot start. Missing samples, engine sound or
// one-shot device are logged and the game goes on without them.
bool AudioManager::Initialize(const std::uint8_t* disk1, std::size_t size) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: Initializing...");
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to initialize SDL audio: %s", SDL_GetError());
        return false;
    }
    if (disk1 && size != 0) {
        if (!LoadSampleFile(disk1, size, "vll0.wave"))
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "Warning: Failed to load vll0.wave (engine loop and effects)");
        if (!LoadSampleFile(disk1, size, "vll1.wave"))
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Warning: Failed to load vll1.wave (music samples)");
    }

    engineSound = std::make_unique<EngineSound>();
    const AudioSample* engine = FindSample(0);
    // Every failing branch resets engineSound, so a non-null pointer means the engine loop is
    // ready for use.
    if (engine && !engine->data.empty()) {
        if (engineSound->Initialize(engine->data)) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Engine sound initialized successfully from ADF data");
        } else {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Warning: Failed to initialize engine sound");
            engineSound.reset();
        }
    } else {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Warning: No engine sample data found in ADF");
        engineSound.reset();
    }

    SDL_AudioSpec wanted{};
    wanted.freq = 22050;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 4096;
    // Without a callback SDL takes the sound from a queue that the program fills itself.
    wanted.callback = nullptr;
    SDL_AudioSpec obtained{};
    // Allowing no changes makes SDL convert to the wanted format if the hardware differs, so
    // samples can count on 22050 Hz stereo.
    oneShotDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (oneShotDevice != 0) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: One-shot audio device opened successfully");
        // SDL opens devices paused; without this call queued sound would stay silent.
        SDL_PauseAudioDevice(oneShotDevice, 0);
    } else {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Warning: Failed to open audio device for one-shots: %s",
                    SDL_GetError());
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: Loaded %zu audio samples", samples.size());
    return true;
}

bool AudioManager::HasAdlibMusic() const {
    return adlibMusic && adlibMusic->GetSongCount() > 0;
}

bool AudioManager::HasC64Music() const {
    return c64Music && c64Music->GetSongCount() > 0;
}

// The source changes only after its player is there; a refusal keeps the old source and its
// effects.
void AudioManager::SetSfxSource(SfxSource source) {
    if (source == SfxSource::Adlib && !EnsureAdlibSfx()) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "AdLib effects unavailable (%s), keeping the current ones",
                    WhyNoAdlibSfx().c_str());
        return;
    }
    if (source == SfxSource::C64 && !EnsureC64Sfx()) {
        const std::string why = c64Program.empty() ? c64Unavailable : "its audio device did not open";
        // An empty reason means the disk's own warning already told it, so the refusal stays
        // silent.
        if (!why.empty())
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                        "C64 effects unavailable (%s), keeping the current ones", why.c_str());
        return;
    }
    sfxSource = source;
    const char* name = source == SfxSource::PcSpeaker ? "pc speaker"
                       : source == SfxSource::Adlib   ? "adlib"
                       : source == SfxSource::C64     ? "c64"
                                                      : "amiga";
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: effects source is %s", name);
}

std::string AudioManager::DeviceNotOpened(const char* device) {
    const std::string reason = SDL_GetError();
    return std::string(device) + " could not be opened" + (reason.empty() ? "" : ": " + reason);
}

// The most specific reason wins: a bank left out, then a device that failed, then a guess from
// whether any patches were loaded.
std::string AudioManager::WhyNoAdlibSfx() const {
    if (!adlibRefusal.empty())
        return adlibRefusal;
    if (!adlibDeviceFailure.empty())
        return adlibDeviceFailure;
    return adlibPatches.empty() ? "no MVL.SND" : "their sound device could not be opened";
}

// Out-of-range values are clamped, so 12 is stored as 10 and gives level 1.0, while 8 gives 0.8.
void AudioManager::SetSfxVolume(int v) {
    sfxVolume = std::clamp(v, 0, 10);
    const float level = static_cast<float>(sfxVolume) / 10.0f;
    if (engineSound)
        engineSound->SetVolume(level);
    if (adlibEngine)
        adlibEngine->SetVolume(level);
    if (c64Engine)
        c64Engine->SetVolume(level);
    if (pcSpeakerSfx)
        pcSpeakerSfx->SetVolume(level);
    if (adlibSfx)
        adlibSfx->SetVolume(level);
    if (c64Sfx)
        c64Sfx->SetVolume(level);
}

float AudioManager::MusicLevel() const {
    return musicMuted ? 0.0f : static_cast<float>(musicVolume) / 10.0f;
}

// The PC speaker takes an integer gain: volume 8 gives 6400, and the top volume 10 gives 8000,
// well inside 16 bits.
std::uint16_t AudioManager::PcSpeakerGain() const {
    return static_cast<std::uint16_t>(musicMuted ? 0 : musicVolume * 800);
}

// Gives the player of the current source its level.
void AudioManager::ApplyMusicLevel() {
    switch (musicSource) {
    case MusicSource::PcSpeaker:
        if (pcSpeakerMusic)
            pcSpeakerMusic->SetGain(PcSpeakerGain());
        break;
    case MusicSource::Amiga:
        if (amigaMusic)
            amigaMusic->SetVolume(MusicLevel());
        break;
    case MusicSource::Adlib:
        if (adlibMusic)
            adlibMusic->SetVolume(MusicLevel());
        break;
    case MusicSource::C64:
        if (c64Music)
            c64Music->SetVolume(MusicLevel());
        break;
    case MusicSource::None:
        break;
    }
}

void AudioManager::SetMusicVolume(int v) {
    musicVolume = std::clamp(v, 0, 10);
    // While muted the new volume is only stored; unmuting applies it.
    if (!musicMuted)
        ApplyMusicLevel();
}

// Muting silences every music player, but unmuting raises only the current source's. The others
// get their level when SetMusicSource starts them.
void AudioManager::SetMusicMuted(bool muted) {
    const AudioCallScope report("SetMusicMuted", muted ? 1 : 0);
    musicMuted = muted;
    if (!muted) {
        ApplyMusicLevel();
        return;
    }
    if (pcSpeakerMusic)
        pcSpeakerMusic->SetGain(0);
    if (amigaMusic)
        amigaMusic->SetVolume(0.0f);
    if (adlibMusic)
        adlibMusic->SetVolume(0.0f);
    if (c64Music)
        c64Music->SetVolume(0.0f);
}

void AudioManager::PauseAll() {
    // A second pause would find the music already paused and forget that it must be resumed.
    if (paused)
        return;
    paused = true;
    musicWasPlaying = HasMusic() && !IsMusicPaused();
    if (musicWasPlaying)
        PauseMusic();
    const SDL_AudioDeviceID devices[] = {
        oneShotDevice,
        engineSound ? engineSound->GetDevice() : 0,
        adlibEngine ? adlibEngine->GetDevice() : 0,
        c64Engine ? c64Engine->GetDevice() : 0,
        pcSpeakerSfx ? pcSpeakerSfx->GetDevice() : 0,
        adlibSfx ? adlibSfx->GetDevice() : 0,
        c64Sfx ? c64Sfx->GetDevice() : 0,
    };
    pausedDevices.clear();
    for (SDL_AudioDeviceID device : devices) {
        // Devices that were already paused are not recorded, so ResumeAll does not start them by
        // mistake.
        if (device != 0 && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_PLAYING) {
            SDL_PauseAudioDevice(device, 1);
            pausedDevices.push_back(device);
        }
    }
}

void AudioManager::ResumeAll() {
    if (!paused)
        return;
    paused = false;
    if (musicWasPlaying)
        ResumeMusic();
    for (SDL_AudioDeviceID device : pausedDevices)
        SDL_PauseAudioDevice(device, 0);
    pausedDevices.clear();
}

namespace {
std::function<void(const AudioCallRecord&)> g_callObserver;
// Counts nested scopes, so a reported call that makes other reported calls is told once, under the
// outer name.
int g_callDepth = 0;
} // namespace

void AudioManager::SetCallObserverForTesting(std::function<void(const AudioCallRecord&)> observer) {
    g_callObserver = std::move(observer);
}

AudioCallScope::AudioCallScope(const char* call, int id, float volume, int rate) {
    // The depth rises even without an observer, which keeps it in step with the destructor.
    if (g_callDepth++ == 0 && g_callObserver)
        g_callObserver(AudioCallRecord{call, id, volume, rate});
}

AudioCallScope::~AudioCallScope() {
    --g_callDepth;
}
