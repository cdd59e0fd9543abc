// SPDX-License-Identifier: GPL-2.0-or-later

// What drawing a metafile in the contained renderer process costs per load, against drawing it
// in the program's own process as was done before, for a small enhanced and a small Windows
// metafile (100 x 50 pixels, a rectangle and an ellipse). "start" is the renderer started with
// an argument it refuses, so it ends before Qt is set up: the cost of the process alone. The
// renderer is found beside this program, the way the installed programs find it. Run from a
// Release build (the refused renderer's usage message goes to standard error):
//   build/release/bench/metafile_benchmark 2>/dev/null
#include "files/FileDescriptor.h"
#include "pictures/metafile/ContainedRendering.h"
#include "pictures/metafile/renderer/MetafileRendering.h"
#include "system/ContainedProcess.h"
#include "tests/support/MetafileWriter.h"

#include <span>

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace {

using pictures::MetafileKind;

QByteArray metafileOf(MetafileKind kind) {
    return kind == MetafileKind::Enhanced ? pictures::testing::writeEnhancedMetafile({})
                                          : pictures::testing::writePlaceableMetafile({});
}

std::span<const unsigned char> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()),
            static_cast<std::size_t>(bytes.size())};
}

// Processor time of the renderer processes, which the benchmark's own CPU column leaves out; on a
// busy machine it says more about the cost than the wall-clock time.
double childrenCpuMilliseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void reportRendererCpu(benchmark::State& state, double before) {
    state.counters["renderer_cpu_ms"] =
        benchmark::Counter(childrenCpuMilliseconds() - before, benchmark::Counter::kAvgIterations);
}

void drawHere(benchmark::State& state, MetafileKind kind) {
    const QByteArray metafile = metafileOf(kind);
    for (auto _ : state) {
        const QImage image = pictures::renderMetafileHere(kind, bytesOf(metafile));
        if (image.isNull()) {
            state.SkipWithError("not drawn");
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

void drawContained(benchmark::State& state, MetafileKind kind) {
    const QByteArray metafile = metafileOf(kind);
    const double before = childrenCpuMilliseconds();
    for (auto _ : state) {
        const QImage image = pictures::renderMetafileContained(kind, bytesOf(metafile));
        if (image.isNull()) {
            state.SkipWithError("not drawn");
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    reportRendererCpu(state, before);
}

void startRenderer(benchmark::State& state) {
    const std::string renderer = pictures::metafileRendererPath().toStdString();
    const files::FileDescriptor input(::memfd_create("empty", MFD_CLOEXEC));
    const files::FileDescriptor output(::memfd_create("empty", MFD_CLOEXEC));
    const double before = childrenCpuMilliseconds();
    for (auto _ : state) {
        const auto outcome = sys::runContained(renderer, {"none"}, input.get(), output.get(), {});
        if (outcome.end != sys::ProcessOutcome::End::Exited) {
            state.SkipWithError("renderer did not run");
        }
    }
    reportRendererCpu(state, before);
}

} // namespace

BENCHMARK_CAPTURE(drawHere, emf, MetafileKind::Enhanced)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawContained, emf, MetafileKind::Enhanced)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(drawHere, wmf, MetafileKind::Placeable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawContained, wmf, MetafileKind::Placeable)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(startRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
