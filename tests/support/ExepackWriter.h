#pragma once
// Packs a plain MZ executable the way the games' DOS executables are packed, so the unpacker
// and everything that reads the unpacked image can be tested on files made here.
#include <cstdint>
#include <vector>

#include "data/Exepack.h"

namespace testsupport {

struct ExepackOptions {
    int headerLength = 18; // 16 or 18
    uint16_t skipLen = 1;  // 18-byte header only; (skipLen - 1) x 16 extra bytes follow the data
    int minRun = 8;        // shortest run packed as a fill
};

// The body is zero-padded to whole paragraphs first; unpacking gives back that padded body.
// Relocations are normalised to segment g x 0x1000 with the rest in the offset (how the
// packed table holds them). Runs of one byte become fills, everything else copies of at
// most 0xFFFF bytes; a leading part that cannot be packed in place stays as it is.
std::vector<unsigned char> PackExe(const exepack::MzExe& exe, const ExepackOptions& options = {});

// The body padded to whole paragraphs, as the unpacker returns it.
std::vector<unsigned char> PaddedBody(const std::vector<unsigned char>& body);

// Relocations as the packed table holds them.
std::vector<exepack::Relocation> NormalisedRelocations(const std::vector<exepack::Relocation>& relocations);

} // namespace testsupport
