// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <functional>
#include <vector>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QFileDialog;

namespace windowtests {

// What a modal window showed when it came up.
struct Modal {
    enum Kind { FileDialog, MessageBox, Other } kind = Other;
    QString text;            // a message box's text
    QString title;           // a message box's caption
    QPointer<QWidget> owner; // the top-level window a message box came up over; null without one
    QString offeredFolder;   // a file dialog's folder
    QString offeredName;     // a file dialog's name box, before anything was typed into it
};

// What to do with one modal window; it is expected to close it.
using ModalStep = std::function<void(QWidget*)>;

// Drives the modal windows (file dialogs, message boxes) that come up while it lives.
//
// A modal window runs an event loop of its own, and the call that showed it returns only once it
// is closed, so a test cannot act on it after that call. The driver's timer fires every 10 ms in
// whichever event loop runs, the modal's included; when it finds a modal window it has not seen
// yet (the innermost, if one is over another), it lets the events already queued run, so the
// window shows what it will show the user, records it, and hands it to the next step.
class ModalDriver {
public:
    // The first modal window goes to `first`; later ones are left to the test.
    explicit ModalDriver(ModalStep first);
    // The steps in order, one per modal window, then `rest` for every later one; with an empty
    // rest the driver stops watching after its last step.
    ModalDriver(std::vector<ModalStep> steps, ModalStep rest);

    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Every modal window handled so far, in order.
    const std::vector<Modal>& seen() const { return m_seen; }
    // The same, in parts.
    int dialogs() const;
    QStringList boxes() const;
    QList<QPointer<QWidget>> boxOwners() const;
    // What the last file dialog offered.
    QString offeredFolder() const;
    QString offeredName() const;

private:
    void poll();

    std::vector<ModalStep> m_steps;
    ModalStep m_rest;
    std::vector<Modal> m_seen;
    QPointer<QWidget> m_current;
    QTimer m_timer;
};

// Puts a whole path into a file dialog's name box and presses Enter, as a user pasting it does.
// beforeEnter, when given, runs just before the key.
void enterFileName(QFileDialog* dialog, const QString& path,
                   const std::function<void()>& beforeEnter = {});

// Rejects a dialog, closes any other window: Cancel, Escape or the close button.
ModalStep cancel();

// Every file dialog gets the path and Enter, or is cancelled when the path is empty; every message
// box has OK pressed; anything else is closed.
ModalStep confirmEvery(const QString& path);

} // namespace windowtests
