// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/metafile/ContainedRendering.h"

#include "files/FileDescriptor.h"
#include "files/FileError.h"
#include "files/Mapping.h"
#include "pictures/PictureError.h"
#include "pictures/metafile/renderer/RendererProtocol.h"
#include "system/ContainedProcess.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace pictures {

using files::FileDescriptor;

namespace {

std::mutex pathMutex;
QString chosenPath;

// Room for the renderer's code, Qt, the fonts and the converters' working memory, on top of the
// picture it draws into. A drawing that needs more than this is refused as damaged.
constexpr std::uint64_t rendererWorkingBytes = std::uint64_t{1} << 30;

// A few seconds for an ordinary picture; every 16 million pixels add a second to both limits,
// since a drawing over the whole of a 16384 x 16384 picture spends seconds on its gigabyte alone.
sys::ProcessLimits limitsFor(QSize size, std::size_t fileBytes) {
    const std::int64_t pixels = std::int64_t{size.width()} * size.height();
    const auto extraSeconds = static_cast<int>(pixels / (std::int64_t{16} << 20));
    sys::ProcessLimits limits;
    limits.wallClock = std::chrono::seconds(5 + extraSeconds);
    limits.cpuSeconds = 4 + extraSeconds;
    limits.addressSpaceBytes = rendererWorkingBytes + 2 * std::uint64_t{fileBytes} +
                               renderer::pictureBytes(static_cast<std::uint32_t>(size.width()),
                                                      static_cast<std::uint32_t>(size.height()));
    return limits;
}

QString besideTheProgram() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QDir::cleanPath(QFileInfo(program).absolutePath() + "/" +
                           QStringLiteral(QUADRINO_RENDERER_DIR_FROM_BINDIR) +
                           "/quadrino-metafile-renderer");
}

[[noreturn]] void throwCannotStart(int error) {
    throw PictureError(PictureProblem::Renderer, PictureFormat::Metafile,
                       "Cannot start the metafile renderer \"" +
                           metafileRendererPath().toStdString() + "\". " + std::strerror(error));
}

// The metafile's bytes in a memfd sealed against every change, so that the renderer reads
// exactly what our own header checks saw.
FileDescriptor sealedCopyOf(std::span<const unsigned char> file) {
    FileDescriptor memory(::memfd_create("quadrino-metafile", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (memory.get() == -1) {
        throwCannotStart(errno);
    }
    try {
        files::writeAll(memory.get(), reinterpret_cast<const char*>(file.data()), file.size());
    } catch (const files::FileError& error) {
        throwCannotStart(error.error());
    }
    if (::fcntl(memory.get(), F_ADD_SEALS,
                F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0 ||
        ::lseek(memory.get(), 0, SEEK_SET) != 0) {
        throwCannotStart(errno);
    }
    return memory;
}

// The memfd the renderer draws into, of exactly the size the picture takes and sealed so that
// it stays that size. Only the pages it writes take memory.
FileDescriptor pictureMemoryFor(QSize size) {
    const std::size_t bytes = renderer::pictureBytes(static_cast<std::uint32_t>(size.width()),
                                                     static_cast<std::uint32_t>(size.height()));
    FileDescriptor memory(::memfd_create("quadrino-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (memory.get() == -1 || ::ftruncate(memory.get(), static_cast<off_t>(bytes)) != 0 ||
        ::fcntl(memory.get(), F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        throwCannotStart(errno);
    }
    return memory;
}

void unmap(void* info) {
    auto* pixels = static_cast<std::span<unsigned char>*>(info);
    ::munmap(pixels->data(), pixels->size());
    delete pixels;
}

// The renderer's picture, trusted no further than its size: the memfd must still be exactly the
// size asked for, and the header must carry the mark and the dimensions of the metafile's
// header. Any pixel value is a valid ARGB32 colour. The image keeps a private copy-on-write
// mapping of the memfd as its pixels, so a picture of a gigabyte is not copied.
QImage pictureIn(int memory, QSize expected) {
    const std::size_t bytes = renderer::pictureBytes(static_cast<std::uint32_t>(expected.width()),
                                                     static_cast<std::uint32_t>(expected.height()));
    std::optional<files::Mapping> mapping;
    try {
        mapping.emplace(memory, PROT_READ | PROT_WRITE, MAP_PRIVATE);
    } catch (const files::FileError&) {
        return {};
    }
    if (mapping->size() != bytes) {
        return {};
    }
    renderer::PictureHeader header{};
    std::memcpy(&header, mapping->data(), sizeof header);
    if (header.magic != renderer::pictureMagic ||
        header.width != static_cast<std::uint32_t>(expected.width()) ||
        header.height != static_cast<std::uint32_t>(expected.height())) {
        return {};
    }
    // From here the image owns the pages and unmaps them when its last copy goes.
    auto* pixels = new std::span<unsigned char>(mapping->release());
    QImage image(pixels->data() + renderer::pixelOffset, expected.width(), expected.height(),
                 qsizetype{expected.width()} * 4, QImage::Format_ARGB32, unmap, pixels);
    if (image.isNull()) {
        unmap(pixels); // Qt takes the clean-up only for an image it made
    }
    return image;
}

} // namespace

void setMetafileRendererPath(const QString& path) {
    const std::lock_guard lock(pathMutex);
    chosenPath = path;
}

QString metafileRendererPath() {
    {
        const std::lock_guard lock(pathMutex);
        if (!chosenPath.isEmpty()) {
            return chosenPath;
        }
    }
    return besideTheProgram();
}

QImage renderMetafileContained(MetafileKind kind, std::span<const unsigned char> file) {
    const std::optional<MetafileFrame> frame = readMetafileFrame(kind, file);
    if (!frame) {
        throw PictureError::invalid(PictureFormat::Metafile);
    }
    const FileDescriptor metafile = sealedCopyOf(file);
    const FileDescriptor picture = pictureMemoryFor(frame->pixels);
    const sys::ProcessLimits limits = limitsFor(frame->pixels, file.size());
    sys::ProcessOutcome outcome;
    try {
        outcome = sys::runContained(metafileRendererPath().toStdString(),
                                    {kind == MetafileKind::Enhanced ? renderer::enhancedArgument
                                                                    : renderer::placeableArgument},
                                    metafile.get(), picture.get(), limits);
    } catch (const sys::ProcessStartError& error) {
        throwCannotStart(error.error());
    }
    if (outcome.end == sys::ProcessOutcome::End::Exited &&
        outcome.code == renderer::Status::NoFonts) {
        throw PictureError(PictureProblem::Renderer, PictureFormat::Metafile, missingFontsMessage);
    }
    QImage image = outcome.succeeded() ? pictureIn(picture.get(), frame->pixels) : QImage();
    if (image.isNull()) {
        throw PictureError::invalid(PictureFormat::Metafile);
    }
    return image;
}

} // namespace pictures
