/*
 * Loads and saves the hall of fame as a fixed-size file: a two-byte count, then equal records of a
 * name and a score in decimal text. The records go through the byte transform, the count does not.
 * Loading and saving share one ordered path list: loading takes the first file that opens, saving
 * writes to the first path, so a saved table is found before the other copies at the next start.
 */
#include "game/HallOfFame.h"

#include "data/AssetManager.h"
#include "data/FileWrite.h"
#include "data/Settings.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The games' own files have not been seen, so the mapping is an assumption: every byte is
// flipped. It is its own inverse, as the format needs; a zero byte is stored as 0xFF.
constexpr std::uint8_t kHallByteMask = 0xFF;

} // namespace

std::uint8_t HallByteTransform(std::uint8_t byte) {
    return static_cast<std::uint8_t>(byte ^ kHallByteMask);
}

std::vector<fs::path> GetHallDatPaths(const State& state) {
    std::vector<fs::path> paths;
    // The settings folder comes first because the front path is the one saved to; the game folder
    // is written to only when there is no settings folder.
    const fs::path config = GetConfigDirectory();
    if (!config.empty())
        paths.push_back(config / "hall_dat");
    if (const AssetManager* assets = state.GetAssetManager()) {
        paths.push_back(assets->GetGameFolder() / "hall_dat");
        paths.push_back(assets->GetGameFolder() / "HALL_DAT");
    }
    return paths;
}

std::vector<State::HallEntry> ParseHallDat(const std::uint8_t* bytes, std::size_t length) {
    std::vector<State::HallEntry> table;
    if (!bytes || length < 2)
        return table;
    // The count is stored high byte first, so 0x00 0x0A means 10. Zero or a number above the table
    // size is read as a full table.
    std::size_t count = (static_cast<std::size_t>(bytes[0]) << 8) | bytes[1];
    if (count == 0 || count > static_cast<std::size_t>(kHallRows))
        count = kHallRows;
    // Whatever the count says, only records lying wholly within the given bytes are read, so a
    // truncated file yields its complete rows.
    count = std::min(count, (length - 2) / kHallRecordBytes);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* record = bytes + 2 + kHallRecordBytes * i;
        std::string name;
        for (std::size_t j = 0; j < kHallNameBytes; ++j) {
            // A name that fills its field has no terminator, so the field width ends it as well as
            // a decoded zero.
            const std::uint8_t c = HallByteTransform(record[j]);
            if (c == 0)
                break;
            name += static_cast<char>(c);
        }
        // Unused rows have empty names and are dropped, which closes gaps: the result may be
        // shorter than the count.
        if (name.empty())
            continue;
        // The extra byte stays zero, so strtol stops even when digits fill the whole field; text
        // without a leading number gives 0.
        char score[kHallScoreBytes + 1] = {};
        for (std::size_t j = 0; j < kHallScoreBytes; ++j)
            score[j] = static_cast<char>(HallByteTransform(record[kHallNameBytes + j]));
        // Seven digits at most, so the number always fits.
        table.push_back({name, static_cast<std::int32_t>(std::strtol(score, nullptr, 10))});
    }
    return table;
}

std::vector<State::HallEntry> LoadHallDat(const State& state) {
    for (const fs::path& path : GetHallDatPaths(state)) {
        std::ifstream in(path, std::ios::binary);
        // Only a file that cannot be opened passes the search on. One that opens but holds no rows
        // still ends it with an empty table.
        if (!in)
            continue;
        std::uint8_t buffer[kHallFileSize] = {};
        in.read(reinterpret_cast<char*>(buffer), kHallFileSize);
        // A short file puts the stream in a failed state, but gcount still tells how many bytes
        // arrived, and parsing goes by that.
        const auto length = static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
        std::vector<State::HallEntry> table = ParseHallDat(buffer, length);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadHallDat: loaded %zu entries from %s", table.size(),
                    path.string().c_str());
        return table;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadHallDat: hall_dat not found, starting with empty table");
    return {};
}

std::vector<std::uint8_t> FormatHallDat(const std::vector<State::HallEntry>& table) {
    std::vector<std::uint8_t> bytes(kHallFileSize, 0);
    // The count always says ten; unused rows are empty names.
    bytes[1] = kHallRows;
    const std::size_t n = std::min(table.size(), static_cast<std::size_t>(kHallRows));
    for (std::size_t i = 0; i < static_cast<std::size_t>(kHallRows); ++i) {
        std::uint8_t* record = bytes.data() + 2 + kHallRecordBytes * i;
        if (i < n) {
            const std::string& name = table[i].name;
            // Longer names are cut to the field; shorter ones keep the zeros the buffer was filled
            // with, which end them on reading.
            for (std::size_t j = 0; j < kHallNameBytes && j < name.size(); ++j)
                record[j] = static_cast<std::uint8_t>(name[j]);
            char score[kHallScoreBytes + 1] = {};
            std::snprintf(score, sizeof score, "%d", static_cast<int>(table[i].score));
            for (std::size_t j = 0; j < kHallScoreBytes; ++j)
                record[kHallNameBytes + j] = static_cast<std::uint8_t>(score[j]);
        }
        // Unused rows must be transformed too: their zeros are then stored as 0xFF and read back
        // as empty names, whereas plain zeros would decode to names full of 0xFF characters.
        for (std::size_t j = 0; j < kHallRecordBytes; ++j)
            record[j] = HallByteTransform(record[j]);
    }
    return bytes;
}

bool SaveHallDat(const State& state, const std::vector<State::HallEntry>& table) {
    const std::vector<fs::path> paths = GetHallDatPaths(state);
    const fs::path path = paths.empty() ? fs::path() : paths.front();
    const std::vector<std::uint8_t> bytes = FormatHallDat(table);
    // The new row is already on the screen, so a table that is not written is told as the
    // settings file's is: nothing else would say the row is gone at the next start.
    if (path.empty()) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "Hall of fame could not be saved: no settings or game folder");
        return false;
    }
    std::error_code ec;
    // The result is not checked here, since a folder that could not be made shows up as a failed
    // write just below.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    // The size is passed explicitly because the data is binary and may contain zero bytes, the
    // count's high byte among them.
    if (WriteFileReplacing(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                           {}, &ec) != FileWriteResult::kWritten) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Hall of fame could not be saved to %s (%s)",
                    path.string().c_str(), ec.message().c_str());
        return false;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveHallDat: saved %d entries to %s",
                static_cast<int>(std::min(table.size(), std::size_t{10})), path.string().c_str());
    return true;
}
