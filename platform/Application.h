// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "platform/Form.h"

#include <exception>
#include <memory>
#include <vector>

#include <QApplication>
#include <QString>
#include <QTranslator>

namespace platform {

// The application object: sets up Qt, holds the title, owns the forms and runs the message loop.
// Exceptions thrown by event handlers end in handleException, the default error handling.
class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The one instance, or nullptr before it is made and after it is gone.
    static TApplication* instance();

    // Names the program to the user: the caption of every error box.
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    // Creates a form; the first one created is the main form, whose closing ends run().
    template <typename Form> Form* createForm() {
        auto form = std::make_unique<Form>();
        Form* created = form.get();
        m_forms.push_back(std::move(form));
        return created;
    }
    TForm* mainForm() const { return m_forms.empty() ? nullptr : m_forms.front().get(); }

    // Shows the main form and runs the message loop until the main form is closed.
    int run();

    // The default error handling: the error box with the exception's message, captioned with the
    // title (or, with no application object, the executable's name), over the active window or,
    // when none is active yet, over the main form.
    static void handleException(const std::exception& error);

private:
    QApplication m_qt;
    std::unique_ptr<QTranslator> m_platformTranslations;
    QString m_title;
    std::vector<std::unique_ptr<TForm>> m_forms;
};

} // namespace platform
