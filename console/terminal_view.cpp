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

// ---- Bytes and sequences ----------------------------------------------------

constexpr char ESC = '\x1b';

// A short run of bytes being put together on the stack: a cursor move, or
// what a signal handler will write.
struct Bytes {
    char data[48];
    std::size_t length;
};

void add(Bytes& bytes, char byte) {
    if (bytes.length < sizeof bytes.data) {
        bytes.data[bytes.length++] = byte;
    }
}

int digit_count(int number) {
    return number < 10 ? 1 : number < 100 ? 2 : number < 1000 ? 3 : digit_count(number / 1000) + 3;
}

void add_number(Bytes& bytes, int number) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0) {
        add(bytes, digits[--count]);
    }
}

// CSI n final, with n left out when it is 1.
void add_control(Bytes& bytes, int number, char final) {
    add(bytes, ESC);
    add(bytes, '[');
    if (number != 1) {
        add_number(bytes, number);
    }
    add(bytes, final);
}

std::size_t control_length(int number) {
    return 3 + (number != 1 ? static_cast<std::size_t>(digit_count(number)) : 0);
}

// CUP to a 0-based position.
void add_position(Bytes& bytes, int x, int y) {
    add(bytes, ESC);
    add(bytes, '[');
    if (x != 0 || y != 0) {
        add_number(bytes, y + 1);
    }
    if (x != 0) {
        add(bytes, ';');
        add_number(bytes, x + 1);
    }
    add(bytes, 'H');
}

std::size_t position_length(int x, int y) {
    std::size_t length = 3;
    if (x != 0 || y != 0) {
        length += static_cast<std::size_t>(digit_count(y + 1));
    }
    if (x != 0) {
        length += 1 + static_cast<std::size_t>(digit_count(x + 1));
    }
    return length;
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

std::size_t cell_bytes(char32_t cell) {
    if (cell < 0x80) {
        return cell == RIGHT_HALF ? 0 : 1;
    }
    char utf8[4];
    return encode_utf8(cell, utf8);
}

// ---- Cursor motion ----------------------------------------------------------

// Motions are planned first, by their length alone, and only the one chosen
// is turned into bytes.
constexpr std::size_t OUT_OF_REACH = 1000;
// Writing cells again is never chosen when it is longer than this: a CUP
// is at most this long on any terminal up to 999 rows and columns.
constexpr std::size_t LONGEST_REWRITE = 10;

enum class Horizontal { STAY, COLUMN, LEFT, BACKSPACES, RIGHT, REWRITE };
enum class Vertical { STAY, ROW, UP, REVERSE_INDEXES, DOWN };
enum class Start { HERE, POSITION, CARRIAGE_RETURN, LINE_FEEDS };

template <typename Way>
struct Step {
    Way way;
    std::size_t length;
};

struct Plan {
    Start start;
    Vertical vertical;
    Horizontal horizontal;
    std::size_t length;
    int from_x, from_y;  // where the vertical and the horizontal steps start
    int x, y;            // where the plan ends
};

// Writing again what the terminal shows between two columns of a row moves
// the cursor from the first to the second and changes nothing. Only whole
// characters whose content is known.
std::size_t rewrite_length(const TerminalView& view, int y, int from, int to) {
    int columns = visible_columns(view);
    // Every column takes a byte at least.
    if (to - from > static_cast<int>(LONGEST_REWRITE) || y >= SCREEN_ROWS || to >= view.columns ||
        to > columns || view.cells[y][from] == RIGHT_HALF ||
        (to < columns && view.cells[y][to] == RIGHT_HALF)) {
        return OUT_OF_REACH;
    }
    std::size_t length = 0;
    for (int x = from; x < to && length <= LONGEST_REWRITE; ++x) {
        char32_t cell = view.cells[y][x];
        length += cell == UNKNOWN_CELL ? OUT_OF_REACH : cell_bytes(cell);
    }
    return length <= LONGEST_REWRITE ? length : OUT_OF_REACH;
}

template <typename Way>
void keep_shorter(Step<Way>& best, Way way, std::size_t length) {
    if (length < best.length) {
        best = {way, length};
    }
}

Step<Horizontal> plan_horizontal(const TerminalView& view, int y, int from, int to) {
    if (from == to) {
        return {Horizontal::STAY, 0};
    }
    Step<Horizontal> best = {Horizontal::COLUMN, control_length(to + 1)};
    if (to < from) {
        keep_shorter(best, Horizontal::LEFT, control_length(from - to));
        keep_shorter(best, Horizontal::BACKSPACES, static_cast<std::size_t>(from - to));
    } else {
        keep_shorter(best, Horizontal::RIGHT, control_length(to - from));
        keep_shorter(best, Horizontal::REWRITE, rewrite_length(view, y, from, to));
    }
    return best;
}

Step<Vertical> plan_vertical(int from, int to) {
    if (from == to) {
        return {Vertical::STAY, 0};
    }
    Step<Vertical> best = {Vertical::ROW, control_length(to + 1)};
    if (to < from) {
        keep_shorter(best, Vertical::UP, control_length(from - to));
        // ESC M never from the top row; from is at least 1 here.
        keep_shorter(best, Vertical::REVERSE_INDEXES, 2 * static_cast<std::size_t>(from - to));
    } else {
        keep_shorter(best, Vertical::DOWN, control_length(to - from));
    }
    return best;
}

void keep_shorter(Plan& best, const Plan& candidate) {
    if (candidate.length < best.length) {
        best = candidate;
    }
}

// The cheapest way from (from_x, from_y) to (x, y), or to any column of row
// y when x is negative. from_x is negative when the cursor's column is not
// known.
Plan plan_motion(const TerminalView& view, int from_x, int from_y, int x, int y) {
    int column = x < 0 ? 0 : x;
    Plan best = {Start::POSITION,
                 Vertical::STAY,
                 Horizontal::STAY,
                 position_length(column, y),
                 0,
                 y,
                 column,
                 y};
    if (from_x < 0) {
        return best;
    }
    Step<Vertical> vertical = plan_vertical(from_y, y);
    int here_x = x < 0 ? from_x : x;
    Step<Horizontal> along = plan_horizontal(view, y, from_x, here_x);
    keep_shorter(best, {Start::HERE, vertical.way, along.way, vertical.length + along.length,
                        from_x, from_y, here_x, y});
    // A line feed takes the cursor to column 0 of the next row, where the
    // line discipline adds the CR; never from the bottom row, where it scrolls.
    if (view.line_feed_returns && y > from_y && y < view.rows) {
        along = plan_horizontal(view, y, 0, column);
        keep_shorter(best,
                     {Start::LINE_FEEDS, Vertical::STAY, along.way,
                      static_cast<std::size_t>(y - from_y) + along.length, 0, from_y, column, y});
    }
    if (from_x != 0 && x >= 0) {
        along = plan_horizontal(view, y, 0, x);
        keep_shorter(best, {Start::CARRIAGE_RETURN, vertical.way, along.way,
                            1 + vertical.length + along.length, 0, from_y, x, y});
    }
    return best;
}

// The plan's bytes, given the view as it stands when they are sent.
Bytes motion_bytes(const TerminalView& view, const Plan& plan) {
    Bytes bytes = {{}, 0};
    switch (plan.start) {
        case Start::POSITION:
            add_position(bytes, plan.x, plan.y);
            return bytes;
        case Start::HERE:
            break;
        case Start::CARRIAGE_RETURN:
            add(bytes, '\r');
            break;
        case Start::LINE_FEEDS:
            for (int row = plan.from_y; row < plan.y; ++row) {
                add(bytes, '\n');
            }
            break;
    }
    int rows = plan.y - plan.from_y;
    switch (plan.vertical) {
        case Vertical::STAY:
            break;
        case Vertical::ROW:
            add_control(bytes, plan.y + 1, 'd');
            break;
        case Vertical::UP:
            add_control(bytes, -rows, 'A');
            break;
        case Vertical::REVERSE_INDEXES:
            for (int i = 0; i < -rows; ++i) {
                add(bytes, ESC);
                add(bytes, 'M');
            }
            break;
        case Vertical::DOWN:
            add_control(bytes, rows, 'B');
            break;
    }
    int columns = plan.x - plan.from_x;
    switch (plan.horizontal) {
        case Horizontal::STAY:
            break;
        case Horizontal::COLUMN:
            add_control(bytes, plan.x + 1, 'G');
            break;
        case Horizontal::LEFT:
            add_control(bytes, -columns, 'D');
            break;
        case Horizontal::BACKSPACES:
            for (int i = 0; i < -columns; ++i) {
                add(bytes, '\b');
            }
            break;
        case Horizontal::RIGHT:
            add_control(bytes, columns, 'C');
            break;
        case Horizontal::REWRITE:
            for (int x = plan.from_x; x < plan.x; ++x) {
                char32_t cell = view.cells[plan.y][x];
                if (cell != RIGHT_HALF) {
                    char utf8[4];
                    std::size_t length = encode_utf8(cell, utf8);
                    for (std::size_t i = 0; i < length; ++i) {
                        add(bytes, utf8[i]);
                    }
                }
            }
            break;
    }
    return bytes;
}

// ---- Runs of changed cells, and their order ---------------------------------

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
            if (gap_bytes <= control_length(run.first - previous.last)) {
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
        // Most rows of most frames are as the terminal shows them already.
        if (!erase_right && view.shown_versions[row] == screen.row_versions[view.top + row]) {
            continue;
        }
        const char32_t* shown = view.cells[row];
        char32_t wanted[SCREEN_COLUMNS];
        std::memcpy(wanted, screen.cells[view.top + row], sizeof(char32_t) * columns);
        wanted[columns - 1] = wanted_cell(screen, view, row, columns - 1);
        // The changes lie from the first cell that differs to the last; a
        // wide character among them always goes out whole.
        int first = 0;
        while (first < columns && wanted[first] == shown[first]) {
            ++first;
        }
        int last = columns - 1;
        while (last >= first && wanted[last] == shown[last]) {
            --last;
        }
        if (first > 0 && first <= last && wanted[first] == RIGHT_HALF) {
            --first;
        }
        if (first <= last && last + 1 < columns && wanted[last + 1] == RIGHT_HALF) {
            ++last;
        }
        bool changed[SCREEN_COLUMNS];
        for (int x = first; x <= last; ++x) {
            changed[x] = wanted[x] != shown[x];
        }
        for (int x = first + 1; x <= last; ++x) {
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
        for (int x = end > first ? end : first; x <= last; ++x) {
            if (changed[x]) {
                first_change = x < first_change ? x : first_change;
                last_change = x;
            }
        }
        bool erase = erase_right || last_change - first_change + 1 > 3;
        if (erase) {
            for (int x = first_change; x <= last; ++x) {
                changed[x] = false;
            }
        }
        for (int x = first; x <= last;) {
            if (!changed[x]) {
                ++x;
                continue;
            }
            int run_first = x;
            while (x <= last && changed[x]) {
                ++x;
            }
            add_run(screen, view, {row, run_first, x, false, false});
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

// ---- Sending ----------------------------------------------------------------

void send_motion(TerminalView& view, Output& output, int x, int y) {
    Plan plan = plan_motion(view, view.cursor_x, view.cursor_y, x, y);
    Bytes bytes = motion_bytes(view, plan);
    append(output, bytes.data, bytes.length);
    view.cursor_x = plan.x;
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
void present_window(const Screen& screen, TerminalView& view, Output& output, int end_x, int end_y,
                    bool clear_outside) {
    collect_runs(screen, view, clear_outside);
    order_runs(view, end_x, end_y);
    for (int i = 0; i < frame.run_count; ++i) {
        send_run(screen, view, output, frame.runs[frame.order[i]]);
    }
    send_motion(view, output, end_x, end_y);
    for (int row = 0; row < visible_rows(view); ++row) {
        view.shown_versions[row] = screen.row_versions[view.top + row];
    }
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
        view.shown_versions[row] =
            from < SCREEN_ROWS && from < view.rows ? view.shown_versions[from] : 0;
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
    for (std::uint32_t& version : view.shown_versions) {
        version = 0;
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
    Bytes bottom = {{}, 0};
    add_position(bottom, 0, view.rows - 1);
    append(output, bottom.data, bottom.length);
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
    std::size_t length = 0;
    auto put = [&](const char* bytes, std::size_t count) {
        count = count < capacity - length ? count : capacity - length;
        std::memcpy(out + length, bytes, count);
        length += count;
    };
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
        bool known = true;
        for (int x = first; x < last; ++x) {
            known = known && view.cells[y][x] != UNKNOWN_CELL;
        }
        if (known) {
            Bytes repair = {{}, 0};
            add_position(repair, first, y);
            put(repair.data, repair.length);
            for (int x = first; x < last; ++x) {
                char utf8[4];
                put(utf8,
                    cell_bytes(view.cells[y][x]) == 0 ? 0 : encode_utf8(view.cells[y][x], utf8));
            }
        }
    }
    int row = screen.lowest_drawn_row + 1 - view.top;
    row = row < 0 ? 0 : row;
    Bytes below = {{}, 0};
    add_position(below, 0, row < view.rows ? row : view.rows - 1);
    if (row >= view.rows) {
        add(below, '\r');
        add(below, '\n');
    }
    put(below.data, below.length);
    return length;
}
