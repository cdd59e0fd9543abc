// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/Firefox.h"

#include "tests/fidelity/BrowserProcess.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace fidelity {
namespace {

// Renders a page by running Firefox once against a profile built for that call. The preferences
// are written into a private folder first, then the browser starts on that profile, saves a PNG
// beside it and exits, and the PNG is loaded as the result. Failure at any of these steps surfaces
// as a BrowserError, and the folder goes away when the call ends.
const QString program = QStringLiteral(QUADRINO_FIREFOX);
// Two minutes, in milliseconds; a run that takes longer ends in a BrowserError.
constexpr int timeoutMs = 120000;

// Preferences for a profile that renders at scale 1 and has nothing to fetch: every service that
// would phone home on start and has a switch is off. Remote settings have none (only a system-wide
// policy), so a dead proxy on the loopback port 9, with name lookups disabled, receives whatever is
// left and nothing leaves the machine.
constexpr const char* profilePreferences = R"(
user_pref("layout.css.devPixelsPerPx", "1.0");
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("app.update.auto", false);
user_pref("app.update.checkInstallTime", false);
user_pref("app.normandy.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.unified", false);
user_pref("toolkit.telemetry.archive.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("browser.safebrowsing.blockedURIs.enabled", false);
user_pref("browser.search.update", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.newtabpage.activity-stream.feeds.system.topstories", false);
user_pref("browser.ping-centre.telemetry", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("extensions.systemAddon.update.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.dns.disabled", true);
user_pref("network.prefetch-next", false);
user_pref("network.predictor.enabled", false);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
user_pref("network.proxy.allow_hijacking_localhost", true);
user_pref("browser.region.network.url", "");
user_pref("browser.region.update.enabled", false);
user_pref("security.remote_settings.intermediates.enabled", false);
user_pref("security.remote_settings.crlite_filters.enabled", false);
user_pref("extensions.blocklist.enabled", false);
user_pref("network.trr.mode", 5);
user_pref("security.OCSP.enabled", 0);
user_pref("geo.enabled", false);
)";

} // namespace

QImage Firefox::screenshot(const QString& pageFile, QSize window) const {
    // Holds both the profile and the screenshot, so it has to stay alive until the image has been
    // read into memory.
    const QTemporaryDir folder = privateFolder("the profile");
    const QString profile = folder.path() + "/profile";
    // Opening a file for writing does not create its parent directory, so the profile directory
    // has to exist first. If it could not be made, the open below fails and reports it.
    QDir().mkpath(profile);
    // Firefox reads user.js from the profile at startup and applies it over the stored
    // preferences, so the file must be complete before the launch.
    QFile preferences(profile + "/user.js");
    // The write is tried only once the open has succeeded, and it returns -1 on an error.
    if (!preferences.open(QIODevice::WriteOnly) || preferences.write(profilePreferences) < 0) {
        throw BrowserError("cannot write " + preferences.fileName().toStdString());
    }
    // Flushes the buffered text to disk; without it the browser could start while the file is
    // still empty, since the object itself lives until the end of the method.
    preferences.close();

    const QString shot = folder.path() + "/screenshot.png";
    // The --no-remote switch keeps this run from handing the page to a Firefox that is already
    // open. The value after -profile and the path after --screenshot are separate arguments, so
    // their order matters.
    const QStringList arguments = {
        "--headless",
        "--no-remote",
        "-profile",
        profile,
        "--window-size=" + QString("%1,%2").arg(window.width()).arg(window.height()),
        "--screenshot",
        shot,
        QUrl::fromLocalFile(pageFile).toString(),
    };
    // Throws unless the browser exits normally with status 0, so the screenshot is read only after
    // a finished run.
    runBrowser(program, arguments, folder.path(), timeoutMs);
    return readScreenshot(shot, name());
}

} // namespace fidelity
