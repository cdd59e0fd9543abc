/*
 * Refuses a picture size or a scale that cannot be converted, by throwing ConversionError with the
 * offending numbers in its text, and builds the opening tag of a table from the picture's size.
 */
#include "conversion/ConversionSteps.h"

#include "conversion/ColorText.h"
#include "conversion/ConversionError.h"
#include "conversion/Conversions.h"

namespace quadrino::detail {

void checkPictureSize(const Picture& picture) {
    if (picture.width() < 1 || picture.height() < 1) {
        throw ConversionError("Cannot convert a picture of " + integerText(picture.width()) +
                              " x " + integerText(picture.height()) +
                              " pixels: width and height must be at least 1");
    }
}

void checkScale(int scale) {
    if (scale < 1 || scale > maxScale) {
        throw ConversionError("Cannot scale by " + integerText(scale) +
                              ": the scale must be 1 to " + integerText(maxScale));
    }
}

std::string tableOpening(const Picture& picture, std::string_view attributes) {
    std::string line = "<table width=" + integerText(picture.width()) +
                       " height=" + integerText(picture.height()) +
                       " border=0 cellspacing=0 cellpadding=0";
    // Appended with nothing in between, so the caller brings its own leading space, as in "
    // class=z7". The frame passes "><tr><td", which closes the table tag itself and leaves the
    // final bracket to close the cell's.
    line += attributes;
    line += '>';
    return line;
}

} // namespace quadrino::detail
