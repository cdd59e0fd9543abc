// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/metafile/ContainedRendering.h"
#include "platform/Application.h"

#include <QTest>

// A QtTest main that sets the program's application object up first, the way the program does, so
// handlers run under the same default error handling. Metafiles are drawn by the renderer of this
// build tree, which is not where it would be relative to the test programs' folder.
#define QUADRINO_WINDOW_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char** argv) {                                                              \
        platform::TApplication application(argc, argv);                                            \
        application.setTitle(QStringLiteral("Quadrino"));                                          \
        pictures::setMetafileRendererPath(QStringLiteral(QUADRINO_METAFILE_RENDERER));             \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
