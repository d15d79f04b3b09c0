// SPDX-License-Identifier: MIT
// The BIOS data area: one instance for every part of the machine.
#include "pc/machine.h"

namespace qox1::pc {

namespace machine {

bios_data bda;

}  // namespace machine

}  // namespace qox1::pc
