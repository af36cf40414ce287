#pragma once
// Shared by the fuzz targets. Each target file defines libFuzzer's entry point and the seeds
// it starts from, made by the test fixture writers. The same file is built two ways: with
// libFuzzer for real fuzzing (scripts/fuzz.sh), and with the replay main as an ordinary test
// that runs the seeds and every saved finding (fuzz/regressions/<target>/) through the same
// entry point.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

using FuzzBytes = std::vector<uint8_t>;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The target's starting inputs.
std::vector<FuzzBytes> FuzzSeeds();

// Structure-aware targets read their input as a list of patches over a valid file: each
// patch is a little-endian u32 offset (taken modulo the file's size), a length byte and then
// that many bytes (fewer when the input ends). Returns the offsets patched.
std::vector<uint64_t> ApplyFuzzPatches(std::span<const uint8_t> input, std::vector<uint8_t>& file);

// One patch in that form.
FuzzBytes FuzzPatch(uint32_t offset, std::span<const uint8_t> bytes);

// A work folder of this process alone, /dev/shm/quill-fuzz-NAME-PID (under the temp folder
// where there is no /dev/shm), made on the first call. It is removed with all it holds when the
// process exits normally; an input that crashes the target leaves it for a look.
const std::filesystem::path& FuzzWorkFolder(const std::string& name);

// The input as a span after its first `n` bytes (empty when shorter).
inline std::span<const uint8_t> FuzzRest(const uint8_t* data, size_t size, size_t n) {
    return size > n ? std::span<const uint8_t>(data + n, size - n) : std::span<const uint8_t>();
}
