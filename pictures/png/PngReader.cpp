// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/png/PngReader.h"

#include "pictures/PictureError.h"
#include "pictures/SizeCap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <png.h>

namespace pictures {

namespace {

// What libpng's callbacks reach through its io and error pointers. Plain data, because libpng
// leaves its calls by longjmp, which skips every destructor on the way.
// The file is read a stretch at a time into a buffer of its own, libpng's small reads served
// from there.
struct PngSource {
    const PictureInput* input = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    std::size_t buffered = 0; // the file's bytes [at, at + buffered) are at buffer + used
    std::size_t used = 0;
    bool truncated = false;
    bool unreadable = false; // message is the system's reason
    char message[200] = "";
    unsigned char buffer[std::size_t{1} << 16];
};

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

// libpng would print warnings on standard error; they change nothing in the pixels we get.
void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep data, std::size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->size - source->at < length) {
        source->truncated = true;
        png_error(png, "truncated");
    }
    while (length > 0) {
        if (source->buffered == 0) {
            const std::size_t count = std::min(sizeof source->buffer, source->size - source->at);
            if (const char* reason = source->input->tryCopy(source->at, count, source->buffer)) {
                std::snprintf(source->message, sizeof source->message, "%s", reason);
                source->unreadable = true;
                png_error(png, reason);
            }
            source->buffered = count;
            source->used = 0;
        }
        const std::size_t count = std::min(length, source->buffered);
        std::memcpy(data, source->buffer + source->used, count);
        data += count;
        length -= count;
        source->at += count;
        source->used += count;
        source->buffered -= count;
    }
}

// Each libpng call that may fail runs in a frame of its own holding no object with a destructor,
// so the longjmp of an error leaves nothing behind.
bool readInfo(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    return true;
}

bool setUpRows(png_structp png, png_infop info, bool alpha) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // Palette entries, grey levels below 8 bits and tRNS colours become 8- or 16-bit RGBA,
    // with every sample kept as stored: no gamma is applied, as Qt applies none.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    if (!alpha) {
        png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    }
    png_read_update_info(png, info);
    return true;
}

bool readRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_row(png, row, nullptr);
    return true;
}

bool readEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_end(png, nullptr);
    return true;
}

// A 16-bit sample to 8 bits as Qt rounds it when it turns a 16-bit image into 32-bit pixels:
// the nearest of the 256 levels (v / 257, rounded; 128 goes down to 0).
constexpr unsigned eightBits(unsigned sample) {
    return (sample + 128 - ((sample + 128) >> 8)) >> 8;
}

// libpng's two structures, destroyed with their owner even when its constructor throws.
struct PngHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngHandles() = default;
    PngHandles(const PngHandles&) = delete;
    PngHandles& operator=(const PngHandles&) = delete;
    ~PngHandles() {
        if (png != nullptr) {
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        }
    }
};

} // namespace

// libpng's reading state for one pass over a PNG, from its first byte.
class PngPass {
public:
    explicit PngPass(const PictureInput& input)
        : m_source(std::make_unique<PngSource>()) {
        m_source->input = &input;
        m_source->size = input.size();
        m_handles.png =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, m_source.get(), onError, onWarning);
        if (m_handles.png == nullptr) {
            throw PictureError::invalid(PictureFormat::Png, "out of memory");
        }
        m_handles.info = png_create_info_struct(m_handles.png);
        if (m_handles.info == nullptr) {
            throw PictureError::invalid(PictureFormat::Png, "out of memory");
        }
        m_png = m_handles.png;
        m_info = m_handles.info;
        png_set_read_fn(m_png, m_source.get(), onRead);
        if (!readInfo(m_png, m_info)) {
            fail();
        }
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        int colorType = 0;
        int interlace = 0;
        png_get_IHDR(m_png, m_info, &width, &height, &m_bitDepth, &colorType, &interlace, nullptr,
                     nullptr);
        checkSizeCap(PictureFormat::Png, width, height);
        m_width = static_cast<int>(width);
        m_height = static_cast<int>(height);
        m_interlaced = interlace != PNG_INTERLACE_NONE;
        const bool transparentColor = png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
        m_holes = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColor;
        // Qt reads 16-bit RGB with a tRNS colour into a layout that scrambles its samples; the
        // whole-picture decoder keeps giving what Qt gives for those.
        m_matchesQt = !(colorType == PNG_COLOR_TYPE_RGB && m_bitDepth == 16 && transparentColor);
        // Qt gives grey pixels of the tRNS level (below 16 bits) as transparent black.
        m_blackHoles = colorType == PNG_COLOR_TYPE_GRAY && m_bitDepth <= 8 && transparentColor;
    }

    PngPass(const PngPass&) = delete;
    PngPass& operator=(const PngPass&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool interlaced() const { return m_interlaced; }
    bool matchesQt() const { return m_matchesQt; }
    bool holes() const { return m_holes; }

    // Called once, after the header, before the first row.
    void startRows() {
        if (!setUpRows(m_png, m_info, m_holes)) {
            fail();
        }
        m_bitDepth = png_get_bit_depth(m_png, m_info);
        const std::size_t rowBytes = png_get_rowbytes(m_png, m_info);
        if (rowBytes != static_cast<std::size_t>(m_width) * 4 * (m_bitDepth == 16 ? 2 : 1)) {
            throw PictureError::invalid(PictureFormat::Png, "unexpected row layout");
        }
        m_row.resize(rowBytes);
    }

    // The next row as libpng gives it: RGBA samples of 8 bits, or 16 where sixteenBits().
    const unsigned char* nextRow() {
        if (!readRow(m_png, m_row.data())) {
            fail();
        }
        if (++m_rowsRead == m_height && !readEnd(m_png)) {
            // Everything after the last row, up to IEND, must be whole too, as when the picture
            // is decoded at once.
            fail();
        }
        return m_row.data();
    }

    bool sixteenBits() const { return m_bitDepth == 16; }
    bool blackHoles() const { return m_blackHoles; }

private:
    [[noreturn]] void fail() const {
        if (m_source->unreadable) {
            throw PictureError::unreadable(m_source->message);
        }
        throw PictureError::invalid(PictureFormat::Png,
                                    m_source->truncated ? "truncated" : m_source->message);
    }

    std::unique_ptr<PngSource> m_source;
    PngHandles m_handles;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_bitDepth = 0;
    bool m_interlaced = false;
    bool m_holes = false;
    bool m_matchesQt = true;
    bool m_blackHoles = false;
    int m_rowsRead = 0;
    std::vector<unsigned char> m_row;
};

PngReader::PngReader(const PictureInput& file)
    : PngReader(file, std::make_unique<PngPass>(file)) {}

PngReader::PngReader(const PictureInput& file, std::unique_ptr<PngPass> pass)
    : RowReader(pass->width(), pass->height(), pass->holes())
    , m_file(file)
    , m_pass(std::move(pass))
    , m_interlaced(m_pass->interlaced())
    , m_asQt(m_pass->matchesQt())
    , m_sixteenBits(m_pass->sixteenBits())
    , m_blackHoles(m_pass->blackHoles()) {
    if (!m_interlaced) {
        m_pass->startRows();
    }
}

PngReader::~PngReader() = default;

const unsigned char* PngReader::rowAt(int y) const {
    if (m_interlaced) {
        throw std::logic_error("an interlaced PNG gives no rows");
    }
    if (y < m_next || m_pass == nullptr) {
        m_pass = std::make_unique<PngPass>(m_file);
        m_pass->startRows();
        m_next = 0;
    }
    try {
        while (m_next < y) {
            m_pass->nextRow();
            ++m_next;
        }
        const unsigned char* row = m_pass->nextRow();
        ++m_next;
        return row;
    } catch (...) {
        // libpng's state after an error is of no use: a row asked for again starts over.
        m_pass.reset();
        throw;
    }
}

void PngReader::readRow(int y, QRgb* out) const {
    const unsigned char* in = rowAt(y);
    const int count = width();
    if (m_sixteenBits) {
        // Samples are big-endian: the high byte first.
        for (int x = 0; x < count; ++x, in += 8) {
            const auto sample = [in](int i) {
                return static_cast<int>(eightBits(unsigned{in[2 * i]} << 8 | in[2 * i + 1]));
            };
            out[x] = qRgba(sample(0), sample(1), sample(2), sample(3));
        }
        return;
    }
    for (int x = 0; x < count; ++x, in += 4) {
        out[x] = m_blackHoles && in[3] == 0 ? 0 : qRgba(in[0], in[1], in[2], in[3]);
    }
}

void PngReader::readColorValues(int y, quadrino::ColorValue* out) const {
    if (m_sixteenBits || m_blackHoles) {
        RowReader::readColorValues(y, out);
        return;
    }
    const unsigned char* in = rowAt(y);
    for (int x = 0; x < width(); ++x, in += 4) {
        out[x] = quadrino::ColorValue{in[0]} | quadrino::ColorValue{in[1]} << 8 |
                 quadrino::ColorValue{in[2]} << 16;
    }
}

} // namespace pictures
