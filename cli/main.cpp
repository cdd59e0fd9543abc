// SPDX-License-Identifier: GPL-2.0-or-later

// quadrino-convert: the window's conversions on the command line.

#include "cli/Batch.h"
#include "cli/HelpText.h"
#include "cli/Options.h"

#include <cstdio>
#include <string>
#include <vector>

#include <QtGlobal>

#include <tiffio.h>

int main(int argc, char* argv[]) {
    // Qt's image readers chatter on standard error (libpng's "Read Error" and the like); each
    // failure is already reported as our own one line, so their words would only get in the way.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // libtiff, under Qt's TIFF plugin, prints its own errors and warnings straight to standard
    // error; the plugin loads the same shared library, so these handlers silence it there.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    cli::Options options;
    try {
        options = cli::parseOptions(arguments);
    } catch (const cli::UsageError& error) {
        std::fprintf(stderr, "quadrino-convert: %s (see 'quadrino-convert --help')\n",
                     error.what());
        return 2;
    }
    if (options.help) {
        std::fputs(cli::helpText().data(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(cli::versionText().data(), stdout);
        return 0;
    }
    const int status = cli::runConversions(options);
    if (std::fflush(stdout) != 0) {
        std::perror("quadrino-convert: standard output");
        return 1;
    }
    return status;
}
