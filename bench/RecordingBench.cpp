// One recorded frame at window scale 4: read back from the renderer, subsampled by 2 and
// written out, as the recorder does every displayed frame (the budget is well under a frame).
#include "app/FfmpegProcess.h"
#include "app/Recording.h"
#include "support/DrawFixtures.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

static void BM_CaptureSubsampleWrite(benchmark::State& state) {
    testsupport::SoftwareCanvas canvas(1280, 800);
    canvas.Clear(10, 120, 200);
    std::vector<unsigned char> frame(1280 * 800 * 4);
    std::vector<unsigned char> output(640 * 400 * 4);
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        SDL_RenderReadPixels(canvas.Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, frame.data(), 1280 * 4);
        SubsampleFrame(frame.data(), 1280, 800, 2, output.data());
        benchmark::DoNotOptimize(WriteAll(sink, output.data(), output.size()));
    }
    close(sink);
}
BENCHMARK(BM_CaptureSubsampleWrite)->Unit(benchmark::kMillisecond);
