// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "platform/Application.h"

#include <QtGlobal>

#include <benchmark/benchmark.h>

// The main of a benchmark that drives the real window: the program's application object first,
// as the program sets it up, on the offscreen platform unless another one is asked for.
inline int runWindowBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    platform::TApplication application(argc, argv);
    application.setTitle(QStringLiteral("Quadrino"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
