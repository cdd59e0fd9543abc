// SPDX-License-Identifier: GPL-2.0-or-later

#include "cli/OutputFiles.h"

#include "files/FileDescriptor.h"

namespace cli {

// Passes the bytes on to files::writeAll; the descriptor is not closed here.
void DescriptorSink::write(const char* data, std::size_t size) {
    files::writeAll(m_fd, data, size);
}

} // namespace cli
