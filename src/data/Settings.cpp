/*
 * Keeps settings as key=value text and works out which folder holds them. Path lookups go through
 * GetConfigDirectory, which takes the override when one is set and otherwise picks the program
 * folder or the per-user folder. Single values are read and written through LoadConfig and
 * SaveConfig on a freshly read map, so the override is the only state held here between calls.
 */
#include "data/Settings.h"

#include "data/FileWrite.h"

#include <SDL.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so the setter works whatever order other statics
// are initialised in.
std::optional<fs::path>& ConfigDirectoryOverride() {
    static std::optional<fs::path> folder;
    return folder;
}

fs::path ProgramFolder() {
    char* base = SDL_GetBasePath();
    // A null answer becomes an empty path, which ChooseConfigDirectory takes as "unknown".
    // Otherwise the text is copied into the path before SDL's buffer is freed.
    if (!base)
        return {};
    fs::path folder(base);
    SDL_free(base);
    return folder;
}

fs::path PerUserFolder() {
    char* pref = SDL_GetPrefPath("halvetra", "quillvane");
    if (!pref)
        return {};
    fs::path folder(pref);
    SDL_free(pref);
    return folder;
}

} // namespace

void SetConfigDirectoryOverride(std::optional<fs::path> folder) {
    ConfigDirectoryOverride() = std::move(folder);
}

fs::path ChooseConfigDirectory(const fs::path& programFolder,
                               const std::function<fs::path()>& perUserFolder) {
    std::error_code ec;
    // Without the empty check, "portable.txt" would be looked up in the current working directory.
    // With an error code, exists does not throw but answers false, so the per-user folder is
    // chosen.
    if (!programFolder.empty() && fs::exists(programFolder / "portable.txt", ec))
        return programFolder;
    return perUserFolder ? perUserFolder() : fs::path();
}

fs::path GetConfigDirectory() {
    // This tests the optional, not the path: an override holding an empty path is returned as it
    // is and does not fall through to the real folder.
    if (const auto& folder = ConfigDirectoryOverride())
        return *folder;
    return ChooseConfigDirectory(ProgramFolder(), PerUserFolder);
}

fs::path GetConfigFilePath() {
    const fs::path folder = GetConfigDirectory();
    // An empty folder has to stay empty, since joining it would give a relative "config.txt" in
    // the working directory.
    return folder.empty() ? fs::path() : folder / "config.txt";
}

fs::path GetSavesDirectory() {
    const fs::path folder = GetConfigDirectory();
    return folder.empty() ? fs::path() : folder / "saves";
}

ConfigMap ParseConfigText(std::string_view text) {
    ConfigMap config;
    while (!text.empty()) {
        // A line ends in "\n", in "\r\n" (as editors on some systems end it) or in a lone "\r"
        // (as older systems and some editors still do): read as one line, such a file would lose
        // every setting but the first.
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        // With "a=1\r\nb=2", end is 3 and next goes from 4 to 5, so the pair counts as one line
        // end. The size test covers a '\r' that is the last byte.
        if (end != std::string_view::npos && text[end] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        // At least one byte goes each round, so the loop ends. The line view stays valid because
        // only the start of text moves, not the characters.
        text.remove_prefix(next);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        config[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
    return config;
}

std::string FormatConfigText(const ConfigMap& config) {
    std::string text;
    for (const auto& [key, value] : config) {
        text += key;
        text += '=';
        text += value;
        text += '\n';
    }
    return text;
}

ConfigMap LoadConfig() {
    const fs::path path = GetConfigFilePath();
    if (path.empty())
        return {};
    std::ifstream in(path);
    if (!in)
        return {};
    std::ostringstream text;
    // An empty file makes this insertion set the fail bit on text, but str() is still empty and
    // parses to an empty map.
    text << in.rdbuf();
    return ParseConfigText(text.str());
}

bool SaveConfig(const ConfigMap& config) {
    const fs::path path = GetConfigFilePath();
    if (path.empty())
        return false;
    // A crash or a full disk halfway through must not cost the player every setting.
    std::error_code why;
    if (WriteFileReplacing(path, FormatConfigText(config), {}, &why) != FileWriteResult::kWritten) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Config could not be saved to %s (%s)",
                    path.string().c_str(), why.message().c_str());
        return false;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Config saved to %s", path.string().c_str());
    return true;
}

std::string GetConfigValue(const std::string& key) {
    const ConfigMap config = LoadConfig();
    const auto it = config.find(key);
    // A missing key and a key stored with an empty value look the same to the caller.
    return it == config.end() ? std::string() : it->second;
}

void SetConfigValue(const std::string& key, const std::string& value) {
    ConfigMap config = LoadConfig();
    config[key] = value;
    SaveConfig(config);
}

fs::path GetSavedGamePath() {
    const std::string stored = GetConfigValue("game_path");
    if (stored.empty())
        return {};
    std::error_code ec;
    const fs::path folder(stored);
    // A folder that is gone reads as not set, while the stored value stays in the file.
    return fs::exists(folder, ec) ? folder : fs::path();
}

void SaveGamePath(const fs::path& folder) {
    SetConfigValue("game_path", folder.string());
}

std::string MakeModeConfigKey(GameId game, bool dos, const std::string& name) {
    return GameIdString(game) + (dos ? "_dos." : "_amiga.") + name;
}

// Works on a map the caller has already loaded, so several lookups need only one read of the file.
std::string GetModeConfigValue(const ConfigMap& config, GameId game, bool dos, const std::string& name) {
    const auto it = config.find(MakeModeConfigKey(game, dos, name));
    return it == config.end() ? std::string() : it->second;
}

std::optional<int> ParseConfigInt(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    // from_chars takes a minus sign but not a plus sign.
    if (pos < text.size() && text[pos] == '+') {
        ++pos;
        // Without this check "+-5" would pass as -5, because from_chars accepts the minus itself.
        // " +7px" gives 7.
        if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
            return std::nullopt;
    }
    int value = 0;
    const char* first = text.data() + pos;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    return value;
}
