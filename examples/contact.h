// SPDX-License-Identifier: MIT
// The contact card both examples share: its record, its form and its file;
// and the card as written in much of Europe, on the same record.
#pragma once

#include <cstdint>

#include <qox1/qox1.h>

struct contact {
    char name[21];   // up to 20 characters, in upper case
    char phone[14];  // (999)999-9999, the literals stored too
    int16_t age;     // %3d stores a 16-bit number
    // The European card's own fields.
    char born[11];   // a date text as date_order and date_sep lay it out
    double balance;  // %9.2lf, shown with the decimal point of field_point
};

extern contact card;
extern field_def *const contact_form[];

// The card on a cleared screen: its box, its labels and the fields.
void contact_draw();
// Writes the card to `path` as three lines: name, phone, age.
bool contact_save(const char *path);

// The European card: names with their accents (code page 437's letters),
// a birth date in the order of date_order, a balance with the decimal
// point of field_point. Set those two first, or let qox1_use_locale() set
// them from the user's locale; then contact_europe_setup() takes the
// letters and writes dates with points (dd.mm.yyyy).
extern field_def *const contact_europe_form[];
void contact_europe_setup();
void contact_europe_draw();
// Three lines: name, birth date, balance as the card shows it.
bool contact_europe_save(const char *path);
