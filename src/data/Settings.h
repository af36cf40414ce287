#pragma once
// The settings file "config.txt": key=value lines, kept in the per-user folder (or beside the
// program when "portable.txt" lies there).
//
// Nothing here keeps a copy of the file: every get, set and save reads the whole file and writes
// it whole, so two writers in the same run (settings dialog, game folder, exit) never undo each
// other's keys.
#include "data/GameId.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Ordered by byte-wise key comparison, which is the order the file is written in.
using ConfigMap = std::map<std::string, std::string>;

// Tests point the settings folder somewhere of their own: a path to use it, an empty path for
// "no settings folder", std::nullopt to go back to the real folder.
void SetConfigDirectoryOverride(std::optional<std::filesystem::path> folder);

// The settings folder given the program's folder (empty when unknown) and a way to get the
// per-user folder (called only when needed, since asking for it creates it).
std::filesystem::path ChooseConfigDirectory(const std::filesystem::path& programFolder,
                                            const std::function<std::filesystem::path()>& perUserFolder);

// Empty when there is no settings folder; then reads give nothing and writes do nothing.
std::filesystem::path GetConfigDirectory();
std::filesystem::path GetConfigFilePath();
std::filesystem::path GetSavesDirectory();

// The file's format without the file: a line splits at its first '=', nothing is trimmed, lines
// without '=' are skipped and a later line wins over an earlier one with the same key. A line
// ends in "\n", "\r\n" or a lone "\r"; the file is always written with "\n", so a value that
// holds a '\r' or a '\n' does not read back as itself.
ConfigMap ParseConfigText(std::string_view text);
std::string FormatConfigText(const ConfigMap& config);

ConfigMap LoadConfig();
// Replaces the file only once the new text is fully written; false (with a warning, and the old
// file left as it was) when it cannot be written.
bool SaveConfig(const ConfigMap& config);

std::string GetConfigValue(const std::string& key);
void SetConfigValue(const std::string& key, const std::string& value);

// The stored "game_path" when that folder still exists, else empty.
std::filesystem::path GetSavedGamePath();
void SaveGamePath(const std::filesystem::path& folder);

// "vl1_amiga.music_source" and the like: one set of sound sources per game and art.
std::string MakeModeConfigKey(GameId game, bool dos, const std::string& name);
std::string GetModeConfigValue(const ConfigMap& config, GameId game, bool dos, const std::string& name);

// A settings number read like the standard string-to-int conversion: leading white space
// skipped, an optional sign, at least one digit, anything after the digits ignored. Nothing when
// there is no number or it does not fit an int.
std::optional<int> ParseConfigInt(std::string_view text);
