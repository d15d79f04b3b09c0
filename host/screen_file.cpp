// SPDX-License-Identifier: MIT
// Screen files: writing, reading (strictly, naming the line at fault) and
// comparing whole screens.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <qox1/golden.h>
#include <qox1/pc.h>
#include <qox1/services.h>

#include "host/cp437.h"
#include "host/screen_file.h"

using namespace qox1::detail;

using namespace qox1::pc;

namespace {

// Turns a screen image into lines of text, reads such text back strictly, and tells two images
// apart. Loading reads a bounded regular file, then parsing passes one shared reader through the
// section readers in file order; the reader keeps the place in the text, the line number and the
// error. The text section has to come before the nul section, which checks and overwrites cells
// that the text filled in. Rows, columns and the cursor count from 1 in the file and from 0 in the
// image.
constexpr const char *magic = "qox1 screen 1";

// One UTF-8 character from s at i, or -1 when the bytes are not UTF-8.
long take_utf8(const std::string &s, size_t &i) {
    // Reads as 0 past the end, so looking at a byte there is harmless.
    auto b = [&](size_t k) { return k < s.size() ? uint8_t(s[k]) : 0; };
    uint8_t c = b(i);
    // n is the number of bytes that follow the first: E2 gives 2, and a stray continuation byte
    // such as 96 gives -1.
    int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // Refuses a character cut off by the end of the string, and also i already at the end, where n
    // is 0.
    if (n < 0 || i + size_t(n) >= s.size()) return -1;
    // The mask keeps the first byte's own bits, four of them when n is 2. E2 96 88 starts as 2,
    // becomes 96h after the second byte and 2588h after the third.
    long u = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        if ((b(i + size_t(k)) & 0xC0) != 0x80) return -1;
        u = u << 6 | (b(i + size_t(k)) & 0x3F);
    }
    // Only the shortest form of each character is UTF-8.
    static const long least[] = {0, 0x80, 0x800, 0x10000};
    // C1 81 would decode to 41h, below the 80h that two bytes must reach, so it is refused. On a
    // refusal i has not moved.
    if (u < least[n] || u > 0x10FFFF) return -1;
    i += size_t(n) + 1;
    return u;
}

std::string row_text(const screen_image &s, int r) {
    std::string out;
    for (int c = 0; c < screen_cols; ++c) {
        cp437_put_utf8(out, s.cells[(r * screen_cols + c) * 2]);
    }
    return out;
}

// The mask keeps the index inside the sixteen digits whatever v is.
char hex_digit(int v) { return "0123456789ABCDEF"[v & 15]; }
std::string hex2(int v) { return {hex_digit(v >> 4), hex_digit(v)}; }

std::string code_point(long u) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "U+%04lX", u);
    return buf;
}

// Gives "5" for 5 to 5 and "5-9" for 5 to 9, the two forms run_line reads.
std::string range(int from, int to) {
    return to == from ? std::to_string(from) : std::to_string(from) + "-" + std::to_string(to);
}

// Reading: the lines of the text, one at a time, with their numbers. A
// line may end in CR LF (a file that went through Windows) as well as LF.
struct lines {
    // A reference, so the text must outlive the reader that walks over it.
    const std::string &text;
    size_t pos = 0;
    int number = 0;
    std::string line;
    bool next() {
        if (pos >= text.size()) return false;
        size_t nl = text.find('\n', pos);
        // A last line without a newline still counts as a line; pos then goes past the end and the
        // next call returns false. Text that does end in a newline yields no extra empty line.
        if (nl == std::string::npos) nl = text.size();
        // On an empty line nl equals pos, and the byte before it belongs to the previous line or
        // lies before the text, so it must not be looked at. One CR at most is dropped.
        size_t end = nl > pos && text[nl - 1] == '\r' ? nl - 1 : nl;
        line = text.substr(pos, end - pos);
        pos = nl + 1;
        ++number;
        return true;
    }
};

// The parsing state shared by the section readers. fail writes the message to the caller's string
// and returns false, so a reader can report and leave in one statement.
struct reader {
    lines in;
    const char *name;
    std::string &error;

    bool fail(const std::string &what) {
        error = std::string(name) + ":" + std::to_string(in.number) + ": " + what;
        return false;
    }
    // The next line, or a failure saying what was still to come.
    bool need(const char *what) {
        if (in.next()) return true;
        ++in.number;
        return fail(std::string("the file ends before ") + what + " (truncated?)");
    }
    bool expect(const char *want) {
        if (!need(want)) return false;
        if (in.line == want) return true;
        return fail(std::string("expected \"") + want + "\", found \"" + in.line + "\"");
    }
};

// Whole non-negative decimal numbers separated by single spaces.
bool numbers(const std::string &s, size_t from, int *out, int count) {
    size_t i = from;
    for (int k = 0; k < count; ++k) {
        // The separator is consumed by the test itself, exactly one space before each number but
        // the first.
        if (k > 0 && (i >= s.size() || s[i++] != ' ')) return false;
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        long v = 0;
        // The bound keeps v from overflowing. For 1234567 the loop stops at 123456 with the 7
        // unread, and the check for a space or the end then fails; six digits still pass, so
        // callers check their own ranges.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000)
            v = v * 10 + (s[i++] - '0');
        out[k] = int(v);
    }
    // Anything left over, even a trailing space, makes the line invalid. out may be partly filled
    // by then.
    return i == s.size();
}

// "ROW RUN RUN ...": ROW right-aligned in two places, each RUN " FROM-TO"
// or " COL", followed by " XX" (two hex digits) when `with_value`. Calls
// put(col, value) for every cell a run covers; the runs of an attribute
// line cover 1-80 in order, those of a nul line any columns in order.
template <class F>
bool run_line(reader &rd, int want_row, bool with_value, bool cover_all, F put) {
    const std::string &s = rd.in.line;
    size_t i = 0;
    // Leading spaces are skipped whatever their number, so "7" and " 7" both name row 7.
    while (i < s.size() && s[i] == ' ')
        ++i;
    int row = 0;
    size_t j = i;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9' && row < 1000)
        row = row * 10 + (s[j++] - '0');
    if (j == i) return rd.fail("expected a row number at the start of \"" + s + "\"");
    // A want_row above 0 demands that very row, as the attributes do; 0 takes any row on the
    // screen and leaves the order of rows to the caller.
    if (want_row > 0 && row != want_row)
        return rd.fail("expected row " + std::to_string(want_row) + ", found " + std::to_string(row));
    if (want_row == 0 && (row < 1 || row > screen_rows))
        return rd.fail("row " + std::to_string(row) + " is not on the screen (1-25)");
    // The first column not yet covered. It moves past each run, which is how overlaps, gaps and
    // wrong order are noticed.
    int next = 1;
    i = j;
    while (i < s.size()) {
        if (s[i++] != ' ') return rd.fail("expected a space before column " + std::to_string(next));
        int from = 0, to = 0;
        size_t k = i;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9' && from < 1000)
            from = from * 10 + (s[k++] - '0');
        if (k == i) return rd.fail("expected a column at character " + std::to_string(i + 1));
        to = from;
        if (k < s.size() && s[k] == '-') {
            size_t m = ++k;
            to = 0;
            while (k < s.size() && s[k] >= '0' && s[k] <= '9' && to < 1000)
                to = to * 10 + (s[k++] - '0');
            if (k == m) return rd.fail("expected a column after '-' at character " + std::to_string(m));
        }
        // These bounds must hold before put is called, since the callbacks index the cells
        // unchecked. After 1-40, a run 40-80 fails because 40 is below next, 41; column 0 fails
        // because next starts at 1.
        if (from < next || to < from || to > screen_cols)
            return rd.fail("columns " + range(from, to) +
                           (cover_all ? " do not follow on from column " + std::to_string(next)
                                      : " are out of order or off the row"));
        // Here from can only be beyond next, so a gap was left: 1-40 followed by 42-80 reports
        // column 41.
        if (cover_all && from != next) return rd.fail("column " + std::to_string(next) + " has no attribute");
        int value = 0;
        if (with_value) {
            auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
            // The length is tested first so that the space and both digits can be read. The last
            // part refuses a third character such as the 0 in "1F0"; lower-case digits are refused
            // too.
            if (k + 3 > s.size() || s[k] != ' ' || hex(s[k + 1]) < 0 || hex(s[k + 2]) < 0 ||
                (k + 3 < s.size() && s[k + 3] != ' '))
                return rd.fail("expected an attribute (two hex digits, 00-FF) after columns " + range(from, to));
            value = hex(s[k + 1]) << 4 | hex(s[k + 2]);
            // Leaves k on the space before the next run or at the end of the line, where the loop
            // expects it.
            k += 3;
        }
        // Cells are stored run by run, so a line that fails later has already changed some.
        // screen_parse works on an image of its own for this reason.
        for (int c = from; c <= to; ++c)
            put(row, c, value);
        next = to + 1;
        i = k;
    }
    // Catches a row that stops early: if the last run ended at 60, next is 61 and columns 61-80
    // are reported.
    if (cover_all && next != screen_cols + 1)
        return rd.fail("columns " + std::to_string(next) + "-80 have no attribute");
    if (!cover_all && next == 1) return rd.fail("expected columns after the row number");
    return true;
}

// ---- the parts of a file, in order --------------------------------------------

bool read_magic(reader &rd, screen_image &) {
    if (!rd.need("the first line")) return false;
    if (rd.in.line == magic) return true;
    // Tested after the exact match, so that a file of another version gets a message of its own
    // instead of being called no screen file.
    if (rd.in.line.rfind("qox1 screen ", 0) == 0)
        return rd.fail("\"" + rd.in.line + "\" is a screen file version this program does not read (it reads 1)");
    return rd.fail("not a screen file: the first line is not \"" + std::string(magic) + "\"");
}

bool read_mode(reader &rd, screen_image &s) {
    int v[1];
    if (!rd.need("the mode line")) return false;
    const std::string &l = rd.in.line;
    // The order of the tests matters: v is looked at only once numbers has filled it.
    if (l.rfind("mode ", 0) != 0 || !numbers(l, 5, v, 1) || (v[0] != 3 && v[0] != 7))
        return rd.fail("expected \"mode 3\" or \"mode 7\", found \"" + l + "\"");
    s.mode = v[0];
    return true;
}

bool read_cursor(reader &rd, screen_image &s) {
    int v[2];
    if (!rd.need("the cursor line")) return false;
    const std::string &l = rd.in.line;
    // The cursor may lie off the 25 by 80 screen; the file's 1-256 becomes 0-255 in the image.
    if (l.rfind("cursor ", 0) != 0 || !numbers(l, 7, v, 2) || v[0] < 1 || v[0] > 256 || v[1] < 1 || v[1] > 256)
        return rd.fail("expected \"cursor ROW COLUMN\" (1-256 each), found \"" + l + "\"");
    s.cursor_row = v[0] - 1, s.cursor_col = v[1] - 1;
    return true;
}

bool read_shape(reader &rd, screen_image &s) {
    int v[2];
    if (!rd.need("the shape line")) return false;
    const std::string &l = rd.in.line;
    if (l.rfind("shape ", 0) != 0 || !numbers(l, 6, v, 2) || v[0] > 255 || v[1] > 255)
        return rd.fail("expected \"shape START END\" (0-255 each), found \"" + l + "\"");
    s.shape_start = v[0], s.shape_end = v[1];
    return true;
}

// One row of text between its bars: 80 characters of the PC as UTF-8.
bool read_text_row(reader &rd, screen_image &s, int r) {
    const std::string row = "text row " + std::to_string(r + 1);
    if (!rd.need(row.c_str())) return false;
    const std::string &l = rd.in.line;
    if (l.empty() || l[0] != '|') return rd.fail(row + " does not begin with '|'");
    size_t i = 1;
    for (int c = 0; c < screen_cols; ++c) {
        if (i >= l.size()) return rd.fail(row + " has " + std::to_string(c) + " characters, not 80 (truncated?)");
        // Kept for the message, as the first byte of the character that could not be read.
        size_t at = i;
        long u = take_utf8(l, i);
        if (u < 0) return rd.fail(row + ": not UTF-8 at byte " + std::to_string(at + 1));
        // A bar is also an ordinary character, so it is taken as the closing one only when it is
        // the last byte of the line. "|abc|" reaches this with c at 3 and reports 3 characters.
        if (u == '|' && c > 0 && i == l.size())
            return rd.fail(row + " has " + std::to_string(c) + " characters, not 80");
        int code = cp437_code(char32_t(u));
        if (code < 0)
            return rd.fail(row + ", column " + std::to_string(c + 1) + ": " + code_point(u) +
                           " is not a character of the PC");
        // Fills the even byte of the cell, its character; the odd byte, its attribute, waits for
        // read_attributes.
        s.cells[(r * screen_cols + c) * 2] = uint8_t(code);
    }
    // After 80 characters exactly one byte may remain, the closing bar. The length test comes
    // first and keeps l[i] within the line.
    if (i + 1 != l.size() || l[i] != '|') return rd.fail(row + " has more than 80 characters or does not end with '|'");
    return true;
}

bool read_text(reader &rd, screen_image &s) {
    if (!rd.expect("text")) return false;
    for (int r = 0; r < screen_rows; ++r)
        if (!read_text_row(rd, s, r)) return false;
    return true;
}

bool read_attributes(reader &rd, screen_image &s) {
    if (!rd.expect("attributes")) return false;
    for (int r = 1; r <= screen_rows; ++r) {
        if (!rd.need(("the attributes of row " + std::to_string(r)).c_str())) return false;
        // Passing r as the wanted row, with full cover, makes the file give an attribute for each
        // cell of the screen, with the rows in order.
        if (!run_line(rd, r, true, true,
                      [&](int row, int c, int a) { s.cells[((row - 1) * screen_cols + c - 1) * 2 + 1] = uint8_t(a); }))
            return false;
    }
    return true;
}

// The rows holding code 00h, top to bottom, then "end".
bool read_nul(reader &rd, screen_image &s) {
    if (!rd.expect("nul")) return false;
    // Has no bound of its own: each pass takes a line, so it ends at "end", at a bad line or where
    // the text runs out.
    for (int last = 0;;) {
        if (!rd.need("\"end\"")) return false;
        if (rd.in.line == "end") return true;
        int bad_col = 0, this_row = 0;
        if (!run_line(rd, 0, false, false, [&](int row, int c, int) {
                this_row = row;
                uint8_t &ch = s.cells[((row - 1) * screen_cols + c - 1) * 2];
                // Remembers the first column whose text was not a blank. The error waits until
                // run_line is done, because a callback cannot stop it.
                if (ch != ' ' && !bad_col) bad_col = c;
                ch = 0;
            }))
            return false;
        // Comes before the bad_col test: a row listed twice finds its cells already 0, not blank,
        // and would otherwise get the wrong message. this_row is set by now, since run_line
        // refuses a row without columns.
        if (this_row <= last) return rd.fail("nul rows must be listed once each, top to bottom");
        last = this_row;
        if (bad_col)
            return rd.fail("row " + std::to_string(this_row) + ", column " + std::to_string(bad_col) +
                           " is listed as nul but its text is not a blank");
    }
}

// What a file holds, in the order it holds it: each part's reader.
bool (*const sections[])(reader &, screen_image &) = {read_magic, read_mode,       read_cursor, read_shape,
                                                      read_text,  read_attributes, read_nul};

// ---- files ---------------------------------------------------------------------

// The largest screen file is some 22 KiB (a character of three bytes in
// every cell, a colour change at every column, CR LF line ends).
constexpr size_t screen_file_limit = 64 * 1024;

bool regular_file(int fd) {
    // Asks about the open descriptor, not the path, so the answer holds for the very file that is
    // then read or written.
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

const char *not_regular(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return "is a directory, not a screen file";
    return "is not a regular file (a FIFO, a device or a socket), not a screen file";
}

// The whole file into text, or why not.
const char *read_up_to(int fd, size_t limit, std::string &text) {
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "read error";
        // End of file. Null means success here; any other result is the reason for refusal.
        if (n == 0) return nullptr;
        text.append(chunk, size_t(n));
        // Checked after each chunk, so an oversized file is given up at most 4096 bytes past the
        // limit.
        if (text.size() > limit) return "is larger than any screen file (over 65536 bytes)";
    }
}

}  // namespace

screen_image script_capture() {
    screen_image s;
    s.mode = pc_mode();
    // The cells are copied, so the image keeps its contents when the program draws again.
    std::memcpy(s.cells, pc_screen(), sizeof s.cells);
    pc_cursor(s.cursor_row, s.cursor_col);
    pc_cursor_shape(s.shape_start, s.shape_end);
    return s;
}

std::string screen_format(const screen_image &s) {
    // The parts follow the order of the sections table, which reads them back; a change to one
    // needs the same change to the other.
    std::string out = magic;
    out += "\nmode " + std::to_string(s.mode);
    out += "\ncursor " + std::to_string(s.cursor_row + 1) + " " + std::to_string(s.cursor_col + 1);
    out += "\nshape " + std::to_string(s.shape_start) + " " + std::to_string(s.shape_end);
    out += "\ntext\n";
    for (int r = 0; r < screen_rows; ++r)
        out += "|", out += row_text(s, r), out += "|\n";
    out += "attributes\n";
    char num[8];
    for (int r = 0; r < screen_rows; ++r) {
        std::snprintf(num, sizeof num, "%2d", r + 1);
        out += num;
        // Each run goes as far as the attribute stays the same, and together they cover 1-80 as
        // run_line requires. Forty cells of 07 and forty of 1F on the first row give " 1 1-40 07
        // 41-80 1F".
        for (int c = 0; c < screen_cols;) {
            int a = s.cells[(r * screen_cols + c) * 2 + 1], e = c;
            while (e + 1 < screen_cols && s.cells[(r * screen_cols + e + 1) * 2 + 1] == a)
                ++e;
            out += " ", out += range(c + 1, e + 1), out += " ", out += hex2(a);
            c = e + 1;
        }
        out += '\n';
    }
    out += "nul\n";
    for (int r = 0; r < screen_rows; ++r) {
        std::string runs;
        for (int c = 0; c < screen_cols; ++c) {
            // A 00h cell reads back from the text part as a blank, so its place is listed here to
            // tell it from a real 20h.
            if (s.cells[(r * screen_cols + c) * 2] != 0) continue;
            int e = c;
            while (e + 1 < screen_cols && s.cells[(r * screen_cols + e + 1) * 2] == 0)
                ++e;
            runs += " ", runs += range(c + 1, e + 1);
            // The loop's own step then goes past e, to a cell known not to be 00h or to the end of
            // the row.
            c = e;
        }
        if (runs.empty()) continue;
        std::snprintf(num, sizeof num, "%2d", r + 1);
        out += num + runs + "\n";
    }
    out += "end\n";
    return out;
}

bool screen_parse(const std::string &text, screen_image &out, std::string &error, const char *name) {
    // A byte-order mark, as some editors put first, is not part of the file.
    size_t from = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // Line numbers start at 0 because next adds one before the first line is used.
    reader rd{lines{text, from, 0, {}}, name, error};
    screen_image s;
    // Stops at the first part that fails, leaving its message in error and the caller's image
    // untouched.
    for (auto read : sections)
        if (!read(rd, s)) return false;
    // One empty line at the very end is let through: "end" with two newlines passes, with three it
    // fails, because text still remains after the first empty line.
    if (rd.in.next() && !(rd.in.line.empty() && rd.in.pos >= text.size())) return rd.fail("nothing may follow \"end\"");
    out = s;
    return true;
}

bool screen_load(const char *path, screen_image &out, std::string &error) {
    // Opened without waiting, so that a FIFO named here cannot hold the
    // caller up; only a regular file is read, and only as far as the
    // largest screen file goes.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string(path) + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    std::string text;
    // The content is read only when the descriptor is a regular file. Both branches give null or a
    // reason, and the descriptor is closed before either is acted on.
    const char *refused = regular_file(fd) ? read_up_to(fd, screen_file_limit, text) : not_regular(fd);
    close(fd);  // read only: nothing is lost if closing fails
    if (refused) {
        error = std::string(path) + ": " + refused;
        return false;
    }
    return screen_parse(text, out, error, path);
}

bool screen_save(const char *path, const screen_image &s, std::string &error) {
    std::string text = screen_format(s);
    // Only a file is written: a FIFO or a device of that name is left alone,
    // and opening one does not wait for a reader.
    int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::string(path) + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    // Comes before the truncation, which is why open is not given O_TRUNC here.
    if (!regular_file(fd)) {
        close(fd);  // nothing was written to it
        error = std::string(path) + ": cannot be written (not a regular file)";
        return false;
    }
    bool ok = ftruncate(fd, 0) == 0;
    // write may take fewer bytes than offered, so done moves on by what was taken. A result of 0
    // counts as failure, which keeps the loop from running forever.
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    // close comes first in the expression so that it runs even after a failed write; its own
    // failure also counts, since a write error may show up only then.
    ok = close(fd) == 0 && ok;
    if (!ok) error = std::string(path) + ": write error";
    return ok;
}

std::string qox1::detail::write_regular_file(const std::string &path, const std::string &text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    // When open failed, regular_file is not called, so errno still holds open's reason on the next
    // line.
    bool ok = fd >= 0 && regular_file(fd);
    const char *why = fd < 0 ? std::strerror(errno) : ok ? "" : "not a regular file";
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        done += ok ? size_t(n) : 0;
        // A write that returns 0 sets no errno, hence the fixed text.
        if (!ok) why = n < 0 ? std::strerror(errno) : "write error";
    }
    if (fd >= 0 && close(fd) != 0 && ok) ok = false, why = std::strerror(errno);
    // Empty when the whole text was written; otherwise the first reason met, without the path.
    return why;
}

std::string screen_diff(const screen_image &want, const screen_image &got) {
    std::string out;
    if (want.mode != got.mode)
        out += "mode: expected " + std::to_string(want.mode) + ", actual " + std::to_string(got.mode) + "\n";
    for (int r = 0; r < screen_rows; ++r) {
        std::string marks;
        bool text_differs = false;
        std::string hidden;  // code differences that show the same (00h and 20h)
        for (int c = 0; c < screen_cols; ++c) {
            uint8_t a = want.cells[(r * screen_cols + c) * 2], b = got.cells[(r * screen_cols + c) * 2];
            // 00h and 20h are treated as the same picture. Such a pair goes into the hidden list
            // with its codes, because two text rows printed one above the other would look equal.
            bool shown_same = (a == 0 ? 0x20 : a) == (b == 0 ? 0x20 : b);
            marks += a == b ? ' ' : '^';
            if (a != b && !shown_same)
                text_differs = true;
            else if (a != b)
                hidden += " column " + std::to_string(c + 1) + " expected " + hex2(a) + " actual " + hex2(b) + ";";
        }
        if (text_differs) {
            // Drops the blanks after the last mark. There is at least one mark here, since
            // text_differs is set only where the codes differ.
            marks = marks.substr(0, marks.find_last_not_of(' ') + 1);
            out += "row " + std::to_string(r + 1) + " text:\n  expected |" + row_text(want, r) + "|\n  actual   |" +
                   row_text(got, r) + "|\n            " + marks + "\n";
        }
        if (!hidden.empty()) {
            // Removes the semicolon after the last entry.
            hidden.pop_back();
            out += "row " + std::to_string(r + 1) + " characters:" + hidden + "\n";
        }
        std::string attrs;
        for (int c = 0; c < screen_cols; ++c) {
            int a = want.cells[(r * screen_cols + c) * 2 + 1], b = got.cells[(r * screen_cols + c) * 2 + 1];
            if (a == b) continue;
            int e = c;
            // A run goes on only while both sides keep their values. If 07 was expected in columns
            // 1-10 and 70 came in 5-10, one entry for columns 5-10 results.
            while (e + 1 < screen_cols && want.cells[(r * screen_cols + e + 1) * 2 + 1] == a &&
                   got.cells[(r * screen_cols + e + 1) * 2 + 1] == b)
                ++e;
            attrs += std::string(attrs.empty() ? "" : ";") + (e == c ? " column " : " columns ") + range(c + 1, e + 1) +
                     " expected " + hex2(a) + " actual " + hex2(b);
            c = e;
        }
        if (!attrs.empty()) out += "row " + std::to_string(r + 1) + " attributes:" + attrs + "\n";
    }
    if (want.cursor_row != got.cursor_row || want.cursor_col != got.cursor_col)
        out += "cursor: expected row " + std::to_string(want.cursor_row + 1) + " column " +
               std::to_string(want.cursor_col + 1) + ", actual row " + std::to_string(got.cursor_row + 1) + " column " +
               std::to_string(got.cursor_col + 1) + "\n";
    if (want.shape_start != got.shape_start || want.shape_end != got.shape_end)
        out += "cursor shape: expected " + std::to_string(want.shape_start) + " " + std::to_string(want.shape_end) +
               ", actual " + std::to_string(got.shape_start) + " " + std::to_string(got.shape_end) + "\n";
    // Empty when mode, cells, cursor and shape all agree.
    return out;
}
