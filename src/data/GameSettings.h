#pragma once
// Moving the game's options between "config.txt" and the running program: what the asset
// manager loads once at start-up and saves at exit and after every change in a settings dialog.
//
// The options live in a plain record that the asset manager owns; the race simulation's values
// are reached through the hooks of SettingsLinks so that this code does not depend on it.
#include "data/GameId.h"

#include <functional>
#include <string>
#include <vector>

class AudioManager;

// The switch of one known car set, by the same index as the car-set table.
struct CarSetSetting {
    std::string id;       // the key is "car_set_" + id
    bool builtIn = false; // the running game's own set: always on and never stored
    bool enabled = false;
};

struct GameSettings {
    bool debugShowZoneOverlays = false;
    bool hillOcclusion = false;
    bool extraAnimations = false;
    bool betterClickboxes = false;
    bool analogSteering = false;
    bool uncapTopSpeed = false;
    bool vl2FixBugs = false;
    bool smoothRacing = false;
    bool skipIntro = false;
    int recordScale = 2; // 1..4 after loading
    std::vector<CarSetSetting> carSets;
};

// What the settings reach outside the record. Empty hooks are skipped.
struct SettingsLinks {
    AudioManager* audio = nullptr; // null when the program runs muted
    GameId game = kGame1;
    bool dos = false; // the DOS art was chosen
    std::function<void(bool)> setUncapTopSpeed;
    std::function<void(bool)> setVl2FixBugs;
    std::function<void(int)> setRaceSpeed;
    std::function<int()> getRaceSpeed;
};

// Reads the file into `settings` and hands the race and sound values on. A value that is not a
// number leaves its setting at the default (one warning naming the key); the rest still loads.
void LoadGameSettings(GameSettings& settings, const SettingsLinks& links);

// The sound half of LoadGameSettings alone (volumes and sources), for a start that reads the
// other settings before the AudioManager has its sounds.
void LoadSoundSettings(const GameSettings& settings, const SettingsLinks& links);

// Reads the file, sets the keys this program owns from the running values and writes it back;
// keys it does not own ("game_path", the display keys, "record_scale", unknown keys) stay.
void SaveGameSettings(const GameSettings& settings, const SettingsLinks& links);
