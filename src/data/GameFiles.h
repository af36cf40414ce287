#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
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

// `path` itself when it exists, else the path whose every component matches the asked one
// without regard to case (folders in any case too: "vlse/lib2" finds "VLSE/LIB2"), else `path`
// unchanged (so messages still name what was asked for).
std::filesystem::path ResolveNoCase(const std::filesystem::path& path);

// True when a and b are equal without regard to ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The largest file of a player's folder that is read into memory. Every file of the games came
// on a floppy disk, the largest an Amiga HD disk of 1,802,240 bytes; a file past this is not
// one of theirs, and reading it whole could take gigabytes.
inline constexpr uint64_t kMaxGameFileBytes = uint64_t{16} << 20;

// The whole file as bytes; empty when it cannot be opened or is not a regular file. A read
// that ends early (the file shrank, a device error) gives an empty result and a warning
// rather than a half-filled array. A file larger than kMaxGameFileBytes is refused with a
// warning before anything is allocated for it. With `error`, nothing is logged: the reason an
// empty result has (also "is empty" for a file of 0 bytes) goes there, for the caller's one line.
std::vector<unsigned char> ReadWholeFile(const std::filesystem::path& path, std::string* error = nullptr);
