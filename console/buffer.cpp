#include "console/buffer.h"

#include <algorithm>

namespace {

// The one place written_rows changes. Its rule:
//   written_rows = min(max(written_rows, written) * spread, rows)
// `written` is y + 1 after a write on row y. `spread` is how many rows a row
// may have become at a look that found the buffer narrower: a console
// rewraps a row that no longer fits onto rows under it, and so pushes the
// rows below down. One column fewer allows for a wide character that goes
// on to the next row:
//   spread = ceil(old columns / (columns - 1)), else 1
// 23 written rows, from 100 to 80 columns: spread = ceil(100 / 79) = 2, and
// written_rows = min(23 * 2, 30) = 30 on 30 rows.
void note_written_rows(BufferView& view, int written, int spread) {
    view.written_rows = std::min(std::max(view.written_rows, written) * spread, view.rows);
}

void forget(BufferView& view) {
    view.unknown = true;
    for (ScreenRow& row : view.cells) {
        row.fill(UNKNOWN_CELL);
    }
}

// A look: the size and cursor now. A new size, or a cursor that is not where
// the view has it, tells of a resize: several resizes between two looks may
// give the buffer back its size, but the console moved the cursor with the
// text. Then nobody knows what the buffer shows.
void look(BufferView& view, const BufferConsole& console) {
    int columns;
    int rows;
    Position cursor;
    if (!console.read_size_and_cursor(&columns, &rows, &cursor) ||
        (columns == view.columns && rows == view.rows && cursor == view.cursor)) {
        return;
    }
    int narrower = std::max(columns - 1, 1);
    int spread = view.columns > columns ? (view.columns + narrower - 1) / narrower : 1;
    view.columns = columns;
    view.rows = rows;
    view.cursor = cursor;
    note_written_rows(view, 0, spread);
    view.resized = true;
    forget(view);
}

// Writes cells [first, last) of window row y as the model's window has
// them, in one call, and notes them in the view.
bool write_cells(BufferBackEnd& back_end, const BufferConsole& console, int y, int first,
                 int last) {
    BufferView& view = back_end.view;
    const ScreenRow& row = back_end.screen.cells[view.top + y];
    char text[SCREEN_COLUMNS * 4];
    std::size_t length = 0;
    for (int x = first; x < last; ++x) {
        view.cells[y][x] = shown_cell(row, x, view.columns);
        if (view.cells[y][x] != RIGHT_HALF) {
            length += encode_utf8(view.cells[y][x], text + length);
        }
    }
    if (!console.write_at(first, y, text, length)) {
        return false;
    }
    note_written_rows(view, y + 1, 1);
    return true;
}

// Whether cell x of window row y must be written: it differs from the
// model's window, and the view knows it, or the program's text covered it,
// or the buffer is too small to show anything but the window.
bool stale(const BufferBackEnd& back_end, int y, int x) {
    const BufferView& view = back_end.view;
    int row = view.top + y;
    char32_t shown = view.cells[y][x];
    return shown != shown_cell(back_end.screen.cells[row], x, view.columns) &&
           (shown != UNKNOWN_CELL || back_end.covered[row][x] || !holds_drawing(view));
}

// Writes the cells that differ, row by row. A row's stale cells go out in
// one write, over the cells between them that already show the model's
// (every console call costs Wine about 0.1 ms), but never over a cell that
// must be left as it is. Each write holds whole characters.
bool write_differing_cells(BufferBackEnd& back_end, const BufferConsole& console) {
    const BufferView& view = back_end.view;
    int columns = shown_columns(view.columns);
    for (int y = 0; y < shown_rows(view.top, view.rows); ++y) {
        const ScreenRow& row = back_end.screen.cells[view.top + y];
        for (int x = 0; x < columns;) {
            if (!stale(back_end, y, x)) {
                ++x;
                continue;
            }
            int end = x + 1;
            for (int next = end; next < columns; ++next) {
                if (stale(back_end, y, next)) {
                    end = next + 1;
                } else if (view.cells[y][next] != shown_cell(row, next, view.columns)) {
                    break;
                }
            }
            int first = x > 0 && row[x] == RIGHT_HALF ? x - 1 : x;
            end += end < columns && row[end] == RIGHT_HALF;
            if (!write_cells(back_end, console, y, first, end)) {
                return false;
            }
            x = end;
        }
    }
    return true;
}

// Writes every cell of window row y: the model row it shows, and blanks
// right of the model and under it.
bool write_whole_row(BufferBackEnd& back_end, const BufferConsole& console, int y) {
    const BufferView& view = back_end.view;
    int shown = view.top + y < SCREEN_ROWS ? shown_columns(view.columns) : 0;
    return (shown == 0 || write_cells(back_end, console, y, 0, shown)) &&
           (shown == view.columns || console.blank_at(shown, y, view.columns - shown));
}

// Paints over a buffer nobody knows, at the window's top now. A small one
// gets every row. One that holds the drawing gets rows 0 to n - 1, each
// whole, and no more:
//   n = min(max(written_rows, row under the drawing + 1), rows)
// They hold the drawing, the row under it where the cursor waits at the
// end, and every row where a rewrap may have moved the program's earlier
// text, beside the drawing too. The rows below are somebody else's.
// 100 x 30 made 80 x 30 mid-walk, 23 rows written: written_rows becomes 30,
// so n = max(30, 24) = 30. With n = 24, a maze row that the rewrap pushed
// down to row 28 would stay there.
bool repaint(BufferBackEnd& back_end, const BufferConsole& console) {
    BufferView& view = back_end.view;
    view.top = window_top(back_end.screen, view.rows);
    int under = window_row_under_drawing(back_end.screen, view.top) + 1;
    int rows =
        holds_drawing(view) ? std::min(std::max(view.written_rows, under), view.rows) : view.rows;
    for (int y = 0; y < rows; ++y) {
        if (!write_whole_row(back_end, console, y)) {
            return false;
        }
    }
    view.unknown = false;
    return true;
}

// The scroll: moves the window's top down by newlines at the bottom row,
// which push its top rows into the history, as the program's own newline
// would. The view's rows move up with them, and blank rows come up:
//   lines = min(top - view.top, rows)
// It looks right before, and makes none on a buffer that look finds
// resized: the newlines would push other rows.
bool scroll(BufferBackEnd& back_end, const BufferConsole& console, int top) {
    BufferView& view = back_end.view;
    look(view, console);
    int lines = std::min(top - view.top, view.rows);
    if (view.unknown || !console.scroll_into_history(view.rows, lines)) {
        return false;
    }
    view.cursor = {0, view.rows - 1};
    for (int y = 0; y < SCREEN_ROWS; ++y) {
        if (y + lines < std::min(view.rows, SCREEN_ROWS)) {
            view.cells[y] = view.cells[y + lines];
        } else {
            view.cells[y].fill(BLANK);
        }
    }
    view.top = top;
    return true;
}

// One present, as a checklist. False at a refused call.
bool present_once(BufferBackEnd& back_end, const BufferConsole& console, bool look_first) {
    BufferView& view = back_end.view;
    const Screen& screen = back_end.screen;
    // Has the size changed? A look tells.
    if (look_first) {
        look(view, console);
    }
    // Is what the buffer shows unknown? A repaint.
    if (view.unknown && !repaint(back_end, console)) {
        return false;
    }
    // Has the window moved down? First what scrolls away, as the window
    // shows it, then the scroll. On a buffer a look found resized, a repaint.
    int top = window_top(screen, view.rows);
    if (top > view.top && view.resized) {
        forget(view);
        if (!repaint(back_end, console)) {
            return false;
        }
    } else if (top > view.top &&
               (!write_differing_cells(back_end, console) || !scroll(back_end, console, top))) {
        return false;
    }
    // Then the cells that differ, row by row.
    if (!write_differing_cells(back_end, console)) {
        return false;
    }
    // Then the cursor, where it waits.
    Position cursor = resting_cursor(screen, view.top, view.columns, view.rows);
    if (cursor == view.cursor) {
        return true;
    }
    if (!console.put_cursor(cursor.x, cursor.y)) {
        return false;
    }
    view.cursor = cursor;
    return true;
}

}  // namespace

bool holds_drawing(const BufferView& view) {
    return view.columns >= CLASSIC_COLUMNS && view.rows >= CLASSIC_ROWS;
}

void start_buffer_back_end(BufferBackEnd& back_end, const BufferConsole& console) {
    reset_screen(back_end.screen);
    for (auto& row : back_end.covered) {
        row.reset();
    }
    back_end.interrupted = false;
    BufferView& view = back_end.view;
    view = {CLASSIC_COLUMNS, CLASSIC_ROWS, {0, 0}, 0, true, false, 0, {}};
    console.read_size_and_cursor(&view.columns, &view.rows, &view.cursor);
    forget(view);
    view.unknown = !holds_drawing(view);
}

void buffer_set_cursor(BufferBackEnd& back_end, int x, int y) {
    if (!back_end.interrupted) {
        move_cursor(back_end.screen, x, y);
    }
}

void buffer_print(BufferBackEnd& back_end, const char* text, std::size_t length) {
    if (!back_end.interrupted) {
        write_text(back_end.screen, text, length, &back_end.covered);
    }
}

void buffer_present(BufferBackEnd& back_end, const BufferConsole& console, bool look_first) {
    // A refused call tells of a resize: the view is forgotten, and the size
    // looked at at once, before any other call.
    for (int tries = 0; tries < 2 && !back_end.interrupted; ++tries, look_first = false) {
        if (present_once(back_end, console, look_first)) {
            return;
        }
        forget(back_end.view);
        look(back_end.view, console);
    }
}

void buffer_interrupt(BufferBackEnd& back_end, const BufferConsole& console) {
    back_end.interrupted = true;
    look(back_end.view, console);
    int row = window_row_under_drawing(back_end.screen, back_end.view.top);
    console.put_cursor(0, std::min(row, std::max(back_end.view.rows - 1, 0)));
}

void buffer_pause(BufferPauses& pauses, long long length) {
    pauses.present(false);
    long long end = next_pause_end(pauses.schedule, pauses.now(), length);
    for (;;) {
        long long now = pauses.now();
        if (now - pauses.last_look >= LOOK_INTERVAL) {
            pauses.present(true);
            pauses.last_look = now;
        }
        if (now >= end) {
            return;
        }
        pauses.wait_until(std::min(pauses.last_look + LOOK_INTERVAL, end));
    }
}
