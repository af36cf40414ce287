// The settings file (config.txt): parsed, written back and parsed again, which must give
// the same settings.
#include "FuzzSupport.h"

#include "data/Settings.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ConfigMap config = ParseConfigText(text);
    if (ParseConfigText(FormatConfigText(config)) != config)
        std::abort();
    ParseConfigInt(text);
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    auto text = [](const char* s) { return FuzzBytes(s, s + std::char_traits<char>::length(s)); };
    return {text("game_path=/home/player/games\nskip_intro=0\nvl1_amiga.music_source=amiga\nzz=kept\n"),
            text("scale = 4\r\n# comment\n=novalue\nkey=\n-12\n")};
}
