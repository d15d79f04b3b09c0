// SPDX-License-Identifier: MIT
// The terminal's parameterised strings expanded for up to two numbers,
// for the forms its moves, erases, repeats and colours are made of.
#include "host/terminal/terminfo_expand.h"

#include <climits>
#include <cstdint>

namespace qox1::detail {

namespace {

// Past the branch of a condition that is not taken: from just after %t or
// %e to the %e (with `to_else`) or %; that ends it at the same depth,
// pointing at its letter; nullptr where the string ends first.
const char *skip_branch(const char *p, bool to_else) {
    int depth = 0;
    for (; *p; ++p) {
        if (*p != '%') continue;
        if (!*++p) return nullptr;
        if (*p == '?')
            ++depth;
        else if (*p == ';' && depth-- == 0)
            return p;
        else if (*p == 'e' && to_else && depth == 0)
            return p;
    }
    return nullptr;
}

// The result of a binary operator of terminfo's strings on a (pushed
// first) and b; false for one it does not have, a division by zero or a
// result past an int's range.
bool binary(char op, int a, int b, int &r) {
    int64_t x = a, y = b, v;
    switch (op) {
    case '+': v = x + y; break;
    case '-': v = x - y; break;
    case '*': v = x * y; break;
    case '/':
        if (y == 0) return false;
        v = x / y;
        break;
    case 'm':
        if (y == 0) return false;
        v = x % y;
        break;
    case '&': v = x & y; break;
    case '|': v = x | y; break;
    case '^': v = x ^ y; break;
    case '=': v = x == y; break;
    case '<': v = x < y; break;
    case '>': v = x > y; break;
    case 'A': v = x && y; break;
    case 'O': v = x || y; break;
    default: return false;
    }
    if (v < INT_MIN || v > INT_MAX) return false;
    r = int(v);
    return true;
}

}  // namespace

bool quick_expand(const char *s, int p1, int p2, char *out, size_t size) {
    if (size == 0) return false;
    int param[2] = {p1, p2}, stack[16], depth = 0, a, b;
    bool saw_i = false, saw_p = false;
    size_t n = 0;
    auto put = [&](char c) { return n + 1 < size ? (out[n++] = c, true) : false; };
    for (const char *p = s; *p; ++p) {
        if (*p != '%') {
            if (!put(*p)) return false;
            continue;
        }
        char c = *++p;
        bool pops = c == 'd' || c == 'c' || c == 't' || c == '!' || c == '~';
        if (pops && depth < 1) return false;
        if (c == '%') {
            if (!put('%')) return false;
        } else if (c == 'i') {
            // Once, and before the parameters are read: terminfo's own
            // expander counts a second %i, or one in a string that pushes
            // no parameter, otherwise.
            if (saw_i || saw_p || param[0] == INT_MAX || param[1] == INT_MAX) return false;
            saw_i = true;
            ++param[0], ++param[1];
        } else if (c == 'p' && (p[1] == '1' || p[1] == '2') && depth < 16) {
            saw_p = true;
            stack[depth++] = param[*++p - '1'];
        } else if (c == '{' && depth < 16) {
            int v = 0;
            while (*++p >= '0' && *p <= '9' && v < 100000)
                v = v * 10 + (*p - '0');
            if (*p != '}') return false;
            stack[depth++] = v;
        } else if (c == 'd') {
            // In decimal, written here: the C library's formatting costs
            // more than the rest of the string.
            long v = stack[--depth];
            char num[16];
            int k = 0;
            for (unsigned long u = v < 0 ? 0UL - (unsigned long)v : (unsigned long)v; k == 0 || u > 0; u /= 10)
                num[k++] = char('0' + u % 10);
            if (v < 0 && !put('-')) return false;
            while (k > 0)
                if (!put(num[--k])) return false;
        } else if (c == 'c') {
            if (stack[--depth] <= 0 || stack[depth] > 255 || !put(char(stack[depth]))) return false;
        } else if (c == '!' || c == '~') {
            stack[depth - 1] = c == '!' ? !stack[depth - 1] : ~stack[depth - 1];
        } else if (c == 't' || c == 'e') {
            // A condition false (%t), or the end of the branch taken (%e).
            if ((c == 'e' || !stack[--depth]) && !(p = skip_branch(p + 1, c == 't'))) return false;
        } else if (c == '?' || c == ';') {
        } else if (depth >= 2 && (b = stack[depth - 1], a = stack[depth - 2], binary(c, a, b, stack[depth - 2]))) {
            --depth;
        } else {
            return false;
        }
    }
    if (saw_i && !saw_p) return false;
    out[n] = 0;
    return true;
}

}  // namespace qox1::detail
