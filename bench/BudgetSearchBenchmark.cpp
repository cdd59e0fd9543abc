// SPDX-License-Identifier: GPL-2.0-or-later

// What fitting a lossy compact table into a byte budget costs against one exact compact table of
// the same picture, in CPU time. The pictures are those of bench/rate-distortion-report.sh, which
// runs this program; by hand, from a Release build:
//   bench/write-rate-distortion-pictures.sh /tmp/rd
//   build/release/bench/budget_search_benchmark --benchmark_repetitions=3 /tmp/rd
// (or the folder in QUADRINO_RD_PICTURES). Each picture is decoded once before any timing, so
// only the conversion is timed; the markup goes through a line writer into a sink that keeps
// nothing, as quadrino-convert --size writes it. After Google Benchmark's table it prints, per
// picture, the CPU time of each budget over that of the exact table.

#include "conversion/Conversions.h"
#include "conversion/LineWriter.h"
#include "conversion/Picture.h"
#include "pictures/ImageRows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QImage>

#include <benchmark/benchmark.h>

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

void convertRepeatedly(benchmark::State& state, const MemoryPicture& picture,
                       const ConversionRequest& request) {
    std::int64_t characters = 0;
    for (auto _ : state) {
        quadrino::DiscardingSink sink;
        quadrino::LineWriter writer(sink);
        try {
            auto reduced = quadrino::convert(picture, request, writer);
            benchmark::DoNotOptimize(reduced);
        } catch (const quadrino::ConversionError& error) {
            // A budget below the smallest table this picture reaches: nothing to time.
            state.SkipWithError(error.what());
            break;
        }
        characters = writer.size();
    }
    // The output's characters (line ends left out), to check against the report's: a conversion
    // that wrote less than its table would look fast.
    state.counters["chars"] = static_cast<double>(characters);
}

// The CPU time per iteration of each benchmark that ran, kept to set the budgets against the
// exact table once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, their median stands for the benchmark: a run of under a
            // millisecond on shared cores is easily thrown off by a neighbour's build.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(median || run.run_type == Run::RT_Iteration) ||
                (!median && m_fromMedian.count(run.run_name.function_name) > 0)) {
                continue;
            }
            if (median) {
                m_fromMedian.insert(run.run_name.function_name);
            }
            m_cpuSeconds[run.run_name.function_name] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nCPU time of a budget search over one exact compact table:\n");
        std::printf("%-24s %10s", "picture", "exact ms");
        for (const std::int64_t budget : budgets) {
            std::printf(" %13s %8s", ("B=" + std::to_string(budget) + " ms").c_str(), "ratio");
        }
        std::printf("\n");
        for (const auto& [key, seconds] : m_cpuSeconds) {
            if (key.rfind("exact/", 0) != 0) {
                continue;
            }
            const std::string name = key.substr(6);
            std::printf("%-24s %10.2f", name.c_str(), seconds * 1e3);
            for (const std::int64_t budget : budgets) {
                const auto lossy =
                    m_cpuSeconds.find("budget" + std::to_string(budget) + "/" + name);
                if (lossy == m_cpuSeconds.end()) {
                    std::printf(" %13s %8s", "unreachable", "-");
                } else {
                    std::printf(" %13.2f %8.2f", lossy->second * 1e3, lossy->second / seconds);
                }
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> m_cpuSeconds;
    std::set<std::string> m_fromMedian;
};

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

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
