// SPDX-License-Identifier: GPL-2.0-or-later

// The native side of bench/wasm-vs-native.sh: converts a binary PPM with exactly the code the web
// page's WebAssembly runs (the RGBA picture and the conversion calls of web/), into a sink that
// keeps nothing, and prints the processor time of each conversion. The WebAssembly side,
// bench/wasm-benchmark.mjs, does the same under Node.
//
//   web_conversion_baseline PICTURE.ppm MODE REPEATS     (MODE: table, css, frame or compact)

#include "conversion/ConversionRequest.h"
#include "conversion/Conversions.h"
#include "conversion/LineWriter.h"
#include "web/RgbaPicture.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A P6 file with a maxval of 255 and no comments, as write-photograph.sh writes it, as RGBA.
bool readPpm(const char* path, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    if (!(file >> magic >> width >> height >> maxval) || magic != "P6" || maxval != 255) {
        return false;
    }
    file.get();
    const std::vector<char> rgb((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (rgb.size() < pixels * 3) {
        return false;
    }
    rgba.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        rgba[i * 4] = static_cast<std::uint8_t>(rgb[i * 3]);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(rgb[i * 3 + 1]);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(rgb[i * 3 + 2]);
        rgba[i * 4 + 3] = 255;
    }
    return true;
}

// Counts the bytes, so the conversion's output cannot be thrown away unseen.
class CountingSink final : public quadrino::ByteSink {
public:
    void write(const char*, std::size_t size) override { bytes += size; }
    std::size_t bytes = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: web_conversion_baseline PICTURE.ppm MODE REPEATS\n";
        return 2;
    }
    const std::string modeName = argv[2];
    const std::optional<quadrino::Mode> mode = quadrino::modeNamed(modeName);
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    if (!mode || !readPpm(argv[1], width, height, rgba)) {
        std::cerr << "web_conversion_baseline: bad mode or picture\n";
        return 2;
    }
    const int repeats = std::stoi(argv[3]);
    for (int run = 0; run < repeats; ++run) {
        const web::RgbaPicture picture(rgba.data(), width, height, false, 0xFFFFFF);
        CountingSink sink;
        quadrino::LineWriter writer(sink);
        const quadrino::ConversionRequest request{.mode = *mode};
        const double started = processorSeconds();
        quadrino::convert(picture, request, writer);
        const double seconds = processorSeconds() - started;
        std::printf("%s %.1f ms %zu bytes\n", modeName.c_str(), seconds * 1000, sink.bytes);
    }
    return 0;
}
