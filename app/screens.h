// SPDX-License-Identifier: MIT
// The records of the two demonstration screens, their forms and hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/app.h"

// A star system. In memory the fields lie as the compiler likes; the file
// holds the 48-byte image that numeric_pack builds.
struct numeric_record {
    char stellar_ident[21];
    uint8_t filler;  // kept as read from the file
    int16_t system_size;
    int16_t relative_lux;
    int32_t surface_temp;
    uint16_t absolute_lux;
    uint32_t stellar_age;
    float magnitude;
    double light_years;
};
constexpr size_t numeric_image_size = 48;

// A person: text fields only, so the record is its own file image.
struct character_record {
    char first_name[21];
    char last_name[21];
    char street[21];
    char city[21];
    char state[3];
    char zip[11];
    char home_phone[14];
    char work_phone[14];
    char ssn[12];
    char birthdate[9];
};
static_assert(sizeof(character_record) == 147);
static_assert(offsetof(character_record, state) == 84);
static_assert(offsetof(character_record, zip) == 87);
static_assert(offsetof(character_record, home_phone) == 98);
static_assert(offsetof(character_record, ssn) == 126);
static_assert(offsetof(character_record, birthdate) == 138);

extern numeric_record numeric_rec;
extern character_record character_rec;
extern field_def *const numeric_form[];
extern field_def *const character_form[];
extern const menu_item *const action_menu[];
// The action bar's items as menu_select numbers them, in action_menu's order.
enum action { edit_action, save_action, delete_action, abandon_action, recall_action, quit_action };
extern key_hook *const demo_hooks[];
extern const char state_codes[];

// The 48-byte file image: little-endian, IEEE single and double.
void numeric_pack(uint8_t *image);
void numeric_unpack(const uint8_t *image);

void numeric_labels();
void character_labels();
void numeric_clear();
void character_clear();

// Field hooks and key handlers.
void numeric_help();
void character_help();
void numeric_confirm();
void character_confirm();
void no_help();
void state_check();
void birthdate_check();
// 1 when the field mm/dd/yy holds a real date of 1900-1999, or nothing.
int birthdate_accepts(const char *date);
