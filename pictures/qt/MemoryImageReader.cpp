// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/qt/MemoryImageReader.h"

#include "pictures/DecodedPicture.h"

#include <mutex>

namespace pictures {

namespace {

// Qt refuses to allocate images above 256 MB by default, far below our largest picture
// (16384 x 16384 at 32 bits is exactly 1 GiB). Sizes are checked against that cap before Qt sees
// a file, so its limit is raised, once, to what the cap needs.
void raiseQtAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr qint64 largestImage = qint64{maxPictureDimension} * maxPictureDimension * 4;
        QImageReader::setAllocationLimit(static_cast<int>(largestImage >> 20));
    });
}

} // namespace

MemoryImageReader::MemoryImageReader(std::span<const unsigned char> bytes, const char* format)
    : m_bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<qsizetype>(bytes.size()))) {
    raiseQtAllocationLimit();
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    m_reader.setFormat(format);
}

} // namespace pictures
