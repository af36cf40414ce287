#pragma once
// Every TOML text the program reads (scene layouts, saved games) passes through here before
// the TOML library sees it. The library trusts its input in places: invalid UTF-8 inside a
// literal string makes its error path read past the text, it recurses once per level of
// nesting, and some shapes take time far beyond their size. So the text is checked first:
// valid UTF-8, and every limit below.
#include <cstddef>
#include <string>
#include <string_view>

#include <toml.hpp>

// The TOML library's time grows faster than the text in several shapes (a long line of
// values, a wide inline table, deep nesting, many tables), so the text is held to limits under
// which any text, whatever its shape, parses in well under half a second. They were chosen from
// measurements of the worst shape under each limit (bench/TomlParseBench.cpp); the largest
// save the game can make uses about half of each.
//
// The whole text. A layout is a few kilobytes, the largest save about a hundred.
inline constexpr std::size_t kMaxTomlTextBytes = std::size_t{512} << 10;
// One line, newline not counted. A save's longest lines are the racer pool and the known
// opponents, under a kilobyte even when written without line breaks.
inline constexpr std::size_t kMaxTomlLineBytes = std::size_t{4} << 10;
// Levels of arrays, inline tables and dotted keys together; the program's own texts use fewer
// than ten.
inline constexpr int kMaxTomlNesting = 16;
// Elements of one array and keys of one inline table (a save's part table has five).
inline constexpr std::size_t kMaxTomlArrayValues = 1024;
inline constexpr std::size_t kMaxTomlInlineTableKeys = 64;
// What the parser does work for, counted over the whole text: every key, every array element
// after the first, every table header, array and inline table.
inline constexpr std::size_t kMaxTomlValues = 32768;

// Empty when the text may be handed to the TOML library, else why not: "TOML text is not
// valid UTF-8 at byte N", "TOML text is larger than N bytes", "TOML text has a line longer
// than N bytes at byte N", "TOML text nests deeper than N levels at byte N", "TOML text has
// more than N values in one array at byte N", "TOML text has more than N keys in one inline
// table at byte N", "TOML text has more than N values at byte N".
std::string CheckTomlText(std::string_view text);

// Checks the text as above (throwing std::runtime_error with that reason) and parses it under
// `sourceName`, which the library quotes in its own error texts.
toml::value ParseTomlText(std::string_view text, const std::string& sourceName);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF); `badAt`, when given, receives the offset of the first bad byte.
bool IsValidUtf8(std::string_view text, std::size_t* badAt = nullptr);
