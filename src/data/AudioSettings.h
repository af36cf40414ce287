#pragma once
// The sound-source settings: the texts stored per game and art, and choosing what plays when the
// stored choice is missing or its music is not there.
#include "audio/AudioManager.h"
#include "data/GameId.h"
#include "data/Settings.h"

#include <string>

// What the sound system has loaded; the choices depend on nothing else.
struct SoundAvailability {
    bool amigaMusic = false;
    bool pcSpeakerMusic = false;
    bool adlibMusic = false;
    bool c64Music = false;
    bool adlibPatches = false; // game 2's AdLib instrument bank

    static SoundAvailability Of(const AudioManager& audio);
};

// Exact, case-sensitive texts; an unknown or unavailable music source falls back to the default.
AudioManager::MusicSource ParseMusicSource(const std::string& text, const SoundAvailability& available,
                                           GameId game, bool dos);
AudioManager::MusicSource ParseMusicSource(const std::string& text, const AudioManager& audio, GameId game,
                                           bool dos);
// Unknown texts give the Amiga source; the sound system decides whether it can use the choice.
AudioManager::EngineSource ParseEngineSource(const std::string& text);
AudioManager::SfxSource ParseSfxSource(const std::string& text);

std::string MusicSourceName(AudioManager::MusicSource source);
// How a damaged file's line says which music plays in place of the one it cost ("using the PC
// speaker music").
std::string MusicInsteadPhrase(AudioManager::MusicSource source);
std::string EngineSourceName(AudioManager::EngineSource source);
std::string SfxSourceName(AudioManager::SfxSource source);

// The music the game's own version would play, else the first music that is there.
AudioManager::MusicSource DefaultMusicSource(const SoundAvailability& available, GameId game, bool dos);
AudioManager::MusicSource DefaultMusicSource(const AudioManager& audio, GameId game, bool dos);
// The engine and effects source text used when none is stored.
std::string DefaultSoundSourceName(const SoundAvailability& available, GameId game, bool dos);
std::string DefaultSoundSourceName(const AudioManager& audio, GameId game, bool dos);

// Sets music, engine and effects sources from this game and art's keys of `config`.
void ApplyAudioSettings(AudioManager& audio, const ConfigMap& config, GameId game, bool dos, bool startMusic);
