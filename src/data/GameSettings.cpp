#include "data/GameSettings.h"

#include "audio/AudioManager.h"
#include "data/AudioSettings.h"
#include "data/Settings.h"

#include <SDL.h>

#include <algorithm>
#include <optional>

namespace {

struct FlagKey {
    const char* key;
    bool GameSettings::*flag;
};

// Load order; uncap_top_speed and vl2_fix_bugs are handed on right after they are read.
constexpr FlagKey kFlagKeys[] = {
    {"debug_show_zone_overlays", &GameSettings::debugShowZoneOverlays},
    {"hill_occlusion", &GameSettings::hillOcclusion},
    {"skip_intro", &GameSettings::skipIntro},
    {"extra_animations", &GameSettings::extraAnimations},
    {"better_clickboxes", &GameSettings::betterClickboxes},
    {"analog_steering", &GameSettings::analogSteering},
    {"uncap_top_speed", &GameSettings::uncapTopSpeed},
    {"vl2_fix_bugs", &GameSettings::vl2FixBugs},
    {"smooth_racing", &GameSettings::smoothRacing},
};

// The key's number; nothing when absent. A value that is not a number counts as absent, with a
// warning, so one hand-edited line cannot stop the keys after it from loading (and then be
// lost from the file at the next save).
std::optional<int> ReadInt(const ConfigMap& config, const char* key) {
    const auto it = config.find(key);
    if (it == config.end())
        return std::nullopt;
    const std::optional<int> value = ParseConfigInt(it->second);
    if (!value)
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Config: %s=%s is not a number, using the default", key,
                    it->second.c_str());
    return value;
}

// A bad value means the default, which for every flag is off.
void ReadFlag(const ConfigMap& config, const char* key, bool& flag) {
    if (config.count(key))
        flag = ReadInt(config, key).value_or(0) != 0;
}

std::string OnOff(bool on) {
    return on ? "1" : "0";
}

// Volumes that are stored, then the music, engine and effects sources.
void ApplySoundSettings(const ConfigMap& config, const GameSettings& settings, const SettingsLinks& links) {
    if (!links.audio)
        return;
    if (const auto volume = ReadInt(config, "sfx_volume"))
        links.audio->SetSfxVolume(*volume);
    if (const auto volume = ReadInt(config, "music_volume"))
        links.audio->SetMusicVolume(*volume);
    if (const auto muted = ReadInt(config, "music_muted"))
        links.audio->SetMusicMuted(*muted != 0);
    ApplyAudioSettings(*links.audio, config, links.game, links.dos, settings.skipIntro);
}

} // namespace

void LoadGameSettings(GameSettings& settings, const SettingsLinks& links) {
    const ConfigMap config = LoadConfig();
    if (config.empty()) {
        ApplySoundSettings(config, settings, links);
        return;
    }

    for (const FlagKey& entry : kFlagKeys) {
        ReadFlag(config, entry.key, settings.*entry.flag);
        if (entry.flag == &GameSettings::uncapTopSpeed && links.setUncapTopSpeed)
            links.setUncapTopSpeed(settings.uncapTopSpeed);
        if (entry.flag == &GameSettings::vl2FixBugs && links.setVl2FixBugs)
            links.setVl2FixBugs(settings.vl2FixBugs);
    }

    if (config.count("record_scale"))
        settings.recordScale = std::clamp(ReadInt(config, "record_scale").value_or(2), 1, 4);
    if (const auto speed = ReadInt(config, "race_speed"); speed && links.setRaceSpeed)
        links.setRaceSpeed(*speed);

    for (CarSetSetting& set : settings.carSets) {
        if (!set.builtIn)
            ReadFlag(config, ("car_set_" + set.id).c_str(), set.enabled);
    }

    ApplySoundSettings(config, settings, links);
}

void LoadSoundSettings(const GameSettings& settings, const SettingsLinks& links) {
    ApplySoundSettings(LoadConfig(), settings, links);
}

void SaveGameSettings(const GameSettings& settings, const SettingsLinks& links) {
    ConfigMap config = LoadConfig();

    for (const CarSetSetting& set : settings.carSets) {
        if (!set.builtIn)
            config["car_set_" + set.id] = OnOff(set.enabled);
    }

    if (const AudioManager* audio = links.audio) {
        config["sfx_volume"] = std::to_string(audio->GetSfxVolume());
        config["music_volume"] = std::to_string(audio->GetMusicVolume());
        config["music_muted"] = OnOff(audio->IsMusicMuted());
        // Left over from before the sources were kept per game and art.
        config.erase("music_source");
        config.erase("engine_source");
        config.erase("sfx_source");
        config[MakeModeConfigKey(links.game, links.dos, "music_source")] =
            MusicSourceName(audio->GetMusicSource());
        config[MakeModeConfigKey(links.game, links.dos, "engine_source")] =
            EngineSourceName(audio->GetEngineSource());
        config[MakeModeConfigKey(links.game, links.dos, "sfx_source")] = SfxSourceName(audio->GetSfxSource());
    }

    for (const FlagKey& entry : kFlagKeys)
        config[entry.key] = OnOff(settings.*entry.flag);

    if (links.getRaceSpeed)
        config["race_speed"] = std::to_string(links.getRaceSpeed());

    SaveConfig(config);
}
