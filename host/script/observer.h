// SPDX-License-Identifier: MIT
// Inside the script host: a module that follows the machine's calls to its
// host, call by call (the replay of a recorded session). Not for tests.
#pragma once

#include <qox1/pc.h>

namespace qox1::detail {

struct script_observer {
    // Each call of the machine to its host: at every delivery point
    // (idle false) and whenever the program waits for a key (idle true),
    // before the script host's own handling.
    void (*point)(bool idle) = nullptr;
    // Each reading of the wall clock, after the script host's answer.
    void (*now)(pc::pc_datetime &t) = nullptr;
};

// Until the next script_power_on().
void script_observe(const script_observer &o);

// Hands control back to the test from inside the program, as a wait with
// nothing typed would; the program stays suspended where it is.
void script_yield();

// A break request from outside, as the terminal host raises one for a
// signal: at a wait the program is given control back for it, as for a key
// or a tick, and the break runs at the next delivery point.
void script_break(int status);

}  // namespace qox1::detail
