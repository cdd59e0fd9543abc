// SPDX-License-Identifier: GPL-2.0-or-later

// The test programs' main: image plugins and fonts need a QGuiApplication to exist. Without a
// platform named in the environment (test discovery at build time) the offscreen one is used,
// since a build machine has no display. Metafiles are drawn by the renderer of this build tree,
// which is not where it would be relative to the test programs' folder.
#include "pictures/metafile/ContainedRendering.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    pictures::setMetafileRendererPath(QStringLiteral(QUADRINO_METAFILE_RENDERER));
    return RUN_ALL_TESTS();
}
