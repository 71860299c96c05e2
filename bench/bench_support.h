// What every benchmark shares: the camera frame sizes each stage is measured at, how a figure is
// repeated and reported, and scratch files that never meet another run's.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// Width and height of the frames measured: a small, a common and the largest camera picture.
constexpr int64_t frame_sizes[3][2] = {{640, 480}, {1280, 720}, {1920, 1200}};

// Milliseconds, five repetitions reported as their aggregates (mean, median, deviation).
inline void repeated(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

// Arguments w and h at every frame size, and with each of `values` as a third argument `name`
// when given; repeated as above.
inline void at_frame_sizes(benchmark::internal::Benchmark *b, const char *name = nullptr,
                           const std::vector<int64_t> &values = {})
{
    if (name == nullptr)
        b->ArgNames({"w", "h"});
    else
        b->ArgNames({"w", "h", name});
    for (const auto &size : frame_sizes) {
        if (name == nullptr)
            b->Args({size[0], size[1]});
        for (int64_t value : values)
            b->Args({size[0], size[1], value});
    }
    repeated(b);
}

// Every cache line of a buffer larger than the last-level cache, so what is read after it comes
// from memory.
inline void evict_caches()
{
    static std::vector<uint8_t> sweep(size_t(96) << 20);
    for (size_t k = 0; k < sweep.size(); k += 64)
        ++sweep[k];
    benchmark::DoNotOptimize(sweep.data());
}

// Times `pass` alone in wall time, after `setup` (untimed) and a sweep of the caches each time, so
// its data is cold (for benchmarks with UseManualTime).
template <class Setup, class Pass> void time_cold(benchmark::State &state, Setup setup, Pass pass)
{
    for (auto _ : state) {
        setup();
        evict_caches();
        const auto start = std::chrono::steady_clock::now();
        pass();
        benchmark::ClobberMemory();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

template <class Pass> void time_cold(benchmark::State &state, Pass pass)
{
    time_cold(
        state, [] {}, pass);
}

// A file of its own in the temporary folder (made by mkstemp), removed at the end.
class ScratchFile {
public:
    ScratchFile()
    {
        path_ = (std::filesystem::temp_directory_path() / "orvex_bench_XXXXXX").string();
        const int fd = ::mkstemp(path_.data());
        if (fd >= 0)
            ::close(fd);
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    const char *path() const { return path_.c_str(); }

private:
    std::string path_;
};
