// SPDX-License-Identifier: MIT
// The two demonstration screens: a star system edited through numeric
// formats, a person edited through picture masks, each saved to a file.
#include "app/screens.h"

#include <cstring>
#include <iterator>

#include "app/records.h"

// Runs two data entry screens through one loop, demo_loop, which learns from a demo_screen table
// what differs between them: captions, form, file and image functions. The field definitions point
// straight into the two global records, the same storage that clearing, saving and recalling work
// on. Each pass draws the screen, edits the form, then carries out the choice made on the action
// bar, until Quit returns. Disk traffic goes through a byte image, built field by field for the
// numbers and copied whole for the text.
numeric_record numeric_rec;
character_record character_rec;

namespace {

// clang-format off
// ---- the numeric screen ---------------------------------------------------------

field_def stellar_ident_field = {.data = numeric_rec.stellar_ident, .picture = "!!!!!!!!!!!!!!!!!!!!",
                                 .row = 5, .col = 20, .fg = 0, .bg = 15,
                                 .before = numeric_help, .after = numeric_confirm};
// The picture and the type behind data have to be changed together, since data carries only an
// address. The pairs here are 16-bit members with hd, d and u, and 32-bit ones with ld and lu.
field_def system_size_field = {.data = &numeric_rec.system_size, .picture = "%2hd",
                               .row = 7, .col = 20, .fg = 0, .bg = 15,
                               .before = numeric_help, .after = numeric_confirm};
field_def relative_lux_field = {.data = &numeric_rec.relative_lux, .picture = "%6d",
                                .row = 9, .col = 20, .fg = 0, .bg = 15,
                                .before = numeric_help, .after = numeric_confirm};
field_def absolute_lux_field = {.data = &numeric_rec.absolute_lux, .picture = "%6u",
                                .row = 11, .col = 20, .fg = 0, .bg = 15,
                                .before = numeric_help, .after = numeric_confirm};
field_def surface_temp_field = {.data = &numeric_rec.surface_temp, .picture = "%9ld",
                                .row = 13, .col = 20, .fg = 0, .bg = 15,
                                .before = numeric_help, .after = numeric_confirm};
field_def stellar_age_field = {.data = &numeric_rec.stellar_age, .picture = "%9lu",
                               .row = 15, .col = 20, .fg = 0, .bg = 15,
                               .before = numeric_help, .after = numeric_confirm};
field_def magnitude_field = {.data = &numeric_rec.magnitude, .picture = "%9.3f",
                             .row = 17, .col = 20, .fg = 0, .bg = 15,
                             .before = numeric_help, .after = numeric_confirm};
field_def light_years_field = {.data = &numeric_rec.light_years, .picture = "%13.3lf",
                               .row = 19, .col = 20, .fg = 0, .bg = 15,
                               .before = numeric_help, .after = numeric_confirm};

// ---- the character screen -------------------------------------------------------

field_def first_name_field = {.data = character_rec.first_name, .picture = "!!!!!!!!!!!!!!!!!!!!",
                              .row = 5, .col = 20, .fg = 0, .bg = 15,
                              .before = character_help, .after = character_confirm};
field_def last_name_field = {.data = character_rec.last_name, .picture = "!!!!!!!!!!!!!!!!!!!!",
                             .row = 7, .col = 20, .fg = 0, .bg = 15,
                             .before = character_help, .after = character_confirm};
field_def street_field = {.data = character_rec.street, .picture = "!!!!!!!!!!!!!!!!!!!!",
                          .row = 9, .col = 20, .fg = 0, .bg = 15,
                          .before = character_help, .after = character_confirm};
field_def city_field = {.data = character_rec.city, .picture = "!!!!!!!!!!!!!!!!!!!!",
                        .row = 11, .col = 20, .fg = 0, .bg = 15,
                        .before = character_help, .after = character_confirm};
// State is the one field of this form besides the birthdate whose after hook is a check of its own
// instead of character_confirm.
field_def state_field = {.data = character_rec.state, .picture = "!!",
                         .row = 13, .col = 20, .fg = 0, .bg = 15,
                         .before = character_help, .after = state_check};
// Shares row 13 with the state, whose two places end at column 21. A text member is one byte
// longer than its picture: 99999-9999 has ten places and zip has 11 bytes. A longer picture
// therefore needs a wider member, which shifts the offsets asserted in the header and changes the
// saved image.
field_def zip_field = {.data = character_rec.zip, .picture = "99999-9999",
                       .row = 13, .col = 24, .fg = 0, .bg = 15,
                       .before = character_help, .after = character_confirm};
field_def home_phone_field = {.data = character_rec.home_phone, .picture = "(999)999-9999",
                              .row = 15, .col = 20, .fg = 0, .bg = 15,
                              .before = character_help, .after = character_confirm};
field_def work_phone_field = {.data = character_rec.work_phone, .picture = "(999)999-9999",
                              .row = 17, .col = 20, .fg = 0, .bg = 15,
                              .before = character_help, .after = character_confirm};
field_def ssn_field = {.data = character_rec.ssn, .picture = "999-99-9999",
                       .row = 19, .col = 20, .fg = 0, .bg = 15,
                       .before = character_help, .after = character_confirm};
field_def birthdate_field = {.data = character_rec.birthdate, .picture = "99/99/99",
                             .row = 21, .col = 20, .fg = 0, .bg = 15,
                             .before = character_help, .after = birthdate_check};

// ---- the action bar and the keys ------------------------------------------------

const menu_item edit_item = {.row = 24, .col = 5, .text = "Edit", .hot_key = 'E',
                             .description = "Go back and edit the above screen..."};
const menu_item save_item = {.row = 24, .col = 15, .text = "Save", .hot_key = 'S',
                             .description = "Save the above screen..."};
const menu_item delete_item = {.row = 24, .col = 25, .text = "Delete", .hot_key = 'D',
                               .description = "Delete the above data from disk..."};
const menu_item abandon_item = {.row = 24, .col = 35, .text = "Abandon", .hot_key = 'A',
                                .description = "Abandon the above data, no deletion will occur..."};
const menu_item recall_item = {.row = 24, .col = 45, .text = "Recall", .hot_key = 'R',
                               .description = "Recall a previously saved data record from disk..."};
const menu_item quit_item = {.row = 24, .col = 55, .text = "Quit", .hot_key = 'Q',
                             .description = "Return to the Main Menu..."};

// clang-format on

key_hook help_key = {KEY_F1, no_help};
key_hook jump_key = {KEY_F2, form_jump};

// A caption and its row; the column is the same for all and is set in draw_labels.
struct label {
    int row;
    const char *text;
};

// The captions are padded on the left to 14 characters, so from column 4 they end in column 17
// with their colons in line, clear of the fields at column 20.
void draw_labels(const label *labels, size_t count) {
    scr_color(15, 1);
    for (size_t i = 0; i < count; ++i) {
        scr_goto(labels[i].row, 4);
        scr_puts(labels[i].text);
    }
}

// Little-endian byte images of the numeric record's fields.
void put_le(uint8_t *at, uint64_t v, int bytes) {
    // The lowest byte goes first whatever the host's byte order: 0x1234 in two bytes is stored as
    // 34 12.
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

// The inverse of put_le. The result is never sign-extended, so a caller reading a signed field has
// to narrow it to the signed type of that width.
uint64_t get_le(const uint8_t *at, int bytes) {
    uint64_t v = 0;
    // Each byte is widened before the shift, because the eighth one moves up by 56 bits, more than
    // an int can hold.
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t(at[i]) << (8 * i);
    return v;
}

// What the two screens differ in.
struct demo_screen {
    const char *title;
    void (*labels)();
    void (*clear)();
    // Ends with a null pointer, as no count is kept beside it.
    field_def *const *form;
    const char *file;
    const char *open_error;
    const char *delete_error;
    // Length of the file image, not always of the record in memory. It must not exceed the image
    // buffer in demo_loop.
    size_t size;
    void (*save_image)(uint8_t *image);
    void (*load_image)(const uint8_t *image);
};

// A plain copy will do because the members are all char arrays, with no padding and no byte order:
// 84 + 3 + 11 + 14 + 14 + 12 + 9 = 147 bytes.
void character_save_image(uint8_t *image) { std::memcpy(image, &character_rec, sizeof character_rec); }
void character_load_image(const uint8_t *image) { std::memcpy(&character_rec, image, sizeof character_rec); }

// The size is the packed 48 bytes and not sizeof(numeric_record), which padding makes larger, 56
// bytes with the usual alignments.
const demo_screen numeric_screen = {
    .title = "QOX1 Numeric Entry Demonstration",
    .labels = numeric_labels,
    .clear = numeric_clear,
    .form = numeric_form,
    .file = "QOXNDEMO.DAT",
    .open_error = "Error opening QOXNDEMO.DAT, press any key",
    .delete_error = "Error deleting QOXNDEMO.DAT, press any key",
    .size = numeric_image_size,
    .save_image = numeric_pack,
    .load_image = numeric_unpack,
};

const demo_screen character_screen = {
    .title = "QOX1 Character Entry Demonstration",
    .labels = character_labels,
    .clear = character_clear,
    .form = character_form,
    .file = "QOXCDEMO.DAT",
    .open_error = "Error opening QOXCDEMO.DAT, press any key",
    .delete_error = "Error deleting QOXCDEMO.DAT, press any key",
    .size = sizeof(character_record),
    .save_image = character_save_image,
    .load_image = character_load_image,
};

// Waits for a key because the loop's next pass writes its own prompt with msg_line at once, and
// the message would be lost.
void complain(const char *message) {
    msg_line(message);
    key_wait();
}

// Clears the record before the first pass, since it is global and would otherwise still hold what
// an earlier visit left. Later passes keep it, so after a save or a failed delete the form comes
// back with the same data.
void demo_loop(const demo_screen &s) {
    menu_fg = 4, menu_bg = 15;
    menu_hi_fg = 15, menu_hi_bg = 1;
    menu_desc_fg = 15, menu_desc_bg = 1;
    s.clear();
    for (;;) {
        frame_draw(s.title);
        s.labels();
        msg_line("Please enter above data...");
        cur_form = s.form;
        // Row 25 shows the function keys while the form is edited; the
        // action bar's descriptions take it afterwards.
        mouse_areas = function_key_areas;
        form_edit(s.form, demo_hooks);
        mouse_areas = nullptr;
        msg_line("");
        // Sized for the larger of the two images, 147 bytes against 48; a screen with a bigger one
        // needs this raised. It starts out unset, and both branches that use it fill it with
        // save_image first.
        uint8_t image[sizeof(character_record)];
        switch (menu_select(action_menu, demo_hooks)) {
        case save_action:
            msg_line("Please standby, Saving data to disk...");
            s.save_image(image);
            switch (record_save(s.file, image, s.size)) {
            case record_result::ok: break;
            case record_result::open_failed: complain(s.open_error); break;
            case record_result::transfer_failed: complain("Write error, press any key..."); break;
            }
            break;
        case delete_action:
            // The data goes from the screen only once the file is gone, so a failed delete costs
            // the user nothing typed.
            if (record_delete(s.file))
                s.clear();
            else
                complain(s.delete_error);
            break;
        // Empties the record in memory only; the file is not touched.
        case abandon_action: s.clear(); break;
        case recall_action:
            msg_line("Please standby, retrieving data from disk...");
            // What a short file holds still goes into the record, before the
            // clear; the filler, which the clear leaves, keeps a byte read there.
            s.save_image(image);
            switch (record_recall(s.file, image, s.size)) {
            // Only a complete read replaces the record and keeps it. When the open fails, the
            // record stays as it was before the recall.
            case record_result::ok: s.load_image(image); break;
            case record_result::open_failed: complain(s.open_error); break;
            case record_result::transfer_failed:
                // For example, a numeric file of 30 bytes brings its byte 21 into the filler,
                // which outlives the clear; one of 10 bytes leaves there the filler that
                // save_image had just packed.
                s.load_image(image);
                s.clear();
                complain("Read error, press any key...");
                break;
            }
            break;
        // The only way out of the loop. Nothing is saved here, and the next visit begins with a
        // clear.
        case quit_action: return;
        case edit_action:
        default: break;  // Edit, or Esc: the form again
        }
    }
}

}  // namespace

// Listed by screen row, 5 to 19, which is not the order of the file image: there surface_temp
// comes before absolute_lux.
field_def *const numeric_form[] = {
    &stellar_ident_field, &system_size_field,  &relative_lux_field,
    &absolute_lux_field,  &surface_temp_field, &stellar_age_field,
    &magnitude_field,     &light_years_field,  nullptr,
};

field_def *const character_form[] = {
    &first_name_field, &last_name_field,  &street_field, &city_field,      &state_field, &zip_field,
    &home_phone_field, &work_phone_field, &ssn_field,    &birthdate_field, nullptr,
};

const menu_item *const action_menu[] = {&edit_item,   &save_item, &delete_item, &abandon_item,
                                        &recall_item, &quit_item, nullptr};
// quit_action is 5, so the array must have 7 entries, six items and the null. Only the number is
// checked: with Save and Delete swapped this would still compile, and choosing one would do the
// other.
static_assert(std::size(action_menu) == quit_action + 2, "one item for each action, then the end");

// Null-terminated, and handed to both form_edit and menu_select, so the same keys are hooked in
// the form and on the action bar.
key_hook *const demo_hooks[] = {&help_key, &jump_key, nullptr};

// Writes all 48 bytes, each field starting where the one before it ends. The offsets are the file
// format: moving one makes existing files read wrongly, and numeric_unpack must change with it.
void numeric_pack(uint8_t *image) {
    std::memcpy(image, numeric_rec.stellar_ident, 21);
    image[21] = numeric_rec.filler;
    uint32_t magnitude_bits;
    uint64_t light_years_bits;
    // Copies the bits of the floating-point values, where a cast would convert the number: 1.0f
    // becomes 0x3f800000 and is stored as 00 00 80 3f.
    std::memcpy(&magnitude_bits, &numeric_rec.magnitude, 4);
    std::memcpy(&light_years_bits, &numeric_rec.light_years, 8);
    // A negative value goes out in two's complement: -2 becomes 0xfffe, stored as fe ff.
    put_le(image + 22, uint16_t(numeric_rec.system_size), 2);
    put_le(image + 24, uint16_t(numeric_rec.relative_lux), 2);
    put_le(image + 26, uint32_t(numeric_rec.surface_temp), 4);
    put_le(image + 30, numeric_rec.absolute_lux, 2);
    put_le(image + 32, numeric_rec.stellar_age, 4);
    put_le(image + 36, magnitude_bits, 4);
    put_le(image + 40, light_years_bits, 8);
}

void numeric_unpack(const uint8_t *image) {
    std::memcpy(numeric_rec.stellar_ident, image, 21);
    numeric_rec.filler = image[21];
    // The cast brings the sign back: fe ff is read as 65534 and becomes -2.
    numeric_rec.system_size = int16_t(get_le(image + 22, 2));
    numeric_rec.relative_lux = int16_t(get_le(image + 24, 2));
    numeric_rec.surface_temp = int32_t(get_le(image + 26, 4));
    numeric_rec.absolute_lux = uint16_t(get_le(image + 30, 2));
    numeric_rec.stellar_age = uint32_t(get_le(image + 32, 4));
    uint32_t magnitude_bits = uint32_t(get_le(image + 36, 4));
    uint64_t light_years_bits = get_le(image + 40, 8);
    std::memcpy(&numeric_rec.magnitude, &magnitude_bits, 4);
    std::memcpy(&numeric_rec.light_years, &light_years_bits, 8);
}

void numeric_labels() {
    // The rows repeat those of the field definitions, so a field that moves needs its caption
    // moved here too.
    static const label labels[] = {
        {5, "Stellar Ident:"},  {7, "  System Size:"},  {9, " Relative Lux:"},  {11, " Absolute Lux:"},
        {13, " Surface Temp:"}, {15, "  Stellar Age:"}, {17, "    Magnitude:"}, {19, "  Light Years:"},
    };
    draw_labels(labels, std::size(labels));
}

void character_labels() {
    static const label labels[] = {
        {5, "   First Name:"},  {7, "    Last Name:"},  {9, "       Street:"},
        {11, "         City:"}, {13, "  State / Zip:"}, {15, "   Home Phone:"},
        {17, "   Work Phone:"}, {19, "        SSN #:"}, {21, "    Birthdate:"},
    };
    draw_labels(labels, std::size(labels));
}

void numeric_clear() {
    // The filler is left out on purpose of the fields reset here, so a byte recalled from a file
    // survives a clear and goes back with the next save.
    buf_clear(numeric_rec.stellar_ident, sizeof numeric_rec.stellar_ident);
    numeric_rec.system_size = 0;
    numeric_rec.relative_lux = 0;
    numeric_rec.surface_temp = 0;
    numeric_rec.absolute_lux = 0;
    numeric_rec.stellar_age = 0;
    numeric_rec.magnitude = 0.0f;
    numeric_rec.light_years = 0.0;
}

void character_clear() { buf_clear(&character_rec, sizeof character_rec); }

void numeric_demo() { demo_loop(numeric_screen); }
void character_demo() { demo_loop(character_screen); }
