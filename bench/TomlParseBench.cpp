// The TOML guard's promise: any text it admits parses quickly and in little memory. Each
// benchmark parses the largest text of one costly shape that the guard still admits and
// reports its size, the parse time and the peak of memory held during the parse.
#include "data/TomlGuard.h"
#include "support/TomlShapes.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void Count(std::size_t bytes) {
    const std::size_t now = g_live.fetch_add(bytes) + bytes;
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

// Every allocation carries its size in front, so the live total is exact.
void* operator new(std::size_t bytes) {
    auto* block = static_cast<std::size_t*>(std::malloc(bytes + sizeof(std::max_align_t)));
    if (!block)
        throw std::bad_alloc();
    *block = bytes;
    Count(bytes);
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}
void operator delete(void* p) noexcept {
    if (!p)
        return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
    g_live.fetch_sub(*block);
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

void ParseLargestAdmitted(benchmark::State& state, testsupport::TomlShape shape) {
    const std::size_t count = testsupport::LargestAdmittedCount(shape);
    const std::string text = testsupport::MakeTomlShape(shape, count);
    if (!CheckTomlText(text).empty()) {
        state.SkipWithError("the guard refuses the text");
        return;
    }
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = g_live.load();
        g_peak.store(before);
        toml::value doc = ParseTomlText(text, "bench.toml");
        benchmark::DoNotOptimize(doc);
        peak = std::max(peak, g_peak.load() - before);
    }
    state.counters["count"] = static_cast<double>(count);
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
}

void RegisterAll() {
    for (const auto& info : testsupport::TomlShapes()) {
        benchmark::RegisterBenchmark((std::string("ParseLargestAdmitted/") + info.name).c_str(),
                                     ParseLargestAdmitted, info.shape)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
}

const bool g_registered = (RegisterAll(), true);

} // namespace
