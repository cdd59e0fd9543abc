// SPDX-License-Identifier: GPL-2.0-or-later

#include "cli/PictureMessage.h"

#include "pictures/DecodedPicture.h"

namespace cli {

namespace {

using pictures::PictureFormat;
using pictures::PictureProblem;

// "Bitmap image", "PPM image", but a metafile is no image: "Metafile".
std::string subjectOf(const pictures::PictureError& error) {
    return error.format() == PictureFormat::Metafile ? error.noun() : error.noun() + " image";
}

// An empty detail adds nothing, not even the space; "truncated" gives " (truncated)".
std::string inBrackets(const std::string& detail) {
    return detail.empty() ? std::string() : " (" + detail + ")";
}

} // namespace

// What the detail holds depends on the problem: the whole message, a reason put in brackets, or a
// fragment that the words around it complete.
std::string pictureMessage(const pictures::PictureError& error) {
    const std::string& detail = error.detail();
    switch (error.problem()) {
    case PictureProblem::Unreadable:
    case PictureProblem::Renderer:
        return detail;
    case PictureProblem::UnknownKind:
        return "Unknown picture format";
    case PictureProblem::Invalid:
        return subjectOf(error) + " is not valid" + inBrackets(detail);
    // The detail brings the dimensions, such as "20000 x 10". The braces keep the local string out
    // of the later cases, which may not jump past its initialisation.
    case PictureProblem::TooLarge: {
        const std::string most = std::to_string(pictures::maxPictureDimension);
        return "Picture too large (" + detail + " pixels; at most " + most + " x " + most + ")";
    }
    case PictureProblem::NoIconOfSize:
        return "Icon has no " + detail;
    case PictureProblem::NeedsPlugin:
        return error.noun() +
               " pictures need Qt's image format plugins (qt6-image-formats-plugins)";
    }
    // Reached only by a value none of the cases names, so the detail still gets shown.
    return detail;
}

} // namespace cli
