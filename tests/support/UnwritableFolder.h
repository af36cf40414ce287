#pragma once
// Folders the running user cannot write in: telling one, and making one for a test.
#include <filesystem>
#include <string>

namespace testsupport {

// Why this user cannot write in `folder`, or empty when a new file can be made there (and is
// removed again): "cannot write in FOLDER (Permission denied)".
std::string WhyNotWritable(const std::filesystem::path& folder);

// A folder the running user cannot write in, for as long as the object lives: read-only, and for
// a user whom permissions do not stop (root) also immutable, where the file system allows it.

class UnwritableFolder {
  public:
    explicit UnwritableFolder(std::filesystem::path folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    // False when neither made the folder refuse a new file: the test cannot be made here.
    bool Locked() const { return locked_; }

  private:
    std::filesystem::path folder_;
    std::filesystem::perms perms_{};
    bool immutable_ = false;
    bool locked_ = false;
};

} // namespace testsupport
