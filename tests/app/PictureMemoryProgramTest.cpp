// Whole starts on folders where one picture library is damaged within every limit its reader
// checks: each record claims the largest picture a record may hold, for the same few packed
// bytes. The start's peak memory is compared with a start on the same folder as generated.
#include "support/DosFolderWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LibraryWriter.h"
#include "support/MemoryLimit.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<unsigned char>;

struct StartCase {
    const char* name;
    int game;
    bool dos;            // started in the DOS art
    int dosZipOf;        // whose DOS zip holds the damaged library (0: lib.p, 3: vlsepc.zip)
    const char* library; // the damaged DOS library ("*": every library of the zip)
    bool game1DosFiles;  // game 1's DOS zip beside game 2's (the cars game 2 borrows)
};

void WriteDosZip(const std::filesystem::path& folder, int game, const char* damaged) {
    ZipWriter zip;
    for (auto& [name, bytes] : MakeDosFiles(game))
        zip.Add(game == 2 ? name : "VL1/" + name,
                damaged && (name == damaged || (std::string(damaged) == "*" && name.starts_with("LIB")))
                    ? ClaimDosPictureSizes(bytes, game == 2, 1024, 1024)
                    : bytes);
    zip.WriteTo(folder / (game == 2 ? "vl2pc.zip" : "vl1pc.zip"));
}

// vlsepc.zip with a picture library long enough to hold the SE decals.
void WriteSeZip(const std::filesystem::path& folder, bool damaged) {
    Bytes library = MakeDosLibrary(1, 1, 200);
    if (damaged)
        library = ClaimDosPictureSizes(library, false, 1024, 1024);
    ZipWriter zip;
    zip.Add("VLSE/LIB2", std::move(library));
    zip.Add("VLSE/HOT_DATA", Bytes(4096, 0));
    zip.WriteTo(folder / "vlsepc.zip");
}

// Peak resident memory of a --selftest-save start (the whole loading, the scenes made, the
// save round trip) on the case's folder, with the library damaged or not.
long StartPeakKb(const StartCase& c, bool damaged) {
    TempDir home("quill-home");
    TempDir folder("quill-game");
    GameFolderOptions options{c.game, false, false, 330};
    if (damaged && c.dosZipOf == 0)
        options.patch = [](const std::string& name, Bytes& bytes) {
            // lib.p's last forty records claim 1024 x 1024 x 8, more than its total holds.
            std::map<int, std::array<int, 3>> claims;
            for (int i = 290; i < 330; ++i)
                claims[i] = {1024, 1024, 8};
            if (name == "lib.p")
                bytes = ClaimPictureSizes(bytes, claims);
        };
    WriteGameFolder(folder.path(), options);
    const bool game1Dos = c.game == 1 || c.game1DosFiles;
    if (c.game == 2 && c.dos)
        WriteDosZip(folder.path(), 2, damaged && c.dosZipOf == 2 ? c.library : nullptr);
    if (game1Dos)
        WriteDosZip(folder.path(), 1, damaged && c.dosZipOf == 1 ? c.library : nullptr);
    if (c.dosZipOf == 3)
        WriteSeZip(folder.path(), damaged);
    ProcessOptions run = HeadlessGameOptions(home.path().string(), folder.path().string());
    run.args = {"--selftest-save", c.game == 2 ? "--vl2" : "--vl1"};
    if (c.dos)
        run.args.push_back("--dos");
    run.timeout = 60000ms;
    const ProcessResult r = RunProcess(QUILL_BINARY, run);
    EXPECT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    return r.maxRssKb;
}

TEST(PictureMemory, ADamagedLibraryCostsAStartLittleMoreThanAGoodOne) {
    // Before the decoded pictures were all counted and copies shared their pixels, the damaged
    // libraries added up to 167 MB (game 1's LIB2 in its DOS art), 93 MB (lib.p) and 81 MB
    // (game 2's LIB2).
    const StartCase cases[] = {
        {"game 1 DOS art, LIB1", 1, true, 1, "LIB1", false},
        {"game 1 DOS art, LIB2", 1, true, 1, "LIB2", false},
        {"game 2 DOS art, LIB1", 2, true, 2, "LIB1", false},
        {"game 2 DOS art, LIB2", 2, true, 2, "LIB2", false},
        {"game 2 DOS art, LIB3", 2, true, 2, "LIB3", false},
        {"game 2 DOS art, game 1's LIB2", 2, true, 1, "LIB2", true},
        {"game 1 Amiga art, vl1pc.zip's LIB2", 1, false, 1, "LIB2", false},
        {"game 1 Amiga art, lib.p", 1, false, 0, nullptr, false},
        {"game 1 DOS art, every library of vl1pc.zip", 1, true, 1, "*", false},
        {"game 2 DOS art, every library of vl2pc.zip", 2, true, 2, "*", false},
        {"game 2 Amiga art, lib.p", 2, false, 0, nullptr, false},
        {"game 2 Amiga art, vlsepc.zip", 2, false, 3, "LIB2", false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        const long good = StartPeakKb(c, false);
        const long damaged = StartPeakKb(c, true);
        std::printf("%-44s peak %ld KB, damaged %ld KB (+%ld MB)\n", c.name, good, damaged,
                    (damaged - good) / 1024);
        // The address sanitizer's shadow memory grows with every allocation.
        if (!UnderAddressSanitizer()) {
            EXPECT_LT(damaged - good, 64 * 1024) << "KB more than the start with the good library";
        }
    }
}

} // namespace
