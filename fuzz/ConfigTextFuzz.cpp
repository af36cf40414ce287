// The settings file (config.txt): parsed, written back and parsed again, which must give
// the same settings, and the same file with "\r\n" or "\r" line ends must read the same.
#include "FuzzSupport.h"

#include "data/Settings.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ConfigMap config = ParseConfigText(text);
    // Every line end ("\n", "\r\n" or a lone "\r") ends a line, so no value holds one: the file
    // written with "\n" line ends, or with either of the others, reads back the same.
    for (const auto& entry : config)
        if (entry.first.find_first_of("\r\n") != std::string::npos ||
            entry.second.find_first_of("\r\n") != std::string::npos)
            std::abort();
    if (ParseConfigText(FormatConfigText(config)) != config)
        std::abort();
    for (const std::string_view end : {std::string_view("\r\n"), std::string_view("\r")}) {
        std::string other;
        for (const char c : FormatConfigText(config)) {
            if (c == '\n')
                other += end;
            else
                other += c;
        }
        if (ParseConfigText(other) != config)
            std::abort();
    }
    ParseConfigInt(text);
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    auto text = [](const char* s) { return FuzzBytes(s, s + std::char_traits<char>::length(s)); };
    return {text("game_path=/home/player/games\nskip_intro=0\nvl1_amiga.music_source=amiga\nzz=kept\n"),
            text("scale = 4\r\n# comment\n=novalue\nkey=\n-12\n"),
            text("game_path=/home/player/games\r\nskip_intro=1\r\n\r\na=\r\r\nb=1\r2\r\nlast=\r")};
}
