/*
 * Loads "name value" lines into a map when constructed, then takes each value a test computes
 * through Check. In a normal run Check compares it with the map and Finish does nothing; in a
 * rewriting run Check collects the values and Finish replaces the file with them. The hash and hex
 * functions turn bytes into short text without spaces, which fits that line format.
 */
#pragma once
// Golden values kept in a text file of "name value" lines, checked by tests and rewritten only
// on purpose with QUILL_UPDATE_GOLDEN=1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Passing an earlier result as `hash` continues it, so hashing A and then B gives the same value
// as hashing both joined. With size 0 the hash comes back unchanged.
inline uint64_t Fnv1a64(const void* data, std::size_t size, uint64_t hash = 0xcbf29ce484222325ull) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

inline std::string HexOf(uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

class GoldenFile {
  public:
    GoldenFile(std::string path, std::string header) : path_(std::move(path)), header_(std::move(header)) {
        const char* update = std::getenv("QUILL_UPDATE_GOLDEN");
        rewrite_ = update != nullptr && std::string(update) == "1";
        std::ifstream in(path_);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            // Fields end at white space, so a value containing a space would be read back cut
            // short. When a name occurs twice, the later line wins.
            std::istringstream fields(line);
            std::string name, value;
            fields >> name >> value;
            stored_[name] = value;
        }
    }

    // The stored value of a name, empty when there is none.
    std::string Stored(const std::string& name) const {
        const auto found = stored_.find(name);
        return found == stored_.end() ? std::string() : found->second;
    }

    // Compares (or records, when rewriting) one named value.
    void Check(const std::string& name, const std::string& value) {
        entries_.emplace_back(name, value);
        const auto found = stored_.find(name);
        if (rewrite_) {
            if (found == stored_.end() || found->second != value)
                std::printf("golden %s %s -> %s\n", name.c_str(),
                            found == stored_.end() ? "(none)" : found->second.c_str(), value.c_str());
            return;
        }
        // The assertion returns from Check, so the end iterator is not dereferenced below.
        ASSERT_NE(found, stored_.end()) << name << ": no stored value; run with QUILL_UPDATE_GOLDEN=1";
        EXPECT_EQ(found->second, value) << name;
    }

    // Writes the file when rewriting; call once after every Check.
    void Finish() {
        if (!rewrite_)
            return;
        // The old content goes, so a name not checked in this run disappears from the file.
        std::ofstream out(path_, std::ios::trunc);
        out << header_;
        for (const auto& [name, value] : entries_)
            out << name << ' ' << value << '\n';
        // Closing flushes the buffer first, so a write that fails late still shows in the test
        // below.
        out.close();
        ASSERT_TRUE(out.good()) << "could not write " << path_;
        std::printf("rewrote %s\n", path_.c_str());
    }

  private:
    std::string path_;
    std::string header_;
    bool rewrite_ = false;
    std::map<std::string, std::string> stored_;
    std::vector<std::pair<std::string, std::string>> entries_;
};

} // namespace testsupport
