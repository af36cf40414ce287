#include "data/AssetManager.h"

#include "data/GameFiles.h"
#include "data/ZipReader.h"

#include <SDL.h>

#include <fstream>

namespace fs = std::filesystem;

std::vector<unsigned char> AssetManager::ReadGameFile(const fs::path& file, const fs::path& zip,
                                                      const std::string& member, const std::string& label) {
    std::error_code ec;
    const fs::path plain = ResolveNoCase(file);
    if (fs::exists(plain, ec)) {
        const std::string where = file.string();
        if (!fs::is_regular_file(plain, ec) || !std::ifstream(plain, std::ios::binary)) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to open %s at %s", label.c_str(),
                        where.c_str());
            return {};
        }
        std::vector<unsigned char> bytes = ReadWholeFile(plain);
        const auto size = fs::file_size(plain, ec);
        if (bytes.empty() && (ec || size != 0)) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to read %s at %s", label.c_str(),
                        where.c_str());
            return {};
        }
        return bytes;
    }
    const fs::path archive = ResolveNoCase(zip);
    if (fs::exists(archive, ec)) {
        std::vector<unsigned char> bytes = ZipExtractToMemory(archive, member);
        if (bytes.empty())
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%s found but %s not inside, %s unavailable",
                        zip.filename().string().c_str(), member.c_str(), label.c_str());
        return bytes;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "No %s or %s found, %s unavailable",
                file.filename().string().c_str(), zip.filename().string().c_str(), label.c_str());
    return {};
}
