#include "platform/Application.h"
#include "window/Unit1.h"

int main(int argc, char** argv) {
    platform::TApplication application(argc, argv);
    application.setTitle(QStringLiteral("Quadrino"));
    application.createForm<TForm1>();
    return application.run();
}
