// The VT side of the POSIX back end: what the terminal shows, and the bytes
// that make it show the model.
//
// Sequences sent. ESC is 0x1B, and CSI is ESC "[". Numbers are decimal and
// 1-based, and left out where they are 1:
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
//   CSI J                ED  erase from the cursor to the end of the screen,
//                        never from the top-left: a terminal may keep a
//                        screen erased whole in its scrollback
//   ESC \, CAN           ST, CAN  end a control string, cancel an escape
//                        sequence (after an interrupt only)
// Nothing else: no colour, no mode, no query, so nothing is ever read back.
//
// A present brings the terminal's window up to date in phases (terminal_view.h):
// find what changed, plan the runs of cells, emit them, update the view. A
// window that scrolls is presented twice: before its line feeds and after.
// A hop between runs takes the shortest of four ways (put_move), each
// measured by writing it. The run that ends where the cursor is to wait goes
// last, so that the frame ends without a move. Between frames the cursor
// waits where resting_cursor (window.h) puts it, never where the echo of
// "^C" would wrap.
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
    // Nearly every number sent is a row, a column or a count under 100.
    if (number < 10) {
        out[0] = static_cast<char>('0' + number);
        return 1;
    }
    if (number < 100) {
        out[0] = static_cast<char>('0' + number / 10);
        out[1] = static_cast<char>('0' + number % 10);
        return 2;
    }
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
// the last column leaves the cursor waiting to wrap. Terminals treat that
// differently, so the column counts as unknown.
int column_after(const TerminalView& view, int x) {
    return x >= view.columns ? UNKNOWN_COLUMN : x;
}

// Writes the shortest of these ways from (from_x, from_y) to (x, y):
//   - a CUP;
//   - CUU or CUD (IND or RI for one row), then CUF or CUB;
//   - the same, with backspaces to the left;
//   - line feeds, then CUF.
// From an unknown column, only the CUP.
void put_move(Bytes& out, const TerminalView& view, int from_x, int from_y, int x, int y) {
    if (from_x == x && from_y == y) {
        return;
    }
    char data[2][MOVE_CAPACITY];
    Bytes best = bytes_over(data[0]);
    Bytes way = bytes_over(data[1]);
    put_position(best, x, y);
    std::size_t best_cost = best.length;
    // Keeps way as best if the terminal receives fewer bytes of it. Where
    // the line discipline turns "\n" into CR LF, each line feed costs two.
    // Empties way for the next.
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
        // A line feed at the bottom row would scroll. Here it never is one:
        // y is on the terminal and below from_y.
        if (view.line_feed_returns && y > from_y && y - from_y <= LONGEST_MOVE) {
            put_repeated(way, '\n', y - from_y);
            put_relative(way, 0, y, x, y);
            keep_shorter(y - from_y);
        }
    }
    put(out, best.data, best.length);
}

// ---- Phase 1: what changed --------------------------------------------------

// Finds the cells of one row that differ from what the terminal shows.
inline void find_row_changes(const Screen& screen, const TerminalView& view, int row,
                             RowChanges& changes) {
    int columns = shown_columns(view.columns);
    const ScreenRow& shown = view.cells[row];
    // What the terminal should show: the model's row, but a wide character
    // cut by the right edge shows as a blank.
    const ScreenRow* model_row = &model_row_of(screen, view, row);
    ScreenRow cut;
    char32_t edge = shown_cell(*model_row, columns - 1, view.columns);
    if (edge != (*model_row)[columns - 1]) {
        cut = *model_row;
        cut[columns - 1] = edge;
        model_row = &cut;
    }
    const ScreenRow& wanted = *model_row;
    // The model may have changed these columns since the terminal showed the
    // row. Narrowed to those that really differ.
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
    // A wide character goes out whole: both its cells, at either end of the
    // range and inside it.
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
}

}  // namespace

void find_changes(const Screen& screen, const TerminalView& view, WindowChanges& changes) {
    changes.shown_rows = shown_rows(view.top, view.rows);
    changes.count = 0;
    bool right_unknown = view.outside_unknown && view.columns > SCREEN_COLUMNS;
    const std::uint32_t* versions = screen.row_versions + view.top;
    for (int row = 0; row < changes.shown_rows; ++row) {
        // Most rows of most frames are as the terminal shows them already.
        if (view.shown_versions[row] == versions[row] && !right_unknown) {
            continue;
        }
        RowChanges& each = changes.rows[changes.count];
        each.row = row;
        each.first = each.last = 0;
        if (view.shown_versions[row] != versions[row]) {
            find_row_changes(screen, view, row, each);
        }
        if (each.first < each.last || right_unknown) {
            ++changes.count;
        }
    }
}

// ---- Phase 2: the plan ------------------------------------------------------

namespace {

// Where CSI K replaces the changes from there on, or -1 for nowhere. That is
// at the first change past the row's last character. It pays when it saves
// writing more than 3 blanks. "hello world" made "hello": columns 6 to 10
// change (5 was blank), so CSI K goes at 6. "hello wor" made "hello": the
// 3 blanks are written. With erase_outside, what lies right of the model must
// go too. Then CSI K is always sent: at that change, or at the model's right
// edge.
int erase_column(const ScreenRow& model_row, int view_columns, const RowChanges& changes,
                 bool erase_outside) {
    // Most often the last change is a character: then no change is a blank
    // past the row's last character.
    if (!erase_outside && shown_cell(model_row, changes.last - 1, view_columns) != BLANK) {
        return -1;
    }
    int columns = shown_columns(view_columns);
    int end = columns;
    while (end > 0 && shown_cell(model_row, end - 1, view_columns) == BLANK) {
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

// The plan being made: the run that ends at the plan's end is held back.
struct Planner {
    RunPlan& plan;
    Run last_run;
    bool has_last_run;
};

void add_run(Planner& planner, const Run& run) {
    RunPlan& plan = planner.plan;
    if (run.row == plan.end.y && run.last == plan.end.x && !planner.has_last_run) {
        planner.last_run = run;
        planner.has_last_run = true;
    } else {
        assert(plan.count < MOST_RUNS);
        plan.runs[plan.count++] = run;
    }
}

// The runs of one row, and with erase_outside, the erase of what lies right
// of the model on it.
void plan_row(Planner& planner, const ScreenRow& model_row, int view_columns,
              const RowChanges& changes, bool erase_outside) {
    int row = changes.row;
    int erase_from = erase_column(model_row, view_columns, changes, erase_outside);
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
        add_run(planner, {row, first, x, Erase::NONE});
    }
    if (erase_from >= 0) {
        add_run(planner, {row, erase_from, erase_from, Erase::TO_ROW_END});
    }
}

}  // namespace

void plan_runs(const Screen& screen, const TerminalView& view, const WindowChanges& changes,
               Position end, RunPlan& plan) {
    plan.count = 0;
    plan.end = end;
    Planner planner = {plan, {}, false};
    bool erase_right = view.outside_unknown && view.columns > SCREEN_COLUMNS;
    for (int i = 0; i < changes.count; ++i) {
        const RowChanges& row = changes.rows[i];
        plan_row(planner, model_row_of(screen, view, row.row), view.columns, row, erase_right);
    }
    // Before the held-back run, so that the frame still ends at it.
    if (view.outside_unknown && view.rows > changes.shown_rows) {
        plan.runs[plan.count++] = {changes.shown_rows, 0, 0, Erase::TO_SCREEN_END};
    }
    if (planner.has_last_run) {
        plan.runs[plan.count++] = planner.last_run;
    }
}

// ---- Phase 3: the bytes -----------------------------------------------------

void emit_runs(const Screen& screen, const TerminalView& view, const RunPlan& plan, Bytes& out) {
    int cursor_x = view.cursor_x;
    int cursor_y = view.cursor_y;
    for (int i = 0; i < plan.count; ++i) {
        const Run& run = plan.runs[i];
        put_move(out, view, cursor_x, cursor_y, run.first, run.row);
        if (run.first < run.last) {
            const ScreenRow& model_row = model_row_of(screen, view, run.row);
            for (int x = run.first; x < run.last; ++x) {
                put_cell(out, shown_cell(model_row, x, view.columns));
            }
        }
        cursor_x = column_after(view, run.last);
        cursor_y = run.row;
        if (run.erase == Erase::TO_ROW_END) {
            put(out, "\x1b[K", 3);
        } else if (run.erase == Erase::TO_SCREEN_END) {
            put(out, "\x1b[J", 3);
        }
    }
    put_move(out, view, cursor_x, cursor_y, plan.end.x, plan.end.y);
}

// ---- Phase 4: the view ------------------------------------------------------

void update_view(const Screen& screen, TerminalView& view, const RunPlan& plan) {
    int columns = shown_columns(view.columns);
    for (int i = 0; i < plan.count; ++i) {
        const Run& run = plan.runs[i];
        // Under the model the view keeps no cells: TO_SCREEN_END leaves them.
        if (run.erase == Erase::TO_SCREEN_END) {
            continue;
        }
        const ScreenRow& model_row = model_row_of(screen, view, run.row);
        ScreenRow& shown = view.cells[run.row];
        int first = run.first;
        int last = run.last;
        for (int x = first; x < last; ++x) {
            shown[x] = model_row[x];
        }
        // A wide character cut by the right edge shows as a blank.
        if (first < last && last == view.columns) {
            shown[last - 1] = shown_cell(model_row, last - 1, view.columns);
        }
        if (run.erase == Erase::TO_ROW_END) {
            for (int x = last; x < columns; ++x) {
                shown[x] = BLANK;
            }
        }
    }
    view.cursor_x = plan.end.x;
    view.cursor_y = plan.end.y;
    int rows = shown_rows(view.top, view.rows);
    std::memcpy(view.shown_versions, screen.row_versions + view.top,
                sizeof *view.shown_versions * rows);
    view.outside_unknown = false;
}

namespace {

// Brings the view's window up to date, ending with the cursor at end. What
// lies outside the model, right of it and below it, is erased unless the
// view knows it to be blank.
void present_window(const Screen& screen, TerminalView& view, Position end, Bytes& out) {
    WindowChanges changes;
    find_changes(screen, view, changes);
    RunPlan plan;
    plan_runs(screen, view, changes, end, plan);
    emit_runs(screen, view, plan, out);
    update_view(screen, view, plan);
}

// Moves the window's top down to where the window rule puts it. Sends only
// line feeds at the terminal's bottom row, which scroll its top rows into
// its scrollback. The view's rows move up with them; no cell is written.
void scroll_by_line_feeds(const Screen& screen, TerminalView& view, Bytes& out) {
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

}  // namespace

void start_view(TerminalView& view, int columns, int rows, bool line_feed_returns) {
    view.columns = columns;
    view.rows = rows;
    view.line_feed_returns = line_feed_returns;
    view.top = 0;
    forget_terminal_view(view);
}

void forget_terminal_view(TerminalView& view) {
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
                  bool line_feed_returns, bool continued, Bytes& out) {
    int grown = rows - view.rows;
    start_view(view, columns, rows, line_feed_returns);
    if (continued) {
        scroll_away(screen, view, out);
        return;
    }
    if (grown > 0) {
        put_position(out, 0, rows - 1);
        put_repeated(out, '\n', grown);
    }
    view.top = window_top(screen, view.rows);
}

void present(const Screen& screen, TerminalView& view, Bytes& out) {
    // Has the window moved up? Only a taller terminal sees higher up, and it
    // shows nothing known there.
    int top = window_top(screen, view.rows);
    if (top < view.top) {
        view.top = top;
        forget_terminal_view(view);
    }
    // Has it moved down? Then first what scrolls away (window.h), with the
    // cursor on the bottom row. What lies outside the model, if nobody knows
    // it, is erased before it goes into the scrollback.
    if (top > view.top) {
        present_window(screen, view, {0, view.rows - 1}, out);
        scroll_by_line_feeds(screen, view, out);
    }
    // Now the window at its top, row by row, with the cursor where it waits.
    present_window(screen, view, resting_cursor(screen, view.top, view.columns, view.rows), out);
}

void present_after_interrupt(const Screen& screen, TerminalView& view, Bytes& out) {
    // The terminal's parser may be anywhere in a sequence or a character
    // that lost its end. ST ends a control string: ESC, then the echo's "^",
    // starts one (PM). CAN cancels an escape sequence. A blank at home ends a
    // character cut short, where the repaint covers it.
    put(out, "\x1b\\\x18\x1b[H ", 7);
    forget_terminal_view(view);
    present(screen, view, out);
    int row = window_row_under_drawing(screen, view.top);
    put_position(out, 0, std::min(row, view.rows - 1));
    if (row >= view.rows) {
        put(out, "\r\n", 2);  // CR LF: the tty may not add the CR
    }
    view.cursor_x = UNKNOWN_COLUMN;
}
