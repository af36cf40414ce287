#include "audio/AudioManager.h"

#include <SDL.h>

#include <algorithm>

AudioManager::AudioManager() = default;
AudioManager::~AudioManager() = default;

bool AudioManager::Initialize(const std::uint8_t*, std::size_t) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: Initializing...");
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to initialize SDL audio: %s", SDL_GetError());
        return false;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: Loaded %zu audio samples", std::size_t{0});
    return true;
}

void AudioManager::InitAmigaMusic(const std::uint8_t*, std::size_t, bool) {}
void AudioManager::LoadPcSpeakerMusic(const std::uint8_t*, std::size_t) {}
bool AudioManager::LoadAdlibBank(const std::uint8_t*, std::size_t) {
    return false;
}
bool AudioManager::AddAdlibSong(const std::string&, const std::uint8_t*, std::size_t) {
    return false;
}
bool AudioManager::SetAdlibWinPiece(const std::string&, const std::uint8_t*, std::size_t) {
    return false;
}
bool AudioManager::LoadC64Music(const std::vector<std::uint8_t>&) {
    return false;
}

void AudioManager::SetMusicSource(MusicSource source, bool) {
    musicSource = source;
}
void AudioManager::SetEngineSource(EngineSource source) {
    engineSource = source;
}
void AudioManager::SetSfxSource(SfxSource source) {
    sfxSource = source;
}
void AudioManager::SetSfxVolume(int v) {
    sfxVolume = std::clamp(v, 0, 10);
}
void AudioManager::SetMusicVolume(int v) {
    musicVolume = std::clamp(v, 0, 10);
}

void AudioManager::PauseAll() {
    paused = true;
}
void AudioManager::ResumeAll() {
    paused = false;
}

void AudioManager::PlaySound(SoundId, float, int) {}
void AudioManager::StartLoop(int loopType, float) {
    engineLoopRunning = loopType == 0;
}
void AudioManager::StopLoop(int) {
    engineLoopRunning = false;
}
void AudioManager::SetEnginePeriod(std::int16_t period, int volume) {
    fixedPeriod = period;
    fixedPeriodVolume = volume;
}
