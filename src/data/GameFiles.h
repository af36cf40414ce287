#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

// Players' copies of the games come with names in any case (DOS and Amiga file systems
// ignore case), so every reader of game files finds them through this one lookup.
//
// Returns the real path of the entry (file or folder) inside `folder` whose name equals
// `name` without regard to ASCII case, or an empty path when there is none. `name` may hold
// several components separated by '/' ("VL1/HOT_DATA"); each is matched the same way. An exact
// match wins; among several names that differ only in case the lowest in byte order is taken,
// so the choice does not depend on the order the system lists the folder in.
std::filesystem::path FindFileNoCase(const std::filesystem::path& folder, std::string_view name);

// `path` itself when it exists, else the entry of its folder whose name matches its file name
// without regard to case, else `path` unchanged (so messages still name what was asked for).
std::filesystem::path ResolveNoCase(const std::filesystem::path& path);

// True when a and b are equal without regard to ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The whole file as bytes; empty when it cannot be opened or is not a regular file. A read
// that ends early (the file shrank, a device error) gives an empty result and a warning
// rather than a half-filled array.
std::vector<unsigned char> ReadWholeFile(const std::filesystem::path& path);
