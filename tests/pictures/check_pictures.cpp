// SPDX-License-Identifier: MIT
// Checks pictures of screens as a renderer drew them: for every cell of the
// screen, the background, whether the foreground shows and in which colour,
// the cursor and the underline, sampled from the PNG the renderer wrote.
// tools/check_pictures.sh builds it and runs the renderers.
//
//   check_pictures scenes PICTURES OUT      the screens of the README's
//       pictures as OUT/NAME.screen; status 1 when PICTURES/NAME.svg is not
//       what screen_svg draws of that screen
//   check_pictures samples OUT              made-up screens (every attribute,
//       every character, the monochrome adapter) as OUT/NAME.screen
//   check_pictures svg OUT SCREEN...        screen_svg of each as OUT/NAME.svg
//   check_pictures compare SCREEN PNG [SCREEN PNG]...
//       status 1, naming each wrong cell, when a PNG does not show its screen
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <qox1/golden.h>
#include <qox1/qox1.h>
#include <qox1/screenshot.h>
#include <qox1/script.h>

#include "app/screens.h"
#include "host/cell_style.h"

// The scenes of the screenshot tool, so that the README's pictures are
// checked against the very screens they were drawn from. Its own main is
// renamed out of the way.
#define main qox1_screenshots_main
#include "tools/screenshots.cpp"
#undef main

namespace {

constexpr int cols = 80, rows = 25, cell_w = 9, cell_h = 16;

struct rgb {
    int r = 0, g = 0, b = 0;
};

// The PC's 16 colours, as docs/screenshots.md gives them.
constexpr rgb palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

std::string hex(rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

// How far apart two colours are: the largest difference of a channel.
int distance(rgb a, rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// Renderers may differ from the exact colour by rounding, and anti-aliased
// edges mix foreground and background.
constexpr int exact = 12;       // a flat colour
constexpr int mixed = 40;       // a pixel between foreground and background
constexpr double inked = 0.45;  // this far towards the foreground is ink
constexpr double unlit = 0.12;  // at most this far is background

// What a cell should look like.
struct look {
    int fg = 7, bg = 0;  // palette indexes; fg -1 shows no foreground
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
    qox1::detail::cell_style s = qox1::detail::style_of(attr, 7, 16);
    l.blink = s.blink, l.underline = s.underline;
    l.fg = s.invisible ? -1 : s.reverse ? 0 : s.bold ? 15 : 7;
    l.bg = s.reverse ? 7 : 0;
    return l;
}

bool blank(uint8_t c) { return c == 0 || c == 0x20 || c == 0xFF; }

// How much of the foreground the full blocks, half blocks and shades put
// on pixel x, y of their cell (0 to 1); -1 for the other characters.
double block_cover(uint8_t c, int x, int y) {
    switch (c) {
    case 0xB0: return 0.25;
    case 0xB1: return 0.5;
    case 0xB2: return 0.75;
    case 0xDB: return 1;
    case 0xDC: return y >= cell_h / 2;
    case 0xDD: return x < 4;
    case 0xDE: return x >= 4;
    case 0xDF: return y < cell_h / 2;
    default: return -1;
    }
}

struct image {
    int width = 0, height = 0;
    std::vector<uint8_t> px;  // RGB
    rgb at(int x, int y) const {
        const uint8_t *p = &px[size_t(y * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

bool read_png(const std::string &path, image &out, std::string &error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": " + png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    out.width = int(png.width), out.height = int(png.height);
    out.px.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, out.px.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// The cursor's pixel rows in its cell: [top, bottom) those it covers
// whole, [edge_top, edge_bottom) those it touches at all; all four 0 when
// none is drawn.
void cursor_rows(const screen_image &s, int &top, int &bottom, int &edge_top, int &edge_bottom) {
    int lines = s.mode == 7 ? 14 : 8, start = s.shape_start & 0x1F, end = std::min(s.shape_end & 0x1F, lines - 1);
    top = bottom = edge_top = edge_bottom = 0;
    if ((s.shape_start & 0x20) || start > end || s.cursor_row >= rows || s.cursor_col >= cols) return;
    double from = start * double(cell_h) / lines, to = (end + 1) * double(cell_h) / lines;
    top = int(std::ceil(from)), bottom = int(std::floor(to));
    edge_top = int(std::floor(from)), edge_bottom = int(std::ceil(to));
}

// What is wrong with one cell, or empty. `lit` says whether blinking
// things show (the renderer caught them in the first half of the blink).
std::string check_cell(const screen_image &s, const image &img, int r, int c, bool lit) {
    uint8_t ch = s.cells[(r * cols + c) * 2], attr = s.cells[(r * cols + c) * 2 + 1];
    look l = look_of(attr, s.mode);
    rgb bg = palette[l.bg];
    bool shows = l.fg >= 0 && (lit || !l.blink);
    rgb fg = shows ? palette[l.fg] : bg;
    bool text = shows && !blank(ch) && block_cover(ch, 0, 0) < 0;
    int top = 0, bottom = 0, edge_top = 0, edge_bottom = 0;
    if (lit && r == s.cursor_row && c == s.cursor_col) cursor_rows(s, top, bottom, edge_top, edge_bottom);
    rgb cursor = palette[l.fg < 0 ? 7 : l.fg];

    int ink = 0, plain = 0, stray = 0, wrong_flat = 0, wrong_cursor = 0;
    rgb first_stray, first_flat, first_cursor, flat_want;
    int stray_x = 0, stray_y = 0, flat_x = 0, flat_y = 0, cursor_x = 0, cursor_y = 0;
    for (int y = 0; y < cell_h; ++y)
        for (int x = 0; x < cell_w; ++x) {
            rgb p = img.at(c * cell_w + x, r * cell_h + y);
            if (y >= top && y < bottom) {
                if (distance(p, cursor) > exact && wrong_cursor++ == 0) first_cursor = p, cursor_x = x, cursor_y = y;
                continue;
            }
            if (y >= edge_top && y < edge_bottom) continue;  // the cursor's anti-aliased edge
            rgb want = bg;
            if (shows && l.underline && y == 14) {
                want = fg;
            } else if (text) {
                // Somewhere between background and foreground.
                double dr = fg.r - bg.r, dg = fg.g - bg.g, db = fg.b - bg.b, len = dr * dr + dg * dg + db * db;
                double t = ((p.r - bg.r) * dr + (p.g - bg.g) * dg + (p.b - bg.b) * db) / len;
                t = std::clamp(t, 0.0, 1.0);
                rgb on = {int(std::lround(bg.r + t * dr)), int(std::lround(bg.g + t * dg)),
                          int(std::lround(bg.b + t * db))};
                if (distance(p, on) > mixed) {
                    if (stray++ == 0) first_stray = p, stray_x = x, stray_y = y;
                } else if (t >= inked) {
                    ++ink;
                } else if (t <= unlit) {
                    ++plain;
                }
                continue;
            } else if (shows && !blank(ch)) {
                double k = block_cover(ch, x, y);
                want = {int(std::lround(bg.r + k * (fg.r - bg.r))), int(std::lround(bg.g + k * (fg.g - bg.g))),
                        int(std::lround(bg.b + k * (fg.b - bg.b)))};
            }
            if (distance(p, want) > exact && wrong_flat++ == 0)
                first_flat = p, flat_want = want, flat_x = x, flat_y = y;
        }

    std::string what;
    auto add = [&](const std::string &s) { what += (what.empty() ? "" : "; ") + s; };
    auto at = [](int x, int y) { return " (first at " + std::to_string(x) + "," + std::to_string(y) + ": "; };
    if (wrong_cursor)
        add(std::to_string(wrong_cursor) + " px of the cursor not " + hex(cursor) + at(cursor_x, cursor_y) +
            hex(first_cursor) + ")");
    if (wrong_flat)
        add(std::to_string(wrong_flat) + " px not as drawn" + at(flat_x, flat_y) + hex(first_flat) + " for " +
            hex(flat_want) + ")");
    if (stray)
        add(std::to_string(stray) + " px neither " + hex(fg) + " nor " + hex(bg) + " nor between" +
            at(stray_x, stray_y) + hex(first_stray) + ")");
    if (text && ink == 0) add("no ink in " + hex(fg));
    if (text && plain == 0) add("no background " + hex(bg));
    return what;
}

// The cells of `s` that `img` does not show, with what is wrong in each.
std::vector<std::string> check_image(const screen_image &s, const image &img, bool lit) {
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            std::string what = check_cell(s, img, r, c, lit);
            if (what.empty()) continue;
            char where[64];
            uint8_t ch = s.cells[(r * cols + c) * 2], attr = s.cells[(r * cols + c) * 2 + 1];
            std::snprintf(where, sizeof where, "row %d col %d (%02Xh '%c' attr %02Xh): ", r + 1, c + 1, ch,
                          ch >= 0x20 && ch < 0x7F ? ch : '?', attr);
            out.push_back(where + what);
        }
    return out;
}

// Whether anything on the screen blinks, so that the renderer may have
// caught it dark.
bool blinks(const screen_image &s) {
    int top, bottom, et, eb;
    cursor_rows(s, top, bottom, et, eb);
    if (et != eb) return true;
    for (int k = 0; k < rows * cols; ++k)
        if (look_of(s.cells[k * 2 + 1], s.mode).blink) return true;
    return false;
}

int compare(int argc, char **argv) {
    int status = 0;
    for (int i = 0; i + 1 < argc; i += 2) {
        screen_image s;
        image img;
        std::string error;
        if (!screen_load(argv[i], s, error) || !read_png(argv[i + 1], img, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            status = 1;
            continue;
        }
        if (img.width != cols * cell_w || img.height != rows * cell_h) {
            std::fprintf(stderr, "%s: %d x %d, not %d x %d\n", argv[i + 1], img.width, img.height, cols * cell_w,
                         rows * cell_h);
            status = 1;
            continue;
        }
        // Blinking things show in the first half of each blink: take the
        // half that fits, both when nothing blinks.
        std::vector<std::string> wrong = check_image(s, img, true);
        const char *phase = "";
        if (blinks(s)) {
            std::vector<std::string> dark = check_image(s, img, false);
            if (dark.size() < wrong.size()) wrong = dark, phase = " (caught with blinking things dark)";
        }
        std::printf("%s: %zu wrong cells%s\n", argv[i + 1], wrong.size(), phase);
        for (const std::string &w : wrong)
            std::printf("  %s\n", w.c_str());
        if (!wrong.empty()) status = 1;
    }
    return status;
}

std::string base_name(const std::string &path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    return name.substr(0, name.rfind('.'));
}

bool save(const std::string &path, const screen_image &s) {
    std::string error;
    if (screen_save(path.c_str(), s, error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

int scenes(const std::string &pictures, const std::string &out) {
    int status = 0;
    for (const picture &p : ::pictures) {
        script_power_on();
        p.make();
        screen_image s = script_capture();
        if (!save(out + "/" + p.name + ".screen", s)) return 1;
        std::string path = pictures + "/" + p.name + ".svg";
        if (file_text(path) != screen_svg(s)) {
            std::fprintf(stderr, "%s: not what screen_svg draws of its screen; run tools/screenshots.sh\n",
                         path.c_str());
            status = 1;
        }
    }
    return status;
}

void put(screen_image &s, int row, int col, uint8_t ch, uint8_t attr) {
    s.cells[(row * cols + col) * 2] = ch;
    s.cells[(row * cols + col) * 2 + 1] = attr;
}

int samples(const std::string &out) {
    // Every attribute, as a letter, a line-drawing glyph, a block and a
    // blank in turn: one attribute a cell, 16 to a row.
    screen_image attrs;
    for (int k = 0; k < rows * cols; ++k)
        put(attrs, k / cols, k % cols, ' ', 0x07);
    const uint8_t glyphs[] = {'W', 0xC5, 0xB1, 'g', 0xCD, 0xDC, ' ', '@', 0xBA, 0xDD};
    for (int a = 0; a < 256; ++a)
        for (int g = 0; g < 5; ++g)
            put(attrs, a / 16 + (a / 128) * 1, (a % 16) * 5 + g, glyphs[(a + g) % 10], uint8_t(a));
    attrs.cursor_row = 20, attrs.cursor_col = 3, attrs.shape_start = 0, attrs.shape_end = 7;  // a block

    // Every character on three backgrounds, blanks between, and words with
    // runs of blanks between them.
    screen_image chars;
    for (int k = 0; k < rows * cols; ++k)
        put(chars, k / cols, k % cols, ' ', 0x1F);
    for (int c = 0; c < 256; ++c) {
        put(chars, c / 40, (c % 40) * 2, uint8_t(c), 0x1F);
        put(chars, 7 + c / 40, (c % 40) * 2, uint8_t(c), 0x70);
        put(chars, 14 + c / 40, (c % 40) * 2, uint8_t(c), 0x0E);
    }
    const char *words = "(   )   -    a  b   c      d.. ..  e";
    for (int k = 0; words[k]; ++k)
        put(chars, 22, k, uint8_t(words[k]), 0x1E);
    chars.cursor_row = 22, chars.cursor_col = 40;

    // The monochrome adapter: normal, bright, reverse, underline, hidden
    // and blinking text, and an underline cursor of its 14 scan lines.
    screen_image mono;
    mono.mode = 7;
    for (int k = 0; k < rows * cols; ++k)
        put(mono, k / cols, k % cols, ' ', 0x07);
    const struct {
        const char *text;
        uint8_t attr;
    } lines[] = {{"normal text  with   blanks", 0x07},
                 {"bright", 0x0F},
                 {"reverse video", 0x70},
                 {"underlined", 0x01},
                 {"hidden", 0x00},
                 {"blinking", 0x87},
                 {"bright reverse", 0xF0},
                 {"box \xC4\xC4\xC2\xC4", 0x07}};
    for (int i = 0; i < int(sizeof lines / sizeof lines[0]); ++i)
        for (int k = 0; lines[i].text[k]; ++k)
            put(mono, 2 + i * 2, 4 + k, uint8_t(lines[i].text[k]), lines[i].attr);
    mono.cursor_row = 20, mono.cursor_col = 10, mono.shape_start = 11, mono.shape_end = 12;

    return save(out + "/attributes.screen", attrs) && save(out + "/characters.screen", chars) &&
                   save(out + "/monochrome.screen", mono)
               ? 0
               : 1;
}

int svgs(const std::string &out, int argc, char **argv) {
    for (int i = 0; i < argc; ++i) {
        screen_image s;
        std::string error;
        if (!screen_load(argv[i], s, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::string path = out + "/" + base_name(argv[i]) + ".svg";
        std::ofstream f(path, std::ios::binary);
        f << screen_svg(s);
        f.close();
        if (!f) {
            std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: check_pictures scenes PICTURES OUT | samples OUT | svg OUT SCREEN... |"
                 " compare SCREEN PNG [SCREEN PNG]...\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) return usage();
    std::string what = argv[1];
    if (what == "scenes" && argc == 4) return scenes(argv[2], argv[3]);
    if (what == "samples" && argc == 3) return samples(argv[2]);
    if (what == "svg") return svgs(argv[2], argc - 3, argv + 3);
    if (what == "compare" && argc % 2 == 0) return compare(argc - 2, argv + 2);
    return usage();
}
