// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

class TForm1;

// Loads the picture named on the command line once the event loop runs, which is after the window
// has been shown, so that a failure comes up in the error box over the window, exactly as a failed
// «Загрузить» does.
void openPictureOnStart(TForm1& form, const QString& fileName);
