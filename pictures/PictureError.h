// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/DecodedPicture.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include <QString>

namespace pictures {

// What kept a picture from being read, in the terms its message is made from.
enum class PictureProblem {
    Unreadable,   // the file could not be opened or read: the detail is the system's reason
    UnknownKind,  // no format we read; the detail is the window's extension, as typed
    Invalid,      // the bytes are no picture of their format; the detail says why, when known
    TooLarge,     // above the size cap; the detail is "W x H"
    NoIconOfSize, // the detail is "N x N image (it has 16 x 16, 32 x 32)"
    NeedsPlugin,  // a format whose Qt reader is not installed
    Renderer,     // the metafile renderer cannot run at all; the detail is the whole message
};

// Whose words a problem is told in: the command line's name the reason in brackets, the
// window's keep its long-standing texts, which say only which kind of file failed.
enum class MessageTexts { CommandLine, Window };

// A picture that cannot be read. what() is the command line's text; pictureMessage gives either.
class PictureError : public std::runtime_error {
public:
    // noun names the format in the text where the format alone is too vague ("PPM" for Netpbm).
    PictureError(PictureProblem problem, PictureFormat format, std::string detail = {},
                 std::string noun = {});

    static PictureError invalid(PictureFormat format, std::string reason = {});
    static PictureError tooLarge(PictureFormat format, std::int64_t width, std::int64_t height);
    static PictureError unreadable(std::string reason);

    // The same error with what() in the given words (see pictureMessage).
    PictureError worded(MessageTexts texts, const QString& path = {}) const;

    PictureProblem problem() const { return m_problem; }
    PictureFormat format() const { return m_format; }
    const std::string& detail() const { return m_detail; }
    const std::string& noun() const { return m_noun; }

private:
    PictureError(const PictureError& error, const std::string& text);

    PictureProblem m_problem;
    PictureFormat m_format;
    std::string m_detail;
    std::string m_noun;
};

// The one place where a problem becomes words. For the window, path is the file as chosen; its
// "Cannot open file" text names it absolute.
std::string pictureMessage(const PictureError& error, MessageTexts texts, const QString& path = {});

} // namespace pictures
