// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/PictureError.h"

#include <iterator>

namespace pictures {

namespace {

// Turns a problem, a format and a detail into the sentence what() returns, and keeps those parts
// for callers that word it themselves. The constructor gets the sentence from describe, passing
// the noun it was given or, if that is empty, one looked up by format. The static makers only fill
// in the constructor's arguments for common problems.
std::string nounOf(PictureFormat format) {
    // In the order of PictureFormat.
    constexpr const char* nouns[] = {"Bitmap", "PNG",  "GIF",  "JPEG",     "Netpbm",
                                     "WebP",   "TIFF", "Icon", "Metafile", "Picture"};
    // This checks the count alone: a format added before Unknown without a noun stops the build,
    // but nouns in the wrong order would still compile.
    static_assert(std::size(nouns) == static_cast<std::size_t>(PictureFormat::Unknown) + 1);
    return nouns[static_cast<std::size_t>(format)];
}

// "Bitmap image", "PPM image", but a metafile is no image: "Metafile".
std::string subjectOf(PictureFormat format, const std::string& noun) {
    return format == PictureFormat::Metafile ? noun : noun + " image";
}

std::string describe(PictureProblem problem, PictureFormat format, const std::string& detail,
                     const std::string& noun) {
    switch (problem) {
    // For these two the detail is already the whole message, so neither noun nor format shows in
    // it.
    case PictureProblem::Unreadable:
    case PictureProblem::Renderer:
        return detail;
    case PictureProblem::UnknownKind:
        return "Unknown picture format";
    case PictureProblem::Invalid:
        return subjectOf(format, noun) + " is not valid" +
               (detail.empty() ? std::string() : " (" + detail + ")");
    case PictureProblem::TooLarge:
        return "Picture too large (" + detail + " pixels; at most " +
               std::to_string(maxPictureDimension) + " x " + std::to_string(maxPictureDimension) +
               ")";
    case PictureProblem::NoIconOfSize:
        return "Icon has no " + detail;
    case PictureProblem::NeedsPlugin:
        return noun + " pictures need Qt's image format plugins (qt6-image-formats-plugins)";
    }
    return detail;
}

} // namespace

// The base class is initialised before the members, so describe reads detail and noun while they
// are still intact; both are moved from only afterwards.
PictureError::PictureError(PictureProblem problem, PictureFormat format, std::string detail,
                           std::string noun)
    : std::runtime_error(describe(problem, format, detail, noun.empty() ? nounOf(format) : noun))
    , m_problem(problem)
    , m_format(format)
    , m_detail(std::move(detail))
    , m_noun(noun.empty() ? nounOf(format) : std::move(noun)) {}

PictureError PictureError::invalid(PictureFormat format, std::string reason) {
    return {PictureProblem::Invalid, format, std::move(reason)};
}

// The 64-bit sizes let a width beyond int be reported as it stands: 5000000000 by 1 gives the
// detail "5000000000 x 1".
PictureError PictureError::tooLarge(PictureFormat format, std::int64_t width, std::int64_t height) {
    return {PictureProblem::TooLarge, format,
            std::to_string(width) + " x " + std::to_string(height)};
}

PictureError PictureError::unreadable(std::string reason) {
    return {PictureProblem::Unreadable, PictureFormat::Unknown, std::move(reason)};
}

} // namespace pictures
