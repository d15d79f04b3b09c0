// SPDX-License-Identifier: MIT
// A screen as SVG. Line drawing and blocks are drawn as shapes so that
// they join up whatever font the viewer has; the rest is text, one <text>
// element per run of cells in one colour, so that it can be searched, with
// each character placed at its cell.
#include <qox1/screenshot.h>

#include <qox1/services.h>

#include <cstdio>

#include "host/cell_style.h"
#include "host/cp437.h"

using namespace qox1::detail;

using namespace qox1::pc;

namespace {

constexpr int cell_w = 9, cell_h = 16, baseline = 12;

// The PC's 16 colours.
constexpr const char *palette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// The arms of B3h-DAh: up, down, left, right; 1 a single line, 2 a double.
constexpr const char *arms[40] = {
    "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200", "0220", "2020",  // B3-BC
    "2010", "1020", "0110", "1001", "1011", "0111", "1101", "0011", "1111", "1102",  // BD-C6
    "2201", "2002", "0202", "2022", "0222", "2202", "0022", "2222", "1022", "2011",  // C7-D0
    "0122", "0211", "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101",  // D1-DA
};

struct look {
    int fg = 7, bg = 0;  // palette indexes; fg -1 draws nothing
    bool blink = false, underline = false;
};

look look_of(uint8_t attr, int mode) {
    look l;
    if (mode != 7) {
        l.fg = attr & 15, l.bg = attr >> 4 & 7, l.blink = attr & 0x80;
        if (l.fg == l.bg) l.fg = -1;
        return l;
    }
    // The monochrome adapter, as the terminal host shows it.
    cell_style s = style_of(attr, 7, 16);
    l.blink = s.blink, l.underline = s.underline;
    l.fg = s.invisible ? -1 : s.reverse ? 0 : s.bold ? 15 : 7;
    l.bg = s.reverse ? 7 : 0;
    return l;
}

// Line drawing and blocks, and the two inverse glyphs, which fill their
// cell and come wider than it in fonts.
bool drawn_as_shape(uint8_t c) { return (c >= 0xB0 && c <= 0xDF) || c == 0x08 || c == 0x0A; }
bool blank(uint8_t c) { return c == 0 || c == 0x20 || c == 0xFF; }

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

const char *blink_animation =
    "<animate attributeName=\"opacity\" values=\"1;0\" keyTimes=\"0;0.5\" dur=\"0.53s\" calcMode=\"discrete\" "
    "repeatCount=\"indefinite\"/>";

// Path commands for line-drawing code c in the cell at x, y. Where two
// doubles meet, each of their lines stops at the other's, so corners and
// tees close as the PC draws them.
std::string lines_of(uint8_t c, int x, int y) {
    const char *a = arms[c - 0xB3];
    int U = a[0] - '0', D = a[1] - '0', L = a[2] - '0', R = a[3] - '0';
    bool v2 = U == 2 || D == 2, h2 = L == 2 || R == 2;
    double cx = x + 4.5, cy = y + 8.5, d = 2, x1 = x + cell_w, y1 = y + cell_h;
    std::string p;
    // Each stroke runs from an edge of the cell to a point inside it, and
    // goes half its width past that point, so that the strokes that meet
    // there close the corner; at the edge it stops, leaving the next cell
    // alone.
    auto h = [&](double from, double to, double at) {
        if (from == x)
            to += 0.5;
        else
            from -= 0.5;
        p += "M", p += num(from), p += " ", p += num(at), p += "H", p += num(to);
    };
    auto v = [&](double from, double to, double at) {
        if (from == y)
            to += 0.5;
        else
            from -= 0.5;
        p += "M", p += num(at), p += " ", p += num(from), p += "V", p += num(to);
    };
    if (R == 1) h(L > 0 || !v2 ? cx : U > 0 && D > 0 ? cx + d : cx - d, x1, cy);
    if (L == 1) h(x, R > 0 || !v2 ? cx : U > 0 && D > 0 ? cx - d : cx + d, cy);
    if (D == 1) v(U > 0 || !h2 ? cy : L > 0 && R > 0 ? cy + d : cy - d, y1, cx);
    if (U == 1) v(y, D > 0 || !h2 ? cy : L > 0 && R > 0 ? cy - d : cy + d, cx);
    if (R == 2) {
        h(U == 2 ? cx + d : D == 2 ? cx - d : cx, x1, cy - d);
        h(D == 2 ? cx + d : U == 2 ? cx - d : cx, x1, cy + d);
    }
    if (L == 2) {
        h(x, U == 2 ? cx - d : D == 2 ? cx + d : cx, cy - d);
        h(x, D == 2 ? cx - d : U == 2 ? cx + d : cx, cy + d);
    }
    if (D == 2) {
        v(L == 2 ? cy + d : R == 2 ? cy - d : cy, y1, cx - d);
        v(R == 2 ? cy + d : L == 2 ? cy - d : cy, y1, cx + d);
    }
    if (U == 2) {
        v(y, L == 2 ? cy - d : R == 2 ? cy + d : cy, cx - d);
        v(y, R == 2 ? cy - d : L == 2 ? cy + d : cy, cx + d);
    }
    return p;
}

// Shades and blocks, B0h-B2h and DBh-DFh: x, y, width, height, opacity.
std::string block_of(uint8_t c, int x, int y, const char *colour) {
    int w = cell_w, h = cell_h;
    double opacity = 1;
    switch (c) {
    case 0xB0: opacity = 0.25; break;
    case 0xB1: opacity = 0.5; break;
    case 0xB2: opacity = 0.75; break;
    case 0xDC: y += h / 2, h /= 2; break;
    case 0xDD: w = 4; break;
    case 0xDE: x += 4, w -= 4; break;
    case 0xDF: h /= 2; break;
    default: break;
    }
    std::string r = "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
                    "\" fill=\"" + colour + "\"";
    if (opacity < 1) r += " fill-opacity=\"" + num(opacity) + "\"";
    return r;
}

// The inverse bullet (08h), the cell with a round hole, and the inverse
// circle (0Ah), the cell with a ring cut out of it.
std::string inverse_of(uint8_t c, int x, int y, const char *colour) {
    double cx = x + cell_w / 2.0, cy = y + cell_h / 2.0;
    std::string d;
    auto circle = [&](double r) {
        std::string a = num(r) + " " + num(r) + " 0 1 0 ";
        d += "M", d += num(cx - r), d += " ", d += num(cy);
        d += "a", d += a, d += num(2 * r), d += " 0a", d += a, d += num(-2 * r), d += " 0z";
    };
    d += "M", d += num(x), d += " ", d += num(y), d += "h", d += num(cell_w), d += "v", d += num(cell_h);
    d += "h", d += num(-cell_w), d += "z";
    if (c == 0x08) {
        circle(2.5);
    } else {
        circle(3.5);
        circle(1.5);
    }
    std::string p = "<path d=\"";
    p += d, p += "\" fill=\"", p += colour, p += "\" fill-rule=\"evenodd\"";
    return p;
}

void put_text_char(std::string &out, uint8_t c) {
    switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: cp437_put_utf8(out, c);
    }
}

std::string end_of(bool blink, const char *tag) {
    return blink ? std::string(">") + blink_animation + "</" + tag + ">\n" : "/>\n";
}

const uint8_t *cell_at(const screen_image &s, int r, int c) { return s.cells + (r * screen_cols + c) * 2; }
look look_at(const screen_image &s, int r, int c) { return look_of(cell_at(s, r, c)[1], s.mode); }

// Backgrounds, a rectangle per run of one colour.
void draw_backgrounds(std::string &out, const screen_image &s) {
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols;) {
            int bg = look_at(s, r, c).bg, e = c;
            while (e + 1 < screen_cols && look_at(s, r, e + 1).bg == bg)
                ++e;
            if (bg != 0)
                out += "<rect x=\"" + num(c * cell_w) + "\" y=\"" + num(r * cell_h) + "\" width=\"" +
                       num((e - c + 1) * cell_w) + "\" height=\"" + num(cell_h) + "\" fill=\"" + palette[bg] + "\"/>\n";
            c = e + 1;
        }
}

// Line drawing from (r, c) on, one path for the run of one colour; the last
// column of the run.
int draw_lines(std::string &out, const screen_image &s, int r, int c, const look &l) {
    std::string d;
    int e = c;
    for (;; ++e) {
        d += lines_of(cell_at(s, r, e)[0], e * cell_w, r * cell_h);
        if (e + 1 >= screen_cols) break;
        uint8_t next = cell_at(s, r, e + 1)[0];
        look nl = look_at(s, r, e + 1);
        if (next < 0xB3 || next > 0xDA || nl.fg != l.fg || nl.blink != l.blink || nl.underline) break;
    }
    out += "<path d=\"" + d + "\" stroke=\"" + palette[l.fg] + "\" fill=\"none\"" + end_of(l.blink, "path");
    return e;
}

// Line drawing, blocks, the inverse glyphs and underlines.
void draw_shapes(std::string &out, const screen_image &s) {
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            uint8_t ch = cell_at(s, r, c)[0];
            look l = look_at(s, r, c);
            if (l.fg < 0) continue;
            if (l.underline)
                out += "<rect x=\"" + num(c * cell_w) + "\" y=\"" + num(r * cell_h + 14) + "\" width=\"" + num(cell_w) +
                       "\" height=\"1\" fill=\"" + palette[l.fg] + "\"" + end_of(l.blink, "rect");
            if (!drawn_as_shape(ch)) continue;
            if (ch == 0x08 || ch == 0x0A)
                out += inverse_of(ch, c * cell_w, r * cell_h, palette[l.fg]) + end_of(l.blink, "path");
            else if (ch < 0xB3 || ch > 0xDA)
                out += block_of(ch, c * cell_w, r * cell_h, palette[l.fg]) + end_of(l.blink, "rect");
            else
                c = draw_lines(out, s, r, c, l);
        }
}

// The last column of the text run from (r, c): cells of one colour, up to
// two blanks in a row, so that a renderer has no blanks to collapse.
int text_run_end(const screen_image &s, int r, int c, const look &l) {
    int last = c;
    for (int e = c + 1; e < screen_cols; ++e) {
        uint8_t next = cell_at(s, r, e)[0];
        look nl = look_at(s, r, e);
        if (drawn_as_shape(next)) break;
        if (blank(next)) {
            if (e + 1 < screen_cols && blank(cell_at(s, r, e + 1)[0])) break;
            continue;
        }
        if (nl.fg != l.fg || nl.blink != l.blink) break;
        last = e;
    }
    return last;
}

// Text: each character placed at its own cell (an x for each), whatever
// the font's advance.
void draw_texts(std::string &out, const screen_image &s) {
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            uint8_t ch = cell_at(s, r, c)[0];
            look l = look_at(s, r, c);
            if (blank(ch) || drawn_as_shape(ch) || l.fg < 0) continue;
            int last = text_run_end(s, r, c, l);
            std::string text, xs;
            for (int k = c; k <= last; ++k) {
                put_text_char(text, cell_at(s, r, k)[0]);
                if (k > c) xs += ' ';
                xs += num(k * cell_w);
            }
            out += "<text x=\"" + xs + "\" y=\"" + num(r * cell_h + baseline) + "\" fill=\"" + palette[l.fg] + "\">" +
                   text;
            if (l.blink) out += blink_animation;
            out += "</text>\n";
            c = last;
        }
}

// The cursor, in its cell's colour, over the scan lines its shape gives
// (8 to a cell on the colour adapter, 14 on the monochrome one).
void draw_cursor(std::string &out, const screen_image &s) {
    int lines = s.mode == 7 ? 14 : 8, start = s.shape_start & 0x1F, end = s.shape_end & 0x1F;
    if (end >= lines) end = lines - 1;
    if ((s.shape_start & 0x20) || start > end || s.cursor_row >= screen_rows || s.cursor_col >= screen_cols) return;
    look l = look_at(s, s.cursor_row, s.cursor_col);
    double scale = double(cell_h) / lines;
    out += "<rect class=\"cursor\" x=\"" + num(s.cursor_col * cell_w) + "\" y=\"" +
           num(s.cursor_row * cell_h + start * scale) + "\" width=\"" + num(cell_w) + "\" height=\"" +
           num((end - start + 1) * scale) + "\" fill=\"" + palette[l.fg < 0 ? 7 : l.fg] + "\">" + blink_animation +
           "</rect>\n";
}

}  // namespace

std::string screen_svg(const screen_image &s) {
    // The font's size makes DejaVu Sans Mono's advance (1233 of 2048 units)
    // a cell's 9 pixels, for a renderer that lays text out by the advance
    // and takes only the first of a list of x.
    const int W = screen_cols * cell_w, H = screen_rows * cell_h;
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(W) + "\" height=\"" + num(H) +
                      "\" viewBox=\"0 0 " + num(W) + " " + num(H) +
                      "\" font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, Menlo, monospace\" "
                      "font-size=\"14.949\" xml:space=\"preserve\">\n";
    out += "<rect width=\"" + num(W) + "\" height=\"" + num(H) + "\" fill=\"" + palette[0] + "\"/>\n";
    out += "<g shape-rendering=\"crispEdges\">\n";
    draw_backgrounds(out, s);
    draw_shapes(out, s);
    out += "</g>\n";
    draw_texts(out, s);
    draw_cursor(out, s);
    return out + "</svg>\n";
}
