// SPDX-License-Identifier: GPL-2.0-or-later

#include "cli/PictureJob.h"

#include "cli/OutputFiles.h"
#include "cli/PictureMessage.h"
#include "cli/PreviewFile.h"
#include "conversion/Conversions.h"
#include "files/FileError.h"
#include "pictures/ImageRows.h"
#include "pictures/OpenPicture.h"
#include "pictures/PictureError.h"
#include "pictures/PictureInput.h"

#include <memory>
#include <new>
#include <optional>
#include <utility>

#include <unistd.h>

namespace cli {

namespace {

std::string displayName(const std::string& name, const char* stream) {
    return name == standardStream ? stream : name;
}

// A file is not read in when opened: a streamed reader reads the parts it needs as it goes, and
// anything decoded whole is read in at once.
std::shared_ptr<const pictures::PictureInput> openInput(const std::string& picture) {
    return std::make_shared<const pictures::PictureInput>(
        picture == standardStream ? pictures::PictureInput::fromStandardInput()
                                  : pictures::PictureInput::fromFile(picture));
}

// The picture as the conversion reads it: streamed where the format allows, or else decoded whole
// (and the input let go of before the conversion starts).
struct Source {
    pictures::OpenedPicture opened;
    // The rows of a picture decoded whole, holding its image.
    std::optional<pictures::ImageRows> decoded;

    bool streamed() const { return opened.streamed != nullptr; }
    bool holes() const {
        return streamed() ? opened.streamed->hasHoles() : opened.decoded.transparentHoles;
    }
    const quadrino::Picture& picture() const {
        return streamed() ? static_cast<const quadrino::Picture&>(*opened.streamed) : *decoded;
    }
};

Source openSource(const std::string& picture, const Options& options) {
    pictures::ContentsOptions contents;
    contents.icon.size = options.iconSize;
    Source source{pictures::openPicture(openInput(picture), contents), std::nullopt};
    if (!source.streamed()) {
        source.decoded.emplace(std::move(source.opened.decoded.image));
    }
    return source;
}

// The request checked against the picture, and the colour its background stands for. Reads the
// background's pixel, if any, before the rows.
quadrino::ColorValue backgroundFor(const std::string& picture, const Source& source,
                                   const quadrino::ConversionRequest& request) {
    const quadrino::Picture& pixels = source.picture();
    if (const auto problem = quadrino::checkRequest(request, pixels)) {
        if (problem->kind == quadrino::RequestProblem::Kind::PixelOutsidePicture) {
            throw JobFailure(displayName(picture, "standard input"),
                             "--background-at " + std::to_string(problem->x) + "," +
                                 std::to_string(problem->y) + " lies outside the " +
                                 std::to_string(problem->pictureWidth) + " x " +
                                 std::to_string(problem->pictureHeight) + " picture");
        }
        throw JobFailure(displayName(picture, "standard input"), quadrino::describe(*problem));
    }
    return quadrino::backgroundColor(request, pixels);
}

// Rethrows the failure being handled as the JobFailure the command line prints: a picture that
// cannot be read or converted blames the picture, an output that cannot be written its file. A
// JobFailure, which names its file already, and anything unforeseen go on as they are.
[[noreturn]] void failJob(const std::string& pictureName, const std::string& outputName) {
    try {
        throw;
    } catch (const pictures::PictureError& error) {
        throw JobFailure(pictureName, pictureMessage(error));
    } catch (const quadrino::ConversionError& error) {
        throw JobFailure(pictureName, error.what());
    } catch (const files::FileError& error) {
        throw JobFailure(outputName, error.what());
    } catch (const std::bad_alloc&) {
        throw JobFailure(pictureName, "out of memory");
    }
}

// The page's title: the picture's file name without its folder.
std::string pageTitle(const std::string& picture) {
    if (picture == standardStream) {
        return "standard input";
    }
    const auto slash = picture.find_last_of('/');
    return slash == std::string::npos ? picture : picture.substr(slash + 1);
}

} // namespace

JobResult runJob(const std::string& picture, const std::optional<std::string>& output,
                 const Options& options) {
    const std::string pictureName = displayName(picture, "standard input");
    Source source;
    quadrino::ColorValue background = 0;
    quadrino::ConversionRequest request = options.request;
    if (options.page) {
        request.pageTitle = pageTitle(picture);
    }
    const std::string outputName = output ? displayName(*output, "standard output") : "";
    try {
        source = openSource(picture, options);
        background = backgroundFor(picture, source, request);
    } catch (...) {
        failJob(pictureName, outputName);
    }
    // Transparent holes take the background's value, so they come out as background cells.
    if (source.streamed()) {
        source.opened.streamed->setHoleValue(background);
    } else if (source.holes()) {
        source.decoded->setHoleValue(background);
    }

    std::unique_ptr<quadrino::ByteSink> sink;
    OutputFileSink* file = nullptr;
    try {
        if (!output) {
            sink = std::make_unique<quadrino::DiscardingSink>();
        } else if (*output == standardStream) {
            sink = std::make_unique<DescriptorSink>(STDOUT_FILENO);
        } else {
            auto replaced = std::make_unique<OutputFileSink>(*output);
            file = replaced.get();
            sink = std::move(replaced);
        }
        quadrino::LineWriter writer(*sink);
        std::optional<quadrino::ReducedPicture> reduced;
        try {
            reduced = quadrino::convert(source.picture(), request, writer);
        } catch (const pictures::PictureError&) {
            // A streamed picture found damaged part of the way through. On standard output the
            // rows before the damage go out, up to the opening of the row that failed, as the
            // window's buffer keeps them; a file is not put in place at all.
            if (file == nullptr) {
                try {
                    writer.finish();
                } catch (const files::FileError&) {
                    // The picture's failure is the one to report.
                }
            }
            throw;
        }
        JobResult result{writer.size(), std::nullopt};
        if (reduced) {
            result.lossy = JobResult::Lossy{reduced->bytes, reduced->tolerance, reduced->error};
            if (options.preview) {
                try {
                    const quadrino::Picture& pixels = source.picture();
                    writePreview(*options.preview, pixels.width(), pixels.height(),
                                 reduced->pixels);
                } catch (const files::FileError& error) {
                    throw JobFailure(*options.preview, error.what());
                }
            }
        }
        if (file != nullptr) {
            file->commit();
        }
        return result;
    } catch (...) {
        failJob(pictureName, outputName);
    }
}

} // namespace cli
