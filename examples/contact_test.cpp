// SPDX-License-Identifier: MIT
// The contact card's form on the script host: keys in, the record and the
// screen out. The same every run: no terminal, no clock, no sleeping.
#include <cstdio>
#include <string>

#include <qox1/qox1.h>
#include <qox1/script.h>

#include "contact.h"

namespace {

int failures = 0;

void expect(bool ok, const char *what) {
    if (!ok) std::printf("FAIL: %s\n", what), ++failures;
}

// The piece of the program under test, with the clock the program shows.
void edit_card() {
    clock_install(1, 71, 14, 1);
    contact_draw();
    form_edit(contact_form, nullptr);
    clock_remove();
}

}  // namespace

int main() {
    script_power_on();
    script_start(edit_card);  // 14:05:09 on the machine's clock
    // Time moves only when the test says so: a second is 18 ticks.
    script_ticks(17);
    expect(script_row(1).substr(70, 8) == "        ", "no second has passed yet");
    script_ticks(1);
    expect(script_row(1).substr(70, 8) == "02:05:10", "the clock shows the next second");

    script_type("ada lovelace");
    script_key(KEY_ENTER);
    script_type("5551234567");  // the picture puts in ( ) and -
    script_key(KEY_ENTER);
    script_type("200");
    script_key(KEY_ENTER);
    script_run();
    expect(!script_done(), "an age of 200 keeps the form open");
    expect(card.age == 200, "the age is stored before the check");
    expect(script_row(16).find("Age must be 0 to 130") != std::string::npos, "the card says why");
    int row, col;
    script_cursor(row, col);
    expect(row == 14, "the cursor is back in the age field");

    script_key(KEY_CTRL_BS);  // empties the field
    script_type("36");
    script_key(KEY_ENTER);
    script_run();
    expect(script_done(), "a good age ends the form");
    expect(std::string(card.name) == "ADA LOVELACE", "the name is in upper case");
    expect(std::string(card.phone) == "(555)123-4567", "the phone keeps its literals");
    expect(card.age == 36, "the age is a number");
    expect(script_row(16).find("Age must") == std::string::npos, "the word is gone");
    expect(script_row(12).substr(29, 13) == "(555)123-4567" && script_attr(12, 30) == 0x70,
           "the phone is shown black on grey");
    std::printf("%s\n", failures ? "contact card: FAILED" : "contact card: ok");
    return failures != 0;
}
