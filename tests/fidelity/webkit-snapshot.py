#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later

# Loads one local page in WebKitGTK in a window of an exact size and writes what the window shows
# as a PNG. Usage: webkit-snapshot.py PAGE_URL WIDTH HEIGHT OUTPUT_PNG TIMEOUT_SECONDS
#
# Runs on an X server of its own (Xvfb, started here and ended with this process), so that it needs
# no display from the caller and a timeout kills one process tree instead of a wrapper's leftovers.
# Exit status: 0 with the PNG written, 1 for a failure (the reason on standard error), 2 when the
# page did not finish loading within the timeout.

import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import threading


def end_children():
    # WebKit's web and network processes outlive this one when it exits without tearing WebKit
    # down, and a web process caught in a layout that never ends goes on burning a core for
    # minutes: every child goes with this program.
    me = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                # The parent's id is the second field after the parenthesised command name.
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            if parent == me:
                os.kill(int(entry), signal.SIGKILL)
        except (OSError, ValueError, IndexError):
            pass


def finish(status, message=None):
    if message:
        sys.stderr.write("webkit-snapshot: " + message + "\n")
        sys.stderr.flush()
    end_children()
    # Skips GTK's and WebKit's own teardown, which takes longer than the whole snapshot.
    os._exit(status)


def fail(message, status=1):
    finish(status, message)


def die_with_parent():
    # PR_SET_PDEATHSIG: the X server goes when this program goes, however it ends.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)


def start_x_server(width, height):
    """Starts Xvfb; returns its error output and the pipe on which it will name its display."""
    read_end, write_end = os.pipe()
    # A file, not a pipe: nobody reads the server's chatter while it runs, and a full pipe would
    # stop it.
    errors = tempfile.TemporaryFile()
    try:
        subprocess.Popen(
            [
                "/usr/bin/Xvfb",
                "-displayfd", str(write_end),
                # Depth 24 keeps every colour as it is; the screen only has to hold the window.
                "-screen", "0", "%dx%dx24" % (width, height),
                "-dpi", "96",
                "-nolisten", "tcp",
                "-noreset",
            ],
            pass_fds=(write_end,),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=errors,
            preexec_fn=die_with_parent,
        )
    except OSError as error:
        fail("cannot start Xvfb (scripts/install-deps.sh installs xvfb): %s" % error)
    os.close(write_end)
    return errors, read_end


def display_of(errors, read_end):
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            errors.seek(0)
            fail("Xvfb did not start: " + errors.read().decode(errors="replace")[-1000:])
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


def main():
    if len(sys.argv) != 6:
        fail("usage: webkit-snapshot.py PAGE_URL WIDTH HEIGHT OUTPUT_PNG TIMEOUT_SECONDS")
    url, output = sys.argv[1], sys.argv[4]
    width, height, timeout = int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[5])
    if not url.startswith("file://"):
        fail("only local pages are loaded: " + url)

    # The server starts while Python loads GLib and the bindings, which need no display.
    server_errors, display_pipe = start_x_server(width, height)

    # A thread of its own, not a GLib timeout, so that the program ends on time even when the main
    # loop is stuck in a call into GTK or WebKit (the bindings let go of Python's lock there).
    progress = ["none"]
    watchdog = threading.Timer(timeout, lambda: fail(
        "the page did not finish loading in %g s (last load event: %s)" % (timeout, progress[0]), 2))
    watchdog.daemon = True
    watchdog.start()
    os.environ["GDK_BACKEND"] = "x11"
    # Device scale 1 and 96 dpi whatever the caller's environment says.
    os.environ["GDK_SCALE"] = "1"
    os.environ["GDK_DPI_SCALE"] = "1"
    os.environ.pop("WAYLAND_DISPLAY", None)
    # WebKit puts its web process inside bubblewrap, which needs user namespaces and
    # xdg-dbus-proxy that a root shell in a container may not have (in the CI's Docker container
    # WebKit already leaves the sandbox out by itself). The pages are our own files and nothing is
    # fetched, so every machine runs the same way: without it.
    os.environ["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
    # No GPU: painting stays on the CPU path, whose output is the same on every machine.
    os.environ["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
    os.environ["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
    os.environ["WEBKIT_SKIA_ENABLE_CPU_RENDERING"] = "1"
    os.environ["LIBGL_ALWAYS_SOFTWARE"] = "1"

    try:
        import gi

        gi.require_version("Gtk", "3.0")
        gi.require_version("WebKit2", "4.1")
        gi.require_foreign("cairo")
        from gi.repository import GLib
    except (ImportError, ValueError) as error:
        fail("WebKitGTK cannot be loaded from Python (scripts/install-deps.sh installs "
             "gir1.2-webkit2-4.1, python3-gi and python3-gi-cairo): %s" % error)

    # GTK's Python overrides open the display as soon as Gtk is imported.
    display = display_of(server_errors, display_pipe)
    os.environ["DISPLAY"] = display
    from gi.repository import Gtk, WebKit2

    if not Gtk.init_check(None)[0]:
        fail("GTK cannot open the display " + display)

    data = WebKit2.WebsiteDataManager.new_ephemeral()
    # Every request that is not for a local file goes to a closed port on the loopback address.
    data.set_network_proxy_settings(
        WebKit2.NetworkProxyMode.CUSTOM,
        WebKit2.NetworkProxySettings.new("http://127.0.0.1:9", None))
    context = WebKit2.WebContext.new_with_website_data_manager(data)
    context.set_cache_model(WebKit2.CacheModel.DOCUMENT_VIEWER)

    settings = WebKit2.Settings()
    settings.set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
    settings.set_enable_smooth_scrolling(False)
    settings.set_enable_developer_extras(False)

    view = WebKit2.WebView(web_context=context, settings=settings)
    window = Gtk.Window(type=Gtk.WindowType.POPUP)
    window.set_default_size(width, height)
    window.set_size_request(width, height)
    window.move(0, 0)
    window.add(view)
    window.show_all()

    result = {}

    def snapshot_done(source, outcome):
        try:
            surface = view.get_snapshot_finish(outcome)
            surface.write_to_png(output)
        except GLib.Error as error:
            result["error"] = "snapshot failed: " + error.message
        Gtk.main_quit()

    def load_changed(_view, event):
        progress[0] = event.value_nick
        if event == WebKit2.LoadEvent.FINISHED:
            view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE, WebKit2.SnapshotOptions.NONE, None,
                              snapshot_done)

    def load_failed(_view, _event, failing_uri, error):
        result["error"] = "cannot load %s: %s" % (failing_uri, error.message)
        Gtk.main_quit()
        return True

    def web_process_terminated(_view, reason):
        # A web process that dies takes no load-failed with it: without this the page would
        # only end at the timeout.
        result["error"] = "the web process ended (%s); last load event: %s" % (
            reason.value_nick, progress[0])
        Gtk.main_quit()

    view.connect("web-process-terminated", web_process_terminated)
    view.connect("load-changed", load_changed)
    view.connect("load-failed", load_failed)
    view.load_uri(url)
    Gtk.main()

    if "error" in result:
        fail(result["error"])
    finish(0)


main()
