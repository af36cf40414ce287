// Writes a generated game folder: make_game_folder DIR --game 1|2 [--dos] [--c64] [--loose] [--both]
// --dos adds the DOS files (vl1pc.zip / vl2pc.zip, or loose with --loose); --c64 the C64 disk
// image with the sound programs (vl1commodore.zip, or VORLANC1.D64 with --loose); --both the
// other game's files as well, as a player who owns both games keeps them (game 2 borrows some
// of game 1's pictures).
#include "support/C64ProgramWriter.h"
#include "support/GameFolderWriter.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR --game 1|2 [--dos] [--c64] [--loose] [--both]\n", argv[0]);
        return 2;
    }
    testsupport::GameFolderOptions options;
    bool c64 = false;
    bool both = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--game") == 0 && i + 1 < argc) {
            const std::string game = argv[++i];
            if (game != "1" && game != "2") {
                std::fprintf(stderr, "--game takes 1 or 2, not %s\n", game.c_str());
                return 2;
            }
            options.game = game == "2" ? 2 : 1;
        } else if (std::strcmp(argv[i], "--dos") == 0) {
            options.dos = true;
        } else if (std::strcmp(argv[i], "--c64") == 0) {
            c64 = true;
        } else if (std::strcmp(argv[i], "--loose") == 0) {
            options.looseImages = true;
        } else if (std::strcmp(argv[i], "--both") == 0) {
            both = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    try {
        testsupport::WriteGameFolder(argv[1], options);
        if (both) {
            testsupport::GameFolderOptions other = options;
            other.game = options.game == 2 ? 1 : 2;
            testsupport::WriteGameFolder(argv[1], other);
        }
        if (c64)
            testsupport::WriteC64Disk(argv[1], options.looseImages);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_game_folder: %s\n", e.what());
        return 1;
    }
    return 0;
}
