// Runs a fuzz target without libFuzzer: its seeds, then every file in the folders given on
// the command line. With "--write-seeds DIR" it only writes the seeds there (the starting
// corpus of scripts/fuzz.sh). Exit status 0 when every input came back; a fault in the
// reader shows as a crash or a sanitizer report, as it would under the fuzzer.
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

FuzzBytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return FuzzBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Run(const FuzzBytes& input) {
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<FuzzBytes> seeds = FuzzSeeds();
    if (argc == 3 && std::string(argv[1]) == "--write-seeds") {
        fs::create_directories(argv[2]);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            std::ofstream out(fs::path(argv[2]) / ("seed-" + std::to_string(i)), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].data()),
                      static_cast<std::streamsize>(seeds[i].size()));
        }
        std::printf("%zu seeds written to %s\n", seeds.size(), argv[2]);
        return 0;
    }
    for (const FuzzBytes& seed : seeds)
        Run(seed);
    std::size_t files = 0;
    for (int a = 1; a < argc; ++a) {
        std::error_code ec;
        if (!fs::is_directory(argv[a], ec))
            continue;
        std::vector<fs::path> inputs;
        for (const auto& entry : fs::directory_iterator(argv[a], ec))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
        std::sort(inputs.begin(), inputs.end());
        for (const fs::path& path : inputs) {
            std::printf("replay %s\n", path.string().c_str());
            std::fflush(stdout);
            Run(ReadFile(path));
            ++files;
        }
    }
    std::printf("%zu seeds and %zu saved inputs ran\n", seeds.size(), files);
    return 0;
}
