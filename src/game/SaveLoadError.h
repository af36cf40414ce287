#pragma once
// What goes wrong reading a saved game (ours or the games' own): the message is the text
// shown and logged.
#include <stdexcept>
#include <string>

class SaveLoadError : public std::runtime_error {
  public:
    explicit SaveLoadError(const char* message) : std::runtime_error(message) {}
    explicit SaveLoadError(const std::string& message) : std::runtime_error(message) {}
};
