// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/Application.h"

#include "platform/ErrorBox.h"
#include "platform/PlatformTranslations.h"

#include <QFile>
#include <QIcon>

namespace platform {

namespace {
TApplication* theApplication = nullptr;

// The program's own icon, when it was linked in as a resource under this name.
constexpr auto mainIconResource = ":/MAINICON";
} // namespace

TApplication::TApplication(int& argc, char** argv)
    : m_qt(argc, argv)
    , m_platformTranslations(installPlatformTranslations()) {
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
    // A window that was just shown may not be active yet (the window manager decides when), and a
    // box without a parent would come up apart from it.
    QWidget* over = QApplication::activeWindow();
    if (over == nullptr && theApplication != nullptr) {
        over = theApplication->mainForm();
    }
    showErrorBox(caption, QString::fromUtf8(error.what()), over);
}

} // namespace platform
