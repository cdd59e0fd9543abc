// SPDX-License-Identifier: GPL-2.0-or-later

// What fitting a lossy compact table into a byte budget costs against one exact compact table of
// the same picture, in CPU time. The pictures are those of bench/rate-distortion-report.sh, which
// runs this program; by hand, from a Release build:
//   bench/write-rate-distortion-pictures.sh /tmp/rd
//   build/release/bench/budget_search_benchmark --benchmark_repetitions=3 /tmp/rd
// (or the folder in QUADRINO_RD_PICTURES). Each picture is decoded once before any timing, so
// only the conversion is timed; the markup goes through a line writer into a sink that keeps
// nothing, as quadrino-convert --size writes it. After Google Benchmark's table it prints, per
// picture, the CPU time of each budget over that of the exact table, measured in pairs: round after
// round, the exact table and then each budget, and the median of the rounds' ratios. On a shared
// or virtual machine whose speed drifts by a third from one minute to the next, a ratio of two
// benchmarks run minutes apart moves with the drift; one of conversions a few milliseconds apart
// does not.

#include "conversion/Conversions.h"
#include "conversion/LineWriter.h"
#include "conversion/Picture.h"
#include "pictures/ImageRows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include <benchmark/benchmark.h>
#include <time.h>

namespace {

using quadrino::Background;
using quadrino::ColorValue;
using quadrino::ConversionRequest;
using quadrino::LossyCompact;
using quadrino::MemoryPicture;
using quadrino::Mode;

constexpr ColorValue background = 0xFFFFFF;
constexpr std::int64_t budgets[] = {100000, 30000};

// The picture with its holes read as the background, as quadrino-convert reads them.
MemoryPicture decoded(const QImage& image) {
    const pictures::ImageRows rows(
        image, image.hasAlphaChannel() ? pictures::ImageRows::HoleValue(background) : std::nullopt);
    return MemoryPicture(rows.width(), rows.height(), quadrino::allPixels(rows));
}

// Converts the picture once, written as quadrino-convert --size writes it, and gives the output's
// characters. Throws ConversionError for a budget below the smallest table the picture reaches.
std::int64_t convertOnce(const MemoryPicture& picture, const ConversionRequest& request) {
    quadrino::DiscardingSink sink;
    quadrino::LineWriter writer(sink);
    auto reduced = quadrino::convert(picture, request, writer);
    benchmark::DoNotOptimize(reduced);
    return writer.size();
}

void convertRepeatedly(benchmark::State& state, const MemoryPicture& picture,
                       const ConversionRequest& request) {
    std::int64_t characters = 0;
    for (auto _ : state) {
        try {
            characters = convertOnce(picture, request);
        } catch (const quadrino::ConversionError& error) {
            // Nothing to time.
            state.SkipWithError(error.what());
            break;
        }
    }
    // The output's characters (line ends left out), to check against the report's: a conversion
    // that wrote less than its table would look fast.
    state.counters["chars"] = static_cast<double>(characters);
}

// CPU seconds this process has used so far, all threads.
double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU seconds of one conversion, from `times` in a row; nullopt when the request cannot be met.
std::optional<double> secondsPerConversion(const MemoryPicture& picture,
                                           const ConversionRequest& request, int times) {
    const double start = processSeconds();
    try {
        for (int i = 0; i < times; ++i) {
            convertOnce(picture, request);
        }
    } catch (const quadrino::ConversionError&) {
        return std::nullopt;
    }
    return (processSeconds() - start) / times;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The paired measurement: rounds of the exact table and then each budget, each repeated for a
// couple of milliseconds so that the clock's grain does not count, and per budget the median of
// the rounds' ratios.
void printPairedRatios(const std::vector<std::string>& names,
                       const std::vector<MemoryPicture>& pictures, const ConversionRequest& exact) {
    constexpr int rounds = 15;
    constexpr double secondsEach = 2e-3;
    std::printf("\nCPU time of a budget search over one exact compact table (median of %d paired "
                "rounds):\n",
                rounds);
    std::printf("%-24s %10s", "picture", "exact ms");
    for (const std::int64_t budget : budgets) {
        std::printf(" %13s %8s", ("B=" + std::to_string(budget) + " ms").c_str(), "ratio");
    }
    std::printf("\n");
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const MemoryPicture& picture = pictures[i];
        std::vector<ConversionRequest> requests{exact};
        for (const std::int64_t budget : budgets) {
            ConversionRequest lossy = exact;
            lossy.lossy = LossyCompact{.maxBytes = budget};
            requests.push_back(lossy);
        }
        // How many conversions of each make a couple of milliseconds, from one of each (after a
        // first that warms the caches); a request that cannot be met is left out.
        std::vector<int> times;
        std::vector<bool> met;
        for (const ConversionRequest& request : requests) {
            secondsPerConversion(picture, request, 1);
            const std::optional<double> once = secondsPerConversion(picture, request, 1);
            met.push_back(once.has_value());
            times.push_back(once ? std::max(1, static_cast<int>(secondsEach / *once)) : 0);
        }
        std::vector<std::vector<double>> seconds(requests.size());
        std::vector<std::vector<double>> ratios(requests.size());
        for (int round = 0; round < rounds; ++round) {
            double exactSeconds = 0.0;
            for (std::size_t r = 0; r < requests.size(); ++r) {
                if (!met[r]) {
                    continue;
                }
                const double each = *secondsPerConversion(picture, requests[r], times[r]);
                seconds[r].push_back(each);
                if (r == 0) {
                    exactSeconds = each;
                } else {
                    ratios[r].push_back(each / exactSeconds);
                }
            }
        }
        std::printf("%-24s %10.2f", names[i].c_str(), median(seconds[0]) * 1e3);
        for (std::size_t r = 1; r < requests.size(); ++r) {
            if (!met[r]) {
                std::printf(" %13s %8s", "unreachable", "-");
            } else {
                std::printf(" %13.2f %8.2f", median(seconds[r]) * 1e3, median(ratios[r]));
            }
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string folder;
    if (argc == 2) {
        folder = argv[1];
    } else if (const char* fromEnvironment = std::getenv("QUADRINO_RD_PICTURES");
               argc == 1 && fromEnvironment != nullptr) {
        folder = fromEnvironment;
    } else {
        std::fprintf(stderr, "usage: budget_search_benchmark [benchmark options] FOLDER\n"
                             "(or the folder of PNG pictures in QUADRINO_RD_PICTURES)\n");
        return 2;
    }

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "%s: no PNG pictures\n", folder.c_str());
        return 1;
    }
    // Held for the whole run: the registered benchmarks refer to them.
    static std::vector<MemoryPicture> pictures;
    pictures.reserve(files.size());
    for (const auto& file : files) {
        const QImage image(QString::fromStdString(file.string()));
        if (image.isNull()) {
            std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
            return 1;
        }
        pictures.push_back(decoded(image));
    }

    const ConversionRequest exact{.mode = Mode::Compact,
                                  .background = Background::color(background)};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name = files[i].stem().string();
        const MemoryPicture& picture = pictures[i];
        benchmark::RegisterBenchmark(("exact/" + name).c_str(),
                                     [&picture, exact](benchmark::State& state) {
                                         convertRepeatedly(state, picture, exact);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        for (const std::int64_t budget : budgets) {
            ConversionRequest lossy = exact;
            lossy.lossy = LossyCompact{.maxBytes = budget};
            benchmark::RegisterBenchmark(("budget" + std::to_string(budget) + "/" + name).c_str(),
                                         [&picture, lossy](benchmark::State& state) {
                                             convertRepeatedly(state, picture, lossy);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
        }
    }

    benchmark::RunSpecifiedBenchmarks();
    std::vector<std::string> names;
    for (const auto& file : files) {
        names.push_back(file.stem().string());
    }
    printPairedRatios(names, pictures, exact);
    benchmark::Shutdown();
    return 0;
}
