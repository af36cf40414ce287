#pragma once
// Writing a fixture file whole or not at all: the generated game folders' files (disk images,
// zips, DOS files) go through here, so a test or tool that cannot write one stops there and
// says why instead of going on with a file cut short.
#include <filesystem>
#include <span>
#include <string>

namespace testsupport {

// Writes `bytes` to `path` (made, or emptied when there) and closes it. Throws
// std::runtime_error with CannotWriteLine when the file cannot be created, written whole or
// closed; a file cut short is removed, so nothing is left under its name.
void WriteWholeFile(const std::filesystem::path& path, std::span<const unsigned char> bytes);

// Makes `folder` and the folders above it where missing. Throws std::runtime_error with "cannot
// make folder FOLDER (WHY)" when it cannot.
void MakeFolder(const std::filesystem::path& folder);

// "cannot write PATH (WHY)": the line for a file that could not be written, `why` the system's
// reason.
std::string CannotWriteLine(const std::filesystem::path& path, const std::string& why);

} // namespace testsupport
