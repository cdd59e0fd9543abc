// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/Sanitizer.h"

#include "tests/fidelity/BrowserProcess.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace fidelity {
namespace {

// PHP and Node start in well under a second; a page of large fragments takes a few more.
constexpr int sanitizeTimeoutMs = 120000;

QString inputName(std::size_t index) {
    return QString("fragment-%1.html").arg(index);
}

QString outputName(std::size_t index) {
    return QString("fragment-%1.sanitized.html").arg(index);
}

} // namespace

std::string_view sanitizerName(SanitizerKind kind) {
    switch (kind) {
    case SanitizerKind::Roundcube:
        return "roundcube";
    case SanitizerKind::DOMPurify:
        return "dompurify";
    case SanitizerKind::None:
        break;
    }
    // None and any value outside the enumerators end up here.
    return "raw";
}

std::vector<std::string> sanitize(SanitizerKind kind, const std::vector<std::string>& fragments) {
    // With nothing to clean, no folder is made and no process is started.
    if (kind == SanitizerKind::None || fragments.empty()) {
        return fragments;
    }
    // The folder is removed when this function ends, so the results are read into memory before
    // returning.
    const QTemporaryDir folder = privateFolder("the sanitiser");
    // A string_view need not end in a null character, so its length is passed along.
    QStringList arguments{QString::fromLatin1(sanitizerName(kind).data(),
                                              static_cast<qsizetype>(sanitizerName(kind).size()))};
    for (std::size_t index = 0; index < fragments.size(); ++index) {
        const QString input = folder.filePath(inputName(index));
        // Being local to the loop, the file is closed and flushed at the end of each round, before
        // the sanitiser reads it.
        QFile file(input);
        const std::string& text = fragments[index];
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), static_cast<qint64>(text.size())) !=
                static_cast<qint64>(text.size())) {
            throw BrowserError("cannot write " + input.toStdString());
        }
        // The command line is the kind followed by pairs of input and output paths: two fragments
        // make five arguments.
        arguments << input << folder.filePath(outputName(index));
    }

    // The browser runner serves for this command as well, so a non-zero exit code arrives as a
    // BrowserError.
    runBrowser(QUADRINO_SANITIZER, arguments, folder.path(), sanitizeTimeoutMs);

    std::vector<std::string> results;
    results.reserve(fragments.size());
    for (std::size_t index = 0; index < fragments.size(); ++index) {
        QFile file(folder.filePath(outputName(index)));
        // Checked even after a successful run, so a missing output is reported with its index
        // instead of passing as an empty fragment. Reading by index keeps the results in the order
        // of the input.
        if (!file.open(QIODevice::ReadOnly)) {
            throw BrowserError(std::string(sanitizerName(kind)) + " left no result for fragment " +
                               std::to_string(index));
        }
        results.push_back(file.readAll().toStdString());
    }
    return results;
}

} // namespace fidelity
