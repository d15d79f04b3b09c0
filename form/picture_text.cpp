// SPDX-License-Identifier: MIT
// A picture field's buffer read back as the text its user means: the
// characters typed, at their positions among the picture's literals, and
// whether every input position holds one.
#include <cstring>

#include <qox1/form.h>

namespace {

// What position i shows: its literal, the character its input class takes
// from the buffer, or a blank for an empty position (0 or a refused byte).
char shown(const char *data, const char *picture, int i) {
    if (pic_literal(picture[i])) return picture[i];
    int c = pic_accept(data[i], picture[i]);
    return c == 0 ? ' ' : char(c);
}

// An input position holding a character: blanks are no text, as at the
// end of an edit.
bool typed(const char *data, const char *picture, int i) {
    return !pic_literal(picture[i]) && shown(data, picture, i) != ' ';
}

}  // namespace

int pic_text(const char *data, const char *picture, char *out, int size) {
    int n = int(std::strlen(picture));
    int end = 0;
    for (int i = 0; i < n; ++i)
        if (typed(data, picture, i)) end = i + 1;
    if (end > 0) {
        // The literals right behind the last character go with it, as the
        // closing parenthesis of "(212)" does; blanks at their end do not.
        while (end < n && pic_literal(picture[end]))
            ++end;
        while (picture[end - 1] == ' ')
            --end;
    }
    if (size <= 0) return end;
    int kept = end < size - 1 ? end : size - 1;
    for (int i = 0; i < kept; ++i)
        out[i] = shown(data, picture, i);
    out[kept] = 0;
    return end;
}

bool pic_filled(const char *data, const char *picture) {
    for (int i = 0; picture[i]; ++i)
        if (!pic_literal(picture[i]) && !typed(data, picture, i)) return false;
    return true;
}
