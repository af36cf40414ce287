/*
 * Builds one picture library and two colour tables up front, then times turning the whole library
 * into colours. Each pass reads the entry list from the file bytes, unpacks every entry to planar
 * data and maps that to colours through the tables. The setup lies outside the timed loop, so its
 * cost is not in the result.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "data/BitmapLibrary.h"
#include "data/BuiltinPalettes.h"
#include "data/PlanarPicture.h"
#include "data/VlLibColor.h"
#include "support/LibraryWriter.h"

namespace {

// Loading a game decodes every picture of its lib.p (about 300) into colours; this must fit
// in one 16 ms frame so that loading never stalls the game.
void BM_DecodeWholeLibraryToRgba(benchmark::State& state) {
    const std::vector<unsigned char> file = testsupport::BuildBitmapLibrary(
        testsupport::TypicalLibraryPictures(static_cast<int>(state.range(0))));
    const std::vector<VlLibColor> palette = MakeColorTable(GetBuiltinPalette(0), true);
    const std::vector<VlLibColor> paint =
        MakePaintColorTable({0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700, 0x800, 0x900});
    int64_t pixels = 0;
    for (auto _ : state) {
        const BitmapLibrary lib = ReadBitmapLibrary(file);
        // Starts again at zero in each pass, so the counter reports the pixels of one library and
        // not a sum over all passes.
        pixels = 0;
        for (std::size_t i = 0; i < lib.entries.size(); ++i) {
            const BitmapEntry_t& e = lib.entries[i];
            const std::vector<unsigned char> planar = DecodeLibPEntry(file, e, lib.count);
            // Odd entries get the paint table and even ones an empty table, so each pass covers
            // both kinds of call: entry 0 goes without, entry 1 with.
            const std::vector<VlLibColor> rgba =
                PlanarToColors(planar, e.width, e.height, e.depth, palette,
                               i % 2 ? paint : std::vector<VlLibColor>{}, static_cast<int>(i), 1);
            benchmark::DoNotOptimize(rgba.data());
            pixels += static_cast<int64_t>(rgba.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["pixels_per_library"] = static_cast<double>(pixels);
    state.counters["library_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DecodeWholeLibraryToRgba)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace
