// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <memory>

class QTranslator;

namespace platform {

// Qt's own translations of its texts (the file dialogs' labels and buttons, the message boxes'
// buttons) for the user's languages, installed into the running application. Null when Qt has none
// for those languages (English needs none) or its translations are not installed.
std::unique_ptr<QTranslator> installPlatformTranslations();

} // namespace platform
