// C64 sound programs: a generated program with fuzzed bytes patched in (code, tables, load
// address), loaded and played for 50 ticks with a subtune taken from the input. A second player
// takes the first one's loop search, as the music, effects and engine sound share theirs, and
// must sound the same.
#include "FuzzSupport.h"

#include "audio/C64Player.h"
#include "support/C64ProgramWriter.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const std::vector<uint8_t> base = testsupport::MakeC64EffectsProgram();
    std::vector<uint8_t> file = base;
    ApplyFuzzPatches(FuzzRest(data, size, 1), file);
    if (data[0] & 0x80)
        file.resize(file.size() / 2);
    // A broken program logs once; keep the replay quiet.
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    C64LoopSearches searches;
    C64Player searched;
    C64Player shared;
    const bool loads = searched.Load(file.data(), file.size(), 44100, &searches);
    if (shared.Load(file.data(), file.size(), 44100, &searches) != loads ||
        shared.GetLoadError() != searched.GetLoadError() || shared.GetRoutineInstructions() != 0)
        std::abort();
    if (!loads)
        return 0;
    std::vector<int16_t> a(882), b(882);
    searched.InitTune(data[0] & 0x1F);
    shared.InitTune(data[0] & 0x1F);
    for (int tick = 0; tick < 50; ++tick) {
        searched.Render(a.data(), static_cast<int>(a.size()));
        shared.Render(b.data(), static_cast<int>(b.size()));
        if (a != b)
            std::abort();
    }
    searched.StopTune();
    return 0;
}

using testsupport::C64EdgeShape;
using testsupport::MakeC64BusyProgram;
using testsupport::MakeC64EdgeProgram;

namespace {

// A whole program over the start of the file, in patches of at most 255 bytes.
FuzzBytes ProgramSeed(uint8_t subtune, const std::vector<uint8_t>& program) {
    FuzzBytes seed = {subtune};
    for (std::size_t at = 0; at < program.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, program.size() - at);
        const FuzzBytes patch =
            FuzzPatch(static_cast<uint32_t>(at), std::span<const uint8_t>(program.data() + at, length));
        seed.insert(seed.end(), patch.begin(), patch.end());
    }
    return seed;
}

} // namespace

std::vector<FuzzBytes> FuzzSeeds() {
    const uint8_t spin[3] = {0x4C, 0x00, 0x10}; // the play routine jumps to the load address
    const uint8_t undefined[1] = {0x02};
    const uint8_t lowLoad[2] = {0x00, 0x02};  // over the call stub
    const uint8_t highLoad[2] = {0x00, 0xCF}; // past the I/O area's start
    FuzzBytes a = {10};
    FuzzBytes b = {3};
    const FuzzBytes p1 = FuzzPatch(2 + 25, spin);
    b.insert(b.end(), p1.begin(), p1.end());
    FuzzBytes c = {11};
    const FuzzBytes p2 = FuzzPatch(2 + 28, undefined);
    c.insert(c.end(), p2.begin(), p2.end());
    FuzzBytes d = {4};
    const FuzzBytes p3 = FuzzPatch(0, lowLoad);
    d.insert(d.end(), p3.begin(), p3.end());
    FuzzBytes e = {16};
    const FuzzBytes p4 = FuzzPatch(0, highLoad);
    e.insert(e.end(), p4.begin(), p4.end());
    // Programs that keep their processor busy and never repeat, over the start of the file:
    // the loop search must stay short.
    FuzzBytes busyCalls = {10};
    const FuzzBytes p5 = FuzzPatch(0, MakeC64BusyProgram(15, 0));
    busyCalls.insert(busyCalls.end(), p5.begin(), p5.end());
    FuzzBytes busyTicks = {10};
    const FuzzBytes p6 = FuzzPatch(0, MakeC64BusyProgram(1, 190));
    busyTicks.insert(busyTicks.end(), p6.begin(), p6.end());
    // Programs at the edge of every budget, never repeating: play at 99,990 instructions a tick,
    // init at 1,999,990 (refused), at 99,990, or only for the effects; stop past its budget. Init
    // and stop at 199,990 held a device's lock for three routines' worth with the next tick.
    const FuzzBytes edge = ProgramSeed(10, MakeC64EdgeProgram(C64EdgeShape{}));
    const FuzzBytes atTheEdge = ProgramSeed(3, MakeC64EdgeProgram({99990, 99990, 99990, 99990}));
    const FuzzBytes pastTheNewEdge = ProgramSeed(3, MakeC64EdgeProgram({99990, 199990, 100, 199990}));
    const FuzzBytes effectsPastTheEdge = ProgramSeed(4, MakeC64EdgeProgram({99990, 1999990, 100, 1999990}));
    return {a,    b,         c,         d,    e,         {0x80 | 12},        {18},
            {17}, busyCalls, busyTicks, edge, atTheEdge, effectsPastTheEdge, pastTheNewEdge};
}
