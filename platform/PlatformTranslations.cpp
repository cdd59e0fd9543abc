// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/PlatformTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

std::unique_ptr<QTranslator> installPlatformTranslations() {
    auto translator = std::make_unique<QTranslator>();
    // QLocale() walks the user's languages in order of preference (LANGUAGE, then LC_ALL,
    // LC_MESSAGES and LANG) and takes the first Qt has a catalogue for.
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return nullptr;
    }
    return translator;
}

} // namespace platform
