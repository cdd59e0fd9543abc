// SPDX-License-Identifier: GPL-2.0-or-later

#include "fuzz/FuzzApplication.h"

#include <QGuiApplication>
#include <QtGlobal>

namespace {

// Damaged input makes Qt's readers warn on every run; printing those would cost more time than
// decoding, and a warning is not a fault.
void discardQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(discardQtMessage);
    // Lives until the process ends: libFuzzer calls exit() and never returns here.
    static QGuiApplication* application = new QGuiApplication(*argc, *argv);
    (void)application;
    return 0;
}
