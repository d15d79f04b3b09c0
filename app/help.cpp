// SPDX-License-Identifier: MIT
// The help panels beside the fields, the "correct ?" pop-ups after them, and
// the answer to F1.
#include "app/app.h"

using namespace qox1::pc;

namespace {

using panel = const char *const[];

// clang-format off
panel stellar_ident_help = {"Please enter the name", "of the stellar system.", "", "The name can be any",
                            "combination of letters", "or numbers up to twenty", "characters long.", nullptr};
panel system_size_help = {"Please enter the number", "of stellar mass bodies", "in this system.", "",
                          "A binary system would", "have two stellar masses.", "",
                          "A system like our sun's", "would have only one.", nullptr};
// At 13 lines this is the longest panel. It fills rows 7 to 19, while show_panel clears down to
// row 21, so a panel may grow to 15 lines before its end would outlast the next clearing.
panel relative_lux_help = {"Please enter the relative", "intensity of the stellar", "system in units of lux.", "",
                           "This must be the relative", "value not the absolute.", "",
                           "This value may be positive", "or negative with limits to", "+/- 32000.", "",
                           "It also must be a whole", "number.", nullptr};
panel absolute_lux_help = {"Please enter the absolute", "intensity of the stellar", "system in units of lux.", "",
                           "This must be the absolute", "value and not the relative.", "",
                           "This value must be positive.", "Largest value cannot exceed",
                           "65,535. It must also be a", "whole number.", nullptr};
panel surface_temp_help = {"Please enter the surface", "temparature in degrees", "Kelvin.", "",
                           "The measured temparature", "must be in whole degrees", "and may be positive or",
                           "negative.", "", "In the case of a multiple", "unit system, please enter",
                           "the average temparature.", nullptr};
panel stellar_age_help = {"Please enter the age of", "he system in years.", "", "The age can be approximated",
                          "by the apparent luminosity", "and the surface temp.", "", "The age cannot exceed 32",
                          "billion years.", nullptr};
panel magnitude_help = {"Please enter the magnitude", "of the largest body in this", "system.", "",
                        "The magnitude of this system", "can be entered as a floating", "point value.", nullptr};
panel light_years_help = {"Please enter the distance", "from gravitaional center of", "our solar system to the",
                          "gravitational center of", "this system.", "", "This value must be entered",
                          "in light years. Fractional", "light years are permitted.", nullptr};

panel first_name_help = {"Please enter the first name.", "", "The entry will be capital-", "ized for you.", "",
                         "This is a twenty character", "field.", nullptr};
panel last_name_help = {"Please enter the last name.", "", "The entry will be capital-", "ized for you.", "",
                        "This is a twenty character", "field.", nullptr};
panel street_help = {"Please enter the street", "address.", "", "The entry will be capital-", "ized for you.", "",
                     "This is a twenty character", "field.", nullptr};
panel city_help = {"Please enter the city name.", "", "The entry will be capital-", "ized for you.", "",
                   "This is a twenty character", "field.", nullptr};
panel state_help = {"Please enter the last name.", "", "The entry will be capital-", "ized for you.", "",
                    "This is a two character", "field.", "", "Your entry will be tested", "for a proper state",
                    "abbreviation", nullptr};
panel zip_help = {"Please enter the zip code.", "", "Only numeric zip codes will", "be accepted for input.", "",
                  "This is a ten character", "field.", nullptr};
panel home_phone_help = {"Please enter the home phone.", "", "The commas and dashes will", "be entered for you.", "",
                         "You just enter the numbers.", nullptr};
panel work_phone_help = {"Please enter the work phone.", "", "The commas and dashes will", "be entered for you.", "",
                         "You just enter the numbers.", nullptr};
panel ssn_help = {"Please enter the social", "security number", "", "The dashes will be entered", "for you.", "",
                  "You just enter the numbers.", nullptr};
panel birthdate_help = {"Please enter the date", "of birth for this person.", "", "The date entered will be",
                        "checked for validity.", nullptr};

// Indexed by cur_field, so the order here must be the order of the fields on the numeric screen,
// and numeric_questions must keep the same order.
const char *const *const numeric_help_panels[] = {
    stellar_ident_help, system_size_help, relative_lux_help, absolute_lux_help,
    surface_temp_help,  stellar_age_help, magnitude_help,    light_years_help,
};
// Also indexed by cur_field. The state and the birthdate, at 4 and 9, have a panel here although
// their entries in character_questions are empty.
const char *const *const character_help_panels[] = {
    first_name_help, last_name_help,  street_help,     city_help, state_help,
    zip_help,        home_phone_help, work_phone_help, ssn_help,  birthdate_help,
};

// The space at the end keeps the cursor one cell off the text while popup waits. The longest
// questions have 29 characters and are written from left + 2, so they end at left + 30, well
// inside the box, whose right edge is at left + 40.
const char *const numeric_questions[] = {
    "Stellar name correct ? (Y/N) ", "System size correct ? (Y/N) ",  "Relative lux correct ? (Y/N) ",
    "Absolute lux correct ? (Y/N) ", "Surface temp correct ? (Y/N) ", "Stellar age correct ? (Y/N) ",
    "Magnitude correct ? (Y/N) ",    "Light years correct ? (Y/N) ",
};
// Fields 4 and 9 are checked by state_check and birthdate_check instead.
const char *const character_questions[] = {
    "First name correct ? (Y/N) ", "Last name correct ? (Y/N) ",  "Street correct ? (Y/N) ",
    "City correct ? (Y/N) ",       "",                            "Zip code correct ? (Y/N) ",
    "Home phone correct ? (Y/N) ", "Work phone correct ? (Y/N) ", "SSN correct ? (Y/N) ",
    "",
};

// clang-format on

template <size_t N>
void show_panel(const char *const *const (&panels)[N]) {
    scr_color(15, 1);
    // Cleared before the index is checked, so a field without a panel shows an empty area and not
    // the previous field's help. Column 80 is left out because frame_draw puts the right-hand line
    // there, which limits a help line to 30 characters.
    scr_clear_area(5, 50, 21, 79);
    // N is taken from the table itself, so the limit follows when a panel is added: the last index
    // is 7 for the numeric screen and 9 for the character screen.
    if (cur_field < 0 || size_t(cur_field) >= N) return;
    const char *const *line = panels[cur_field];
    // Only the null pointer ends a panel. An empty string is a valid entry and simply leaves a
    // blank row, so a panel without its closing nullptr would be read past its end.
    for (int i = 0; line[i]; ++i) {
        scr_goto(7 + i, 50);
        scr_puts(line[i]);
    }
}

// Asks the question in a box beside the field and takes the answer.
template <size_t N>
void confirm(const char *const (&questions)[N], uint8_t (&under)[popup_bytes]) {
    // An unchanged field is not asked about again, and field_ok keeps whatever value it had.
    if (field_changed == 0) return;
    // An index outside the table gives an empty question, but the box still opens and waits for a
    // key.
    const char *question = cur_field >= 0 && size_t(cur_field) < N ? questions[cur_field] : "";
    // The box starts one row below and one column right of the field's position and covers 5 rows
    // by 41 columns, which is what under has room for. By the time popup returns, the covered
    // cells are back on the screen.
    int key = popup(field_row + 1, field_col + 1, 2, question, under);
    field_ok = (key == 'Y' || key == 'y') ? 1 : 0;
}

}  // namespace

void numeric_help() { show_panel(numeric_help_panels); }
void character_help() { show_panel(character_help_panels); }

void numeric_confirm() {
    // Holds the covered cells only while popup runs; each call overwrites it, so nothing may rely
    // on its contents afterwards.
    static uint8_t under[popup_bytes];
    confirm(numeric_questions, under);
}

void character_confirm() {
    static uint8_t under[popup_bytes];
    confirm(character_questions, under);
}

// Borrows the bottom two rows for a notice and waits for a key, whose value is dropped. The whole
// screen is saved first, so neither the old message nor the function key line has to be redrawn.
void no_help() {
    static uint8_t screen[screen_bytes];
    scr_store(screen, 0);
    scr_color(4, 15);
    // msg_line wipes only columns 2 to 76 of row 24, so the rest of that row and the function keys
    // on row 25 are cleared here, in the same colours that msg_line sets.
    scr_clear_area(24, 1, 25, 80);
    msg_line("Your outta luck: no help available, press any key...");
    key_wait();
    // Must come after key_wait, or the notice would vanish before it could be read.
    scr_store(screen, 1);
}
