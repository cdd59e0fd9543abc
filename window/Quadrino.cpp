// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/Application.h"
#include "window/OpenOnStart.h"
#include "window/Unit1.h"

#include <cstdio>
#include <cstring>

#include <QCommandLineParser>
#include <QGuiApplication>

namespace {

void describeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Turns a picture into HTML table markup; FILE is loaded at start."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("a picture: BMP, ICO, EMF or WMF"),
                                 QStringLiteral("[FILE]"));
}

// --help and --version are answered without opening the window system, so that they work where
// there is no display (a terminal over ssh, a build machine).
bool asksOnlyForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0) {
            return false;
        }
        for (const char* option : {"-h", "--help", "-?", "-v", "--version"}) {
            if (std::strcmp(argument, option) == 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QCommandLineParser parser;
    describeCommandLine(parser);
    if (asksOnlyForHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(QUADRINO_VERSION));
        // Prints the help or the version and ends the program.
        parser.process(core);
        return 0;
    }

    platform::TApplication application(argc, argv);
    application.setTitle(QStringLiteral("Quadrino"));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quadrino.Quadrino"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUADRINO_VERSION));
    parser.process(*QCoreApplication::instance());
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fputs("quadrino: only one FILE can be opened (see 'quadrino --help')\n", stderr);
        return 2;
    }

    auto* form = application.createForm<TForm1>();
    if (!files.isEmpty()) {
        openPictureOnStart(*form, files.constFirst());
    }
    return application.run();
}
