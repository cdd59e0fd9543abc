#pragma once

#include "platform/Application.h"

#include <QTest>

// A QtTest main that sets the program's application object up first, the way the program does, so
// handlers run under the same default error handling.
#define QUADRINO_WINDOW_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char** argv) {                                                              \
        platform::TApplication application(argc, argv);                                            \
        application.setTitle(QStringLiteral("Quadrino"));                                          \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
