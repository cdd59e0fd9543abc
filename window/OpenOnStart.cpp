// SPDX-License-Identifier: GPL-2.0-or-later

#include "window/OpenOnStart.h"

#include "platform/Events.h"
#include "window/Unit1.h"

#include <QTimer>

void openPictureOnStart(TForm1& form, const QString& fileName) {
    // The name is captured by copy because this function returns before the timer fires;
    // destroying the form first cancels the call.
    QTimer::singleShot(0, &form, [&form, fileName] {
        platform::callHandler([&form, &fileName] { form.LoadPictureFile(fileName); });
    });
}
