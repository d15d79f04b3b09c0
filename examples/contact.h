// SPDX-License-Identifier: MIT
// The contact card both examples share: its record, its form and its file.
#pragma once

#include <cstdint>

#include <qox1/qox1.h>

struct contact {
    char name[21];   // up to 20 characters, in upper case
    char phone[14];  // (999)999-9999, the literals stored too
    int16_t age;     // %3d stores a 16-bit number
};

extern contact card;
extern field_def *const contact_form[];

// The card on a cleared screen: its box, its labels and the fields.
void contact_draw();
// Writes the card to `path` as three lines: name, phone, age.
bool contact_save(const char *path);
