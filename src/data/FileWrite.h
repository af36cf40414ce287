#pragma once
// Writing a file the player cannot afford to lose half of (settings, saved games, the hall of
// fame): the new bytes go to a temporary file beside the old one and take its place only once
// they are all on disk. A crash, a full disk or a failed write leaves the old file as it was.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

enum class FileWriteResult {
    kWritten,
    kCannotOpen,  // no temporary file could be made in the target's folder
    kWriteFailed, // the bytes could not all be written, or the new file could not take its place
};

// The temporary file is created exclusively (a fresh name, never an existing file or a link
// someone left there) in the same folder, so the final rename stays on one file system and
// replaces the old file in one step. On any failure the temporary file is removed.
//
// A process killed halfway through a write cannot remove its temporary file, so each write
// first removes the temporary files of the same target whose writers are gone. A file written
// under names that change (saved games) names its kin, the ending its siblings share (".toml"):
// the leftovers of every such file in the folder go too, since a name that was being written
// for the first time may never be written again.
//
// `why`, when given, is set to the system's reason for a failure (a failure made by
// SetFileWriteFailureForTesting reads as a full disk) and cleared on success.
FileWriteResult WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes,
                                   std::string_view kin = {}, std::error_code* why = nullptr);

// Tests make every later write fail once `bytes` bytes have gone to the temporary file, as a
// full disk would; nullopt writes normally again.
void SetFileWriteFailureForTesting(std::optional<std::size_t> bytes);

// Tests run `hook` once the temporary file holds all the new bytes, just before it takes the
// old file's place (to kill the writer at that moment); an empty hook runs nothing.
void SetFileWriteBeforeReplaceForTesting(std::function<void()> hook);
