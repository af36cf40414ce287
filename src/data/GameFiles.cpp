#include "data/GameFiles.h"

#include <SDL.h>

#include <cstdint>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The entry of `dir` named `component` without regard to case, or nothing. A component that
// has more of the path after it must be a folder: a file "VLSE" beside a folder "vlse" does not
// hide the folder.
std::optional<fs::path> FindInFolder(const fs::path& dir, const std::string& component, bool folderOnly) {
    const auto fits = [folderOnly](const fs::path& p) { return folderOnly ? IsFolder(p) : Exists(p); };
    if (fits(dir / component))
        return dir / component;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return std::nullopt;
    std::optional<std::string> best;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::string entry = it->path().filename().string();
        if (EqualsNoCase(entry, component) && (!best || entry < *best) && fits(dir / entry))
            best = std::move(entry);
    }
    if (!best)
        return std::nullopt;
    return dir / *best;
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

fs::path FindFileNoCase(const fs::path& folder, std::string_view name) {
    if (name.empty())
        return {};
    fs::path current = folder;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string_view::npos)
            slash = name.size();
        const std::string component(name.substr(start, slash - start));
        start = slash + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            current /= component;
            continue;
        }
        auto found = FindInFolder(current, component, slash < name.size());
        if (!found)
            return {};
        current = std::move(*found);
    }
    if (current == folder || !Exists(current))
        return {};
    return current;
}

fs::path ResolveNoCase(const fs::path& path) {
    if (path.empty() || Exists(path) || !path.has_filename())
        return path;
    // Walked from the root (or the working folder) so that a folder named in another case
    // ("Vlse/" for "vlse/") is found as well as a file.
    const fs::path relative = path.relative_path();
    const std::vector<fs::path> components(relative.begin(), relative.end());
    fs::path real = path.has_root_path() ? path.root_path() : fs::path(".");
    fs::path result = path.root_path();
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string component = components[i].string();
        if (component.empty() || component == "." || component == "..") {
            real /= component;
            result /= component;
            continue;
        }
        const auto found = FindInFolder(real, component, i + 1 < components.size());
        if (!found)
            return path;
        real = *found;
        result /= found->filename();
    }
    return result;
}

std::vector<unsigned char> ReadWholeFile(const fs::path& path, std::string* error) {
    // The reason goes to the caller's line when it asks for one, else to a warning of ours.
    auto fail = [&](std::string why, bool warn) {
        if (error)
            *error = std::move(why);
        else if (warn)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "ReadWholeFile: %s", why.c_str());
        return std::vector<unsigned char>{};
    };
    const std::string name = path.string();
    std::error_code ec;
    // A folder opens fine as a stream on Linux but reports a nonsense size at its end.
    if (!fs::is_regular_file(path, ec))
        return fail("is not a regular file", false);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return fail("cannot be opened", false);
    const std::streamoff end = in.tellg();
    if (end < 0)
        return fail(error ? "cannot tell its size" : "cannot tell the size of " + name, true);
    const std::string tooLarge = (error ? "is too large (" : name + " is too large (") +
                                 std::to_string(static_cast<long long>(end)) + " bytes)";
    if (static_cast<uint64_t>(end) > kMaxGameFileBytes)
        return fail(tooLarge, true);
    if (end == 0)
        return fail("is empty", false);
    in.seekg(0, std::ios::beg);
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(end));
    } catch (const std::bad_alloc&) {
        return fail(tooLarge, true);
    }
    in.read(reinterpret_cast<char*>(bytes.data()), end);
    const std::streamsize got = in.gcount();
    if (got != end) {
        std::string why = error ? "was cut short (" : "short read of " + name + " (";
        why.append(std::to_string(static_cast<long long>(got))).append(" of ");
        why.append(std::to_string(static_cast<long long>(end))).append(" bytes)");
        return fail(std::move(why), true);
    }
    return bytes;
}
