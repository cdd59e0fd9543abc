#include "conversion/Conversions.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace quadrino {

int randomClassNumber() {
    // Seeded from the clock on every call, so two conversions a moment apart draw different
    // numbers and their style sheets do not clash on one page.
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    std::mt19937 generator(seed);
    return std::uniform_int_distribution<int>(0, 99999)(generator);
}

} // namespace quadrino
