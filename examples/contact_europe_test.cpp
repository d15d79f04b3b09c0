// SPDX-License-Identifier: MIT
// The European contact card on the script host: a name with accents, a
// birth date day first with points, a balance with a decimal comma.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <qox1/qox1.h>
#include <qox1/script.h>

#include "contact.h"

namespace {

int failures = 0;

void expect(bool ok, const char *what) {
    if (!ok) std::printf("FAIL: %s\n", what), ++failures;
}

void edit_card() {
    contact_europe_draw();
    form_edit(contact_europe_form, nullptr);
}

// Where the machine has a German locale, qox1_use_locale() reads from it
// what the card below is given by hand.
void german_locale() {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    qox1_use_locale();
    unsetenv("LC_ALL");
    if (field_point == '.') {
        std::printf("note: no de_DE.UTF-8 locale here; its settings are given by hand\n");
        return;
    }
    expect(field_point == ',', "a German locale has a decimal comma");
    expect(date_order == DATE_DMY, "and writes the day first");
}

}  // namespace

int main() {
    script_power_on();
    german_locale();

    script_power_on();
    field_point = ',';  // what qox1_use_locale() sets in a German locale
    date_order = DATE_DMY;
    contact_europe_setup();
    script_start(edit_card);
    expect(script_row(12).substr(41, 10) == "dd.mm.yyyy", "the card says how to write the date");
    expect(script_row(12).substr(29, 10) == "  .  .    ", "the date field shows its points");
    expect(script_row(14).substr(29, 9) == "     0,00", "the balance shows a decimal comma");

    // Typed as code page 437 bytes, as the terminal host hands them over
    // from UTF-8: e acute 82h, u diaeresis 81h.
    script_type("Jos\x82 M\x81ller");
    script_key(0xC4);  // a box line is no letter: refused, with the bell
    script_run();
    expect(script_bells() == 1, "a character the name cannot hold rings the bell");
    script_key(KEY_ENTER);
    script_type("31021990");  // the picture puts in the points
    script_key(KEY_ENTER);
    script_run();
    expect(script_row(16).find("No such date") != std::string::npos, "31.02.1990 is refused");
    int row, col;
    script_cursor(row, col);
    expect(row == 12, "the cursor is back in the date field");

    script_key(KEY_CTRL_BS);
    script_type("07031990");
    script_key(KEY_ENTER);
    script_type("1234,5");
    script_key(KEY_ENTER);
    script_run();
    expect(script_done(), "the form ends after the balance");
    expect(std::string(card.name) == "Jos\x82 M\x81ller", "the name keeps its accents, the last letter too");
    expect(std::string(card.born) == "07.03.1990", "the date is day first, with points");
    expect(date_parse(card.born) == date_serial(3, 7, 1990), "and reads back as 7 March 1990");
    expect(card.balance == 1234.5, "1234,5 is 1234.5");
    expect(script_row(10).substr(29, 11) == "Jos\x82 M\x81ller", "the name is shown as typed");
    expect(script_row(14).substr(29, 9) == "  1234,50", "the balance is shown with its comma");
    expect(script_row(16).find("No such") == std::string::npos, "the word is gone");

    char path[] = "/tmp/contact-europe-XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    expect(fd >= 0 && contact_europe_save(path), "the card is saved");
    if (std::FILE *f = std::fopen(path, "r")) {
        char text[64] = {};
        size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        expect(std::string(text, n) == "Jos\x82 M\x81ller\n07.03.1990\n1234,50\n", "as the card shows it");
    }
    std::remove(path);

    std::printf("%s\n", failures ? "European contact card: FAILED" : "European contact card: ok");
    return failures != 0;
}
