/*
 * Encodes and applies the byte patches that the targets use as input, and keeps one work folder
 * per name for the life of the process. Folders are recorded in a shared map, which the exit
 * handler walks to delete them.
 */
#include "FuzzSupport.h"

#include <cstdlib>
#include <map>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Never destroyed, so it is still there when the exit handler runs.
std::map<std::string, fs::path>& WorkFolders() {
    static auto* folders = new std::map<std::string, fs::path>;
    return *folders;
}

void RemoveWorkFolders() {
    for (const auto& [name, folder] : WorkFolders()) {
        // The error code overload keeps a failed removal from throwing out of the exit handler,
        // which would terminate the process.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
}

} // namespace

const fs::path& FuzzWorkFolder(const std::string& name) {
    auto& folders = WorkFolders();
    auto it = folders.find(name);
    if (it != folders.end())
        return it->second;
    // Registered while the map is still empty, so further names don't add the handler again.
    if (folders.empty())
        std::atexit(RemoveWorkFolders);
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path folder = base / ("quill-fuzz-" + name + "-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folders.emplace(name, folder).first->second;
}

std::vector<uint64_t> ApplyFuzzPatches(std::span<const uint8_t> input, std::vector<uint8_t>& file) {
    std::vector<uint64_t> touched;
    // An empty file would make the modulo below divide by zero.
    if (file.empty())
        return touched;
    std::size_t pos = 0;
    // pos never passes the input's end, so the subtraction can't wrap; a tail under five bytes is
    // ignored.
    while (input.size() - pos >= 5) {
        const uint32_t raw = uint32_t{input[pos]} | uint32_t{input[pos + 1]} << 8 |
                             uint32_t{input[pos + 2]} << 16 | uint32_t{input[pos + 3]} << 24;
        const std::size_t length = input[pos + 4];
        pos += 5;
        const uint64_t offset = raw % file.size();
        // Bytes falling past the file's end are consumed but dropped, so the next header is still
        // found and the file never grows. With a 10-byte file, offset 28 becomes 8, and a length
        // of 4 writes bytes 8 and 9 and skips two.
        for (std::size_t k = 0; k < length && pos < input.size(); ++k, ++pos)
            if (offset + k < file.size())
                file[offset + k] = input[pos];
        touched.push_back(offset);
    }
    return touched;
}

// Takes at most 255 bytes, as the length must fit one byte; longer data has to be split into
// several patches.
FuzzBytes FuzzPatch(uint32_t offset, std::span<const uint8_t> bytes) {
    FuzzBytes out{static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8),
                  static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 24),
                  static_cast<uint8_t>(bytes.size())};
    // Room made first: growing the five bytes in the insert makes GCC 12 warn at -O3 of a copy
    // out of their bounds (-Warray-bounds) that does not happen.
    out.reserve(out.size() + bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}
