#include "data/LeftOutReport.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

void LeftOutReport::Note(const std::string& file, int pictures, int picture, const std::string& reason) {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == file; });
    if (it == files_.end()) {
        files_.push_back(File{file, pictures, {}, {}, false});
        it = files_.end() - 1;
    }
    if (std::find(it->left.begin(), it->left.end(), picture) != it->left.end())
        return;
    it->left.push_back(picture);
    it->reasons.push_back(reason);
}

void LeftOutReport::Flush() {
    for (File& file : files_) {
        if (file.reported || file.left.empty())
            continue;
        file.reported = true;
        // Reasons in the order they first came, each with its count.
        std::vector<std::pair<std::string, int>> counts;
        for (const std::string& reason : file.reasons) {
            auto it =
                std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == reason; });
            if (it == counts.end())
                counts.emplace_back(reason, 1);
            else
                ++it->second;
        }
        std::string why;
        for (const auto& [reason, count] : counts)
            why += (why.empty() ? "" : ", ") + std::to_string(count) + " " + reason;
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "AssetManager: %s: %zu of %d pictures left out: %s",
                    file.name.c_str(), file.left.size(), file.pictures, why.c_str());
    }
}

int LeftOutReport::LeftOut(const std::string& file) const {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == file; });
    return it == files_.end() ? 0 : static_cast<int>(it->left.size());
}
