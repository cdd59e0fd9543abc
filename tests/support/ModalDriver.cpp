// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace windowtests {

ModalDriver::ModalDriver(ModalStep first)
    : ModalDriver(std::vector<ModalStep>{std::move(first)}, {}) {}

ModalDriver::ModalDriver(std::vector<ModalStep> steps, ModalStep rest)
    : m_steps(std::move(steps))
    , m_rest(std::move(rest)) {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

void ModalDriver::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == m_current) {
        return;
    }
    m_current = modal;
    // A file dialog fills its name box and reads its folder once it is up. Qt does not fire a
    // timer again from inside its own slot, so this poll is not entered twice.
    QCoreApplication::processEvents();
    if (m_current == nullptr) {
        return; // the window went away while its events ran
    }
    Modal record;
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        record.kind = Modal::FileDialog;
        record.offeredFolder = dialog->directory().absolutePath();
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
            record.offeredName = edit->text();
        }
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        record.kind = Modal::MessageBox;
        record.text = box->text();
        record.title = box->windowTitle();
        record.owner = box->parentWidget() != nullptr ? box->parentWidget()->window() : nullptr;
    }
    m_seen.push_back(record);
    const std::size_t index = m_seen.size() - 1;
    if (index < m_steps.size()) {
        if (index + 1 == m_steps.size() && !m_rest) {
            m_timer.stop();
        }
        m_steps[index](modal);
    } else if (m_rest) {
        m_rest(modal);
    }
}

int ModalDriver::dialogs() const {
    int count = 0;
    for (const Modal& modal : m_seen) {
        count += modal.kind == Modal::FileDialog ? 1 : 0;
    }
    return count;
}

QStringList ModalDriver::boxes() const {
    QStringList texts;
    for (const Modal& modal : m_seen) {
        if (modal.kind == Modal::MessageBox) {
            texts << modal.text;
        }
    }
    return texts;
}

QList<QPointer<QWidget>> ModalDriver::boxOwners() const {
    QList<QPointer<QWidget>> owners;
    for (const Modal& modal : m_seen) {
        if (modal.kind == Modal::MessageBox) {
            owners << modal.owner;
        }
    }
    return owners;
}

QString ModalDriver::offeredFolder() const {
    for (auto modal = m_seen.rbegin(); modal != m_seen.rend(); ++modal) {
        if (modal->kind == Modal::FileDialog) {
            return modal->offeredFolder;
        }
    }
    return {};
}

QString ModalDriver::offeredName() const {
    for (auto modal = m_seen.rbegin(); modal != m_seen.rend(); ++modal) {
        if (modal->kind == Modal::FileDialog) {
            return modal->offeredName;
        }
    }
    return {};
}

void enterFileName(QFileDialog* dialog, const QString& path,
                   const std::function<void()>& beforeEnter) {
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (edit == nullptr) {
        dialog->reject();
        return;
    }
    // Pasted rather than typed: typed text goes through the name box's completer, and its pop-up,
    // once the folder has been read, would take the Enter for itself. The box has the focus, as for
    // a user typing into it: the dialog then drops the file list's selection (the name chosen last
    // time), which would otherwise win over the text. Focus counts only once the dialog is the
    // active window.
    static_cast<void>(QTest::qWaitForWindowActive(dialog));
    edit->setFocus(Qt::OtherFocusReason);
    if (!path.isNull()) {
        edit->setText(path);
    }
    if (beforeEnter) {
        beforeEnter();
    }
    QTest::keyClick(edit, Qt::Key_Return);
}

ModalStep cancel() {
    return [](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    };
}

ModalStep confirmEvery(const QString& path) {
    return [path](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                enterFileName(dialog, path);
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->button(QMessageBox::Ok)->click();
        } else {
            modal->close();
        }
    };
}

} // namespace windowtests
