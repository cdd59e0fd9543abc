// SPDX-License-Identifier: GPL-2.0-or-later

// quadrino-metafile-renderer: draws one metafile for the programs, in a process of its own. See
// RendererProtocol.h for what it is given and what it returns; any failure is an exit status
// other than 0, and the program refuses the picture.
#include "pictures/MetafileHeader.h"
#include "pictures/renderer/MetafileRendering.h"
#include "pictures/renderer/RendererProtocol.h"
#include "pictures/renderer/SyscallFilter.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include <QGuiApplication>
#include <QImage>

#include <sys/mman.h>
#include <sys/stat.h>

namespace {

using pictures::MetafileKind;
namespace renderer = pictures::renderer;

namespace Status = renderer::Status;

// A descriptor's whole contents mapped into memory, for as long as the object lives.
class Mapping {
public:
    Mapping(int fd, int protection, int flags) {
        struct stat status {};
        if (::fstat(fd, &status) != 0 || status.st_size <= 0) {
            return;
        }
        m_length = static_cast<std::size_t>(status.st_size);
        void* address = ::mmap(nullptr, m_length, protection, flags, fd, 0);
        m_address = address == MAP_FAILED ? nullptr : static_cast<unsigned char*>(address);
    }
    ~Mapping() {
        if (m_address != nullptr) {
            ::munmap(m_address, m_length);
        }
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    unsigned char* data() const { return m_address; }
    std::size_t length() const { return m_address != nullptr ? m_length : 0; }

private:
    unsigned char* m_address = nullptr;
    std::size_t m_length = 0;
};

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
    const Mapping metafile(renderer::metafileFd, PROT_READ, MAP_PRIVATE);
    const std::span<const unsigned char> bytes(metafile.data(), metafile.length());
    const std::optional<pictures::MetafileFrame> frame = pictures::readMetafileFrame(kind, bytes);
    if (!frame) {
        return Status::Refused;
    }
    const auto width = static_cast<std::uint32_t>(frame->pixels.width());
    const auto height = static_cast<std::uint32_t>(frame->pixels.height());
    const Mapping picture(renderer::pictureFd, PROT_READ | PROT_WRITE, MAP_SHARED);
    if (picture.length() != renderer::pictureBytes(width, height)) {
        return Status::Misused;
    }
    QImage target(picture.data() + renderer::pixelOffset, frame->pixels.width(),
                  frame->pixels.height(), qsizetype{frame->pixels.width()} * 4,
                  QImage::Format_ARGB32);
    if (!pictures::drawMetafile(kind, bytes, *frame, target)) {
        return kind == MetafileKind::Placeable && pictures::libwmfLacksFonts() ? Status::NoFonts
                                                                               : Status::Refused;
    }
    // The header goes last: a picture with a header is a finished one.
    const renderer::PictureHeader header{renderer::pictureMagic, width, height, 0};
    std::memcpy(picture.data(), &header, sizeof header);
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
