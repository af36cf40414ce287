// C64 sound programs: a generated program with fuzzed bytes patched in (code, tables, load
// address), loaded and played for 50 ticks with a subtune taken from the input.
#include "FuzzSupport.h"

#include "audio/C64Player.h"
#include "support/C64ProgramWriter.h"

#include <SDL.h>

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
    C64Player player;
    if (!player.Load(file.data(), file.size(), 44100))
        return 0;
    player.InitTune(data[0] & 0x1F);
    std::vector<int16_t> buffer(882);
    for (int tick = 0; tick < 50; ++tick)
        player.Render(buffer.data(), static_cast<int>(buffer.size()));
    player.StopTune();
    return 0;
}

using testsupport::MakeC64BusyProgram;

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
    return {a, b, c, d, e, {0x80 | 12}, {18}, {17}, busyCalls, busyTicks};
}
