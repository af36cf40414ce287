#pragma once
// Damages one file inside an Amiga disk image the ways a player's copy gets damaged, for tests
// of what the game tells and plays without. The file is found by name in the root directory as
// AmigaDOS finds it; images are those AdfWriter builds (OFS or FFS).
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class AdfFileDamage {
    kMiddleOverwritten, // a quarter of its bytes, around its middle, set to 0x55
    kFirst64Ff,         // its first 64 bytes set to 0xFF
    kLastQuarterZeroed, // its last quarter set to 0
    kSizeHalved,        // the size in its header block halved (its blocks stay)
    kSizePastBlocks,    // the size in its header block one byte past what its blocks hold
    kHeaderChecksum,    // its header block's checksum made wrong
};

inline constexpr AdfFileDamage kAdfFileDamages[] = {
    AdfFileDamage::kMiddleOverwritten, AdfFileDamage::kFirst64Ff,      AdfFileDamage::kLastQuarterZeroed,
    AdfFileDamage::kSizeHalved,        AdfFileDamage::kSizePastBlocks, AdfFileDamage::kHeaderChecksum,
};

// "middle overwritten", "first 64 bytes 0xFF", ... for SCOPED_TRACE.
const char* AdfFileDamageName(AdfFileDamage damage);

// Damages the file `name` of `image` in place. Changed bytes of an OFS file get their data
// blocks' checksums made right, so that they reach the file's reader as they do on FFS, which
// keeps no data-block checksums. Throws std::runtime_error when the image holds no such file.
void DamageAdfFile(std::vector<unsigned char>& image, const std::string& name, AdfFileDamage damage);

// The file's header block, and its data blocks in file order (for other damages).
uint32_t AdfFileHeader(const std::vector<unsigned char>& image, const std::string& name);
std::vector<uint32_t> AdfFileDataBlocks(const std::vector<unsigned char>& image, const std::string& name);

} // namespace testsupport
