// Any TOML text the program reads (saved games among them): the shared guard and the parser.
#include "FuzzSupport.h"

#include "data/TomlGuard.h"

#include <string_view>

// Only read: the program writes no document it has read (the saves write their own tables,
// and the save target fuzzes that). The library's writer loops for ever on a string under a
// key that leaves it two columns, and takes time exponential in the depth of tables holding
// multi-line strings; neither can happen with the saves' short keys and shallow tables.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        ParseTomlText(std::string_view(reinterpret_cast<const char*>(data), size), "save.toml");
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
