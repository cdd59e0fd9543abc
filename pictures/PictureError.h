// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/DecodedPicture.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pictures {

// What kept a picture from being read, in the terms its message is made from.
enum class PictureProblem {
    Unreadable,   // the file could not be opened or read: the detail is the system's reason
    UnknownKind,  // no format we read
    Invalid,      // the bytes are no picture of their format; the detail says why, when known
    TooLarge,     // above the size cap; the detail is "W x H"
    NoIconOfSize, // the detail is "N x N image (it has 16 x 16, 32 x 32)"
    NeedsPlugin,  // a format whose Qt reader is not installed
    Renderer,     // the metafile renderer cannot run at all; the detail is the whole message
};

// A picture that cannot be read: the problem with its detail, for each front end to word as it
// likes, and what() a plain description of it ("PPM image is not valid (truncated)") for anything
// that only logs or compares refusals, such as the tests and fuzzing harnesses.
class PictureError : public std::runtime_error {
public:
    // noun names the format in the text where the format alone is too vague ("PPM" for Netpbm).
    PictureError(PictureProblem problem, PictureFormat format, std::string detail = {},
                 std::string noun = {});

    static PictureError invalid(PictureFormat format, std::string reason = {});
    static PictureError tooLarge(PictureFormat format, std::int64_t width, std::int64_t height);
    static PictureError unreadable(std::string reason);

    PictureProblem problem() const { return m_problem; }
    PictureFormat format() const { return m_format; }
    const std::string& detail() const { return m_detail; }
    const std::string& noun() const { return m_noun; }

private:
    PictureProblem m_problem;
    PictureFormat m_format;
    std::string m_detail;
    std::string m_noun;
};

} // namespace pictures
