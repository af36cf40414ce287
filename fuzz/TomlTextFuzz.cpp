// Any TOML text the program reads (saved games among them): the shared guard, the parser,
// and writing the document back out as the saves do.
#include "FuzzSupport.h"

#include "data/TomlGuard.h"

#include <algorithm>
#include <sstream>
#include <string_view>

namespace {

// Levels of tables and arrays below `value`.
int Depth(const toml::value& value) {
    int deepest = 0;
    if (value.is_table())
        for (const auto& [key, child] : value.as_table())
            deepest = std::max(deepest, 1 + Depth(child));
    else if (value.is_array())
        for (const toml::value& child : value.as_array())
            deepest = std::max(deepest, 1 + Depth(child));
    return deepest;
}

// The saves write documents a few levels deep. The library's writer takes time exponential
// in the depth of nested tables holding multi-line strings (twenty levels take seconds), and
// the program never writes back a document it has read, so deeper ones are only parsed.
constexpr int kMaxWrittenDepth = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const toml::value doc =
            ParseTomlText(std::string_view(reinterpret_cast<const char*>(data), size), "save.toml");
        if (Depth(doc) <= kMaxWrittenDepth) {
            std::ostringstream out;
            out << toml::format(doc, 80, 17, false, false);
        }
    } catch (const std::exception&) {
    }
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    auto text = [](const char* s) { return FuzzBytes(s, s + std::char_traits<char>::length(s)); };
    return {text("money = 1500\nname = \"Vorlance\"\nday = 3\nsets = [\"base\", \"se\"]\n"
                 "[[cars]]\nmodel = 4\nparts = [[1, 2], [3, 4]]\npaint = { ramp = 2, decal = 1 }\n"
                 "[spares]\nengine = [0, 1]\n"),
            text("a.b.c = 1.5e3\n'quoted key' = 1979-05-27T07:32:00Z\nx = '''\nraw\n'''\n")};
}
