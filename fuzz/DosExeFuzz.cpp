// DOS executables, packed or not: the unpacker, then what is read out of the unpacked image
// (game 1's road-hazard shapes, the DOS font, the blocks the DOS art checks at the start, both
// games' PC-speaker songs and loops). The second half of the input, when the first byte asks
// for it, is read as game 2's shape file and its directory. A first byte of 0x80 or 0x82
// patches the generated PC-speaker data of game 1 or 2 instead, so the readers get past their
// checks (0x84 or 0x86: run on with zeros first).
#include "FuzzSupport.h"

#include "audio/PcSpeakerData.h"
#include "audio/PcSpeakerVl2.h"

#include "data/DosExeBlocks.h"
#include "data/DosShapes.h"
#include "data/ExeFont.h"
#include "data/Exepack.h"
#include "gfx/SFont/SFont.h"
#include "support/ExepackWriter.h"
#include "support/PcSpeakerExeWriter.h"

#include <SDL.h>

#include <algorithm>

namespace {

bool SameLoops(const std::vector<pcspk::LoopSong>& a, const std::vector<pcspk::LoopSong>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].notes != b[i].notes || a[i].vibrato != b[i].vibrato || a[i].offsets != b[i].offsets ||
            a[i].depth != b[i].depth || a[i].offsetCount != b[i].offsetCount ||
            a[i].coarseStep != b[i].coarseStep || a[i].tooLong != b[i].tooLong)
            return false;
    return true;
}

// A fresh buffer of the image's first `used` bytes, for the sanitizers.
std::vector<unsigned char> Kept(std::span<const unsigned char> image, uint64_t used) {
    if (used > image.size())
        __builtin_trap();
    return std::vector<unsigned char>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(used));
}

// The five readers in the order the loaders call them, and each on its own; then what the game
// keeps of the image for each game's player, which must read the same.
void ReadPcSpeakerData(std::span<const unsigned char> image) {
    std::vector<std::vector<VlNote>> segments;
    std::vector<std::vector<VlNote>> songs;
    const bool vl1 = pcspk::ReadVl1SongSegments(image.data(), image.size(), segments);
    if (vl1)
        pcspk::AssembleVl1Songs(segments, songs);
    const std::vector<pcspk::LoopSong> vl1Loops = pcspk::ReadVl1Loops(image.data(), image.size());
    const std::vector<pcspk::LoopSong> vl2Loops = pcspk::ReadVl2Loops(image.data(), image.size());
    const bool vl2 = pcspk::ReadVl2Songs(image.data(), image.size(), songs);

    const std::vector<unsigned char> kept1 = Kept(image, pcspk::Vl1UsedBytes(image.data(), image.size()));
    std::vector<std::vector<VlNote>> keptSegments;
    if (pcspk::ReadVl1SongSegments(kept1.data(), kept1.size(), keptSegments) != vl1 ||
        (vl1 &&
         (keptSegments != segments || !SameLoops(pcspk::ReadVl1Loops(kept1.data(), kept1.size()), vl1Loops))))
        __builtin_trap();
    const std::vector<unsigned char> kept2 = Kept(image, pcspk::Vl2UsedBytes(image.data(), image.size()));
    if (!SameLoops(pcspk::ReadVl2Loops(kept2.data(), kept2.size()), vl2Loops))
        __builtin_trap();
    // The player reads the songs only from an executable whose loop 4 is game 2's.
    std::vector<std::vector<VlNote>> keptSongs;
    if ((!vl2Loops[4].notes.empty() || vl2Loops[4].tooLong) &&
        (pcspk::ReadVl2Songs(kept2.data(), kept2.size(), keptSongs) != vl2 || (vl2 && keptSongs != songs)))
        __builtin_trap();
}

const std::vector<unsigned char>& PcSpeakerExe(int game) {
    static const std::vector<unsigned char> exes[2] = {testsupport::MakePcSpeakerExe(1),
                                                       testsupport::MakePcSpeakerExe(2)};
    return exes[game == 2 ? 1 : 0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    const std::span<const unsigned char> input = FuzzRest(data, size, 1);
    if ((data[0] & 0xF9) == 0x80) {
        std::vector<unsigned char> file = PcSpeakerExe(data[0] & 2 ? 2 : 1);
        if (data[0] & 4)
            file.resize(file.size() + 65536, 0); // run on with zeros, as a padded member may
        const std::vector<uint64_t> patched = ApplyFuzzPatches(input, file);
        // When the last patch's offset is a multiple of 7 the file ends there, so the readers
        // meet short buffers too (a fresh buffer of that size, for the sanitizers).
        if (!patched.empty() && patched.back() % 7 == 0)
            file = std::vector<unsigned char>(file.begin(),
                                              file.begin() + static_cast<std::ptrdiff_t>(patched.back()));
        ReadPcSpeakerData(file);
        return 0;
    }
    if (data[0] & 1) {
        const std::size_t split = input.empty() ? 0 : input[0] % input.size();
        const auto shapes = input.empty() ? input : input.subspan(1);
        const std::size_t cut = std::min(split, shapes.size());
        ReadDosShapes(shapes.subspan(cut), shapes.first(cut));
        ReadDosShapeSets(shapes.subspan(cut), shapes.first(cut));
        DosShapesShortfall(shapes.subspan(cut), shapes.first(cut));
        return 0;
    }
    exepack::ParseMz(input);
    const exepack::UnpackResult unpacked = exepack::Unpack(input);
    const std::span<const unsigned char> image =
        unpacked.bytes.empty() ? input : std::span<const unsigned char>(unpacked.bytes);
    ReadGame1DosShapes(image);
    SFont_FreeFont(LoadDosExeFont(image, data[0] >> 1, 0x20));
    DosArtPartsMissing(image, (data[0] & 2) != 0);
    ReadPcSpeakerData(image);
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    exepack::MzExe exe;
    exe.e_cs = 2;
    exe.e_ss = 4;
    exe.e_sp = 0x100;
    exe.relocations = {{0, 4}, {1, 0x10}};
    exe.body.assign(3000, 0);
    for (std::size_t i = 0; i < exe.body.size(); ++i)
        exe.body[i] = static_cast<unsigned char>(i % 97 < 40 ? 0 : i * 31);
    std::vector<FuzzBytes> seeds;
    const auto packed = testsupport::PackExe(exe);
    FuzzBytes a{0};
    a.insert(a.end(), packed.begin(), packed.end());
    seeds.push_back(a);
    // Packed, then run on with zeros past what its header says the file holds.
    FuzzBytes paddedPacked = a;
    paddedPacked.resize(a.size() + 65536, 0);
    seeds.push_back(paddedPacked);
    std::vector<unsigned char> plain;
    if (exepack::WriteMz(exe, plain)) {
        FuzzBytes b{0};
        b.insert(b.end(), plain.begin(), plain.end());
        seeds.push_back(b);
    }
    // Game 2's shapes: a directory of two entries, a block of one header with two lines.
    FuzzBytes c{1, 16, 0, 0, 0, 0, 40, 0, 0, 0, 40, 0, 0, 0, 8, 0, 0, 0};
    FuzzBytes block{1, 0, 0, 0, 0, 0, 7, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    block.resize(40, 0);
    c.insert(c.end(), block.begin(), block.end());
    seeds.push_back(c);
    // The generated PC-speaker data of both games, whole and with a check word or a vibrato
    // record index spoilt.
    const uint8_t one[1] = {2};
    const uint8_t huge[2] = {0xFF, 0xFF};
    for (uint8_t mode : {uint8_t{0x80}, uint8_t{0x82}, uint8_t{0x84}, uint8_t{0x86}})
        seeds.push_back({mode});
    FuzzBytes d{0x80};
    const FuzzBytes timer = FuzzPatch(512 + testsupport::kVl1TimerSetupAt, one);
    d.insert(d.end(), timer.begin(), timer.end());
    seeds.push_back(d);
    FuzzBytes e{0x82};
    const FuzzBytes record =
        FuzzPatch(512 + testsupport::kVl2DataSegmentAt + testsupport::kVl2ParameterWords[0], huge);
    e.insert(e.end(), record.begin(), record.end());
    seeds.push_back(e);
    // Game 2's track and repeat tables patched to open 84 songs, each a copy of an eight-note
    // first track repeated 32767 times: every song within its own limit, 84 MB together.
    std::vector<unsigned char> tracks, repeats;
    const auto word = [](std::vector<unsigned char>& to, int v) {
        to.push_back(static_cast<unsigned char>(v & 0xFF));
        to.push_back(static_cast<unsigned char>(v >> 8));
    };
    for (int t = 0; t < 84; ++t) {
        if (t > 0) {
            word(tracks, 0);
            word(tracks, 1);
        }
        for (int n = 0; n < 8; ++n) {
            word(tracks, 1);
            word(tracks, 500 + n);
        }
        word(repeats, 32767);
    }
    word(tracks, 0);
    word(tracks, 0);
    FuzzBytes f{0x82};
    const auto patch = [&f](std::size_t at, const std::vector<unsigned char>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, bytes.size() - i);
            const FuzzBytes one =
                FuzzPatch(static_cast<uint32_t>(512 + testsupport::kVl2DataSegmentAt + at + i),
                          std::span<const uint8_t>(bytes.data() + i, n));
            f.insert(f.end(), one.begin(), one.end());
        }
    };
    // The tracks last: the repeat table's offset is a multiple of 7, which would cut the file.
    patch(testsupport::kVl2RepeatTableAt, repeats);
    patch(testsupport::kVl2TracksAt, tracks);
    seeds.push_back(f);
    // Game 1's executable, unpacked, whose loop 4 runs one note past the most a loop may hold.
    const std::vector<unsigned char> vl1 = PcSpeakerExe(1);
    std::vector<unsigned char> image(vl1.begin() + 512, vl1.end());
    const std::size_t loop4 = testsupport::kVl1LoopNotesAt + testsupport::kVl1LoopNoteOffsets[4];
    image.resize(loop4 + 4 * (pcspk::kMaxLoopNotes + 2), 0);
    for (std::size_t n = 0; n <= pcspk::kMaxLoopNotes; ++n) {
        testsupport::PutWord16(image, loop4 + 4 * n, 1);
        testsupport::PutWord16(image, loop4 + 4 * n + 2, 500);
    }
    FuzzBytes g{0};
    const std::vector<unsigned char> plainVl1 = testsupport::PlainExe(image);
    g.insert(g.end(), plainVl1.begin(), plainVl1.end());
    seeds.push_back(g);
    return seeds;
}
