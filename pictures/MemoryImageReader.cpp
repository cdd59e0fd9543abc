// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/MemoryImageReader.h"

#include "pictures/BitmapContents.h"

namespace pictures {

// fromRawData wraps the caller's bytes without copying them, so they must outlive this object. The
// reader pulls from m_buffer, which in turn points at m_bytes.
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
