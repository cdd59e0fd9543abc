// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Whether this build is instrumented with AddressSanitizer, whose shadow memory reserves terabytes
// of address space: process limits on address space or data size would stop it from starting.
#if defined(__SANITIZE_ADDRESS__)
#define QUADRINO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUADRINO_ADDRESS_SANITIZER 1
#endif
#endif

namespace sys {

#ifdef QUADRINO_ADDRESS_SANITIZER
inline constexpr bool builtWithAddressSanitizer = true;
#else
inline constexpr bool builtWithAddressSanitizer = false;
#endif

} // namespace sys
