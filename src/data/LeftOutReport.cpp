#include "data/LeftOutReport.h"

#include <SDL.h>

#include <algorithm>

void LeftOutReport::Note(const std::string& file, int pictures, int picture, const std::string& reason) {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == file; });
    if (it == files_.end()) {
        files_.push_back(File{file, pictures, {}, {}, false});
        it = files_.end() - 1;
    }
    if (!it->left.insert(picture).second)
        return;
    auto counted = std::find_if(it->reasons.begin(), it->reasons.end(),
                                [&](const auto& r) { return r.first == reason; });
    if (counted == it->reasons.end())
        it->reasons.emplace_back(reason, 1);
    else
        ++counted->second;
}

void LeftOutReport::Flush() {
    for (File& file : files_) {
        if (file.reported || file.left.empty())
            continue;
        file.reported = true;
        std::string why;
        for (const auto& [reason, count] : file.reasons)
            why += (why.empty() ? "" : ", ") + std::to_string(count) + " " + reason;
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "AssetManager: %s: %zu of %d pictures left out: %s",
                    file.name.c_str(), file.left.size(), file.pictures, why.c_str());
    }
}

int LeftOutReport::LeftOut(const std::string& file) const {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == file; });
    return it == files_.end() ? 0 : static_cast<int>(it->left.size());
}
