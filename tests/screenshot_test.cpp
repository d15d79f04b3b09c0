// SPDX-License-Identifier: MIT
// Screenshots of the demonstration: the SVG picture read back as XML, text
// runs and colours, line drawing, and the ANSI rendering.
#include <algorithm>
#include <cctype>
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
        EXPECT_EQ(hit->num("textLength"), std::string(w.text).size() * 9) << w.text;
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
    put(s, 3, 1, "two  words", 0x0A);
    struct want {
        const char *text;
        const char *fill;
        bool blinks;
    } wants[] = {{"a<b & c>d", "#FFFF55", false}, {"blink", "#FF5555", true}, {"two  words", "#55FF55", false}};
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

// The ends of a line-drawing glyph's strokes that touch the cell's edges:
// 'u' 'd' 'l' 'r', once for a single line, twice for a double.
std::string arms_drawn(uint8_t c) {
    screen_image s = blank_screen(3);
    s.cells[0] = c;
    std::string d;
    for (const element &p : find(parse_xml(screen_svg(s)), "path"))
        d += p.attr.at("d");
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
        double from = op == 'H' ? x : y;
        EXPECT_TRUE(a >= 0 && a <= (op == 'H' ? 9 : 16) && from >= 0) << std::hex << int(c) << " stays in its cell";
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
