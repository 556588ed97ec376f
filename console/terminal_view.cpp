// The VT side of the POSIX back end: what the terminal shows, and the fewest
// bytes that make it show the model.
//
// Sequences sent (ESC is 0x1B, CSI is ESC "["; n and positions in decimal,
// 1-based, and left out where they are 1):
//   CSI row ; column H   CUP  cursor to a position (CSI row H for column 1)
//   CSI n A, CSI n B     CUU, CUD  cursor up, down n rows
//   CSI n C, CSI n D     CUF, CUB  cursor right, left n columns
//   CSI column G         CHA  cursor to a column of its row
//   CSI row d            VPA  cursor to a row, in its column
//   ESC M                RI   cursor up one row (never from the top row,
//                             where it would scroll the screen down)
//   CSI K                EL   erase from the cursor to the end of its row
//   CSI J                ED   erase from the cursor to the end of the screen
//   CSI H CSI 2 J        CUP, ED  erase the whole screen
//   BS, CR               left one column, column 0
//   LF                   down one row: to column 0 of the next row where the
//                        line discipline adds the CR; at the bottom row, the
//                        one way to scroll the screen up into its scrollback
// Nothing else: no colour, no mode, no query, so nothing is ever read back.
//
// A frame is a handful of runs of changed cells. The order in which they are
// written is chosen by trying every order when there are few, and each hop
// between them takes the cheapest of the moves above, or writes again the
// cells in between when that is shorter still.
#include "console/terminal_view.h"

#include <cstring>

namespace {

constexpr char ESC = '\x1b';

// A cursor move being put together, short enough to sit on the stack, and
// the column it leaves the cursor in.
struct Motion {
    char bytes[48];
    std::size_t length;
    int end_x;
};

// Ways longer than this are never chosen: a CUP is at most this long on any
// terminal up to 999 rows and columns.
constexpr std::size_t LONGEST_MOTION = 10;
constexpr std::size_t OUT_OF_REACH = 1000;

void add(Motion& motion, char byte) {
    if (motion.length < sizeof motion.bytes) {
        motion.bytes[motion.length] = byte;
    }
    ++motion.length;
}

void add_number(Motion& motion, int number) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0) {
        add(motion, digits[--count]);
    }
}

// CSI n final, with n left out when it is 1.
void add_control(Motion& motion, int number, char final) {
    add(motion, ESC);
    add(motion, '[');
    if (number != 1) {
        add_number(motion, number);
    }
    add(motion, final);
}

void add_position(Motion& motion, int x, int y) {
    add(motion, ESC);
    add(motion, '[');
    if (x != 0 || y != 0) {
        add_number(motion, y + 1);
    }
    if (x != 0) {
        add(motion, ';');
        add_number(motion, x + 1);
    }
    add(motion, 'H');
}

void keep_shorter(Motion& best, const Motion& candidate) {
    if (candidate.length < best.length) {
        best = candidate;
    }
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

// Writes again what the terminal shows between two columns of a row, which
// moves the cursor from the first to the second and changes nothing. Only
// whole characters whose content is known.
bool add_rewrite(const TerminalView& view, int y, int from, int to, Motion& motion) {
    int columns = visible_columns(view);
    if (y >= SCREEN_ROWS || to >= view.columns || to > columns ||
        view.cells[y][from] == RIGHT_HALF || (to < columns && view.cells[y][to] == RIGHT_HALF)) {
        return false;
    }
    for (int x = from; x < to; ++x) {
        char32_t cell = view.cells[y][x];
        if (cell == UNKNOWN_CELL) {
            return false;
        }
        if (cell == RIGHT_HALF) {
            continue;
        }
        char utf8[4];
        std::size_t length = encode_utf8(cell, utf8);
        if (motion.length + length > LONGEST_MOTION) {
            return false;
        }
        for (std::size_t i = 0; i < length; ++i) {
            add(motion, utf8[i]);
        }
    }
    return true;
}

// Along row y from column from to column to, added to motion.
void add_horizontal(const TerminalView& view, int y, int from, int to, Motion& motion) {
    if (from == to) {
        return;
    }
    Motion best = {{}, OUT_OF_REACH, to};
    Motion candidate = motion;
    add_control(candidate, to + 1, 'G');
    keep_shorter(best, candidate);
    if (to < from) {
        candidate = motion;
        add_control(candidate, from - to, 'D');
        keep_shorter(best, candidate);
        if (from - to <= 4) {
            candidate = motion;
            for (int i = 0; i < from - to; ++i) {
                add(candidate, '\b');
            }
            keep_shorter(best, candidate);
        }
        candidate = motion;
        add(candidate, '\r');
        add_horizontal(view, y, 0, to, candidate);
        keep_shorter(best, candidate);
    } else {
        candidate = motion;
        add_control(candidate, to - from, 'C');
        keep_shorter(best, candidate);
        candidate = motion;
        if (add_rewrite(view, y, from, to, candidate)) {
            keep_shorter(best, candidate);
        }
    }
    motion = best;
    motion.end_x = to;
}

// From row from to row to, in the same column, added to motion.
void add_vertical(int from, int to, Motion& motion) {
    if (from == to) {
        return;
    }
    Motion best = {{}, OUT_OF_REACH, motion.end_x};
    Motion candidate = motion;
    add_control(candidate, to + 1, 'd');
    keep_shorter(best, candidate);
    candidate = motion;
    add_control(candidate, to < from ? from - to : to - from, to < from ? 'A' : 'B');
    keep_shorter(best, candidate);
    if (to < from && from - to <= 2) {
        candidate = motion;
        for (int i = 0; i < from - to; ++i) {
            add(candidate, ESC);
            add(candidate, 'M');
        }
        keep_shorter(best, candidate);
    }
    motion = best;
}

// Line feeds down from row from to row to, landing in column 0; none at the
// bottom row, where a line feed scrolls.
bool add_line_feeds(const TerminalView& view, int from, int to, Motion& motion) {
    if (!view.line_feed_returns || to <= from || to > view.rows - 1 || to - from > 4) {
        return false;
    }
    for (int i = from; i < to; ++i) {
        add(motion, '\n');
    }
    return true;
}

// The cheapest way from (from_x, from_y) to (x, y), or to any column of row
// y when x is negative. from_x is negative when the cursor's column is not
// known.
Motion plan_motion(const TerminalView& view, int from_x, int from_y, int x, int y) {
    int column = x < 0 ? 0 : x;
    Motion best = {{}, OUT_OF_REACH, column};
    Motion candidate = {{}, 0, column};
    add_position(candidate, column, y);
    keep_shorter(best, candidate);
    if (from_x < 0) {
        return best;
    }
    candidate = {{}, 0, x < 0 ? from_x : x};
    add_vertical(from_y, y, candidate);
    if (x >= 0) {
        add_horizontal(view, y, from_x, x, candidate);
    }
    keep_shorter(best, candidate);
    candidate = {{}, 0, column};
    if (add_line_feeds(view, from_y, y, candidate)) {
        add_horizontal(view, y, 0, column, candidate);
        keep_shorter(best, candidate);
    }
    if (from_x != 0 && x >= 0) {
        candidate = {{}, 0, x};
        add(candidate, '\r');
        add_vertical(from_y, y, candidate);
        add_horizontal(view, y, 0, x, candidate);
        keep_shorter(best, candidate);
    }
    return best;
}

// Cells [first, last) of a terminal row to be written from the model, then
// maybe the rest of the row or of the screen erased.
struct Run {
    int row;
    int first;
    int last;
    bool erase_line;
    bool erase_below;
};

constexpr int MAX_RUNS = SCREEN_ROWS * (SCREEN_COLUMNS / 2 + 1) + 1;
// Up to this many runs are written in the best of all orders, the others in
// the order they were found, row by row.
constexpr int MAX_ORDERED_RUNS = 8;

// The working state of one present.
struct Frame {
    Run runs[MAX_RUNS];
    int run_count;
    int order[MAX_RUNS];
};
Frame frame;

char32_t wanted_cell(const Screen& screen, const TerminalView& view, int row, int x) {
    char32_t cell = screen.cells[view.top + row][x];
    // A wide character cut by the terminal's right edge shows as a blank.
    if (x == visible_columns(view) - 1 && cell != RIGHT_HALF && display_width(cell) == 2) {
        return BLANK;
    }
    return cell;
}

std::size_t cell_bytes(char32_t cell) {
    char utf8[4];
    return cell == RIGHT_HALF ? 0 : encode_utf8(cell, utf8);
}

int digit_count(int number) {
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

// Adds a run, joined to the one before it in the same row when writing the
// unchanged cells between them again is no longer than a cursor move.
void add_run(const Screen& screen, const TerminalView& view, Run run) {
    if (frame.run_count > 0) {
        Run& previous = frame.runs[frame.run_count - 1];
        if (previous.row == run.row && !previous.erase_line && !previous.erase_below) {
            std::size_t gap_bytes = 0;
            for (int x = previous.last; x < run.first; ++x) {
                gap_bytes += cell_bytes(wanted_cell(screen, view, run.row, x));
            }
            int gap = run.first - previous.last;
            std::size_t move_bytes = gap == 1 ? 3 : 3 + static_cast<std::size_t>(digit_count(gap));
            if (gap_bytes <= move_bytes) {
                previous.last = run.last;
                previous.erase_line = run.erase_line;
                return;
            }
        }
    }
    if (frame.run_count < MAX_RUNS) {
        frame.runs[frame.run_count++] = run;
    }
}

// Every change of the view's window, row by row. Only the last region of a
// present erases what may lie beyond the model.
void collect_runs(const Screen& screen, const TerminalView& view, bool clear_outside) {
    frame.run_count = 0;
    int columns = visible_columns(view);
    int rows = visible_rows(view);
    bool erase_right = clear_outside && view.outside_unknown && view.columns > SCREEN_COLUMNS;
    for (int row = 0; row < rows; ++row) {
        char32_t wanted[SCREEN_COLUMNS];
        bool changed[SCREEN_COLUMNS];
        for (int x = 0; x < columns; ++x) {
            wanted[x] = wanted_cell(screen, view, row, x);
            changed[x] = wanted[x] != view.cells[row][x];
        }
        // A wide character always goes out whole.
        for (int x = 1; x < columns; ++x) {
            if (wanted[x] == RIGHT_HALF && (changed[x] || changed[x - 1])) {
                changed[x] = changed[x - 1] = true;
            }
        }
        // Past the last character of the row, an erase is cheaper than blanks.
        int end = columns;
        while (end > 0 && wanted[end - 1] == BLANK) {
            --end;
        }
        int first_change = columns;
        int last_change = -1;
        for (int x = end; x < columns; ++x) {
            if (changed[x]) {
                first_change = x < first_change ? x : first_change;
                last_change = x;
            }
        }
        bool erase = erase_right || last_change - first_change + 1 > 3;
        if (erase) {
            for (int x = first_change; x < columns; ++x) {
                changed[x] = false;
            }
        }
        for (int x = 0; x < columns;) {
            if (!changed[x]) {
                ++x;
                continue;
            }
            int first = x;
            while (x < columns && changed[x]) {
                ++x;
            }
            add_run(screen, view, {row, first, x, false, false});
        }
        if (erase) {
            add_run(screen, view, {row, first_change, first_change, true, false});
        }
    }
    if (clear_outside && view.outside_unknown && view.rows > rows) {
        add_run(screen, view, {rows, 0, 0, false, true});
    }
}

// The cursor's column after a run. A character written into the last column
// leaves the cursor waiting to wrap, which terminals treat differently, so
// the column counts as unknown.
int column_after(const TerminalView& view, const Run& run) {
    return run.last >= view.columns ? -1 : run.last;
}

std::size_t cost_after_run(const TerminalView& view, const Run& run, int x, int y) {
    return plan_motion(view, column_after(view, run), run.row, x, y).length;
}

// Picks the order of the runs that costs the fewest bytes of cursor motion,
// from the view's cursor to the end at (end_x, end_y), by dynamic programming
// over the subsets of runs.
void order_runs(const TerminalView& view, int end_x, int end_y) {
    int count = frame.run_count;
    for (int i = 0; i < count; ++i) {
        frame.order[i] = i;
    }
    if (count < 2 || count > MAX_ORDERED_RUNS) {
        return;
    }
    std::size_t from_start[MAX_ORDERED_RUNS];
    std::size_t between[MAX_ORDERED_RUNS][MAX_ORDERED_RUNS];
    std::size_t to_end[MAX_ORDERED_RUNS];
    for (int j = 0; j < count; ++j) {
        const Run& run = frame.runs[j];
        from_start[j] = plan_motion(view, view.cursor_x, view.cursor_y, run.first, run.row).length;
        to_end[j] = cost_after_run(view, run, end_x, end_y);
        for (int i = 0; i < count; ++i) {
            between[i][j] = i == j ? 0 : cost_after_run(view, frame.runs[i], run.first, run.row);
        }
    }
    constexpr int SUBSETS = 1 << MAX_ORDERED_RUNS;
    static std::size_t cost[SUBSETS][MAX_ORDERED_RUNS];
    static signed char previous[SUBSETS][MAX_ORDERED_RUNS];
    int all = (1 << count) - 1;
    for (int set = 1; set <= all; ++set) {
        for (int last = 0; last < count; ++last) {
            cost[set][last] = OUT_OF_REACH * MAX_RUNS;
            if (!(set & 1 << last)) {
                continue;
            }
            int rest = set & ~(1 << last);
            if (rest == 0) {
                cost[set][last] = from_start[last];
                previous[set][last] = -1;
                continue;
            }
            for (int before = 0; before < count; ++before) {
                if (rest & 1 << before) {
                    std::size_t total = cost[rest][before] + between[before][last];
                    if (total < cost[set][last]) {
                        cost[set][last] = total;
                        previous[set][last] = static_cast<signed char>(before);
                    }
                }
            }
        }
    }
    int last = 0;
    for (int i = 1; i < count; ++i) {
        if (cost[all][i] + to_end[i] < cost[all][last] + to_end[last]) {
            last = i;
        }
    }
    for (int position = count - 1, set = all; position >= 0; --position) {
        frame.order[position] = last;
        int before = previous[set][last];
        set &= ~(1 << last);
        last = before;
    }
}

void send_motion(TerminalView& view, Output& output, int x, int y) {
    Motion motion = plan_motion(view, view.cursor_x, view.cursor_y, x, y);
    append(output, motion.bytes, motion.length);
    view.cursor_x = motion.end_x;
    view.cursor_y = y;
}

void send_run(const Screen& screen, TerminalView& view, Output& output, const Run& run) {
    send_motion(view, output, run.first, run.row);
    for (int x = run.first; x < run.last; ++x) {
        char32_t cell = wanted_cell(screen, view, run.row, x);
        view.cells[run.row][x] = cell;
        if (cell != RIGHT_HALF) {
            char utf8[4];
            append(output, utf8, encode_utf8(cell, utf8));
        }
    }
    view.cursor_x = column_after(view, run);
    view.cursor_y = run.row;
    if (run.erase_line) {
        append(output, "\x1b[K", 3);
        for (int x = run.last; x < visible_columns(view); ++x) {
            view.cells[run.row][x] = BLANK;
        }
    }
    if (run.erase_below) {
        append(output, "\x1b[J", 3);
    }
}

// Brings the view's window up to date, ending at (end_x, end_y), or on row
// end_y in any column when end_x is negative.
void present_window(const Screen& screen, TerminalView& view, Output& output, int end_x,
                    int end_y, bool clear_outside) {
    collect_runs(screen, view, clear_outside);
    order_runs(view, end_x, end_y);
    for (int i = 0; i < frame.run_count; ++i) {
        send_run(screen, view, output, frame.runs[frame.order[i]]);
    }
    send_motion(view, output, end_x, end_y);
}

// Scrolls the terminal up by lines, with line feeds at its bottom row.
void scroll_up(TerminalView& view, Output& output, int lines) {
    if (lines > view.rows) {
        lines = view.rows;
    }
    for (int i = 0; i < lines; ++i) {
        append(output, "\n", 1);
    }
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
    }
    if (view.line_feed_returns) {
        view.cursor_x = 0;
    }
}

void fill_view(TerminalView& view, char32_t cell) {
    for (auto& row : view.cells) {
        for (char32_t& each : row) {
            each = cell;
        }
    }
}

}  // namespace

void append(Output& output, const char* bytes, std::size_t length) {
    while (length > 0) {
        if (output.length == output.capacity) {
            output.flush(output);
        }
        std::size_t room = output.capacity - output.length;
        std::size_t part = length < room ? length : room;
        std::memcpy(output.data + output.length, bytes, part);
        output.length += part;
        bytes += part;
        length -= part;
    }
}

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

void scroll_away(const Screen& screen, TerminalView& view, Output& output) {
    Motion bottom = {{}, 0, 0};
    add_position(bottom, 0, view.rows - 1);
    append(output, bottom.bytes, bottom.length);
    for (int i = 0; i < view.rows; ++i) {
        append(output, "\n", 1);
    }
    fill_view(view, BLANK);
    view.top = window_top(screen, view.rows);
    view.cursor_x = 0;
    view.cursor_y = view.rows - 1;
    view.outside_unknown = false;
}

void erase_view(const Screen& screen, TerminalView& view, Output& output) {
    append(output, "\x1b[H\x1b[2J", 7);
    fill_view(view, BLANK);
    view.top = window_top(screen, view.rows);
    view.cursor_x = 0;
    view.cursor_y = 0;
    view.outside_unknown = false;
}

int window_top(const Screen& screen, int rows) {
    int lowest = screen.newline_row < SCREEN_ROWS ? screen.newline_row : SCREEN_ROWS;
    int top = lowest - rows + 1;
    return top > 0 ? top : 0;
}

void present(const Screen& screen, TerminalView& view, Output& output) {
    int top = window_top(screen, view.rows);
    if (top < view.top) {
        // Only a taller terminal can see higher up; it shows nothing known there.
        view.top = top;
        forget_view(view);
    }
    if (top > view.top) {
        // First what scrolls away, as the terminal would have shown it.
        present_window(screen, view, output, -1, view.rows - 1, false);
        scroll_up(view, output, top - view.top);
        view.top = top;
    }
    int end_x = screen.cursor_x;
    int end_y = screen.cursor_y - view.top;
    end_x = end_x < 0 ? 0 : end_x >= view.columns ? view.columns - 1 : end_x;
    end_y = end_y < 0 ? 0 : end_y >= view.rows ? view.rows - 1 : end_y;
    present_window(screen, view, output, end_x, end_y, true);
    view.outside_unknown = false;
}

std::size_t prepare_exit_sequence(const Screen& screen, const TerminalView& view, char* out,
                                  std::size_t capacity) {
    Motion sequence = {{}, 0, 0};
    int columns = visible_columns(view);
    int y = view.cursor_y;
    int first = view.cursor_x;
    if (first >= 0 && first < columns && y < visible_rows(view)) {
        // The echo of a control character covers two cells from the cursor.
        int last = first + 2 < columns ? first + 2 : columns;
        if (first > 0 && view.cells[y][first] == RIGHT_HALF) {
            --first;
        }
        if (last < columns && view.cells[y][last] == RIGHT_HALF) {
            ++last;
        }
        Motion repair = {{}, 0, 0};
        add_position(repair, first, y);
        bool known = true;
        for (int x = first; x < last && known; ++x) {
            char32_t cell = view.cells[y][x];
            known = cell != UNKNOWN_CELL;
            if (known && cell != RIGHT_HALF) {
                char utf8[4];
                std::size_t length = encode_utf8(cell, utf8);
                for (std::size_t i = 0; i < length; ++i) {
                    add(repair, utf8[i]);
                }
            }
        }
        if (known) {
            sequence = repair;
        }
    }
    int row = screen.lowest_drawn_row + 1 - view.top;
    row = row < 0 ? 0 : row;
    if (row < view.rows) {
        add_position(sequence, 0, row);
    } else {
        add_position(sequence, 0, view.rows - 1);
        add(sequence, '\r');
        add(sequence, '\n');
    }
    std::size_t length = sequence.length < capacity ? sequence.length : capacity;
    std::memcpy(out, sequence.bytes, length);
    return length;
}
