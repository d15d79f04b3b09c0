// SPDX-License-Identifier: MIT
// A sanitizer build must be seen as one by both compilers, or the script
// host's coroutine switches go unannounced to AddressSanitizer.
#include <gtest/gtest.h>

#include "host/asan.h"

TEST(sanitizer_test, address_sanitizer_is_detected) {
#ifdef QOX1_TESTS_SANITIZED
    EXPECT_EQ(QOX1_ASAN, 1);
#else
    EXPECT_EQ(QOX1_ASAN, 0);
#endif
}
