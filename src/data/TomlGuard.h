#pragma once
// Every TOML text the program reads (scene layouts, saved games) passes through here before
// the TOML library sees it. The library trusts its input in places: invalid UTF-8 inside a
// literal string makes its error path read past the text, and it recurses once per level of
// nesting. So the text is checked first: valid UTF-8, a bounded size, bounded nesting.
#include <cstddef>
#include <string>
#include <string_view>

#include <toml.hpp>

// A layout is a few kilobytes and a saved game a few hundred; a text this large is not one
// of ours.
inline constexpr std::size_t kMaxTomlTextBytes = std::size_t{4} << 20;
// Levels of arrays, inline tables and dotted keys together; the program's own texts use fewer
// than ten.
inline constexpr int kMaxTomlNesting = 64;

// Empty when the text may be handed to the TOML library, else why not: "TOML text is not
// valid UTF-8 at byte N", "TOML text is larger than N bytes", "TOML text nests deeper than N
// levels at byte N".
std::string CheckTomlText(std::string_view text);

// Checks the text as above (throwing std::runtime_error with that reason) and parses it under
// `sourceName`, which the library quotes in its own error texts.
toml::value ParseTomlText(std::string_view text, const std::string& sourceName);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF); `badAt`, when given, receives the offset of the first bad byte.
bool IsValidUtf8(std::string_view text, std::size_t* badAt = nullptr);
