// SPDX-License-Identifier: MIT
// The fixture's power-on, kept out of line.
#include "fixture.h"

void machine_test::power_on(const script_setup &setup) { script_power_on(setup); }
