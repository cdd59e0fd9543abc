// SPDX-License-Identifier: GPL-2.0-or-later

// quadrino-metafile-renderer: draws one metafile for the programs, in a process of its own. See
// RendererProtocol.h for what it is given and what it returns; any failure is an exit status
// other than 0, and the program refuses the picture.
#include "files/FileError.h"
#include "files/Mapping.h"
#include "pictures/metafile/MetafileHeader.h"
#include "pictures/metafile/renderer/MetafileRendering.h"
#include "pictures/metafile/renderer/RendererProtocol.h"
#include "pictures/metafile/renderer/SyscallFilter.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include <QGuiApplication>
#include <QImage>

#include <sys/mman.h>

namespace {

using pictures::MetafileKind;
namespace renderer = pictures::renderer;

namespace Status = renderer::Status;

// The memfd's contents mapped, or nothing when it cannot be: the caller answers with the status
// that failure means. The program started us with memfds sealed against shrinking, so the pages
// cannot vanish under us.
std::optional<files::Mapping> mapped(int fd, int protection, int flags) {
    try {
        return files::Mapping(fd, protection, flags);
    } catch (const files::FileError&) {
        return {};
    }
}

std::optional<MetafileKind> kindNamed(std::string_view name) {
    if (name == renderer::enhancedArgument) {
        return MetafileKind::Enhanced;
    }
    if (name == renderer::placeableArgument) {
        return MetafileKind::Placeable;
    }
    return {};
}

int render(MetafileKind kind) {
    // An empty or unmappable metafile is refused by the header check like any damaged one.
    const std::optional<files::Mapping> metafile =
        mapped(renderer::metafileFd, PROT_READ, MAP_PRIVATE);
    const std::span<const unsigned char> bytes =
        metafile ? metafile->bytes() : std::span<const unsigned char>();
    const std::optional<pictures::MetafileFrame> frame = pictures::readMetafileFrame(kind, bytes);
    if (!frame) {
        return Status::Refused;
    }
    const auto width = static_cast<std::uint32_t>(frame->pixels.width());
    const auto height = static_cast<std::uint32_t>(frame->pixels.height());
    const std::optional<files::Mapping> picture =
        mapped(renderer::pictureFd, PROT_READ | PROT_WRITE, MAP_SHARED);
    if (!picture || picture->size() != renderer::pictureBytes(width, height)) {
        return Status::Misused;
    }
    QImage target(picture->data() + renderer::pixelOffset, frame->pixels.width(),
                  frame->pixels.height(), qsizetype{frame->pixels.width()} * 4,
                  QImage::Format_ARGB32);
    if (!pictures::drawMetafile(kind, bytes, *frame, target)) {
        return kind == MetafileKind::Placeable && pictures::libwmfLacksFonts() ? Status::NoFonts
                                                                               : Status::Refused;
    }
    // The header goes last: a picture with a header is a finished one.
    const renderer::PictureHeader header{renderer::pictureMagic, width, height, 0};
    std::memcpy(picture->data(), &header, sizeof header);
    return Status::Drawn;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<MetafileKind> kind =
        argc == 2 ? kindNamed(argv[1]) : std::optional<MetafileKind>();
    if (!kind) {
        std::fputs("usage: quadrino-metafile-renderer emf|wmf <metafile >&picture-memfd\n"
                   "Started by Quadrino's programs; not meant to be run by hand.\n",
                   stderr);
        return Status::Misused;
    }
    // Qt warns about what the empty environment lacks (XDG_RUNTIME_DIR, for one), which means
    // nothing to the user of the program that started us; only critical messages go on.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "quadrino-metafile-renderer: %s\n", qPrintable(message));
        }
    });
    // Qt SVG draws text through Qt's font database, which needs a QGuiApplication; the offscreen
    // platform needs no display. The environment is empty, so this is the only setting.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    const QGuiApplication application(qtArgc, argv);
    // From here on the input is read, so the filter goes on first.
    if (!pictures::restrictSystemCalls()) {
        std::fputs("quadrino-metafile-renderer: cannot install the system call filter\n", stderr);
        return Status::Unprotected;
    }
    return render(*kind);
}
