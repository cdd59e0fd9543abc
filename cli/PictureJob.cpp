#include "cli/PictureJob.h"

#include "cli/ImagePicture.h"
#include "cli/OutputFiles.h"
#include "conversion/ConversionError.h"
#include "conversion/PageDocument.h"
#include "conversion/StreamedConversions.h"
#include "pictures/ColorValueOf.h"
#include "pictures/PictureContents.h"
#include "pictures/PictureError.h"
#include "pictures/PictureInput.h"

#include <memory>
#include <new>

#include <unistd.h>

namespace cli {

namespace {

std::string displayName(const std::string& name, const char* stream) {
    return name == standardStream ? stream : name;
}

pictures::DecodedPicture loadPicture(const std::string& picture) {
    try {
        const pictures::PictureInput input = picture == standardStream
                                                 ? pictures::PictureInput::fromStandardInput()
                                                 : pictures::PictureInput::fromFile(picture);
        return pictures::decodePictureContents(input.bytes());
    } catch (const pictures::PictureError& error) {
        throw JobFailure(displayName(picture, "standard input"), error.what());
    } catch (const std::bad_alloc&) {
        throw JobFailure(displayName(picture, "standard input"), "out of memory");
    }
}

quadrino::ColorValue backgroundFor(const std::string& picture, const QImage& image,
                                   const Options& options) {
    if (options.backgroundAt) {
        const auto [x, y] = *options.backgroundAt;
        if (x >= image.width() || y >= image.height()) {
            throw JobFailure(displayName(picture, "standard input"),
                             "--background-at " + std::to_string(x) + "," + std::to_string(y) +
                                 " lies outside the " + std::to_string(image.width()) + " x " +
                                 std::to_string(image.height()) + " picture");
        }
        // Like a click on the picture: the pixel's colour, whatever its alpha.
        return pictures::colorValueOf(image.pixel(x, y));
    }
    return options.background.value_or(noBackground);
}

void convert(const quadrino::Picture& picture, quadrino::ColorValue background,
             const Options& options, quadrino::LineWriter& writer) {
    switch (options.mode) {
    case Mode::Table:
        quadrino::streamTable(picture, background, options.vertical, options.horizontal, writer);
        break;
    case Mode::Css:
        quadrino::streamStyledTable(picture, background, options.vertical, writer);
        break;
    case Mode::Frame:
        quadrino::streamFrame(picture, writer);
        break;
    case Mode::Compact:
        quadrino::streamCompactTable(picture, background, options.scale, writer);
        break;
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

std::int64_t runJob(const std::string& picture, const std::optional<std::string>& output,
                    const Options& options) {
    const pictures::DecodedPicture decoded = loadPicture(picture);
    const quadrino::ColorValue background = backgroundFor(picture, decoded.image, options);
    // Transparent holes take the background's value, so they come out as background cells.
    const ImagePicture source(decoded.image, decoded.transparentHoles, background);

    std::unique_ptr<quadrino::ByteSink> sink;
    ReplacedFile* file = nullptr;
    const std::string outputName = output ? displayName(*output, "standard output") : "";
    try {
        if (!output) {
            sink = std::make_unique<quadrino::DiscardingSink>();
        } else if (*output == standardStream) {
            sink = std::make_unique<DescriptorSink>(STDOUT_FILENO);
        } else {
            auto replaced = std::make_unique<ReplacedFile>(*output);
            file = replaced.get();
            sink = std::move(replaced);
        }
        quadrino::LineWriter writer(*sink);
        if (options.page) {
            writer.add(quadrino::pageOpening(pageTitle(picture)));
        }
        convert(source, background, options, writer);
        if (file != nullptr) {
            file->commit();
        }
        return writer.size();
    } catch (const OutputError& error) {
        throw JobFailure(outputName, error.what());
    } catch (const quadrino::ConversionError& error) {
        throw JobFailure(displayName(picture, "standard input"), error.what());
    } catch (const std::bad_alloc&) {
        throw JobFailure(displayName(picture, "standard input"), "out of memory");
    }
}

} // namespace cli
