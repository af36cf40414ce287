#pragma once
// A picture request to the asset manager.
#include <cstdint>

enum AssetKind : std::int32_t {
    kAssetPlain = 0, // black is transparent
    kAssetOpaque = 1,
    kAssetAnimated = 2,
};

struct Asset {
    std::int32_t kind = kAssetPlain;
    std::int32_t source = 1;
    std::int32_t id = 0;
    std::int32_t game = 0;

    friend bool operator==(const Asset&, const Asset&) = default;
};
