// SPDX-License-Identifier: GPL-2.0-or-later

// Speed of the conversions on 4K pictures, set against memcpy writing the same number of bytes in
// the same run. Run from a Release build:
//   build/release/bench/conversion_benchmark
// After Google Benchmark's table it prints output bytes per second and the time ratios of the
// conversions to their yardsticks, in wall-clock and in CPU time (the wall clock also counts
// whatever else the machine is running):
//   memcpyFresh        copies into fresh malloc memory with the default small pages;
//   memcpyFreshLikeBuffer copies into fresh memory obtained the way the output buffer obtains
//                         its storage (a huge-page mapping), so it pays the same page faults;
//   memcpyWarm         copies into memory written before, as the conversion into a reused buffer.

#include "conversion/CompactLayout.h"
#include "conversion/CompactRows.h"
#include "conversion/ConversionLines.h"
#include "conversion/Conversions.h"
#include "conversion/GrowableStorage.h"
#include "tests/support/CellStrategies.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using quadrino::Background;
using quadrino::ColorValue;
using quadrino::ConversionRequest;
using quadrino::MemoryPicture;
using quadrino::Mode;
using quadrino::OutputBuffer;

constexpr int pictureWidth = 3840;
constexpr int pictureHeight = 2160;
constexpr ColorValue background = 0xFFFFFF;

const ConversionRequest table{.mode = Mode::Table, .background = Background::color(background)};
const ConversionRequest percentTable{.mode = Mode::Table,
                                     .background = Background::color(background),
                                     .percentRowHeights = true,
                                     .percentColumnWidths = true};
const ConversionRequest styleSheet{.mode = Mode::StyleSheet,
                                   .background = Background::color(background),
                                   .classNumber = [] { return 4711; }};
const ConversionRequest compact{.mode = Mode::Compact, .background = Background::color(background)};

// Random colours, nudged so that no pixel equals its left or upper neighbour and none is the
// background: every pixel becomes a cell of its own with a colour, the longest output possible.
const MemoryPicture& noisePicture() {
    static const MemoryPicture picture = [] {
        MemoryPicture noise(pictureWidth, pictureHeight);
        std::mt19937 random(4711);
        for (int y = 0; y < pictureHeight; ++y) {
            for (int x = 0; x < pictureWidth; ++x) {
                ColorValue color = random() & 0xFFFFFEu;
                while ((x > 0 && color == noise.pixel(x - 1, y)) ||
                       (y > 0 && color == noise.pixel(x, y - 1))) {
                    color = (color + 2) & 0xFFFFFEu;
                }
                noise.setPixel(x, y, color);
            }
        }
        return noise;
    }();
    return picture;
}

const MemoryPicture& flatPicture() {
    static const MemoryPicture picture(pictureWidth, pictureHeight, 0x336699);
    return picture;
}

std::size_t noiseOutputBytes() {
    static const std::size_t bytes = [] {
        OutputBuffer buffer;
        quadrino::convert(noisePicture(), table, buffer);
        return buffer.savedText().size();
    }();
    return bytes;
}

void reportOutput(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}

// Each iteration starts from a fresh buffer, so it pays for every page of its output, as the
// first conversion in the program does.
template <typename Convert> void runFresh(benchmark::State& state, Convert convert) {
    std::size_t bytes = 0;
    std::size_t capacity = 0;
    for (auto _ : state) {
        OutputBuffer buffer;
        convert(buffer);
        benchmark::DoNotOptimize(buffer.savedText().data());
        bytes = buffer.savedText().size();
        capacity = buffer.capacity();
    }
    reportOutput(state, bytes);
    state.SetItemsProcessed(state.iterations() * std::int64_t{pictureWidth} * pictureHeight);
    // Storage held when the conversion is done, over the bytes of output.
    state.counters["held/output"] = static_cast<double>(capacity) / static_cast<double>(bytes);
}

void noiseTable(benchmark::State& state) {
    const MemoryPicture& picture = noisePicture();
    runFresh(state,
             [&picture](OutputBuffer& buffer) { quadrino::convert(picture, table, buffer); });
}

void noiseStyleSheet(benchmark::State& state) {
    const MemoryPicture& picture = noisePicture();
    runFresh(state,
             [&picture](OutputBuffer& buffer) { quadrino::convert(picture, styleSheet, buffer); });
}

void flatTable(benchmark::State& state) {
    const MemoryPicture& picture = flatPicture();
    runFresh(state, [&picture](OutputBuffer& buffer) {
        quadrino::convert(picture, percentTable, buffer);
    });
}

// The compact table with the strategy it uses, and with the one that tries both ways at every
// cell, on the same pictures as the table.
void noiseCompact(benchmark::State& state) {
    const MemoryPicture& picture = noisePicture();
    runFresh(state,
             [&picture](OutputBuffer& buffer) { quadrino::convert(picture, compact, buffer); });
}

void noiseCompactLargerOfBoth(benchmark::State& state) {
    const MemoryPicture& picture = noisePicture();
    runFresh(state, [&picture](OutputBuffer& buffer) {
        quadrino::detail::writeCompactLines(
            quadrino::layOutCompactTable(quadrino::CompactRows(picture, background), 1,
                                         quadrino::test::largerOfBothCell),
            buffer);
    });
}

// The table's plain form (no percentages), the one the compact table is set against.
void flatTablePlain(benchmark::State& state) {
    const MemoryPicture& picture = flatPicture();
    runFresh(state,
             [&picture](OutputBuffer& buffer) { quadrino::convert(picture, table, buffer); });
}

void flatCompact(benchmark::State& state) {
    const MemoryPicture& picture = flatPicture();
    runFresh(state,
             [&picture](OutputBuffer& buffer) { quadrino::convert(picture, compact, buffer); });
}

// The same buffer converted into again and again: the cost of the conversion itself, without
// page faults.
void noiseTableReusedBuffer(benchmark::State& state) {
    const MemoryPicture& picture = noisePicture();
    OutputBuffer buffer;
    quadrino::convert(picture, table, buffer);
    for (auto _ : state) {
        quadrino::convert(picture, table, buffer);
        benchmark::DoNotOptimize(buffer.savedText().data());
    }
    reportOutput(state, buffer.savedText().size());
}

void memcpyFresh(benchmark::State& state) {
    const std::size_t bytes = noiseOutputBytes();
    const std::vector<char> source(bytes, 'x');
    for (auto _ : state) {
        char* target = static_cast<char*>(std::malloc(bytes));
        if (target == nullptr) {
            throw std::bad_alloc();
        }
        std::memcpy(target, source.data(), bytes);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
        std::free(target);
    }
    reportOutput(state, bytes);
}

// Fresh memory of the kind the output buffer holds, so the copy pays the same page faults.
void memcpyFreshLikeBuffer(benchmark::State& state) {
    const std::size_t bytes = noiseOutputBytes();
    const std::vector<char> source(bytes, 'x');
    for (auto _ : state) {
        quadrino::detail::GrowableStorage target;
        target.resize(bytes);
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    reportOutput(state, bytes);
}

void memcpyWarm(benchmark::State& state) {
    const std::size_t bytes = noiseOutputBytes();
    const std::vector<char> source(bytes, 'x');
    std::vector<char> target(bytes, 'y');
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    reportOutput(state, bytes);
}

constexpr double minSeconds = 1.0;
BENCHMARK(memcpyFresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minSeconds);
BENCHMARK(memcpyFreshLikeBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minSeconds);
BENCHMARK(memcpyWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minSeconds);
BENCHMARK(noiseTable)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minSeconds);
BENCHMARK(noiseTableReusedBuffer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(minSeconds);
BENCHMARK(noiseStyleSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minSeconds);
BENCHMARK(flatTable)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minSeconds);
BENCHMARK(flatTablePlain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minSeconds);
BENCHMARK(noiseCompact)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minSeconds);
BENCHMARK(noiseCompactLargerOfBoth)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(minSeconds);
BENCHMARK(flatCompact)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minSeconds);

// Keeps each benchmark's time per iteration and output rate, then sets the conversions against
// their yardsticks once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const auto rate = run.counters.find("bytes_per_second");
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            m_results[run.run_name.function_name] = {
                run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit,
                rate == run.counters.end() ? 0.0 : static_cast<double>(rate->second)};
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-24s %12s %12s %10s\n", "benchmark", "real ms/iter", "CPU ms/iter",
                    "GB/s real");
        for (const auto& [name, result] : m_results) {
            std::printf("%-24s %12.1f %12.1f %10.3f\n", name.c_str(), result.seconds * 1e3,
                        result.cpuSeconds * 1e3, result.bytesPerSecond / 1e9);
        }
        std::printf("\n");
        printRatio("noiseTable", "memcpyFreshLikeBuffer");
        printRatio("noiseTable", "memcpyFresh");
        printRatio("noiseTableReusedBuffer", "memcpyWarm");
        printRatio("noiseStyleSheet", "memcpyFreshLikeBuffer");
        // The compact table may take at most twice the table's time on the same picture.
        printRatio("noiseCompact", "noiseTable");
        printRatio("noiseCompactLargerOfBoth", "noiseTable");
        printRatio("flatCompact", "flatTablePlain");
    }

private:
    void printRatio(const std::string& conversion, const std::string& yardstick) const {
        const auto c = m_results.find(conversion);
        const auto y = m_results.find(yardstick);
        if (c != m_results.end() && y != m_results.end()) {
            std::printf("%-22s / %-21s real time %.2f, CPU time %.2f\n", conversion.c_str(),
                        yardstick.c_str(), c->second.seconds / y->second.seconds,
                        c->second.cpuSeconds / y->second.cpuSeconds);
        }
    }

    struct Result {
        double seconds;
        double cpuSeconds;
        double bytesPerSecond;
    };
    std::map<std::string, Result> m_results;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Build the pictures before any timing starts.
    noiseOutputBytes();
    flatPicture();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
