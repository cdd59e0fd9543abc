// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/bitmap/BitmapContents.h"

#include "pictures/ByteReading.h"
#include "pictures/PictureError.h"
#include "pictures/PictureInput.h"
#include "pictures/RowReader.h"
#include "pictures/SizeCap.h"
#include "pictures/bitmap/BitmapReader.h"

#include <vector>

#include <QByteArray>
#include <QColorSpace>

namespace pictures {

namespace {

// Our colour values are sRGB, as HTML colours are. A picture whose embedded profile says its
// numbers mean other colours cannot be converted without changing them: turning them into sRGB
// through the profile is not exact (gamma curves round differently), and ignoring the profile
// shows other colours than the file means. Such a picture is refused; an sRGB profile is fine.
void checkColorProfile(std::span<const unsigned char> profile) {
    if (profile.empty()) {
        return;
    }
    const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(
        reinterpret_cast<const char*>(profile.data()), static_cast<qsizetype>(profile.size())));
    if (!space.isValid() || space != QColorSpace(QColorSpace::SRgb)) {
        refuseBitmap(BitmapProblem::UnsupportedProfile);
    }
}

// The layout of a file of fileSize bytes whose first bytes are head, its profile left unchecked.
BitmapLayout headerLayout(std::span<const unsigned char> head, std::uint64_t fileSize) {
    BitmapLayout layout;
    const BitmapProblem problem = parseBitmapHeader(head, fileSize, layout);
    if (problem == BitmapProblem::TooLarge) {
        // The parser stops before it records the size; the headers were long enough to get here.
        // An OS/2 core header (12 bytes) has 16-bit sizes, every later one 32-bit.
        const bool core = readLe32(head, 14) == 12;
        const std::int64_t width = core ? readLe16(head, 18) : readLe32Signed(head, 18);
        const std::int64_t height = core ? readLe16(head, 20) : readLe32Signed(head, 22);
        checkSizeCap(PictureFormat::Bitmap, width, height < 0 ? -height : height);
    }
    if (problem != BitmapProblem::None) {
        refuseBitmap(problem);
    }
    return layout;
}

} // namespace

BitmapLayout validBitmapLayout(std::span<const unsigned char> file) {
    return validBitmapLayout(PictureInput::viewing(file));
}

BitmapLayout validBitmapLayout(const PictureInput& input) {
    const std::vector<unsigned char> head = input.head(bitmapHeadSize);
    BitmapLayout layout = headerLayout(head, input.size());
    std::vector<unsigned char> profile(layout.profileSize);
    input.copy(layout.profileOffset, profile.size(), profile.data());
    checkColorProfile(profile);
    return layout;
}

DecodedPicture decodeBitmapContents(std::span<const unsigned char> file) {
    const PictureInput input = PictureInput::viewing(file);
    const BitmapReader reader(input, validBitmapLayout(input));
    return decodeRows(
        reader, PictureFormat::Bitmap, false,
        PictureError::invalid(PictureFormat::Bitmap, describe(BitmapProblem::OutOfMemory)));
}

} // namespace pictures
