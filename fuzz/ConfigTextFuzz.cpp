// The settings file (config.txt): parsed, written back and parsed again, which must give
// the same settings, and the same file with "\r\n" line ends must read the same.
#include "FuzzSupport.h"

#include "data/Settings.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ConfigMap config = ParseConfigText(text);
    // The file is written with "\n" line ends, so a value that ends in '\r' (a last line without
    // a line end, or one ended by "\r\r\n") comes back without that '\r'; nothing else changes.
    ConfigMap reread = config;
    for (auto& entry : reread)
        if (entry.second.ends_with('\r'))
            entry.second.pop_back();
    if (ParseConfigText(FormatConfigText(config)) != reread)
        std::abort();
    std::string crlf;
    for (const char c : FormatConfigText(reread)) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    if (ParseConfigText(crlf) != reread)
        std::abort();
    ParseConfigInt(text);
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    auto text = [](const char* s) { return FuzzBytes(s, s + std::char_traits<char>::length(s)); };
    return {text("game_path=/home/player/games\nskip_intro=0\nvl1_amiga.music_source=amiga\nzz=kept\n"),
            text("scale = 4\r\n# comment\n=novalue\nkey=\n-12\n"),
            text("game_path=/home/player/games\r\nskip_intro=1\r\n\r\na=\r\r\nb=1\r2\r\nlast=\r")};
}
