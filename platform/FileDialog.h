// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QObject>
#include <QString>

class QFileDialog;

namespace platform {

// What the open and save dialogs share: the name last confirmed, offered again the next time.
class TFileDialog : public QObject {
public:
    explicit TFileDialog(QObject* parent)
        : QObject(parent) {}

    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

protected:
    // Offers the remembered name in a dialog set up by the caller and runs it; a confirmed name
    // becomes the remembered one. True when the user confirmed.
    bool run(QFileDialog& dialog);

private:
    QString m_fileName;
};

} // namespace platform
