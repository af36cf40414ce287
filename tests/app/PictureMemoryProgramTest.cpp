// Whole starts on folders where one picture library is damaged within every limit its reader
// checks: each record claims the largest picture a record may hold, for the same few packed
// bytes; or where the members of one zip run on with zeros to the largest file a game has. The
// start's peak memory is compared with a start on the same folder as generated.
#include "audio/AdlibTimeline.h"
#include "support/C64ProgramWriter.h"
#include "support/D64Writer.h"
#include "support/DosFolderWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LibraryWriter.h"
#include "support/MemoryLimit.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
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
    bool padded = false; // the zip's pictures, data, shapes and executable run on with zeros
    // Sound members of the DOS zips that run on with zeros: "AdLib" (the bank and the four
    // songs), one member by name, or "sound" (those and the executable).
    const char* sounds = nullptr;
    bool c64 = false; // the C64 disk image beside the game, run on with zeros
    // How many MB the damaged start may take over the good one.
    long limitMb = 64;
    // Members of game 2's DOS files made for the case (a song read to its last byte): each is
    // given its name and the generated member, and answers what the damaged zip holds instead.
    Bytes (*craft)(const std::string& name, const Bytes& bytes) = nullptr;
    bool loose = false; // game 2's DOS files loose in the game folder rather than in vl2pc.zip
    // Warnings the damaged start adds (-1: not counted); none of them tells of pictures or of
    // the DOS art, which shows every picture of the members kept.
    int warnings = -1;
};

// Just inside the largest file a game has (16 MiB), as a member may be.
constexpr std::size_t kPaddedMember = (std::size_t{16} << 20) - 4096;

Bytes Padded(Bytes bytes, bool pad) {
    if (pad)
        bytes.resize(kPaddedMember, 0);
    return bytes;
}

void WriteDosZip(const std::filesystem::path& folder, int game, const char* damaged, bool padded,
                 const char* sounds, bool loose = false,
                 Bytes (*craft)(const std::string&, const Bytes&) = nullptr) {
    ZipWriter zip;
    for (auto& [name, bytes] : MakeDosFiles(game)) {
        const bool music = name.ends_with(".MUS") || name.ends_with(".SND");
        const std::string pad = sounds ? sounds : "";
        const bool sound = (music && (pad == "AdLib" || pad == "sound")) ||
                           (name == "VL.EXE" && pad == "sound") || name == pad;
        Bytes member =
            Padded(damaged && (name == damaged || (std::string(damaged) == "*" && name.starts_with("LIB")))
                       ? ClaimDosPictureSizes(bytes, game == 2, 1024, 1024)
                       : bytes,
                   (padded && !music) || sound);
        if (craft)
            member = craft(name, member);
        if (loose)
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(member.data()),
                       static_cast<std::streamsize>(member.size()));
        else
            zip.Add(game == 2 ? name : "VL1/" + name, std::move(member));
    }
    if (!loose)
        zip.WriteTo(folder / (game == 2 ? "vl2pc.zip" : "vl1pc.zip"));
}

// An AdLib song of the member limit that is all delay between its two events: every byte of it
// is read.
Bytes DelaySong(std::size_t size = kPaddedMember) {
    Bytes song(70, 0);
    song.insert(song.end(), {0x00, 0x90, 60, 100});
    song.resize(size - 3, 0xF8);
    song.insert(song.end(), {0x00, 60, 0});
    return song;
}

// An AdLib song of the member limit with as many events as a song may hold, spread over it:
// every byte of it read as well.
Bytes EventSong(std::size_t size = kPaddedMember) {
    Bytes song(70, 0);
    song.insert(song.end(), {0x00, 0x90, 60, 100});
    const std::size_t gap = (size - song.size()) / (vl2mus::kMaxSongEvents - 1) - 3;
    for (std::size_t i = 1; i < vl2mus::kMaxSongEvents; ++i) {
        if (i + 1 == vl2mus::kMaxSongEvents)
            song.resize(size - 3, 0xF8);
        else
            song.insert(song.end(), gap, 0xF8);
        song.insert(song.end(), {0x00, 60, 100});
    }
    return song;
}

Bytes FourDelaySongs(const std::string& name, const Bytes& bytes) {
    return name.ends_with(".MUS") ? DelaySong() : bytes;
}
Bytes FourEventSongs(const std::string& name, const Bytes& bytes) {
    return name.ends_with(".MUS") ? EventSong() : bytes;
}
// Three songs that together fill what the zip may hold but the executable's and the bank's
// few hundred kilobytes.
constexpr std::size_t kFillingSong = (std::size_t{47} << 20) / 3;
Bytes ThreeDelaySongs(const std::string& name, const Bytes& bytes) {
    return name.ends_with(".MUS") && name != "MVL21.MUS" ? DelaySong(kFillingSong) : bytes;
}
Bytes ThreeEventSongs(const std::string& name, const Bytes& bytes) {
    return name.ends_with(".MUS") && name != "MVL21.MUS" ? EventSong(kFillingSong) : bytes;
}
// A song run on with zeros: refused as longer than any of the game's songs.
Bytes ZeroPaddedSong(const std::string& name, const Bytes& bytes) {
    return name == "MVL24.MUS" ? Padded(bytes, true) : bytes;
}

// The C64 disk image with the game's sound programs, in vl1commodore.zip.
void WriteC64Zip(const std::filesystem::path& folder, bool padded) {
    ZipWriter zip;
    zip.Add("VORLANC1.D64", Padded(MakeD64Image(MakeC64GamePrograms()), padded));
    zip.WriteTo(folder / "vl1commodore.zip");
}

// vlsepc.zip with a picture library long enough to hold the SE decals.
void WriteSeZip(const std::filesystem::path& folder, bool damaged, bool padded) {
    Bytes library = MakeDosLibrary(1, 1, 200);
    if (damaged)
        library = ClaimDosPictureSizes(library, false, 1024, 1024);
    ZipWriter zip;
    zip.Add("VLSE/LIB2", Padded(std::move(library), padded));
    zip.Add("VLSE/HOT_DATA", Padded(Bytes(4096, 0), padded));
    zip.WriteTo(folder / "vlsepc.zip");
}

// A --selftest-save start (the whole loading, the scenes made, the save round trip) on the
// case's folder, with the library damaged or not: its peak resident memory, processor time and
// output.
ProcessResult Start(const StartCase& c, bool damaged) {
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
    auto isDamaged = [&](int zipOf) { return damaged && c.dosZipOf == zipOf; };
    const char* sounds = damaged ? c.sounds : nullptr;
    if (c.game == 2 && c.dos)
        WriteDosZip(folder.path(), 2, isDamaged(2) ? c.library : nullptr, isDamaged(2) && c.padded, sounds,
                    c.loose, damaged ? c.craft : nullptr);
    if (game1Dos)
        WriteDosZip(folder.path(), 1, isDamaged(1) ? c.library : nullptr, isDamaged(1) && c.padded, sounds);
    if (c.dosZipOf == 3)
        WriteSeZip(folder.path(), isDamaged(3) && c.library, isDamaged(3) && c.padded);
    if (c.c64)
        WriteC64Zip(folder.path(), damaged);
    ProcessOptions run = HeadlessGameOptions(home.path().string(), folder.path().string());
    run.args = {"--selftest-save", c.game == 2 ? "--vl2" : "--vl1"};
    if (c.dos)
        run.args.push_back("--dos");
    run.timeout = 60000ms;
    const ProcessResult r = RunProcess(QUILL_BINARY, run);
    EXPECT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    return r;
}

long Lines(const std::string& output) {
    return static_cast<long>(std::count(output.begin(), output.end(), '\n'));
}

// The lines logged at one level ("WARN: ", "ERROR: ").
std::vector<std::string> LinesAt(const std::string& output, const char* level) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(level, 0) == 0)
            lines.push_back(line);
    return lines;
}

std::vector<std::string> Warnings(const std::string& output) {
    return LinesAt(output, "WARN: ");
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
        // Members padded to the member limit, and padded with every record at 1024 x 1024.
        // Before what the zips keep counted against their totals and a library kept only what
        // its index uses, these cost up to 146 MB.
        {"game 2 DOS art, vl2pc.zip padded", 2, true, 2, nullptr, false, true},
        {"game 2 DOS art, vl2pc.zip padded, large records", 2, true, 2, "*", false, true},
        {"game 1 DOS art, vl1pc.zip padded, large records", 1, true, 1, "*", false, true},
        {"game 1 Amiga art, vl1pc.zip padded, large records", 1, false, 1, "*", false, true},
        {"game 2 DOS art, game 1's vl1pc.zip padded, large records", 2, true, 1, "*", true, true},
        {"game 1 DOS art, vlsepc.zip padded, large records", 1, true, 3, "LIB2", false, true},
        {"game 1 Amiga art, vlsepc.zip padded, large records", 1, false, 3, "LIB2", false, true},
        {"game 2 Amiga art, vlsepc.zip padded, large records", 2, false, 3, "LIB2", false, true},
        // Sound members padded: each is cut to what its player reads as soon as it is read, so
        // the padding costs next to nothing while the sound waits for its devices. Before, every
        // one was kept whole until then, 15 to 16 MB each. (4: no DOS zip is damaged.)
        {"game 2 DOS art, the five AdLib members padded", 2, true, 2, nullptr, false, false, "AdLib", false,
         8},
        {"game 2 DOS art, MVL24.MUS padded", 2, true, 2, nullptr, false, false, "MVL24.MUS", false, 8},
        {"game 2 DOS art, MVL.SND padded", 2, true, 2, nullptr, false, false, "MVL.SND", false, 8},
        {"game 1 DOS art, the C64 disk padded", 1, true, 4, nullptr, false, false, nullptr, true, 8},
        {"game 2 DOS art, the C64 disk padded", 2, true, 4, nullptr, false, false, nullptr, true, 8},
        // Before: 115 MB. What is left is the pictures' files' own padding (the row above).
        {"game 2 DOS art, every member of vl2pc.zip padded", 2, true, 2, nullptr, false, true, "AdLib",
         false},
        // Each member is read whole before it is cut: on a loaded machine the memory of one
        // such read may still show in the peak (+13 MB seen, where it is mostly +1 MB).
        {"game 2 DOS art, every sound member of three zips padded", 2, true, 2, nullptr, true, false, "sound",
         true, 24},
        // Songs read to their last byte, within every limit a song has: the sound members of a
        // file take at most their share of its total, so the pictures keep theirs, and what the
        // file loses is one line. Before: +30 to +99 MB, two warnings, or eleven and the Amiga
        // art when three songs filled the zip's total.
        {"game 2 DOS art, four songs of one delay each", 2, true, 2, nullptr, false, false, nullptr, false,
         32, FourDelaySongs, false, 1},
        {"game 2 DOS art, four songs of the most events", 2, true, 2, nullptr, false, false, nullptr, false,
         32, FourEventSongs, false, 1},
        {"game 2 DOS art, three songs fill vl2pc.zip's total", 2, true, 2, nullptr, false, false, nullptr,
         false, 32, ThreeDelaySongs, false, 1},
        {"game 2 DOS art, three songs of the most events", 2, true, 2, nullptr, false, false, nullptr, false,
         32, ThreeEventSongs, false, 1},
        // Loose, each song is a file of its own: one line a file.
        {"game 2 DOS art, loose files, four songs of one delay each", 2, true, 2, nullptr, false, false,
         nullptr, false, 32, FourDelaySongs, true, 4},
        // Refused as longer than any of the game's songs: before, with an info line only.
        {"game 2 DOS art, MVL24.MUS run on with zeros", 2, true, 2, nullptr, false, false, nullptr, false, 8,
         ZeroPaddedSong, false, 1},
        {"game 2 DOS art, loose MVL24.MUS run on with zeros", 2, true, 2, nullptr, false, false, nullptr,
         false, 8, ZeroPaddedSong, true, 1},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult goodRun = Start(c, false);
        const ProcessResult damagedRun = Start(c, true);
        const long good = goodRun.maxRssKb;
        const long damaged = damagedRun.maxRssKb;
        std::printf("%-48s peak %ld KB, damaged %ld KB (+%ld MB); %.2f s / %.2f s; %ld / %ld lines\n", c.name,
                    good, damaged, (damaged - good) / 1024, goodRun.cpuSeconds, damagedRun.cpuSeconds,
                    Lines(goodRun.output), Lines(damagedRun.output));
        // The address sanitizer's shadow memory grows with every allocation.
        if (!UnderAddressSanitizer()) {
            EXPECT_LT(damaged - good, c.limitMb * 1024) << "KB more than the start with the good files";
        }
        if (c.warnings >= 0) {
            const std::vector<std::string> before = Warnings(goodRun.output);
            const std::vector<std::string> after = Warnings(damagedRun.output);
            EXPECT_EQ(after.size(), before.size() + static_cast<std::size_t>(c.warnings))
                << ::testing::PrintToString(after);
            // The DOS art is still shown: lost, it is told on its own or in its zip's line, and
            // each picture it cannot find is an error.
            for (const std::string& line : after) {
                EXPECT_EQ(line.find("pictures"), std::string::npos) << line;
                EXPECT_EQ(line.find("DOS graphics"), std::string::npos) << line;
                EXPECT_EQ(line.find("DOS art"), std::string::npos) << line;
            }
            const std::vector<std::string> errors = LinesAt(damagedRun.output, "ERROR: ");
            EXPECT_EQ(errors.size(), LinesAt(goodRun.output, "ERROR: ").size())
                << ::testing::PrintToString(errors);
        }
    }
}

} // namespace
