// SPDX-License-Identifier: MIT
// The terminal's parameterised strings expanded for up to two numbers,
// without terminfo's own expander, which reads each string afresh.
#pragma once

#include <cstddef>

namespace qox1::detail {

// A parameterised string expanded for two numbers, for the forms the
// strings of moves, erasing, repeating and colours are made of: %i, %p1
// and %p2, constants, arithmetic and comparisons, if-then-else, %d and %c.
// False, with nothing to use in `out`, for any other form (widths, %s,
// variables, ...), a value it cannot write, or an output over `size`.
bool quick_expand(const char *s, int p1, int p2, char *out, size_t size);

}  // namespace qox1::detail
