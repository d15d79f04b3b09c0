// SPDX-License-Identifier: MIT
// A count of the editing keys pic_edit has seen, for the format editor:
// comparing it before and after one call tells whether that call used an
// editing key, while field_changed, which key handlers read, keeps its value.
#pragma once

#include <cstdint>

namespace qox1::detail {

extern uint32_t pic_edit_keys;

}  // namespace qox1::detail
