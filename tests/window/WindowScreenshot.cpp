// SPDX-License-Identifier: GPL-2.0-or-later

// Not a test: shows the main window as the program does and saves a picture of it, for the
// README's screenshot. Run it on a real display or under xvfb-run; the first argument names the
// PNG to write.

#include "platform/Application.h"
#include "window/Unit1.h"

#include <cstdio>

#include <QTimer>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    platform::TApplication application(argc, argv);
    application.setTitle(QStringLiteral("Quadrino"));
    TForm1* form = application.createForm<TForm1>();
    form->activateWindow();
    // Give the window system time to map and paint the window before grabbing it.
    QTimer::singleShot(500, form, [form, output] {
        const bool saved = form->grab().save(output);
        std::printf("%s %dx%d\n", saved ? "saved" : "FAILED", form->width(), form->height());
        QApplication::exit(saved ? 0 : 1);
    });
    return application.run();
}
