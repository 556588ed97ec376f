// The VT side of the POSIX back end: what the terminal shows, and the bytes
// that make it show the model.
//
// Sequences sent. ESC is 0x1B, and CSI is ESC "[". Numbers are decimal and
// 1-based, and left out where they are 1:
//   CSI row ; column H   CUP  cursor to a position (CSI row H for column 1)
//   CSI n C, CSI n D     CUF, CUB  cursor right, left n columns
//   ESC D, ESC M         IND, RI  cursor down, up one row, in the same column
//                        (never from the bottom or top row, where they scroll)
//   CR, BS               cursor to column 0 of its row, one column left
//   LF                   down one row: at the bottom row, the one way to
//                        scroll the screen up into its scrollback
//   CR LF                a new line where the tty may not add the CR
//                        (after an interrupt only)
//   CSI K                EL  erase from the cursor to the end of its row
//   CSI J                ED  erase from the cursor to the end of the screen,
//                        never from the top-left: a terminal may keep a
//                        screen erased whole in its scrollback
//   ESC \, CAN           ST, CAN  end a control string, cancel an escape
//                        sequence (after an interrupt only)
// Nothing else: no colour, no mode, no query, so nothing is ever read back.
#include "console/terminal.h"

#include <algorithm>
#include <cstdlib>

namespace {

// ---- Sequences --------------------------------------------------------------

void put_number(Bytes& out, int number) {
    char digits[11];
    put(out, digits, format_decimal(number, digits));
}

// CSI n final, with n left out when it is 1.
void put_control(Bytes& out, int number, char final) {
    put(out, "\x1b[", 2);
    if (number != 1) {
        put_number(out, number);
    }
    put_byte(out, final);
}

// CUP to a 0-based position.
void put_position(Bytes& out, int x, int y) {
    put(out, "\x1b[", 2);
    if (x != 0 || y != 0) {
        put_number(out, y + 1);
    }
    if (x != 0) {
        put_byte(out, ';');
        put_number(out, x + 1);
    }
    put_byte(out, 'H');
}

// A screen cell in UTF-8: nothing for the right half of a wide character.
void put_cell(Bytes& out, char32_t cell) {
    if (cell != RIGHT_HALF) {
        char utf8[4];
        put(out, utf8, encode_utf8(cell, utf8));
    }
}

// ---- The view ---------------------------------------------------------------

// What the terminal shows is no longer what the view took from the model,
// row for row: every row is looked at again.
void fill_view(TerminalBackEnd& back_end, char32_t cell) {
    for (ScreenRow& row : back_end.view.cells) {
        row.fill(cell);
    }
    back_end.screen.changed_rows.set();
}

void start_view(TerminalBackEnd& back_end, int columns, int rows) {
    TerminalView& view = back_end.view;
    view.columns = columns;
    view.rows = rows;
    view.top = 0;
    forget_terminal_view(back_end);
}

// Moves the terminal's cursor to (x, y) of the window. Farther than one row
// from where it stands, or from a column nobody knows, it is a CUP. Closer,
// a relative move is never longer:
//   - one row down or up: IND or RI. The target is inside the window, so
//     they never scroll.
//   - then along the row: CR to column 0, BS one to the left, else CUF or CUB.
void move_to(TerminalView& view, int x, int y, Bytes& out) {
    int from_x = view.cursor_x;
    int from_y = view.cursor_y;
    if (from_x == x && from_y == y) {
        return;
    }
    if (from_x == UNKNOWN_COLUMN || std::abs(y - from_y) > 1) {
        put_position(out, x, y);
    } else {
        if (y != from_y) {
            put_byte(out, '\x1b');
            put_byte(out, y > from_y ? 'D' : 'M');
        }
        if (x == 0 && from_x != 0) {
            put_byte(out, '\r');
        } else if (x == from_x - 1) {
            put_byte(out, '\b');
        } else if (x != from_x) {
            put_control(out, std::abs(x - from_x), x > from_x ? 'C' : 'D');
        }
    }
    view.cursor_x = x;
    view.cursor_y = y;
}

// Line feeds at the terminal's bottom row: each scrolls its top row up into
// its scrollback, and a blank row comes up under it.
void feed_lines(TerminalView& view, int count, Bytes& out) {
    move_to(view, 0, view.rows - 1, out);
    for (int i = 0; i < count; ++i) {
        put_byte(out, '\n');
    }
}

// A gap of this many unchanged cells or fewer is written over again: a CUF
// over it would cost about as many bytes.
constexpr int SHORT_GAP = 3;

// Brings window row y up to date with its model row. It writes the cells
// that differ, through short gaps of unchanged ones. Past the row's last
// character, what the terminal may show there is erased, with CSI K.
void paint_row(TerminalBackEnd& back_end, int y, Bytes& out) {
    TerminalView& view = back_end.view;
    bool erase_right = view.outside_unknown && view.columns > SCREEN_COLUMNS;
    // Most rows of most frames have not changed since the terminal showed them.
    std::size_t row = static_cast<std::size_t>(view.top + y);
    if (!back_end.screen.changed_rows[row] && !erase_right) {
        return;
    }
    back_end.screen.changed_rows[row] = false;
    const ScreenRow& model_row = back_end.screen.cells[row];
    ScreenRow& shown = view.cells[y];
    int columns = shown_columns(view.columns);
    // What the row must show: the model's, a wide character cut by the
    // right edge as a blank.
    ScreenRow wanted = model_row;
    wanted[columns - 1] = shown_cell(model_row, columns - 1, view.columns);
    // Past the row's last character, anything the terminal shows is erased.
    bool erase = erase_right;
    int text_end = columns;
    for (; text_end > 0 && wanted[text_end - 1] == BLANK; --text_end) {
        erase = erase || shown[text_end - 1] != BLANK;
        shown[text_end - 1] = BLANK;
    }
    // Each run of cells that differ goes out, through gaps of up to 3
    // unchanged cells: writing them again is no longer than moving over them.
    for (int x = 0; x < text_end;) {
        if (wanted[x] == shown[x]) {
            ++x;
            continue;
        }
        if (wanted[x] == RIGHT_HALF) {
            --x;  // a wide character goes out whole
        }
        int end = x + 1;
        for (int next = end; next < text_end && next - end <= SHORT_GAP; ++next) {
            if (wanted[next] != shown[next]) {
                end = next + 1;
            }
        }
        if (end < columns && wanted[end] == RIGHT_HALF) {
            ++end;
        }
        move_to(view, x, y, out);
        for (; x < end; ++x) {
            put_cell(out, wanted[x]);
            shown[x] = wanted[x];
        }
        // A character in the last column leaves the cursor waiting to wrap,
        // which terminals treat differently: its column is unknown.
        view.cursor_x = end >= view.columns ? UNKNOWN_COLUMN : end;
    }
    if (erase) {
        move_to(view, text_end, y, out);
        put(out, "\x1b[K", 3);
    }
}

// Brings the whole window up to date, and leaves the cursor at `end`. The
// row of `end` goes last, so that the frame most often ends where the
// cursor waits, with no move. Below the model the view keeps no cells: what
// may be there is erased.
void paint_window(TerminalBackEnd& back_end, Position end, Bytes& out) {
    TerminalView& view = back_end.view;
    int rows = shown_rows(view.top, view.rows);
    for (int y = 0; y < rows; ++y) {
        if (y != end.y) {
            paint_row(back_end, y, out);
        }
    }
    if (view.outside_unknown && view.rows > rows) {
        move_to(view, 0, rows, out);
        put(out, "\x1b[J", 3);
    }
    if (end.y < rows) {
        paint_row(back_end, end.y, out);
    }
    move_to(view, end.x, end.y, out);
    view.outside_unknown = false;
}

// Moves the window's top down to `top` with line feeds at the terminal's
// bottom row, which scroll its top rows into its scrollback. The view's
// rows move up with them; the rows that come up are blank.
//   lines = min(top - view.top, rows)
// After as many lines as it has rows, a window shows nothing it showed.
void scroll_by_line_feeds(TerminalBackEnd& back_end, int top, Bytes& out) {
    TerminalView& view = back_end.view;
    int lines = std::min(top - view.top, view.rows);
    feed_lines(view, lines, out);
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        int from = row + lines;
        if (from < SCREEN_ROWS && from < view.rows) {
            view.cells[row] = view.cells[from];
        } else {
            view.cells[row].fill(BLANK);
        }
    }
    view.top = top;
    back_end.screen.changed_rows.set();
}

// Everything on the terminal goes up into its scrollback: newlines at the
// bottom row, as many as it has rows.
void scroll_everything_away(TerminalBackEnd& back_end, Bytes& out) {
    TerminalView& view = back_end.view;
    view.cursor_x = UNKNOWN_COLUMN;  // where the terminal's is, nobody knows
    feed_lines(view, view.rows, out);
    fill_view(back_end, BLANK);
    view.top = window_top(back_end.screen, view.rows);
    view.outside_unknown = false;
    back_end.scrolled_away = true;
}

}  // namespace

void forget_terminal_view(TerminalBackEnd& back_end) {
    TerminalView& view = back_end.view;
    fill_view(back_end, UNKNOWN_CELL);
    view.cursor_x = UNKNOWN_COLUMN;
    view.cursor_y = 0;
    view.outside_unknown = true;
}

void start_terminal_back_end(TerminalBackEnd& back_end, int columns, int rows) {
    reset_screen(back_end.screen);
    start_view(back_end, columns, rows);
    back_end.scrolled_away = false;
}

void terminal_scroll_away(TerminalBackEnd& back_end, Bytes& out) {
    if (!back_end.scrolled_away) {
        scroll_everything_away(back_end, out);
    }
}

void terminal_present(TerminalBackEnd& back_end, Bytes& out) {
    terminal_scroll_away(back_end, out);
    const Screen& screen = back_end.screen;
    TerminalView& view = back_end.view;
    // The window only moves down: a taller terminal comes with a repaint,
    // which starts the view at the top the window rule gives.
    int top = window_top(screen, view.rows);
    // Has it moved down? Then first what scrolls away, as the window shows
    // it, with the cursor on the bottom row; then the line feeds. So the
    // scrollback gets those rows as they were.
    if (top > view.top) {
        paint_window(back_end, {0, view.rows - 1}, out);
        scroll_by_line_feeds(back_end, top, out);
    }
    // Now the window at its top, row by row, and the cursor where it waits.
    paint_window(back_end, resting_cursor(screen, view.top, view.columns, view.rows), out);
}

void terminal_repaint(TerminalBackEnd& back_end, int columns, int rows, bool continued,
                      Bytes& out) {
    TerminalView& view = back_end.view;
    int grown = rows - view.rows;
    start_view(back_end, columns, rows);
    if (continued) {
        scroll_everything_away(back_end, out);
    } else if (grown > 0) {
        feed_lines(view, grown, out);
    }
    view.top = window_top(back_end.screen, rows);
    terminal_present(back_end, out);
}

void terminal_interrupt(TerminalBackEnd& back_end, Bytes& out) {
    terminal_scroll_away(back_end, out);
    TerminalView& view = back_end.view;
    // The terminal's parser may be anywhere in a sequence or a character
    // that lost its end. ST ends a control string: ESC, then the echo's "^",
    // starts one (PM). CAN cancels an escape sequence. A blank at home ends a
    // character cut short, where the repaint covers it.
    put(out, "\x1b\\\x18\x1b[H ", 7);
    forget_terminal_view(back_end);
    terminal_present(back_end, out);
    int row = window_row_under_drawing(back_end.screen, view.top);
    put_position(out, 0, std::min(row, view.rows - 1));
    if (row >= view.rows) {
        put(out, "\r\n", 2);  // CR LF: the tty may not add the CR
    }
    view.cursor_x = UNKNOWN_COLUMN;
}
