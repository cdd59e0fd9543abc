// SPDX-License-Identifier: GPL-2.0-or-later

#include "cli/PictureMessage.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cli {
namespace {

using pictures::PictureError;
using pictures::PictureFormat;
using pictures::PictureProblem;

// Every problem in the words quadrino-convert prints after the file's name; the ones no small
// file can bring about (a missing plugin, a renderer that cannot start) are held here alone.
TEST(PictureMessage, WordsEveryProblemFromItsFields) {
    struct Case {
        PictureError error;
        std::string text;
    };
    // The detail plays a different part from problem to problem. For Invalid it goes in brackets,
    // which vanish when it is empty; for NoIconOfSize it completes the sentence; for unreadable
    // files and the renderer it is the whole message. "PPM" as fourth argument replaces the
    // general format name. In the tooLarge case one side past 16384 is enough, although 20000 x 3
    // is only 60000 pixels.
    const std::vector<Case> cases = {
        {PictureError::unreadable("No such file or directory"), "No such file or directory"},
        {PictureError(PictureProblem::UnknownKind, PictureFormat::Unknown),
         "Unknown picture format"},
        {PictureError::invalid(PictureFormat::Bitmap, "no BM signature"),
         "Bitmap image is not valid (no BM signature)"},
        {PictureError::invalid(PictureFormat::Png), "PNG image is not valid"},
        {PictureError(PictureProblem::Invalid, PictureFormat::Netpbm, "truncated", "PPM"),
         "PPM image is not valid (truncated)"},
        {PictureError::invalid(PictureFormat::Metafile), "Metafile is not valid"},
        {PictureError::invalid(PictureFormat::Metafile, "no header"),
         "Metafile is not valid (no header)"},
        {PictureError::tooLarge(PictureFormat::Gif, 20000, 3),
         "Picture too large (20000 x 3 pixels; at most 16384 x 16384)"},
        {PictureError(PictureProblem::NoIconOfSize, PictureFormat::Icon,
                      "48 x 48 image (it has 16 x 16, 32 x 32)"),
         "Icon has no 48 x 48 image (it has 16 x 16, 32 x 32)"},
        {PictureError(PictureProblem::NeedsPlugin, PictureFormat::WebP),
         "WebP pictures need Qt's image format plugins (qt6-image-formats-plugins)"},
        {PictureError(PictureProblem::Renderer, PictureFormat::Metafile,
                      "The metafile renderer could not be started"),
         "The metafile renderer could not be started"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run shows every wording that changed.
    // The two strings it prints are enough to identify the case.
    for (const Case& c : cases) {
        EXPECT_EQ(pictureMessage(c.error), c.text);
    }
}

} // namespace
} // namespace cli
