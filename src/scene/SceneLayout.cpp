/*
 * Turns layout text into zones in the order they are written, which matters because
 * Scene::HoverZoneAt gives overlapping spots to the earlier zone.
 */
#include "scene/SceneLayout.h"

#include "data/TomlGuard.h"

#include <SDL.h>

#include <stdexcept>

namespace SceneLayout {

std::vector<Zone> Load(const std::string& text) {
    std::vector<Zone> zones;
    try {
        const toml::value doc = ParseTomlText(text, "unknown file");
        if (!doc.contains("zones"))
            return zones;
        for (const toml::value& entry : toml::find(doc, "zones").as_array()) {
            const auto id = toml::find<std::string>(entry, "id");
            const auto label = toml::find<std::string>(entry, "text");
            const auto rect = toml::find<std::vector<int>>(entry, "rect");
            // A rect of [10, 20, 30] stops the load here; numbers after the fourth are ignored.
            // The throw is caught below, like a missing key or wrong type in toml::find.
            if (rect.size() < 4)
                throw std::out_of_range("rect needs four numbers [x, y, w, h]");
            zones.emplace_back(id, label, rect[0], rect[1], rect[2], rect[3], true);
        }
    } catch (const std::exception& e) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "SceneLayout::Load failed: %s", e.what());
    }
    return zones;
}

} // namespace SceneLayout
