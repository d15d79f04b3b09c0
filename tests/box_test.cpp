// SPDX-License-Identifier: MIT
// Frames in the four line styles, and the boxes that are not drawn.
#include <string>

#include "fixture.h"

namespace {

struct box_test : machine_test {
    void SetUp() override {
        machine_test::SetUp();
        dots();
    }

    // Every cell holds '.', grey on black; the colour is then yellow on blue.
    static void dots() {
        scr_color(7, 0);
        for (int r = 1; r <= 25; ++r) {
            scr_goto(r, 1);
            for (int c = 0; c < 80; ++c)
                scr_putc('.');
        }
        scr_color(14, 1);
    }

    void fresh() {
        power_on();
        dots();
    }

    // The expected screen: dots, and the frame of (r1, c1)-(r2, c2) in the
    // set "top-left top top-right side bottom-left bottom bottom-right".
    static std::string framed(int r1, int c1, int r2, int c2, const uint8_t *set) {
        std::string s;
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                char ch = '.';
                if (r >= r1 && r <= r2 && c >= c1 && c <= c2) {
                    int edge = r == r1 ? 0 : r == r2 ? 4 : -1;
                    if (edge >= 0)
                        ch = char(set[edge + (c == c1 ? 0 : c == c2 ? 2 : 1)]);
                    else if (c == c1 || c == c2)
                        ch = char(set[3]);
                }
                s += ch;
            }
            if (r < 25) s += '\n';
        }
        return s;
    }
};

const uint8_t single_set[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9};
const uint8_t double_set[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xCD, 0xBC};

TEST_F(box_test, a_double_frame_leaves_its_inside_alone) {
    box_draw(5, 10, 9, 50, 1);
    EXPECT_EQ(script_screen(), framed(5, 10, 9, 50, double_set));
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            bool edge = r >= 5 && r <= 9 && c >= 10 && c <= 50 && (r == 5 || r == 9 || c == 10 || c == 50);
            ASSERT_EQ(script_attr(r, c), edge ? 0x1E : 0x07) << r << "," << c;
        }
    EXPECT_EQ(scr_where(), 9 << 8 | 51);
}

TEST_F(box_test, styles_pick_their_character_sets) {
    const uint8_t style2[] = {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xCD, 0xBE};
    const uint8_t style3[] = {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xC4, 0xBD};
    const std::pair<int, const uint8_t *> cases[] = {
        {1, double_set}, {2, style2}, {3, style3}, {4, single_set}, {0, single_set}, {99, single_set}, {-1, single_set},
    };
    for (const auto &[style, set] : cases) {
        SCOPED_TRACE(style);
        fresh();
        box_draw(2, 3, 5, 8, style);
        EXPECT_EQ(script_screen(), framed(2, 3, 5, 8, set));
    }
}

TEST_F(box_test, the_smallest_boxes_and_the_screen_edges) {
    struct small_case {
        const char *name;
        int r1, c1, r2, c2;
    };
    const small_case cases[] = {
        {"two columns wide", 3, 5, 6, 6},   {"two rows high", 10, 20, 11, 30},
        {"two by two", 12, 1, 13, 2},       {"right edge in column 80", 15, 70, 19, 80},
        {"the whole screen", 1, 1, 25, 80},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        fresh();
        box_draw(t.r1, t.c1, t.r2, t.c2, 4);
        EXPECT_EQ(script_screen(), framed(t.r1, t.c1, t.r2, t.c2, single_set));
        EXPECT_EQ(scr_where(), t.r2 << 8 | (t.c2 + 1));
    }
}

TEST_F(box_test, boxes_off_the_screen_or_too_small_draw_nothing) {
    struct bad_case {
        const char *name;
        int r1, c1, r2, c2;
    };
    const bad_case cases[] = {
        {"one row", 5, 10, 5, 50},        {"one column", 5, 10, 9, 10},      {"row 0", 0, 10, 9, 50},
        {"row 26", 5, 10, 26, 50},        {"column 0", 5, 0, 9, 50},         {"column 81", 5, 10, 9, 81},
        {"rows swapped", 9, 10, 5, 50},   {"columns swapped", 5, 50, 9, 10}, {"top row 26", 26, 10, 27, 50},
        {"left column 81", 5, 81, 9, 82},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        fresh();
        scr_goto(20, 20);
        const std::string before = script_screen();
        box_draw(t.r1, t.c1, t.r2, t.c2, 1);
        EXPECT_EQ(script_screen(), before);
        EXPECT_EQ(scr_where(), 20 << 8 | 20);
    }
}

}  // namespace
