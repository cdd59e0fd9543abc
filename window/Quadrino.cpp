#include "platform/Application.h"
#include "window/OpenOnStart.h"
#include "window/Unit1.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QGuiApplication>

int main(int argc, char** argv) {
    platform::TApplication application(argc, argv);
    application.setTitle(QStringLiteral("Quadrino"));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quadrino.Quadrino"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUADRINO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Turns a picture into HTML table markup; FILE is loaded at start."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("a picture: BMP, ICO, EMF or WMF"),
                                 QStringLiteral("[FILE]"));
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
