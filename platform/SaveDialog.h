#pragma once

#include <QObject>
#include <QString>

namespace platform {

// The file-save dialog: Qt's own dialog with its default title, no filter and no default
// extension, replacing an existing file without asking. The name last confirmed is offered again.
class TSaveDialog : public QObject {
public:
    explicit TSaveDialog(QObject* parent)
        : QObject(parent) {}

    // Shows the dialog over the active window; true when the user confirmed a name.
    bool Execute();
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

private:
    QString m_fileName;
};

} // namespace platform
