#pragma once
#include <stdexcept>
#include <string>

// Missing or damaged game data that the game cannot start without.
class AssetLoadError : public std::runtime_error {
  public:
    explicit AssetLoadError(const std::string& message) : std::runtime_error(message) {}
};
