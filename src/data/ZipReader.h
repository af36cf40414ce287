#pragma once
#include "data/GameFiles.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One zip pack the setup screen knows about.
struct ZipPack {
    std::string name;
    bool required = false;           // one of the games' Amiga packs
    std::vector<std::string> images; // disk images it must hold
};

// The member's bytes; empty (with a warning) when the zip cannot be opened, the member is not
// there, or it cannot be extracted whole and intact. Member names are compared without
// regard to case and by their whole path inside the archive. A member whose stated size is
// past `maxSize` (by default the largest file a game has) is refused the same way, before
// anything is allocated for it. With `error`, nothing is logged: the reason goes there, for the
// caller's one line.
std::vector<unsigned char> ZipExtractToMemory(const std::filesystem::path& zip, const std::string& member,
                                              uint64_t maxSize = kMaxGameFileBytes,
                                              std::string* error = nullptr);

// Whether the zip holds the member (same name rule); silent.
bool ZipContains(const std::filesystem::path& zip, const std::string& member);

// Whether the file opens as a zip: one that is missing, empty or damaged past reading its
// directory does not; silent.
bool ZipOpens(const std::filesystem::path& zip);

const std::vector<ZipPack>& GetKnownZipPacks();
