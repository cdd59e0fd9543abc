#include "platform/Application.h"
#include "window/Unit1.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    platform::TApplication application(argc, argv);
    application.setTitle(QStringLiteral("Quadrino"));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quadrino.Quadrino"));
    application.createForm<TForm1>();
    return application.run();
}
