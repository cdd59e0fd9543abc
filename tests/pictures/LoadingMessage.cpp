// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/pictures/LoadingMessage.h"

#include "pictures/PictureError.h"
#include "pictures/bitmap/BitmapContents.h"
#include "platform/Exception.h"
#include "platform/PictureFile.h"

#include <span>

namespace pictures::testing {

std::string messageOfLoading(const QString& path) {
    try {
        // The picture itself is dropped. Only a platform::Exception becomes text; an exception of
        // an unrelated type passes through to the calling test.
        platform::loadPictureFile(path);
    } catch (const platform::Exception& error) {
        return error.what();
    }
    return "(loaded)";
}

QImage decodeBitmapBytes(const QByteArray& bytes, BitmapProblem& problem) {
    try {
        // Set before decoding, so a value left from an earlier call cannot survive a success.
        problem = BitmapProblem::None;
        return decodeBitmapContents({reinterpret_cast<const unsigned char*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())})
            .image;
    } catch (const PictureError& error) {
        // Tested first because this refusal is recognised by its problem code, not by comparing
        // reason texts.
        if (error.problem() == PictureProblem::TooLarge) {
            problem = BitmapProblem::TooLarge;
            return {};
        }
        // Every problem's reason, until the one the error gives.
        for (int i = static_cast<int>(BitmapProblem::TooShort);
             i <= static_cast<int>(BitmapProblem::QtRefused); ++i) {
            // The match is by text, so two problems described alike would both come back as the
            // lower-numbered one.
            if (error.detail() == describe(static_cast<BitmapProblem>(i))) {
                problem = static_cast<BitmapProblem>(i);
                return {};
            }
        }
        // A refusal without a bitmap problem's reason matches no expectation but this one.
        problem = BitmapProblem::None;
        // Success also leaves None, so only the null image marks this as a refusal.
        return {};
    }
}

} // namespace pictures::testing
