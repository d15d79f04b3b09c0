// SPDX-License-Identifier: MIT
// A count of the editing keys pic_edit has seen, for the format editor:
// comparing it before and after one call tells whether that call used an
// editing key, while field_changed, which key handlers read, keeps its value.
// And the picture editor as the format editor runs it.
#pragma once

#include <cstdint>

#include <qox1/console.h>

namespace qox1::detail {

extern uint32_t pic_edit_keys;

// pic_edit for the format editor's digits: when point is not 0, a digit
// position takes '.' and point alike and stores point, so that a number is
// typed with the decimal point its user writes.
int pic_edit_number(char *data, const char *picture, key_hook *const *hooks, char point);

}  // namespace qox1::detail
