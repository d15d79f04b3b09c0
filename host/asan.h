// SPDX-License-Identifier: MIT
// Whether this file is built with AddressSanitizer: gcc says so with
// __SANITIZE_ADDRESS__, clang only through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QOX1_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOX1_ASAN 1
#endif
#endif
#ifndef QOX1_ASAN
#define QOX1_ASAN 0
#endif
