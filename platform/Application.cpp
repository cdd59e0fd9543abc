#include "platform/Application.h"

#include "platform/ErrorBox.h"

#include <QFile>
#include <QIcon>

namespace platform {

namespace {
TApplication* theApplication = nullptr;

// The program's own icon, when it was linked in as a resource under this name.
constexpr auto mainIconResource = ":/MAINICON";
} // namespace

TApplication::TApplication(int& argc, char** argv)
    : m_qt(argc, argv) {
    theApplication = this;
    if (QFile::exists(mainIconResource)) {
        QApplication::setWindowIcon(QIcon(mainIconResource));
    }
}

TApplication::~TApplication() {
    // Forms go first: they are widgets and need the QApplication still alive.
    m_forms.clear();
    theApplication = nullptr;
}

TApplication* TApplication::instance() {
    return theApplication;
}

int TApplication::run() {
    if (TForm* form = mainForm()) {
        form->show();
    }
    return QApplication::exec();
}

void TApplication::handleException(const std::exception& error) {
    const QString caption =
        theApplication ? theApplication->title() : QCoreApplication::applicationName();
    showErrorBox(caption, QString::fromUtf8(error.what()), QApplication::activeWindow());
}

} // namespace platform
