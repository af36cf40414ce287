#include "data/TomlGuard.h"

#include <sstream>
#include <stdexcept>
#include <vector>

bool IsValidUtf8(std::string_view text, std::size_t* badAt) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    auto bad = [&] {
        if (badAt)
            *badAt = i;
        return false;
    };
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // overlong below U+0800
            else if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90; // overlong below U+10000
            else if (c == 0xF4)
                high = 0x8F; // past U+10FFFF
        } else {
            return bad();
        }
        if (n - i < length)
            return bad();
        if (s[i + 1] < low || s[i + 1] > high)
            return bad();
        for (std::size_t k = 2; k < length; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return bad();
        i += length;
    }
    return true;
}

namespace {

std::string At(std::size_t at) {
    return " at byte " + std::to_string(at);
}

// One pass over the text: open arrays and inline tables (plus the dots of the key being
// written, each of which opens one more table), the elements of each, and the values of the
// whole text. Strings and comments are skipped; the scan does not judge the syntax, the parser
// does that afterwards. Empty when every limit holds.
std::string ScanStructure(std::string_view t) {
    const std::size_t n = t.size();
    struct Open {
        char bracket;
        std::size_t values;
    };
    std::vector<Open> open;
    int dots = 0;
    std::size_t values = 0;
    auto starts = [&](std::size_t i, std::string_view token) { return t.substr(i, token.size()) == token; };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = t[i];
        const std::size_t at = i;
        if (c == '#') {
            while (i < n && t[i] != '\n')
                ++i;
            dots = 0;
        } else if (c == '"' || c == '\'') {
            const bool basic = c == '"';
            const std::string_view triple = basic ? "\"\"\"" : "'''";
            if (starts(i, triple)) {
                i += 3;
                while (i < n && !starts(i, triple))
                    i += basic && t[i] == '\\' ? 2 : 1;
                // Up to two more quotes right before the closing three belong to the string
                // ('''x'''' is the text x'): the parser reads them so, and so must the scan.
                std::size_t extra = 0;
                while (extra < 2 && i + 3 + extra < n && t[i + 3 + extra] == c)
                    ++extra;
                i += 2 + extra; // the loop's ++i steps over the last quote
            } else {
                ++i;
                while (i < n && t[i] != c && t[i] != '\n')
                    i += basic && t[i] == '\\' ? 2 : 1;
            }
        } else if (c == '[' || c == '{') {
            open.push_back({c, 0});
            dots = 0;
            ++values;
        } else if (c == ']' || c == '}') {
            if (!open.empty())
                open.pop_back();
            dots = 0;
        } else if (c == '.') {
            ++dots;
        } else if (c == '=') {
            dots = 0;
            ++values;
            if (!open.empty() && open.back().bracket == '{' && ++open.back().values > kMaxTomlInlineTableKeys)
                return "TOML text has more than " + std::to_string(kMaxTomlInlineTableKeys) +
                       " keys in one inline table" + At(at);
        } else if (c == ',') {
            dots = 0;
            if (!open.empty() && open.back().bracket == '[') {
                ++values;
                // n commas part n + 1 elements
                if (++open.back().values >= kMaxTomlArrayValues)
                    return "TOML text has more than " + std::to_string(kMaxTomlArrayValues) +
                           " values in one array" + At(at);
            }
        } else if (c == '\n') {
            dots = 0;
        }
        if (static_cast<int>(open.size()) + dots > kMaxTomlNesting)
            return "TOML text nests deeper than " + std::to_string(kMaxTomlNesting) + " levels" + At(at);
        if (values > kMaxTomlValues)
            return "TOML text has more than " + std::to_string(kMaxTomlValues) + " values" + At(at);
    }
    return {};
}

// The first byte of a line longer than the limit, or npos.
std::size_t LongLineAt(std::string_view t) {
    std::size_t start = 0;
    while (start < t.size()) {
        std::size_t end = t.find('\n', start);
        if (end == std::string_view::npos)
            end = t.size();
        if (end - start > kMaxTomlLineBytes)
            return start;
        start = end + 1;
    }
    return std::string_view::npos;
}

} // namespace

std::string CheckTomlText(std::string_view text) {
    if (text.size() > kMaxTomlTextBytes)
        return "TOML text is larger than " + std::to_string(kMaxTomlTextBytes) + " bytes";
    std::size_t at = 0;
    if (!IsValidUtf8(text, &at))
        return "TOML text is not valid UTF-8" + At(at);
    if (const std::size_t longLine = LongLineAt(text); longLine != std::string_view::npos)
        return "TOML text has a line longer than " + std::to_string(kMaxTomlLineBytes) + " bytes" + At(longLine);
    return ScanStructure(text);
}

toml::value ParseTomlText(std::string_view text, const std::string& sourceName) {
    if (std::string reason = CheckTomlText(text); !reason.empty())
        throw std::runtime_error(reason);
    std::istringstream stream{std::string(text)};
    return toml::parse(stream, sourceName);
}
