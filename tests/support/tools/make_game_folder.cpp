// Writes a generated game folder: make_game_folder DIR --game 1|2 [--dos] [--c64] [--loose] [--both]
// (what each option makes: kUsage below). --both writes the other game's files as well, as a
// player who owns both games keeps them (game 2 borrows some of game 1's pictures). Nothing in
// DIR is written over. A file it cannot write whole (a full disk, a folder it may not write in)
// ends it with status 1 and a line naming the file and the system's reason, and takes back the
// files it wrote before: it writes the whole folder or none of it. Each file gets its name only
// once whole, and never in place of one that appeared under that name meanwhile (WholeFile.h).
#include "data/GameFiles.h"
#include "support/C64ProgramWriter.h"
#include "support/GameFolderWriter.h"
#include "support/WholeFile.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: make_game_folder DIR --game 1|2 [--dos] [--c64] [--loose] [--both]\n"
    "Writes a generated game folder into DIR (made when missing):\n"
    "  --game 1|2  the game (1 unless given): its two Amiga disk images in vl1amiga.zip or\n"
    "              vl2amiga.zip\n"
    "  --dos       the game's DOS files as well, in vl1pc.zip or vl2pc.zip\n"
    "  --c64       the C64 disk image with the sound programs, in vl1commodore.zip\n"
    "  --loose     every file loose instead of in its zip: the disk images (.adf), the DOS\n"
    "              files and the C64 disk image (VORLANC1.D64)\n"
    "  --both      the other game's files as well (its DOS files too with --dos; not with\n"
    "              --dos --loose: the two games' loose DOS files share their names)\n"
    "  --help      this text\n"
    "A file of one of those names already in DIR, in any case (the program finds game files\n"
    "without regard to case), is refused before anything is written. A file that cannot be\n"
    "written whole ends it with status 1, and the files written before it are taken back.\n"
    "A file gets its name only once it is whole; a file that appears under that name\n"
    "meanwhile ends it with status 1 and is kept.\n";

int Refuse(const std::string& why) {
    std::fprintf(stderr, "make_game_folder: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Why nothing may be written: the first of `names` the folder already holds in any case, as
// the program finds game files ("VL1AMIGA.ZIP" is vl1amiga.zip to it), whatever the entry is (a
// file, a folder, a link that leads nowhere), or a folder that cannot be looked into. Empty when
// it holds none of them, or is not there yet.
std::string WhyNotWritten(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec)))
        return {};
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec)
        return "cannot look into " + folder.string() + " (" + ec.message() + ")";
    // The file of exactly that name first, the one the write would land on; else the first in byte
    // order of those whose names differ only in case, which the program takes for it.
    std::sort(entries.begin(), entries.end());
    for (const std::string& name : names) {
        if (const auto exact = std::find_if(entries.begin(), entries.end(),
                                            [&](const fs::path& entry) { return entry.filename() == name; });
            exact != entries.end())
            return exact->string() + " is already there";
        for (const fs::path& entry : entries)
            if (EqualsNoCase(entry.filename().string(), name))
                return entry.string() + " is already there (the program reads it as " + name + ")";
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    testsupport::GameFolderOptions options;
    bool c64 = false;
    bool both = false;
    const char* dir = nullptr;
    // Everything is read before anything is written, so a wrong line writes nothing.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--game") {
            if (i + 1 == argc)
                return Refuse("--game takes 1 or 2");
            const std::string game = argv[++i];
            if (game != "1" && game != "2")
                return Refuse("--game takes 1 or 2, not \"" + game + "\"");
            options.game = game == "2" ? 2 : 1;
        } else if (arg == "--dos") {
            options.dos = true;
        } else if (arg == "--c64") {
            c64 = true;
        } else if (arg == "--loose") {
            options.looseImages = true;
        } else if (arg == "--both") {
            both = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Refuse("unknown option " + arg);
        } else if (dir) {
            return Refuse("one folder only, not also " + arg);
        } else {
            dir = argv[i];
        }
    }
    if (!dir)
        return Refuse("no folder given");
    // The program takes one game's DOS files from a folder's loose ones; the other's would land
    // on them (LIB1, LIB2, VL.EXE) and leave a folder no player has.
    if (both && options.dos && options.looseImages)
        return Refuse("--both --dos --loose would write both games' loose DOS files, which share their "
                      "names, into one folder; leave out --loose (zips) or --both");
    // What would be written, in order; a file of one of these names already in the folder (a
    // player's own) is refused before anything is written.
    testsupport::GameFolderOptions other = options;
    other.game = options.game == 2 ? 1 : 2;
    std::vector<std::string> names = testsupport::GameFolderFileNames(options);
    if (both)
        for (std::string& name : testsupport::GameFolderFileNames(other))
            names.push_back(std::move(name));
    if (c64)
        names.push_back(testsupport::C64DiskFileName(options.looseImages));
    if (const std::string why = WhyNotWritten(dir, names); !why.empty()) {
        std::fprintf(stderr, "make_game_folder: %s; nothing was written\n", why.c_str());
        return 2;
    }
    // A write past `ulimit -f` fails (EFBIG) instead of ending the run unseen, with a temporary
    // file left: the run names the file and takes back what it made, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // Only what this run made is taken back, on a failure or when it is stopped: not a file that
    // someone put under one of its names meanwhile.
    testsupport::FilesMade made;
    made.TakeBackOnStop();
    try {
        testsupport::WriteGameFolder(dir, options);
        if (both)
            testsupport::WriteGameFolder(dir, other);
        if (c64)
            testsupport::WriteC64Disk(dir, options.looseImages);
    } catch (const std::exception& e) {
        // A folder left with half a game (one disk image, or a game's DOS zip without its disks)
        // is no game folder, and would only refuse the next run.
        made.TakeBack();
        std::fprintf(stderr, "make_game_folder: %s\n", e.what());
        return 1;
    }
    return 0;
}
