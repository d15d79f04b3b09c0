// SPDX-License-Identifier: MIT
// The terminal host's own expansion of terminfo's parameterised strings:
// the strings xterm-256color and its kin describe moves, repeats and
// colours with, against answers worked out by hand; and the forms it
// leaves to terminfo's expander, which it must refuse rather than guess.
#include <gtest/gtest.h>

#include <string>

#include "host/terminal/terminfo_expand.h"

using qox1::detail::quick_expand;

namespace {

// The 256-colour foreground: 0-7 as 30-37, 8-15 as 90-97, the rest as 38;5.
const char *const setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";

struct expansion {
    const char *s;
    int p1, p2;
    const char *want;
};

TEST(terminfo_expand, the_forms_of_moves_repeats_and_colours) {
    const expansion table[] = {
        {"\x1b[%i%p1%d;%p2%dH", 4, 9, "\x1b[5;10H"},       // cup, 0-based in, 1-based out
        {"\x1b[%i%p1%d;%p2%dH", 0, 0, "\x1b[1;1H"},        //
        {"\x1b[%p1%dG", 79, 0, "\x1b[79G"},                // no %i: the number as given
        {"%p1%c\x1b[%p2%{1}%-%db", 'A', 5, "A\x1b[4b"},    // rep: the glyph, then the count less one
        {setaf, 1, 0, "\x1b[31m"},                         // the first branch
        {setaf, 12, 0, "\x1b[94m"},                        // the else-if branch, 12 - 8
        {setaf, 200, 0, "\x1b[38;5;200m"},                 // the last else
        {"%?%p1%{1}%=%tA%e%p1%{2}%=%tB%eC%;", 2, 0, "B"},  // nested choices
        {"%?%p1%{1}%=%tA%e%p1%{2}%=%tB%eC%;", 3, 0, "C"},  //
        {"%?%p1%t%?%p2%tX%eY%;%eZ%;!", 1, 0, "Y!"},        // a choice inside a branch taken
        {"%?%p1%t%?%p2%tX%eY%;%eZ%;!", 0, 1, "Z!"},        // ... and inside one skipped
        {"%p1%{5}%-%d", 2, 0, "-3"},                       // negative numbers
        {"%p1%!%d,%p1%~%d", 0, 0, "1,-1"},                 // logical and bitwise not
        {"%p1%{3}%m%d %p1%{3}%/%d", 7, 0, "1 2"},          // remainder and quotient
        {"%p1%p2%A%d%p1%p2%O%d", 1, 0, "01"},              // and, or
        {"100%%", 0, 0, "100%"},                           // a percent sign
    };
    for (const expansion &e : table) {
        char out[64];
        ASSERT_TRUE(quick_expand(e.s, e.p1, e.p2, out, sizeof out)) << e.s;
        EXPECT_EQ(std::string(out), e.want) << e.s << " with " << e.p1 << ", " << e.p2;
    }
}

TEST(terminfo_expand, what_it_leaves_to_terminfo) {
    const expansion table[] = {
        {"%p1%2d", 5, 0, nullptr},                          // a width
        {"%p1%s", 5, 0, nullptr},                           // a string parameter
        {"%p1%Pa%ga%d", 5, 0, nullptr},                     // variables
        {"%p3%d", 5, 0, nullptr},                           // a third parameter
        {"%d", 5, 0, nullptr},                              // nothing to pop
        {"%p1%c", 0, 0, nullptr},                           // a NUL glyph
        {"%p1%{0}%/%d", 5, 0, nullptr},                     // a division by zero
        {"%{99999}%{99999}%*%{99999}%*%d", 0, 0, nullptr},  // past an int
        {"%{12", 0, 0, nullptr},                            // a constant cut short
        {"%?%p1%tA", 0, 0, nullptr},                        // a skipped branch that never ends
        {"abc%", 0, 0, nullptr},                            // a string that ends in %
        {"%i%i%p1%d", 4, 9, nullptr},                       // terminfo adds one only once ...
        {"%i%p1%d;%i%p2%d", 4, 9, nullptr},                 //
        {"%p1%i%d", 4, 9, nullptr},                         // ... and not to a parameter read already
        {"%{5}%i%d", 4, 9, nullptr},                        // %i with no %p: read as termcap's
    };
    for (const expansion &e : table) {
        char out[64];
        EXPECT_FALSE(quick_expand(e.s, e.p1, e.p2, out, sizeof out)) << e.s;
    }
    EXPECT_FALSE(quick_expand("", 0, 0, nullptr, 0)) << "no room even for the NUL";
    // ESC [ 5 ; 1 0 H and the NUL: eight bytes, not seven.
    char exact[8];
    EXPECT_FALSE(quick_expand("\x1b[%i%p1%d;%p2%dH", 4, 9, exact, 7));
    ASSERT_TRUE(quick_expand("\x1b[%i%p1%d;%p2%dH", 4, 9, exact, sizeof exact));
    EXPECT_EQ(std::string(exact), "\x1b[5;10H");
}

}  // namespace
