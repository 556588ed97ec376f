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
//   CR LF                the same where it does not (exit sequence only)
//   CSI K                EL  erase from the cursor to the end of its row
//   CSI J                ED  erase from the cursor to the end of the screen
//   CSI H CSI 2 J        CUP, ED  erase the whole screen
// Nothing else: no colour, no mode, no query, so nothing is ever read back.
//
// A frame goes through the changed rows from the top, and writes each as
// runs of changed cells. A hop between runs takes the shortest of four
// ways (put_move), each measured by writing it. The run that leaves the
// cursor where the model has it goes last, so that the frame ends without a
// move. Between frames the cursor never waits in the last column (see
// last_resting_column).
#include "console/terminal_view.h"

#include <cstring>
#include <utility>

namespace {

// ---- Sequences --------------------------------------------------------------

constexpr char ESC = '\x1b';

// The longest CSI n final, and the longest CUP, with numbers of 10 digits.
constexpr std::size_t LONGEST_CONTROL = 13;
constexpr std::size_t LONGEST_POSITION = 24;
// No move is longer than a CUP on a terminal of up to 999 rows and columns.
// A way that repeats a byte more often than this is never tried.
constexpr int LONGEST_MOVE = 10;
// Room for any move that is tried: two CSI sequences, or one and
// LONGEST_MOVE backspaces or line feeds.
constexpr std::size_t MOVE_CAPACITY = 2 * LONGEST_CONTROL + 6;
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

int clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

// Where the cursor may wait between frames. The tty echoes a control
// character ("^C" for Ctrl-C) as two cells from the cursor; from the last
// column the second would wrap onto the next row, or scroll the whole
// terminal at the bottom one. So the cursor never waits in the last column,
// and on a terminal one column wide, where the echo wraps anyway, never on
// the bottom row; the exit sequence then mends the cell it wraps to.
int last_resting_column(const TerminalView& view) {
    return view.columns >= 2 ? view.columns - 2 : 0;
}

int last_resting_row(const TerminalView& view) {
    return view.columns == 1 && view.rows >= 2 ? view.rows - 2 : view.rows - 1;
}

int visible_columns(const TerminalView& view) {
    return view.columns < SCREEN_COLUMNS ? view.columns : SCREEN_COLUMNS;
}

// Terminal rows that show model rows.
int visible_rows(const TerminalView& view) {
    int below_top = SCREEN_ROWS - view.top;
    int rows = view.rows < below_top ? view.rows : below_top;
    return rows > 0 ? rows : 0;
}

// What the terminal should show at a cell of its row.
char32_t wanted_cell(const Screen& screen, const TerminalView& view, int row, int x) {
    char32_t cell = screen.cells[view.top + row][x];
    // A wide character cut by the terminal's right edge shows as a blank.
    if (x == visible_columns(view) - 1 && cell != RIGHT_HALF && display_width(cell) == 2) {
        return BLANK;
    }
    return cell;
}

// The cursor's column after writing up to column x. A character written into
// the last column leaves the cursor waiting to wrap, which terminals treat
// differently, so the column counts as unknown.
int column_after(const TerminalView& view, int x) {
    return x >= view.columns ? -1 : x;
}

// Writes the shortest of these ways from (from_x, from_y) to (x, y): a CUP;
// CUU or CUD (IND or RI for one row), then CUF or CUB; the same with
// backspaces to the left; line feeds, then CUF. From an unknown column
// (from_x < 0), only the CUP.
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
    if (from_x >= 0) {
        put_relative(way, from_x, from_y, x, y);
        keep_shorter(0);
        if (x < from_x && from_x - x <= LONGEST_MOVE) {
            put_relative(way, x, from_y, x, y);
            put_repeated(way, '\b', from_x - x);
            keep_shorter(0);
        }
        // Down onto the bottom row at most: a line feed from there scrolls.
        bool line_feeds_go = view.line_feed_returns && y < view.rows;
        if (line_feeds_go && y > from_y && y - from_y <= LONGEST_MOVE) {
            put_repeated(way, '\n', y - from_y);
            put_relative(way, 0, y, x, y);
            keep_shorter(y - from_y);
        }
    }
    put(out, best.data, best.length);
}

void move_cursor_to(TerminalView& view, Bytes& out, int x, int y) {
    put_move(out, view, view.cursor_x, view.cursor_y, x, y);
    view.cursor_x = x;
    view.cursor_y = y;
}

// ---- Changed cells ----------------------------------------------------------

// One row of a frame: the cells the terminal should show, and which of them
// differ from what it shows, in [first, last).
struct RowChanges {
    // The model's row, or a copy of it where the edge cuts a wide character.
    const char32_t* wanted;
    char32_t cut[SCREEN_COLUMNS];
    bool changed[SCREEN_COLUMNS];
    int first;
    int last;
};

// Finds the cells of a row that differ from what the terminal shows; a wide
// character among them always goes out whole. False when there are none.
bool find_changes(const Screen& screen, const TerminalView& view, int row, RowChanges& changes) {
    int columns = visible_columns(view);
    int model_row = view.top + row;
    const char32_t* shown = view.cells[row];
    const char32_t* wanted = screen.cells[model_row];
    char32_t edge = wanted_cell(screen, view, row, columns - 1);
    if (edge != wanted[columns - 1]) {
        std::memcpy(changes.cut, wanted, sizeof(char32_t) * columns);
        changes.cut[columns - 1] = edge;
        wanted = changes.cut;
    }
    changes.wanted = wanted;
    int first = 0;
    int last = columns;
    const Screen::ChangeSpan& span = screen.change_spans[model_row];
    if (view.shown_versions[row] == span.since) {
        first = span.first;
        last = span.last < columns ? span.last : columns;
    }
    while (first < last && wanted[first] == shown[first]) {
        ++first;
    }
    while (last > first && wanted[last - 1] == shown[last - 1]) {
        --last;
    }
    last = last > first ? last : first;
    for (int x = first; x < last; ++x) {
        changes.changed[x] = wanted[x] != shown[x];
    }
    if (first > 0 && first < last && wanted[first] == RIGHT_HALF) {
        changes.changed[--first] = true;
    }
    if (last < columns && first < last && wanted[last] == RIGHT_HALF) {
        changes.changed[last++] = true;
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
    if (!erase_outside && changes.wanted[changes.last - 1] != BLANK) {
        return -1;
    }
    int end = columns;
    while (end > 0 && changes.wanted[end - 1] == BLANK) {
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
    move_cursor_to(view, frame.out, run.first, run.row);
    for (int x = run.first; x < run.last; ++x) {
        char32_t cell = wanted_cell(frame.screen, view, run.row, x);
        view.cells[run.row][x] = cell;
        put_cell(frame.out, cell);
    }
    view.cursor_x = column_after(view, run.last);
    if (run.erase_line) {
        put(frame.out, "\x1b[K", 3);
        for (int x = run.last; x < visible_columns(view); ++x) {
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
    int erase_from = erase_column(changes, visible_columns(frame.view), erase_outside);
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
    int rows = visible_rows(view);
    const std::uint32_t* versions = screen.row_versions + view.top;
    for (int row = 0; row < rows; ++row) {
        // Most rows of most frames are as the terminal shows them already.
        if (view.shown_versions[row] != versions[row] || erase_outside_right) {
            add_row(frame, row, erase_outside_right);
        }
    }
    if (erase_outside && view.rows > rows) {
        move_cursor_to(view, out, 0, rows);
        put(out, "\x1b[J", 3);
    }
    if (frame.has_final_run) {
        send_run(frame, frame.final_run);
    }
    move_cursor_to(view, out, end_x, end_y);
    std::memcpy(view.shown_versions, versions, sizeof *versions * rows);
}

// Scrolls the terminal up by lines, with line feeds at its bottom row.
void scroll_up(TerminalView& view, Bytes& out, int lines) {
    if (lines > view.rows) {
        lines = view.rows;
    }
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
}

// Writes cells [first, last) of a row again as the terminal shows them,
// widened to whole wide characters; nothing if any of them is unknown.
// Beyond the model's size, the terminal is blank once a frame has erased it.
void put_shown_cells(const TerminalView& view, int first, int last, int y, Bytes& out) {
    char32_t shown[SCREEN_COLUMNS + 2];
    int model_columns = y < visible_rows(view) ? visible_columns(view) : 0;
    char32_t outside = view.outside_unknown ? UNKNOWN_CELL : BLANK;
    int from = first > 0 ? first - 1 : first;
    int to = last < view.columns ? last + 1 : last;
    for (int x = from; x < to; ++x) {
        shown[x - from] = x < model_columns ? view.cells[y][x] : outside;
    }
    if (first > from && shown[first - from] == RIGHT_HALF) {
        --first;
    }
    if (last < to && shown[last - from] == RIGHT_HALF) {
        ++last;
    }
    for (int x = first; x < last; ++x) {
        if (shown[x - from] == UNKNOWN_CELL) {
            return;
        }
    }
    put_position(out, first, y);
    for (int x = first; x < last; ++x) {
        put_cell(out, shown[x - from]);
    }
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
    view.cursor_x = -1;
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

void erase_view(const Screen& screen, TerminalView& view, Bytes& out) {
    put(out, "\x1b[H\x1b[2J", 7);
    fill_view(view, BLANK);
    view.top = window_top(screen, view.rows);
    view.cursor_x = 0;
    view.cursor_y = 0;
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
        // First what scrolls away, as the terminal would have shown it.
        present_window(screen, view, out, 0, view.rows - 1, false);
        scroll_up(view, out, top - view.top);
        view.top = top;
    }
    int end_x = clamp(screen.cursor_x, 0, last_resting_column(view));
    int end_y = clamp(screen.cursor_y - view.top, 0, last_resting_row(view));
    present_window(screen, view, out, end_x, end_y, true);
    view.outside_unknown = false;
}

void prepare_exit_sequence(const Screen& screen, const TerminalView& view, Bytes& out) {
    out.length = 0;
    // The echo covers two cells from the cursor, the second wrapped onto the
    // next row on a terminal one column wide.
    int x = view.cursor_x;
    int y = view.cursor_y;
    if (x >= 0 && x + 2 <= view.columns) {
        put_shown_cells(view, x, x + 2, y, out);
    } else if (x >= 0) {
        put_shown_cells(view, x, view.columns, y, out);
        if (y + 1 < view.rows) {
            put_shown_cells(view, 0, x + 2 - view.columns, y + 1, out);
        }
    }
    int row = screen.lowest_drawn_row + 1 - view.top;
    row = row < 0 ? 0 : row;
    put_position(out, 0, row < view.rows ? row : view.rows - 1);
    if (row >= view.rows) {
        put(out, "\r\n", 2);
    }
}
