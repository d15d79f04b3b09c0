// SPDX-License-Identifier: MIT
// Screenshots of the demonstration: the SVG picture read back as XML, text
// runs and colours, line drawing, and the ANSI rendering.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <qox1/screenshot.h>

#include "fixture.h"
#include "host/cp437.h"

using namespace qox1::detail;

int app_main();

namespace {

// A small XML reader, enough for the pictures: elements with their
// attributes, their text and their parent.
struct element {
    std::string name, text;
    std::map<std::string, std::string> attr;
    int parent = -1;
    double num(const char *a) const { return std::stod(attr.at(a)); }
};

std::string unescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t e = s.find(';', i);
        std::string name = s.substr(i + 1, e - i - 1);
        out += name == "amp" ? "&" : name == "lt" ? "<" : name == "gt" ? ">" : name == "quot" ? "\"" : "?";
        i = e;
    }
    return out;
}

std::vector<element> parse_xml(const std::string &x) {
    std::vector<element> out;
    std::vector<int> open;
    size_t i = 0;
    while ((i = x.find('<', i)) != std::string::npos) {
        if (x[i + 1] == '/') {
            open.pop_back();
            i = x.find('>', i) + 1;
        } else {
            element e;
            e.parent = open.empty() ? -1 : open.back();
            size_t j = i + 1;
            while (!std::isspace(uint8_t(x[j])) && x[j] != '>' && x[j] != '/')
                e.name += x[j++];
            for (;;) {
                while (std::isspace(uint8_t(x[j])))
                    ++j;
                if (x[j] == '/' || x[j] == '>') break;
                size_t eq = x.find('=', j);
                size_t q = x.find('"', eq + 2);
                e.attr[x.substr(j, eq - j)] = unescape(x.substr(eq + 2, q - eq - 2));
                j = q + 1;
            }
            bool closed = x[j] == '/';
            i = x.find('>', j) + 1;
            out.push_back(e);
            if (!closed) {
                open.push_back(int(out.size()) - 1);
                size_t t = x.find('<', i);
                out.back().text = unescape(x.substr(i, t - i));
            }
        }
        EXPECT_LE(open.size(), 3u);
    }
    EXPECT_TRUE(open.empty()) << "every element is closed";
    return out;
}

// The elements of one kind, with something in `attr` or their text.
std::vector<element> find(const std::vector<element> &all, const std::string &name) {
    std::vector<element> out;
    for (const element &e : all)
        if (e.name == name) out.push_back(e);
    return out;
}

// The colour of the topmost rectangle that covers the point, as drawn.
std::string fill_at(const std::vector<element> &all, double x, double y) {
    std::string fill;
    for (const element &e : all)
        if (e.name == "rect" && e.attr.count("x") && e.num("x") <= x && x < e.num("x") + e.num("width") &&
            e.num("y") <= y && y < e.num("y") + e.num("height") && !e.attr.count("class"))
            fill = e.attr.at("fill");
        else if (e.name == "rect" && !e.attr.count("x"))
            fill = e.attr.at("fill");  // the whole picture
    return fill;
}

// The x of each cell from column `col` (1-based) on, as a <text> lists
// them: "0 9 18".
std::string cell_xs(int col, size_t cells) {
    std::string xs;
    for (size_t k = 0; k < cells; ++k)
        xs += (k ? " " : "") + std::to_string((col - 1 + int(k)) * 9);
    return xs;
}

// The characters of a text, UTF-8 sequences counted once.
size_t characters(const std::string &s) {
    size_t n = 0;
    for (char ch : s)
        n += (uint8_t(ch) & 0xC0) != 0x80;
    return n;
}

struct screenshot_test : machine_test {};

TEST_F(screenshot_test, the_main_menu_as_svg_holds_its_texts_colours_lines_and_cursor) {
    std::function<void()> run = [] { app_main(); };
    script_start(run);
    std::string svg = screen_svg(script_capture());
    std::vector<element> all = parse_xml(svg);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].name, "svg");
    EXPECT_EQ(all[0].attr["width"], "720");
    EXPECT_EQ(all[0].attr["height"], "400");

    // Where each text stands, in which colour, and on what background.
    struct want {
        const char *text;
        int row, col;
        const char *fg, *bg;
    } wants[] = {
        {"03/07/1990", 1, 2, "#AA0000", "#AAAAAA"},                                 // 74h
        {"QOX1 Demonstration Software -- Main Menu", 2, 20, "#AA0000", "#AAAAAA"},  // 74h
        {"Character Demonstration Screen.", 8, 10, "#0000AA", "#AAAAAA"},           // the bar, 71h
        {"Numeric Demonstration Screen...", 10, 10, "#FFFFFF", "#0000AA"},          // 1Fh
        {"Execute the character demonstration program...", 25, 1, "#FFFFFF", "#0000AA"},
    };
    std::vector<element> texts = find(all, "text");
    for (const want &w : wants) {
        const element *hit = nullptr;
        for (const element &t : texts)
            if (t.text == w.text) hit = &t;
        ASSERT_NE(hit, nullptr) << w.text;
        EXPECT_EQ(hit->num("x"), (w.col - 1) * 9) << w.text;
        EXPECT_EQ(hit->num("y"), (w.row - 1) * 16 + 12) << w.text;
        EXPECT_EQ(hit->attr.at("x"), cell_xs(w.col, std::string(w.text).size())) << w.text;
        EXPECT_EQ(hit->attr.at("fill"), w.fg) << w.text;
        EXPECT_EQ(fill_at(all, (w.col - 1) * 9 + 4, (w.row - 1) * 16 + 8), w.bg) << w.text;
    }

    // The frame's double verticals in columns 1 and 80 and the single one
    // in column 48, drawn, not typed: no text holds a line-drawing glyph.
    std::vector<element> paths = find(all, "path");
    auto has_vertical_at = [&](double x) {
        for (const element &p : paths)
            if (p.attr.at("d").find(std::string("M") + std::to_string(int(x)) + ".5 ") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has_vertical_at(2) && has_vertical_at(6));      // column 1: x 0-8, lines either side
    EXPECT_TRUE(has_vertical_at(713) && has_vertical_at(717));  // column 80
    EXPECT_TRUE(has_vertical_at(47 * 9 + 4));                   // column 48
    for (const element &t : texts)
        EXPECT_EQ(t.text.find("\u2551"), std::string::npos) << t.text;

    // Each character of every text stands at its own cell, and no text is
    // stretched to a length, which renderers treat each their own way.
    for (const element &t : texts) {
        EXPECT_EQ(t.attr.at("x"), cell_xs(int(t.num("x")) / 9 + 1, characters(t.text))) << t.text;
        EXPECT_EQ(t.attr.count("textLength") + t.attr.count("lengthAdjust"), 0u) << t.text;
    }
    // The font's size gives DejaVu Sans Mono (1233 of 2048 units wide) an
    // advance of a cell, for a renderer that places by the advance alone.
    EXPECT_NEAR(all[0].num("font-size") * 1233 / 2048, 9, 0.001);

    int row, col;
    script_cursor(row, col);
    std::vector<element> cursor;
    for (const element &r : find(all, "rect"))
        if (r.attr.count("class") && r.attr.at("class") == "cursor") cursor.push_back(r);
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].num("x"), (col - 1) * 9);
    EXPECT_EQ(cursor[0].num("y"), (row - 1) * 16 + 12);  // scan lines 6-7 of 8
    EXPECT_EQ(cursor[0].num("height"), 4);
}

// A screen of blanks on black with a few cells set.
screen_image blank_screen(int mode) {
    screen_image s;
    s.mode = mode;
    for (int k = 0; k < 2000; ++k)
        s.cells[k * 2] = ' ', s.cells[k * 2 + 1] = 0x07;
    s.shape_start = 0x20;  // no cursor
    return s;
}
void put(screen_image &s, int row, int col, const char *text, uint8_t attr) {
    for (int k = 0; text[k]; ++k) {
        s.cells[((row - 1) * 80 + col - 1 + k) * 2] = uint8_t(text[k]);
        s.cells[((row - 1) * 80 + col - 1 + k) * 2 + 1] = attr;
    }
}

TEST(screenshot, text_runs_split_by_colour_escape_markup_and_show_blink_and_monochrome) {
    screen_image s = blank_screen(3);
    put(s, 1, 1, "a<b & c>d", 0x0E);
    put(s, 1, 10, "blink", 0x8C);  // blinking bright red
    put(s, 2, 1, "same", 0x11);    // blue on blue: nothing to read
    put(s, 3, 1, "two words", 0x0A);
    struct want {
        const char *text;
        const char *fill;
        bool blinks;
    } wants[] = {{"a<b & c>d", "#FFFF55", false}, {"blink", "#FF5555", true}, {"two words", "#55FF55", false}};
    std::vector<element> all = parse_xml(screen_svg(s));
    std::vector<element> texts = find(all, "text");
    ASSERT_EQ(texts.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(texts[k].text, wants[k].text);
        EXPECT_EQ(texts[k].attr.at("fill"), wants[k].fill);
        bool animated = false;
        for (const element &e : all)
            if (e.name == "animate" && e.parent >= 0 && all[size_t(e.parent)].name == "text" &&
                all[size_t(e.parent)].text == wants[k].text)
                animated = e.attr.at("attributeName") == "opacity";
        EXPECT_EQ(animated, wants[k].blinks) << wants[k].text;
    }

    // The monochrome adapter: reverse, underline, invisible, bright.
    screen_image m = blank_screen(7);
    put(m, 1, 1, "reverse", 0x70);
    put(m, 2, 1, "underline", 0x01);
    put(m, 3, 1, "hidden", 0x00);
    put(m, 4, 1, "bright", 0x0F);
    all = parse_xml(screen_svg(m));
    texts = find(all, "text");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "reverse");
    EXPECT_EQ(texts[0].attr.at("fill"), "#000000");
    EXPECT_EQ(fill_at(all, 4, 8), "#AAAAAA");
    EXPECT_EQ(texts[1].text, "underline");
    EXPECT_EQ(texts[1].attr.at("fill"), "#AAAAAA");
    EXPECT_EQ(fill_at(all, 4, 16 + 14), "#AAAAAA");  // the line under it
    EXPECT_EQ(fill_at(all, 9 * 9 + 4, 16 + 14), "#000000");
    EXPECT_EQ(texts[2].text, "bright");
    EXPECT_EQ(texts[2].attr.at("fill"), "#FFFFFF");
}

TEST(screenshot, blanks_between_texts_keep_their_cells_whatever_the_renderer_does_with_blanks) {
    // One row each; the texts drawn, each with its first column. Two
    // blanks in a row end a text, so that no renderer has blanks to
    // collapse; one stays inside it, so that words can be found together.
    struct row_case {
        const char *name;
        std::string cells;
        int col;
        std::vector<std::pair<std::string, int>> texts;
    } cases[] = {
        {"one blank", "two words", 1, {{"two words", 1}}},
        {"two blanks", "two  words", 1, {{"two", 1}, {"words", 6}}},
        {"function keys", "F1 Help    F2 Jump", 3, {{"F1 Help", 3}, {"F2 Jump", 14}}},
        {"a picture mask", "(   )   -", 10, {{"(", 10}, {")", 14}, {"-", 18}}},
        {"date and clock", "03/07/1990" + std::string(61, ' ') + "02:05:10", 2, {{"03/07/1990", 2}, {"02:05:10", 73}}},
        {"a NUL blank", std::string("x\0y", 3), 1, {{"x y", 1}}},
        {"a NUL and a space", std::string("x\0 y", 4), 1, {{"x", 1}, {"y", 4}}},
        {"FFh, a blank that does not collapse", "x\xFFy", 1, {{"x\u00A0y", 1}}},
        {"FFh and a space", "x\xFF y", 1, {{"x", 1}, {"y", 4}}},
        {"to the last column", "end  z", 75, {{"end", 75}, {"z", 80}}},
    };
    for (const row_case &rc : cases) {
        screen_image s = blank_screen(3);
        for (size_t k = 0; k < rc.cells.size(); ++k) {
            uint8_t *cell = s.cells + (4 * 80 + rc.col - 1 + int(k)) * 2;  // row 5
            cell[0] = uint8_t(rc.cells[k]), cell[1] = 0x1F;
        }
        std::vector<element> texts = find(parse_xml(screen_svg(s)), "text");
        ASSERT_EQ(texts.size(), rc.texts.size()) << rc.name;
        for (size_t k = 0; k < texts.size(); ++k) {
            EXPECT_EQ(texts[k].text, rc.texts[k].first) << rc.name;
            EXPECT_EQ(texts[k].attr.at("x"), cell_xs(rc.texts[k].second, characters(rc.texts[k].first))) << rc.name;
            EXPECT_EQ(texts[k].num("y"), 4 * 16 + 12) << rc.name;
            EXPECT_EQ(texts[k].attr.at("fill"), "#FFFFFF") << rc.name;
        }
    }
}

TEST(screenshot, the_inverse_glyphs_fill_their_cell_as_shapes) {
    // 08h and 0Ah fill their cell, wider than it in fonts: the cell with a
    // round hole, and with a ring cut out of it.
    screen_image s = blank_screen(3);
    put(s, 2, 3, "\x08\x0A", 0x1E);
    s.cells[(1 * 80 + 3) * 2 + 1] = 0x9E;  // the second one blinks
    std::vector<element> all = parse_xml(screen_svg(s));
    EXPECT_TRUE(find(all, "text").empty());
    struct want {
        const char *cell;
        size_t circles;
        bool blinks;
    } wants[] = {{"M18 16h9v16h-9z", 1, false}, {"M27 16h9v16h-9z", 2, true}};
    for (const want &w : wants) {
        const element *hit = nullptr;
        size_t at = 0;
        for (size_t k = 0; k < all.size(); ++k)
            if (all[k].name == "path" && all[k].attr.at("d").rfind(w.cell, 0) == 0) hit = &all[k], at = k;
        ASSERT_NE(hit, nullptr) << w.cell;
        EXPECT_EQ(hit->attr.at("fill"), "#FFFF55") << w.cell;
        EXPECT_EQ(hit->attr.at("fill-rule"), "evenodd") << w.cell;
        const std::string &d = hit->attr.at("d");
        EXPECT_EQ(size_t(std::count(d.begin(), d.end(), 'a')), 2 * w.circles) << w.cell;  // two arcs a circle
        bool animated = at + 1 < all.size() && all[at + 1].name == "animate" && all[at + 1].parent == int(at);
        EXPECT_EQ(animated, w.blinks) << w.cell;
    }
}

// The ends of a line-drawing glyph's strokes that touch the cell's edges:
// 'u' 'd' 'l' 'r', once for a single line, twice for a double.
std::string arms_drawn(uint8_t c) {
    screen_image s = blank_screen(3);
    s.cells[0] = c;
    std::string d;
    for (const element &p : find(parse_xml(screen_svg(s)), "path")) {
        d += p.attr.at("d");
        // A square or round cap would reach past the cell's edge.
        EXPECT_EQ(p.attr.count("stroke-linecap") ? p.attr.at("stroke-linecap") : "butt", "butt") << std::hex << int(c);
    }
    std::string arms;
    double x = 0, y = 0;
    for (size_t i = 0; i < d.size();) {
        char op = d[i++];
        size_t used;
        double a = std::stod(d.substr(i), &used);
        i += used;
        if (op == 'M') {
            x = a;
            y = std::stod(d.substr(i), &used);
            i += used;
            continue;
        }
        double from = op == 'H' ? x : y, across = op == 'H' ? y : x;
        EXPECT_TRUE(a >= 0 && a <= (op == 'H' ? 9 : 16) && from >= 0) << std::hex << int(c) << " stays in its cell";
        // Along whole pixels, down the middle of a row or column of them,
        // so that each stroke covers its pixels and no others.
        EXPECT_TRUE(a == std::floor(a) && from == std::floor(from) && across - std::floor(across) == 0.5)
            << std::hex << int(c) << ": " << op << " from " << from << " to " << a << " at " << across;
        if (op == 'H' && (from == 0 || a == 0)) arms += 'l';
        if (op == 'H' && (from == 9 || a == 9)) arms += 'r';
        if (op == 'V' && (from == 0 || a == 0)) arms += 'u';
        if (op == 'V' && (from == 16 || a == 16)) arms += 'd';
    }
    std::sort(arms.begin(), arms.end());
    return arms;
}

TEST(screenshot, line_drawing_reaches_the_edges_the_glyph_joins) {
    // The terminal host's line-drawing letters say which arms each glyph
    // has, whatever their weight.
    std::map<char, std::string> arms_of = {{'q', "lr"},  {'x', "du"},  {'l', "dr"},  {'k', "dl"},
                                           {'m', "ru"},  {'j', "lu"},  {'t', "dru"}, {'u', "dlu"},
                                           {'v', "lru"}, {'w', "dlr"}, {'n', "dlru"}};
    for (int c = 0xB3; c <= 0xDA; ++c) {
        std::string got = arms_drawn(uint8_t(c)), seen;
        for (char a : got)
            if (seen.empty() || seen.back() != a) seen += a;
        EXPECT_EQ(seen, arms_of.at(cp437_acs_letter(uint8_t(c)))) << std::hex << c;
        // Two strokes to an arm in the glyphs of double lines only, one in
        // those of single lines only.
        bool all_double = c == 0xB9 || c == 0xBA || c == 0xBB || c == 0xBC || (c >= 0xC8 && c <= 0xCE);
        bool all_single = c == 0xB3 || c == 0xB4 || (c >= 0xBF && c <= 0xC5) || c == 0xD9 || c == 0xDA;
        size_t strokes = all_double ? 2 * seen.size() : all_single ? seen.size() : got.size();
        EXPECT_EQ(got.size(), strokes) << std::hex << c;
    }
}

TEST(screenshot, ansi_text_colours_each_run_and_shows_the_pc_characters) {
    screen_image s = blank_screen(3);
    put(s, 1, 1, "\xC9\xCD Hi", 0x1F);
    put(s, 1, 6, "!", 0x9C);    // blinking bright red on blue
    s.cells[(1 * 80) * 2] = 0;  // NUL shows blank
    std::string ansi = screen_ansi(s);
    std::string row1 = ansi.substr(0, ansi.find('\n'));
    std::string start = "\x1b[0;97;44m╔═ Hi\x1b[0;5;91;44m!\x1b[0;37;40m ";
    EXPECT_EQ(row1.substr(0, start.size()), start);
    EXPECT_EQ(row1.substr(row1.size() - 8), "    \x1b[0m");
    std::string row2 = ansi.substr(ansi.find('\n') + 1, ansi.find('\n', ansi.find('\n') + 1) - ansi.find('\n') - 1);
    EXPECT_EQ(row2, "\x1b[0;37;40m" + std::string(80, ' ') + "\x1b[0m");
    size_t lines = 0;
    for (char ch : ansi)
        lines += ch == '\n';
    EXPECT_EQ(lines, 25u);

    screen_image m = blank_screen(7);
    put(m, 1, 1, "u", 0x01);
    put(m, 1, 2, "r", 0x70);
    EXPECT_EQ(screen_ansi(m).substr(0, 14), "\x1b[0;4mu\x1b[0;7mr");
}

}  // namespace
