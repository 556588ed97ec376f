// What a VT terminal shows, and the bytes that bring it up to date with a
// screen model. It keeps no state of its own and touches no descriptor. All
// it knows is in the TerminalView it is handed. All it does is put bytes into
// the caller's buffer, so a test can feed them to a terminal emulator.
//
// The terminal shows a window onto the model (window.h), as tall as the
// terminal. Its top row shows model row `top`, which window_top gives. When
// the window moves down, line feeds at the terminal's bottom row scroll it,
// as they would for the program's own newline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/bytes.h"
#include "console/screen.h"
#include "console/window.h"

// What nobody knows: a cell of the terminal, and the cursor's column.
constexpr char32_t UNKNOWN_CELL = 0xFFFFFFFF;
constexpr int UNKNOWN_COLUMN = -1;

struct TerminalView {
    int columns;
    int rows;
    // "\n" reaches the terminal as CR LF, as the line discipline's ONLCR makes it.
    bool line_feed_returns;
    int top;
    // What the terminal shows on rows 0.. and columns 0.., within the model's
    // size; UNKNOWN_CELL where nobody knows.
    std::array<ScreenRow, SCREEN_ROWS> cells;
    // The terminal's cursor; cursor_x may be UNKNOWN_COLUMN.
    int cursor_x;
    int cursor_y;
    // The cells outside the model, right of it and below it, may hold
    // something; otherwise they are blank.
    bool outside_unknown;
    // For each row, the version of the model row that it shows as it is, or
    // 0. Such rows are not looked at again: a view follows one model.
    std::uint32_t shown_versions[SCREEN_ROWS];
};

// Starts a view of a terminal of that size whose content nobody knows.
void start_view(TerminalView& view, int columns, int rows, bool line_feed_returns);

// Forgets what the terminal shows: the next present sends every cell again.
void forget_terminal_view(TerminalView& view);

// Scrolls everything on the terminal up into its scrollback with newlines at
// its bottom row, without reading where its cursor is. The blank terminal
// then stands for the model's window, wherever that is.
void scroll_away(const Screen& screen, TerminalView& view, Bytes& out);

// Starts the view again at the terminal's size now. Call it after somebody
// else wrote on the terminal (the shell, while we were stopped), or after a
// resize. Nothing it shows is known any more, so the next present paints
// every cell of the window, over what is there. Nothing is erased whole: a
// terminal may keep an erased screen in its scrollback.
//   - continued: what the terminal shows goes to the scrollback first
//     (scroll_away). It holds the picture as it stopped, and the shell's
//     lines under it.
//   - otherwise, a terminal that grew taller by k rows may have pulled k
//     lines back from its scrollback over its top. k line feeds at its
//     bottom row push them back: from 30 rows to 40, 10 line feeds.
void restart_view(const Screen& screen, TerminalView& view, int columns, int rows,
                  bool line_feed_returns, bool continued, Bytes& out);

// Sends what differs between the view and the model's window, and leaves the
// terminal's cursor at resting_cursor (window.h). Made of the phases below.
void present(const Screen& screen, TerminalView& view, Bytes& out);

// ---- The phases of a present ------------------------------------------------
//
// Each brings one window up to date, in four steps with plain data between:
//   1. find_changes: which cells of each row differ from what the terminal shows;
//   2. plan_runs: the runs of cells to write, in order, and where an erase pays;
//   3. emit_runs: the cursor moves, cells and erases of the plan, into the bytes;
//   4. update_view: the view then shows what was sent.
// Only the last writes the view. A test may call each one alone.

// The cells of one window row that differ from what the terminal shows. They
// lie in [first, last); changed[x] is set only there. A wide character goes
// out whole, so both its cells are changed or neither is.
struct RowChanges {
    int row;
    int first;
    int last;  // first == last: no cell to write on the row
    bool changed[SCREEN_COLUMNS];
};

// The window rows that need writing, from the top. A row needs writing when
// a cell differs, or when what lies right of the model on it is unknown.
struct WindowChanges {
    int shown_rows;  // the window rows that show model rows (shown_rows)
    int count;
    RowChanges rows[SCREEN_ROWS];
};

// What changed on each window row since the terminal showed it.
void find_changes(const Screen& screen, const TerminalView& view, WindowChanges& changes);

// What one step of a frame ends with, after its cells.
enum class Erase : std::uint8_t {
    NONE,
    TO_ROW_END,     // CSI K from the column after the run
    TO_SCREEN_END,  // CSI J from there
};

// A run: cells [first, last) of window row `row`, written from the model, then
// the erase. An erase alone is a run of no cells: first == last.
struct Run {
    int row;
    int first;
    int last;
    Erase erase;
};

// A row of 80 has at most 40 runs of changed cells, and an erase. On 30 rows,
// with the erase under the model: 30 * 41 + 1 = 1,231.
constexpr int MOST_RUNS = SCREEN_ROWS * (SCREEN_COLUMNS / 2 + 1) + 1;

// The runs of a frame in the order they go out, then a move to `end`.
struct RunPlan {
    Run runs[MOST_RUNS];
    int count;
    Position end;
};

// Plans the runs that write the changes, ending with the cursor at `end`.
// An erase to the end of a row replaces more than 3 blanks (CSI K is 3 bytes).
// Where the view does not know what lies outside the model, it is erased.
// The run that ends at `end` goes last, so the frame ends without a move.
void plan_runs(const Screen& screen, const TerminalView& view, const WindowChanges& changes,
               Position end, RunPlan& plan);

// Writes the plan into out, from the cursor where the view has it. Each move
// is the shortest of four ways (see terminal_view.cpp). Changes nothing.
void emit_runs(const Screen& screen, const TerminalView& view, const RunPlan& plan, Bytes& out);

// Makes the view show what emit_runs sent: the plan's cells and erases, and
// the cursor at the plan's end. Each window row then shows the model's
// version now.
void update_view(const Screen& screen, TerminalView& view, const RunPlan& plan);

// What the program writes last when a signal cuts it short, whatever the
// terminal got of the frames before. At Ctrl-C, Ctrl-\ or Ctrl-Z the tty
// discards what the terminal has not yet received (unless NOFLSH is set). It
// echoes "^C" at the terminal's real cursor. So nothing the view knows is
// trusted. Every cell of the model's window is sent again, and what lies
// outside it is erased; that takes the echo out wherever it fell. Then the
// cursor goes to column 0 of the row under the lowest row drawn.
void present_after_interrupt(const Screen& screen, TerminalView& view, Bytes& out);
