#pragma once
// Writing a fixture file whole or not at all: the generated game folders' files (disk images,
// zips, DOS files) go through here, so a test or tool that cannot write one stops there and
// says why instead of going on with a file cut short.
#include <filesystem>
#include <span>
#include <string>

namespace testsupport {

// Writes `bytes` to the file `path`. They go to a temporary file beside it first (".NAME.tmp-
// PID-N", a name no game file has and the program never reads), which takes the name `path` only
// once it is written and closed: a writer stopped at any point leaves nothing cut short under
// `path`, and a file that was there stays as it was until then. While a FilesMade lives, the file
// must be new and never takes the place of one: the write fails when `path` is already there ("a
// file of that name is already there") or when a file appears under it while the bytes are
// written ("a file of that name appeared while it was written"; that file is kept). Throws
// std::runtime_error with CannotWriteLine on those and when the file cannot be made, written
// whole or closed; the temporary file is removed.
void WriteWholeFile(const std::filesystem::path& path, std::span<const unsigned char> bytes);

// Makes `folder` and the folders above it where missing. Throws std::runtime_error with "cannot
// make folder FOLDER (WHY)" when it cannot.
void MakeFolder(const std::filesystem::path& folder);

// "cannot write PATH (WHY)": the line for a file that could not be written, `why` the system's
// reason.
std::string CannotWriteLine(const std::filesystem::path& path, const std::string& why);

// A run that makes new files (make_game_folder): while it lives, this process's WriteWholeFile
// calls (and the writers built on it) write new files only, and it keeps the files they make, so
// that the run can take back what it made and nothing else: not a file that was there before, nor
// one that someone else has put under one of its names since. One at a time.
class FilesMade {
  public:
    FilesMade();
    ~FilesMade(); // removes nothing, and gives the stop signals back their previous handling
    FilesMade(const FilesMade&) = delete;
    FilesMade& operator=(const FilesMade&) = delete;

    // Removes each file made that its name still holds.
    void TakeBack();
    // From now on SIGINT, SIGTERM and SIGHUP (those not ignored) remove the temporary file being
    // written and take back the files made, and then end the process by that signal, as it would
    // have ended without the handler.
    void TakeBackOnStop();
};

} // namespace testsupport
