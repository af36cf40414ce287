// Amiga disk images: patches over valid images made by AdfWriter (OFS and FFS, with a file
// long enough for extension blocks), with the checksums of the touched blocks made right
// again or left broken, then every reading call of the disk-image reader.
#include "FuzzSupport.h"

#include "data/AdfReader.h"
#include "support/AdfWriter.h"

#include <optional>
#include <string>
#include <vector>

using testsupport::AdfFormat;
using testsupport::AdfWriter;

namespace {

std::vector<uint8_t> Filled(std::size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

const std::vector<uint8_t>& Image(int which) {
    static const std::vector<uint8_t> images[2] = {
        AdfWriter(AdfFormat::kOfs, false, "VL1_2")
            .AddFile("lib.p", Filled(40000, 1))
            .AddFile("VL_Data", Filled(900, 2))
            .AddFile("game.sav", Filled(10, 3))
            .AddDirectory("s")
            .Build(),
        AdfWriter(AdfFormat::kFfs, true, "VL2_1")
            .AddFile("Vorlance", Filled(3000, 4))
            .AddFile("VL2_end", Filled(0, 5))
            .AddFile("A.SAV", Filled(600, 6))
            .Build(),
    };
    return images[which];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int which = data[0] & 1;
    const bool fixChecksums = (data[0] & 2) != 0;
    std::vector<uint8_t> image = Image(which);
    for (uint64_t offset : ApplyFuzzPatches(FuzzRest(data, size, 1), image))
        if (fixChecksums)
            testsupport::AdfFixChecksum(image, static_cast<uint32_t>(offset / 512));
    if (data[0] & 4)
        image.resize(image.size() * 2, 0); // the high-density size
    for (const char* name :
         {"lib.p", "VL_Data", "game.sav", "Vorlance", "VL2_end", "a.sav", "s", "missing"}) {
        free_adf_file_data(extract_adf_file_from_buffer(image.data(), image.size(), name));
        // The start's own reading, which tells why rather than printing it: a reason exactly
        // when nothing is read.
        std::string why;
        const std::optional<std::vector<unsigned char>> file = ReadAdfFile(image, name, why);
        if (file.has_value() != why.empty())
            __builtin_trap();
    }
    free_adf_file_list(list_adf_files_from_buffer(image.data(), image.size(), nullptr));
    free_adf_file_list(list_adf_files_from_buffer(image.data(), image.size(), ".sav"));
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    const uint8_t zero[4] = {0, 0, 0, 0};
    const uint8_t big[4] = {0x7F, 0xFF, 0xFF, 0xFF};
    std::vector<FuzzBytes> seeds;
    for (uint8_t mode : {0, 1, 2, 3, 5}) {
        seeds.push_back({mode});
        FuzzBytes s{mode};
        // The root block's hash table, a file size and the bitmap pointer.
        for (const FuzzBytes& p : {FuzzPatch(880 * 512 + 24, zero), FuzzPatch(881 * 512 + 0x144, big),
                                   FuzzPatch(880 * 512 + 0x13C, big)})
            s.insert(s.end(), p.begin(), p.end());
        seeds.push_back(s);
    }
    return seeds;
}
