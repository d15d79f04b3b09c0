/* SPDX-License-Identifier: MIT */
/* The bench's peer: a small data entry screen written with curses' form
 * library, with a clock that shows every second, for comparing costs on the
 * same terminal. F1 shows a help box, F10 ends. */
#include <form.h>
#include <locale.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

/* Shows a form of six one-line fields under a title bar and passes keys to the form library until
   F10. The wait for a key is cut off at the next whole second, so the same loop also keeps the
   clock going without a signal or a thread. */
static const char *labels[] = {"First name:", "Last name:", "Street:", "City:", "State / Zip:", "Phone:"};
enum { nfields = 6 };

/* Leaves the cursor of stdscr behind the clock text, so a caller in mid-edit has to put it back. */
static void show_clock(void) {
    char buf[16];
    time_t t = time(NULL);
    strftime(buf, sizeof buf, "%I:%M:%S", localtime(&t));
    attron(COLOR_PAIR(2));
    mvaddstr(0, 70, buf);
    attroff(COLOR_PAIR(2));
}

/* Milliseconds to the next whole second of the wall clock. */
static int ms_to_second(void) {
    struct timeval tv;
    gettimeofday(&tv, NULL);
    /* Runs from 1 to 1000 and is never 0, so the wait cannot turn into a busy loop: 250000 us
       gives 750, 999999 us gives 1. */
    return (int)(1000 - tv.tv_usec / 1000);
}

static void help(void) {
    WINDOW *w = newwin(7, 40, 9, 20);
    wbkgd(w, COLOR_PAIR(3));
    box(w, 0, 0);
    mvwaddstr(w, 2, 3, "Type into the fields; Up and Down");
    mvwaddstr(w, 3, 3, "move between them, F10 ends.");
    mvwaddstr(w, 5, 3, "Press any key...");
    wrefresh(w);
    /* Waits without limit, as timeout() applies to stdscr only; the clock stands still while the
       box is up. */
    wgetch(w);
    delwin(w);
    /* Deleting a window does not restore what it covered. Marking stdscr as changed makes the
       caller's refresh repaint it. */
    touchwin(stdscr);
}

int main(void) {
    FIELD *fields[nfields + 1];
    FORM *form;
    int ch, insert = 1;

    setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    init_pair(2, COLOR_RED, COLOR_WHITE);
    init_pair(3, COLOR_BLACK, COLOR_CYAN);
    init_pair(4, COLOR_BLACK, COLOR_WHITE);
    bkgd(COLOR_PAIR(1));
    attron(COLOR_PAIR(2));
    mvhline(0, 0, ' ', COLS);
    mvaddstr(0, 2, "Peer Entry Screen");
    attroff(COLOR_PAIR(2));
    box(stdscr, 0, 0);
    for (int i = 0; i < nfields; ++i) {
        mvaddstr(4 + 2 * i, 6, labels[i]);
        fields[i] = new_field(1, 30, 4 + 2 * i, 20, 0, 0);
        set_field_back(fields[i], COLOR_PAIR(4));
        /* Without this, filling a field would carry the cursor on to the next one. */
        field_opts_off(fields[i], O_AUTOSKIP);
    }
    fields[nfields] = NULL;
    form = new_form(fields);
    post_form(form);
    show_clock();
    refresh();

    for (;;) {
        timeout(ms_to_second());
        ch = getch();
        if (ch == ERR) {
            int y, x;
            /* Keeps the cursor in the field being edited across the clock update. */
            getyx(stdscr, y, x);
            show_clock();
            move(y, x);
            refresh();
            continue;
        }
        switch (ch) {
        case KEY_F(10): goto done;
        case KEY_F(1): help(); break;
        case KEY_DOWN: form_driver(form, REQ_NEXT_FIELD); break;
        case KEY_UP: form_driver(form, REQ_PREV_FIELD); break;
        case KEY_LEFT: form_driver(form, REQ_LEFT_CHAR); break;
        case KEY_RIGHT: form_driver(form, REQ_RIGHT_CHAR); break;
        case KEY_BACKSPACE:
        case 127:
        case 8: form_driver(form, REQ_DEL_PREV); break;
        case KEY_IC:
            insert = !insert;
            form_driver(form, insert ? REQ_INS_MODE : REQ_OVL_MODE);
            curs_set(insert ? 1 : 2);
            break;
        default: form_driver(form, ch); break;
        }
        refresh();
    }
done:
    /* The order matters: fields can be freed only once the form has let go of them. */
    unpost_form(form);
    free_form(form);
    for (int i = 0; i < nfields; ++i)
        free_field(fields[i]);
    endwin();
    return 0;
}
