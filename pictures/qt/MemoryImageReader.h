// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <span>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace pictures {

// Qt's image reader over bytes held elsewhere (a file read into memory, standard input), without
// copying them. The format is forced, so contents of another kind never reach that kind's reader,
// and Qt's allocation limit is raised to our size cap before anything is read.
class MemoryImageReader {
public:
    MemoryImageReader(std::span<const unsigned char> bytes, const char* format);
    MemoryImageReader(const MemoryImageReader&) = delete;
    MemoryImageReader& operator=(const MemoryImageReader&) = delete;

    QImageReader& reader() { return m_reader; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QImageReader m_reader;
};

} // namespace pictures
