/*
 * Turns stored setting texts into music, engine and effects sources and back, and picks defaults
 * from what is loaded. ApplyAudioSettings ties it together: it takes one SoundAvailability
 * snapshot, reads the three texts for the game and art, parses them and sets the sources. A music
 * text counts only when its music is loaded, while engine and effects texts are parsed without
 * that check. The overloads that take an AudioManager make a snapshot and call their counterpart,
 * so the rules stand in one place.
 */
#include "data/AudioSettings.h"

using MusicSource = AudioManager::MusicSource;
using EngineSource = AudioManager::EngineSource;
using SfxSource = AudioManager::SfxSource;

SoundAvailability SoundAvailability::Of(const AudioManager& audio) {
    SoundAvailability available;
    available.amigaMusic = audio.HasAmigaMusic();
    available.pcSpeakerMusic = audio.HasPcSpeakerMusic();
    available.adlibMusic = audio.HasAdlibMusic();
    available.c64Music = audio.HasC64Music();
    available.adlibPatches = audio.HasAdlibPatches();
    return available;
}

// The order of the tests is the order of preference. With both AdLib and PC speaker music loaded,
// DOS game 2 gets AdLib and DOS game 1 gets the PC speaker; without `dos`, Amiga music comes first
// if it is there.
MusicSource DefaultMusicSource(const SoundAvailability& available, GameId game, bool dos) {
    if (dos && game == kGame2 && available.adlibMusic)
        return MusicSource::Adlib;
    if (dos && available.pcSpeakerMusic)
        return MusicSource::PcSpeaker;
    if (available.amigaMusic)
        return MusicSource::Amiga;
    // With `dos` set, PC speaker music has already been returned above, so this test can succeed
    // only for the Amiga art.
    if (available.pcSpeakerMusic)
        return MusicSource::PcSpeaker;
    if (available.adlibMusic)
        return MusicSource::Adlib;
    if (available.c64Music)
        return MusicSource::C64;
    return MusicSource::None;
}

MusicSource DefaultMusicSource(const AudioManager& audio, GameId game, bool dos) {
    return DefaultMusicSource(SoundAvailability::Of(audio), game, dos);
}

std::string DefaultSoundSourceName(const SoundAvailability& available, GameId game, bool dos) {
    if (!dos)
        return "amiga";
    // The instrument bank decides here, not the AdLib songs, so game 2 can default to AdLib
    // effects while its music default is another source.
    return game == kGame2 && available.adlibPatches ? "adlib" : "pcspeaker";
}

std::string DefaultSoundSourceName(const AudioManager& audio, GameId game, bool dos) {
    return DefaultSoundSourceName(SoundAvailability::Of(audio), game, dos);
}

// PC speaker music is stored as "dos", unlike the "pcspeaker" of the engine and effects texts. An
// empty text matches no test and so gives the default.
MusicSource ParseMusicSource(const std::string& text, const SoundAvailability& available, GameId game,
                             bool dos) {
    if (text == "amiga" && available.amigaMusic)
        return MusicSource::Amiga;
    if (text == "dos" && available.pcSpeakerMusic)
        return MusicSource::PcSpeaker;
    if (text == "adlib" && available.adlibMusic)
        return MusicSource::Adlib;
    if (text == "c64" && available.c64Music)
        return MusicSource::C64;
    return DefaultMusicSource(available, game, dos);
}

MusicSource ParseMusicSource(const std::string& text, const AudioManager& audio, GameId game, bool dos) {
    return ParseMusicSource(text, SoundAvailability::Of(audio), game, dos);
}

// An empty text would give Amiga even in DOS art, so ApplyAudioSettings puts its fallback text in
// first.
EngineSource ParseEngineSource(const std::string& text) {
    if (text == "adlib")
        return EngineSource::Adlib;
    if (text == "pcspeaker")
        return EngineSource::PcSpeaker;
    if (text == "c64")
        return EngineSource::C64;
    return EngineSource::Amiga;
}

SfxSource ParseSfxSource(const std::string& text) {
    if (text == "pcspeaker")
        return SfxSource::PcSpeaker;
    if (text == "adlib")
        return SfxSource::Adlib;
    if (text == "c64")
        return SfxSource::C64;
    return SfxSource::Amiga;
}

// These texts must stay the ones ParseMusicSource compares with, or a saved choice would not be
// recognised when read back.
std::string MusicSourceName(MusicSource source) {
    switch (source) {
    case MusicSource::PcSpeaker:
        return "dos";
    case MusicSource::Amiga:
        return "amiga";
    case MusicSource::Adlib:
        return "adlib";
    case MusicSource::C64:
        return "c64";
    default:
        // ParseMusicSource has no test for "none", so this text read back gives the default music.
        return "none";
    }
}

std::string EngineSourceName(EngineSource source) {
    switch (source) {
    case EngineSource::Adlib:
        return "adlib";
    case EngineSource::PcSpeaker:
        return "pcspeaker";
    case EngineSource::C64:
        return "c64";
    default:
        return "amiga";
    }
}

std::string SfxSourceName(SfxSource source) {
    switch (source) {
    case SfxSource::PcSpeaker:
        return "pcspeaker";
    case SfxSource::Adlib:
        return "adlib";
    case SfxSource::C64:
        return "c64";
    default:
        return "amiga";
    }
}

void ApplyAudioSettings(AudioManager& audio, const ConfigMap& config, GameId game, bool dos,
                        bool startMusic) {
    // Taken once, so the music choice and the fallback text rest on the same state.
    const SoundAvailability available = SoundAvailability::Of(audio);
    const std::string fallback = DefaultSoundSourceName(available, game, dos);
    const std::string engine = GetModeConfigValue(config, game, dos, "engine_source");
    const std::string sfx = GetModeConfigValue(config, game, dos, "sfx_source");
    const std::string music = GetModeConfigValue(config, game, dos, "music_source");
    // Music needs no fallback text, since the parser works out the default itself from the
    // snapshot.
    audio.SetMusicSource(ParseMusicSource(music, available, game, dos), startMusic);
    // The fallback replaces only an empty text. In DOS game 1 an empty text becomes "pcspeaker",
    // but an unknown one such as "abc" goes to the parser as it is and gives Amiga.
    audio.SetEngineSource(ParseEngineSource(engine.empty() ? fallback : engine));
    const SfxSource sfxSource = ParseSfxSource(sfx.empty() ? fallback : sfx);
    // The refused bank's file has told why there are no AdLib effects; the current ones stay.
    if (sfxSource != SfxSource::Adlib || !audio.AdlibBankRefused())
        audio.SetSfxSource(sfxSource);
}

std::string MusicInsteadPhrase(MusicSource source) {
    switch (source) {
    case MusicSource::PcSpeaker:
        return "using the PC speaker music";
    case MusicSource::Amiga:
        return "using the Amiga music";
    case MusicSource::Adlib:
        return "using the AdLib music";
    case MusicSource::C64:
        return "using the C64 music";
    default:
        return "no other music plays";
    }
}
