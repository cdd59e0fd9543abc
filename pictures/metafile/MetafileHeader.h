// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <QSize>

namespace pictures {

enum class MetafileKind { Enhanced, Placeable };

// What a metafile's header says about the picture, read by our own code before any converter
// library sees the file.
struct MetafileFrame {
    // The natural size the metafile is drawn at, 1 to maxPictureDimension each way.
    QSize pixels;
    // A placeable metafile's frame in points, the unit libwmf's devices work in; zero for an
    // enhanced metafile.
    float leftPoints = 0;
    float topPoints = 0;
    float rightPoints = 0;
    float bottomPoints = 0;
    // A placeable metafile's largest record in 16-bit words, as measured rather than as its header
    // says; zero for an enhanced metafile.
    std::uint32_t largestRecordWords = 0;
};

// Where a placeable metafile's header keeps the size of its largest record in words.
inline constexpr std::size_t largestRecordField = 22 + 12;

// The frame of a well-formed metafile: its header checks out and every record lies inside the
// file up to the end record, since the converters trust record sizes. Nothing for any other file.
std::optional<MetafileFrame> readMetafileFrame(MetafileKind kind,
                                               std::span<const unsigned char> file);

} // namespace pictures
