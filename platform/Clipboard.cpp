// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

void setClipboardHtml(std::string_view markup) {
    // One copy of the bytes serves both kinds (QByteArray shares it): the markup may run to
    // hundreds of megabytes, and its buffer changes with the next conversion, so a copy there must
    // be.
    const QByteArray bytes(markup.data(), static_cast<qsizetype>(markup.size()));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/html"), bytes);
    data->setData(QStringLiteral("text/plain"), bytes);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

} // namespace platform
