#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace windowtests {

// Handles every modal window that comes up while it lives: the open dialog is taken to the file's
// folder and gets the name typed into its file name box and Enter pressed (or is cancelled when
// there is no name), an error box has its text and the window it came up over noted and OK pressed.
class Modals {
public:
    explicit Modals(QString typedName)
        : m_typedName(std::move(typedName)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { handle(); });
        m_timer.start();
    }

    int dialogs() const { return m_dialogs; }
    const QStringList& boxes() const { return m_boxes; }
    // The top-level window each box was shown over, null for a box with no parent.
    const QList<QPointer<QWidget>>& boxOwners() const { return m_boxOwners; }
    // What the open dialog offered before anything was typed: its folder and file name box.
    QString offeredFolder() const { return m_offeredFolder; }
    QString offeredName() const { return m_offeredName; }

private:
    void handle() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == m_handled) {
            return;
        }
        m_handled = modal;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            ++m_dialogs;
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            // The dialog fills the box with the name chosen last time once it is up, so that is
            // let happen first.
            QCoreApplication::processEvents();
            m_offeredFolder = dialog->directory().absolutePath();
            m_offeredName = edit != nullptr ? edit->text() : QString();
            if (m_typedName.isEmpty() || edit == nullptr) {
                dialog->reject();
                return;
            }
            // The user goes to the folder, then types the name: a whole path typed in would bring
            // up the name completer, which takes the Enter key for itself.
            const QFileInfo typed(m_typedName);
            dialog->setDirectory(typed.absolutePath());
            QCoreApplication::processEvents();
            edit->selectAll();
            QTest::keyClicks(edit, typed.fileName());
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_boxes << box->text();
            m_boxOwners << (box->parentWidget() != nullptr ? box->parentWidget()->window()
                                                           : nullptr);
            box->button(QMessageBox::Ok)->click();
        } else {
            modal->close();
        }
    }

    QString m_typedName;
    QTimer m_timer;
    QPointer<QWidget> m_handled;
    int m_dialogs = 0;
    QStringList m_boxes;
    QList<QPointer<QWidget>> m_boxOwners;
    QString m_offeredFolder;
    QString m_offeredName;
};

} // namespace windowtests
