// The VT side of the POSIX back end: what the terminal shows, and the bytes
// that make it show the model.
//
// Sequences sent (ESC is 0x1B, CSI is ESC "["; numbers in decimal, 1-based,
// and left out where they are 1):
//   CSI row ; column H   CUP  cursor to a position (CSI row H for column 1)
//   CSI n A, CSI n B     CUU, CUD  cursor up, down n rows
//   CSI n C, CSI n D     CUF, CUB  cursor right, left n columns
//   ESC D, ESC M         IND, RI  cursor down, up one row, in the same column
//                        (never from the bottom or top row, where they scroll)
//   BS                   cursor left one column
//   LF                   down one row: to column 0 of the next row where the
//                        line discipline adds the CR; at the bottom row, the
//                        one way to scroll the screen up into its scrollback
//   CR LF                the same where it does not (after an interrupt only)
//   CSI K                EL  erase from the cursor to the end of its row
//   CSI J                ED  erase from the cursor to the end of the screen
//   CSI H CSI 2 J        CUP, ED  erase the whole screen
//   ESC \, CAN           ST, CAN  end a control string, cancel an escape
//                        sequence (after an interrupt only)
// Nothing else: no colour, no mode, no query, so nothing is ever read back.
//
// A frame goes through the changed rows from the top, and writes each as
// runs of changed cells. A hop between runs takes the shortest of four
// ways (put_move), each measured by writing it. The run that ends where
// the cursor is to wait goes last, so that the frame ends without a move. Between frames the cursor waits where resting_cursor (window.h)
// puts it, never where the echo of "^C" would wrap.
#include "console/terminal_view.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "console/window.h"

namespace {

// ---- Sequences --------------------------------------------------------------

constexpr char ESC = '\x1b';

// The longest CSI n final, and the longest CUP, with numbers of 10 digits.
constexpr std::size_t LONGEST_CONTROL = 13;
constexpr std::size_t LONGEST_POSITION = 24;
// No move is longer than a CUP on a terminal of up to 999 rows and columns.
// A way that repeats a byte more often than this is never tried.
constexpr int LONGEST_MOVE = 10;
// Room for any move that is tried: a CUP, two CSI sequences, or one and
// LONGEST_MOVE backspaces or line feeds. A CSI sequence is put only where
// there is room for the longest one.
constexpr std::size_t MOVE_CAPACITY =
    std::max({LONGEST_POSITION, 2 * LONGEST_CONTROL, LONGEST_CONTROL + LONGEST_MOVE});
// The bytes of CSI K. Writing blanks to the end of a row is shorter up to
// this many.
constexpr int ERASE_LINE_LENGTH = 3;

// Writes a non-negative number in decimal to out (room for 10 digits);
// returns how many digits.
std::size_t format_number(char* out, int number) {
    std::size_t count = 1;
    for (long long power = 10; power <= number; power *= 10) {
        ++count;
    }
    for (std::size_t i = count; i > 0; --i) {
        out[i - 1] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    return count;
}

// CSI n final, with n left out when it is 1.
void put_control(Bytes& bytes, int number, char final) {
    char* out = room_for(bytes, LONGEST_CONTROL);
    // A buffer without a flush (a move being tried) is made big enough: a sequence cut short there
    // would look like the shortest move.
    assert(out != nullptr);
    if (out == nullptr) {
        return;
    }
    std::size_t length = 0;
    out[length++] = ESC;
    out[length++] = '[';
    if (number != 1) {
        length += format_number(out + length, number);
    }
    out[length++] = final;
    bytes.length += length;
}

// CUP to a 0-based position.
void put_position(Bytes& bytes, int x, int y) {
    char* out = room_for(bytes, LONGEST_POSITION);
    assert(out != nullptr);  // as in put_control
    if (out == nullptr) {
        return;
    }
    std::size_t length = 0;
    out[length++] = ESC;
    out[length++] = '[';
    if (x != 0 || y != 0) {
        length += format_number(out + length, y + 1);
    }
    if (x != 0) {
        out[length++] = ';';
        length += format_number(out + length, x + 1);
    }
    out[length++] = 'H';
    bytes.length += length;
}

// A screen cell in UTF-8: nothing for the right half of a wide character.
void put_cell(Bytes& bytes, char32_t cell) {
    if (cell < 0x80) {
        if (cell != RIGHT_HALF) {
            put_byte(bytes, static_cast<char>(cell));
        }
    } else {
        char utf8[4];
        put(bytes, utf8, encode_utf8(cell, utf8));
    }
}

void put_repeated(Bytes& bytes, char byte, int count) {
    for (int i = 0; i < count; ++i) {
        put_byte(bytes, byte);
    }
}

// CUU or CUD (IND or RI, a byte shorter, for one row), then CUF or CUB.
inline void put_relative(Bytes& bytes, int from_x, int from_y, int x, int y) {
    if (y == from_y + 1 || y == from_y - 1) {
        put(bytes, y > from_y ? "\033D" : "\033M", 2);
    } else if (y != from_y) {
        put_control(bytes, y < from_y ? from_y - y : y - from_y, y < from_y ? 'A' : 'B');
    }
    if (x != from_x) {
        put_control(bytes, x < from_x ? from_x - x : x - from_x, x < from_x ? 'D' : 'C');
    }
}

// ---- The view ---------------------------------------------------------------

// The cells of the terminal's row that show a model row.
const ScreenRow& model_row_of(const Screen& screen, const TerminalView& view, int row) {
    return screen.cells[view.top + row];
}

// The cursor's column after writing up to column x. A character written into
// the last column leaves the cursor waiting to wrap, which terminals treat
// differently, so the column counts as unknown.
int column_after(const TerminalView& view, int x) {
    return x >= view.columns ? UNKNOWN_COLUMN : x;
}

// Writes the shortest of these ways from (from_x, from_y) to (x, y): a CUP;
// CUU or CUD (IND or RI for one row), then CUF or CUB; the same with
// backspaces to the left; line feeds, then CUF. From an unknown column,
// only the CUP.
void put_move(Bytes& out, const TerminalView& view, int from_x, int from_y, int x, int y) {
    if (from_x == x && from_y == y) {
        return;
    }
    char data[2][MOVE_CAPACITY];
    Bytes best = bytes_over(data[0]);
    Bytes way = bytes_over(data[1]);
    put_position(best, x, y);
    std::size_t best_cost = best.length;
    // Keeps way as best if the terminal receives fewer bytes of it: where
    // the line discipline turns "\n" into CR LF, each of its line feeds is
    // two. Empties way for the next.
    auto keep_shorter = [&](int line_feeds) {
        std::size_t cost = way.length + (view.line_feed_returns ? line_feeds : 0);
        if (cost < best_cost) {
            std::swap(best, way);
            best_cost = cost;
        }
        way.length = 0;
    };
    if (from_x != UNKNOWN_COLUMN) {
        put_relative(way, from_x, from_y, x, y);
        keep_shorter(0);
        if (x < from_x && from_x - x <= LONGEST_MOVE) {
            put_relative(way, x, from_y, x, y);
            put_repeated(way, '\b', from_x - x);
            keep_shorter(0);
        }
        // Never from the bottom row, where a line feed scrolls: y is on
        // the terminal, so below from_y is never it.
        if (view.line_feed_returns && y > from_y && y - from_y <= LONGEST_MOVE) {
            put_repeated(way, '\n', y - from_y);
            put_relative(way, 0, y, x, y);
            keep_shorter(y - from_y);
        }
    }
    put(out, best.data, best.length);
}

void send_cursor(TerminalView& view, Bytes& out, int x, int y) {
    put_move(out, view, view.cursor_x, view.cursor_y, x, y);
    view.cursor_x = x;
    view.cursor_y = y;
}

// ---- Changed cells ----------------------------------------------------------

// One row of a frame: the cells the terminal should show, and which of them
// differ from what it shows, in [first, last).
struct RowChanges {
    // The model's row, or a copy of it where the edge cuts a wide character.
    const ScreenRow* wanted;
    ScreenRow cut;
    bool changed[SCREEN_COLUMNS];
    int first;
    int last;
};

// Finds the cells of a row that differ from what the terminal shows; a wide
// character among them always goes out whole. False when there are none.
bool find_changes(const Screen& screen, const TerminalView& view, int row, RowChanges& changes) {
    int columns = shown_columns(view.columns);
    const ScreenRow& shown = view.cells[row];
    // What the terminal should show: the model's row, but with a wide
    // character that the right edge cuts shown as a blank.
    changes.wanted = &model_row_of(screen, view, row);
    char32_t edge = shown_cell(*changes.wanted, columns - 1, view.columns);
    if (edge != (*changes.wanted)[columns - 1]) {
        changes.cut = *changes.wanted;
        changes.cut[columns - 1] = edge;
        changes.wanted = &changes.cut;
    }
    const ScreenRow& wanted = *changes.wanted;
    // The columns the model may have changed since the terminal last showed
    // the row, narrowed to those that really differ from what it shows.
    Columns range = changed_columns(screen, view.top + row, view.shown_versions[row], view.columns);
    int first = range.first;
    int last = range.last;
    while (first < last && wanted[first] == shown[first]) {
        ++first;
    }
    while (last > first && wanted[last - 1] == shown[last - 1]) {
        --last;
    }
    for (int x = first; x < last; ++x) {
        changes.changed[x] = wanted[x] != shown[x];
    }
    // A wide character goes out whole: its two cells both, at either end of
    // the range and inside it.
    if (first < last) {
        Columns whole = whole_characters(wanted, {first, last}, columns);
        changes.changed[whole.first] = changes.changed[whole.last - 1] = true;
        first = whole.first;
        last = whole.last;
    }
    for (int x = first + 1; x < last; ++x) {
        if (wanted[x] == RIGHT_HALF && (changes.changed[x] || changes.changed[x - 1])) {
            changes.changed[x] = changes.changed[x - 1] = true;
        }
    }
    changes.first = first;
    changes.last = last;
    return first < last;
}

// Where an erase to the end of the row replaces the changes from there on:
// at the first change past the row's last character, when the blanks to
// write from there are more than the erase's bytes, or whenever what lies
// outside the model, right of it, must be erased. Returns the column, or -1
// for no erase.
int erase_column(const RowChanges& changes, int columns, bool erase_outside) {
    // Most often the last change is a character: then no change is a blank
    // past the row's last character.
    const ScreenRow& wanted = *changes.wanted;
    if (!erase_outside && wanted[changes.last - 1] != BLANK) {
        return -1;
    }
    int end = columns;
    while (end > 0 && wanted[end - 1] == BLANK) {
        --end;
    }
    int first_blank = end > changes.first ? end : changes.first;
    while (first_blank < changes.last && !changes.changed[first_blank]) {
        ++first_blank;
    }
    if (first_blank >= changes.last) {
        return erase_outside ? columns : -1;
    }
    int last_blank = changes.last - 1;
    while (!changes.changed[last_blank]) {
        --last_blank;
    }
    bool pays = last_blank - first_blank + 1 > ERASE_LINE_LENGTH;
    return erase_outside || pays ? first_blank : -1;
}

// ---- Runs -------------------------------------------------------------------

// Cells [first, last) of a terminal row, written from the model; then maybe
// the rest of the row erased.
struct Run {
    int row;
    int first;
    int last;
    bool erase_line;
};

// The working state of one present, on its stack: where the cursor must
// end, and the run that ends there, held back until the last.
struct Frame {
    const Screen& screen;
    TerminalView& view;
    Bytes& out;
    int end_x;
    int end_y;
    Run final_run;
    bool has_final_run;
};

void send_run(Frame& frame, const Run& run) {
    TerminalView& view = frame.view;
    send_cursor(view, frame.out, run.first, run.row);
    const ScreenRow& model_row = model_row_of(frame.screen, view, run.row);
    for (int x = run.first; x < run.last; ++x) {
        char32_t cell = shown_cell(model_row, x, view.columns);
        view.cells[run.row][x] = cell;
        put_cell(frame.out, cell);
    }
    view.cursor_x = column_after(view, run.last);
    if (run.erase_line) {
        put(frame.out, "\x1b[K", 3);
        for (int x = run.last; x < shown_columns(view.columns); ++x) {
            view.cells[run.row][x] = BLANK;
        }
    }
}

void add_run(Frame& frame, const Run& run) {
    if (run.row == frame.end_y && run.last == frame.end_x && !frame.has_final_run) {
        frame.final_run = run;
        frame.has_final_run = true;
    } else {
        send_run(frame, run);
    }
}

// The runs of a row, and with erase_outside, the erase of what lies right of
// the model on it.
void add_row(Frame& frame, int row, bool erase_outside) {
    RowChanges changes;
    if (!find_changes(frame.screen, frame.view, row, changes) && !erase_outside) {
        return;
    }
    int erase_from = erase_column(changes, shown_columns(frame.view.columns), erase_outside);
    // Only [first, last) of changed[] is set; an erase may start past it.
    int end = erase_from >= 0 && erase_from < changes.last ? erase_from : changes.last;
    for (int x = changes.first; x < end;) {
        if (!changes.changed[x]) {
            ++x;
            continue;
        }
        int first = x;
        while (x < end && changes.changed[x]) {
            ++x;
        }
        add_run(frame, {row, first, x, false});
    }
    if (erase_from >= 0) {
        add_run(frame, {row, erase_from, erase_from, true});
    }
}

// Brings the view's window up to date, ending with the cursor at (end_x,
// end_y). With erase_outside, also erases what lies outside the model,
// right of it and below it, unless the view knows it to be blank.
void present_window(const Screen& screen, TerminalView& view, Bytes& out, int end_x, int end_y,
                    bool erase_outside) {
    Frame frame = {screen, view, out, end_x, end_y, {}, false};
    erase_outside = erase_outside && view.outside_unknown;
    bool erase_outside_right = erase_outside && view.columns > SCREEN_COLUMNS;
    int rows = shown_rows(view.top, view.rows);
    const std::uint32_t* versions = screen.row_versions + view.top;
    for (int row = 0; row < rows; ++row) {
        // Most rows of most frames are as the terminal shows them already.
        if (view.shown_versions[row] != versions[row] || erase_outside_right) {
            add_row(frame, row, erase_outside_right);
        }
    }
    if (erase_outside && view.rows > rows) {
        send_cursor(view, out, 0, rows);
        put(out, "\x1b[J", 3);
    }
    if (frame.has_final_run) {
        send_run(frame, frame.final_run);
    }
    send_cursor(view, out, end_x, end_y);
    std::memcpy(view.shown_versions, versions, sizeof *versions * rows);
}

// Moves the window's top down to where the window rule puts it, with line
// feeds at the terminal's bottom row, which scroll its top rows into its
// scrollback.
void scroll_window(const Screen& screen, TerminalView& view, Bytes& out) {
    int top = window_top(screen, view.rows);
    int lines = scrolled_lines(view.top, top, view.rows);
    put_repeated(out, '\n', lines);
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        int from = row + lines;
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            char32_t cell = BLANK;
            if (from < SCREEN_ROWS && from < view.rows) {
                cell = view.cells[from][x];
            } else if (from < view.rows && view.outside_unknown) {
                cell = UNKNOWN_CELL;
            }
            view.cells[row][x] = cell;
        }
        view.shown_versions[row] =
            from < SCREEN_ROWS && from < view.rows ? view.shown_versions[from] : 0;
    }
    if (view.line_feed_returns) {
        view.cursor_x = 0;
    }
    view.top = top;
}

void fill_view(TerminalView& view, char32_t cell) {
    for (auto& row : view.cells) {
        for (char32_t& each : row) {
            each = cell;
        }
    }
    for (std::uint32_t& version : view.shown_versions) {
        version = 0;
    }
}

// Erases the whole terminal, which then stands for the model's window.
void erase_view(const Screen& screen, TerminalView& view, Bytes& out) {
    put(out, "\x1b[H\x1b[2J", 7);
    fill_view(view, BLANK);
    view.top = window_top(screen, view.rows);
    view.cursor_x = 0;
    view.cursor_y = 0;
    view.outside_unknown = false;
}

}  // namespace

void start_view(TerminalView& view, int columns, int rows, bool line_feed_returns) {
    view.columns = columns;
    view.rows = rows;
    view.line_feed_returns = line_feed_returns;
    view.top = 0;
    forget_view(view);
}

void forget_view(TerminalView& view) {
    fill_view(view, UNKNOWN_CELL);
    view.cursor_x = UNKNOWN_COLUMN;
    view.cursor_y = 0;
    view.outside_unknown = true;
}

void scroll_away(const Screen& screen, TerminalView& view, Bytes& out) {
    put_position(out, 0, view.rows - 1);
    put_repeated(out, '\n', view.rows);
    fill_view(view, BLANK);
    view.top = window_top(screen, view.rows);
    view.cursor_x = 0;
    view.cursor_y = view.rows - 1;
    view.outside_unknown = false;
}

void restart_view(const Screen& screen, TerminalView& view, int columns, int rows,
                  bool line_feed_returns, bool resized, Bytes& out) {
    bool erase = resized || columns != view.columns || rows != view.rows;
    start_view(view, columns, rows, line_feed_returns);
    if (erase) {
        erase_view(screen, view, out);
    } else {
        view.top = window_top(screen, view.rows);
    }
}

void present(const Screen& screen, TerminalView& view, Bytes& out) {
    int top = window_top(screen, view.rows);
    if (top < view.top) {
        // Only a taller terminal can see higher up; it shows nothing known there.
        view.top = top;
        forget_view(view);
    }
    if (top > view.top) {
        // First what scrolls away, as the terminal would have shown it, and
        // nothing else: what lies outside the model, if nobody knows it, is
        // erased before it goes into the scrollback.
        present_window(screen, view, out, 0, view.rows - 1, true);
        view.outside_unknown = false;
        scroll_window(screen, view, out);
    }
    Position end = resting_cursor(screen, view.top, view.columns, view.rows);
    present_window(screen, view, out, end.x, end.y, true);
    view.outside_unknown = false;
}

void present_after_interrupt(const Screen& screen, TerminalView& view, Bytes& out) {
    // The terminal's parser may be anywhere in a sequence or a character
    // that lost its end. ST ends a control string (ESC then the echo's "^"
    // starts one, PM), CAN cancels an escape sequence, and a blank at home
    // ends a character cut short where the repaint covers it.
    put(out, "\x1b\\\x18\x1b[H ", 7);
    forget_view(view);
    present(screen, view, out);
    int row = window_row_under_drawing(screen, view.top);
    put_position(out, 0, std::min(row, view.rows - 1));
    if (row >= view.rows) {
        put(out, "\r\n", 2);  // CR LF: the tty may not add the CR
    }
    view.cursor_x = UNKNOWN_COLUMN;
}
