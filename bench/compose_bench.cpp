// Wall time of composing one 640 x 400 frame, per screen.
//   compose_bench [SNAPSHOT_PREFIX...] [--benchmark_... flags]
// Each prefix names snapshot files (prefix.txt, .attr, .pgm, .cursor).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchScreens.h"
#include "platform/displays/Compose.h"

namespace {

void composeScreen(benchmark::State& state, const bench::Screen* screen) {
    // Allocated once outside the loop, so that the timing covers composing alone.
    std::vector<uint32_t> frame(static_cast<size_t>(platform::kGraphicsWidth) *
                                platform::kGraphicsHeight);
    const auto& m = screen->machine;
    for (auto _ : state) {
        platform::composeFrame(m.text, m.graphics, m.cursor, true, frame.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    // Pixels over measured time, inverted into time per pixel: 1000 frames of 256000 pixels in
    // 0.512 s come to 2e-9 s.
    state.counters["ns/pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * platform::kGraphicsWidth *
                               platform::kGraphicsHeight,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> prefixes;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        // A flag's value must be joined to it with "=", since a separate word would be taken as a
        // prefix.
        if (std::strncmp(argv[i], "--", 2) == 0)
            rest.push_back(argv[i]);
        else
            prefixes.push_back(argv[i]);
    }
    // The registered benchmarks keep pointers to these elements, so the vector must not grow or
    // shrink after registration.
    static std::vector<bench::Screen> screens = bench::benchScreens(prefixes);
    for (const auto& s : screens)
        benchmark::RegisterBenchmark(("compose/" + s.name).c_str(), composeScreen, &s);
    int count = static_cast<int>(rest.size());
    // Removes the flags it knows and lowers count; what remains beyond the program name is
    // reported as an error.
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
