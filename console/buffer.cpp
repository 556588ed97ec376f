#include "console/buffer.h"

#include <algorithm>

namespace {

// A buffer of 80 x 24 or more holds the drawing at the program's positions.
// Another program's text beside it and under it stays: a cell the view does
// not know is written only if the program covered it. A smaller buffer
// shows the window and nothing else, as a terminal does.
bool holds_drawing(const BufferView& view) {
    return view.columns >= CLASSIC_COLUMNS && view.rows >= CLASSIC_ROWS;
}

void forget(BufferView& view) {
    view.unknown = true;
    std::for_each(view.cells.begin(), view.cells.end(), [](ScreenRow& r) { r.fill(UNKNOWN_CELL); });
}

// A look. A new size, or a moved cursor, tells of a resize: resizes may
// give the buffer back its size, but the cursor moved with the text. A
// console that narrows rewraps a row onto rows under it: one row may become
// `spread` rows (one column fewer for a wide character pushed on).
//   written_rows = min(written_rows * spread, rows)
//   spread = ceil(old columns / (columns - 1)) when narrower, else 1
// 23 rows written, 100 columns made 80 on 30 rows: min(23 * 2, 30) = 30.
void look(BufferView& view, const BufferConsole& console) {
    int columns, rows;
    Position cursor;
    if (console.read_size_and_cursor(&columns, &rows, &cursor) &&
        !(columns == view.columns && rows == view.rows && cursor == view.cursor)) {
        int narrower = std::max(columns - 1, 1);
        int spread = view.columns > columns ? (view.columns + narrower - 1) / narrower : 1;
        int written = std::min(view.written_rows * spread, rows);
        view = {columns, rows, cursor, view.top, true, true, written, {}};
        forget(view);
    }
}

// Writes cells [first, last) of window row y, and notes them in the view.
bool write_cells(BufferBackEnd& back_end, const BufferConsole& console, int y, int first,
                 int last) {
    BufferView& view = back_end.view;
    char text[SCREEN_COLUMNS * 4];
    std::size_t length = 0;
    for (int x = first; x < last; ++x) {
        char32_t& cell = view.cells[y][x];
        cell = shown_cell(back_end.screen.cells[view.top + y], x, view.columns);
        length += cell == RIGHT_HALF ? 0 : encode_utf8(cell, text + length);
    }
    view.written_rows = std::max(view.written_rows, y + 1);
    return console.write_at(first, y, text, length);
}

// The cells that differ, row by row. A cell is written where it differs
// from the window and the view knows it, the program covered it, or the
// buffer is small. One write of whole characters a run, over cells that
// show the model's already (a call costs Wine 0.1 ms).
bool write_differing_cells(BufferBackEnd& back_end, const BufferConsole& console) {
    const BufferView& view = back_end.view;
    int columns = shown_columns(view.columns);
    for (int y = 0; y < shown_rows(view.top, view.rows); ++y) {
        const ScreenRow& row = back_end.screen.cells[view.top + y];
        auto stale = [&](int x) {
            char32_t shown = view.cells[y][x];
            return shown != shown_cell(row, x, view.columns) &&
                   (shown != UNKNOWN_CELL || back_end.covered[view.top + y][x] ||
                    !holds_drawing(view));
        };
        for (int x = 0; x < columns; ++x) {
            if (stale(x)) {
                int end = x + 1;  // past the last stale cell before one to leave
                for (int next = end;
                     next < columns && (stale(next) || view.cells[y][next] == row[next]); ++next) {
                    end = stale(next) ? next + 1 : end;
                }
                end += end < columns && row[end] == RIGHT_HALF;
                if (!write_cells(back_end, console, y, x - (row[x] == RIGHT_HALF), end)) {
                    return false;
                }
                x = end - 1;
            }
        }
    }
    return true;
}

// Paints rows whole, blanks outside the model too, at the window's top now.
// A small buffer gets every row. One that holds the drawing gets rows 0 to
// n - 1. They are the drawing and the row under it, where the cursor ends.
// They are also every row where a rewrap may have moved the program's text.
//   n = min(max(written_rows, row under the drawing + 1), rows)
// 100 x 30 made 80 x 30 mid-walk, 23 rows written: n = 30, not 24.
bool repaint(BufferBackEnd& back_end, const BufferConsole& console) {
    BufferView& view = back_end.view;
    view.top = window_top(back_end.screen, view.rows);
    int under = window_row_under_drawing(back_end.screen, view.top) + 1;
    int rows =
        holds_drawing(view) ? std::min(std::max(view.written_rows, under), view.rows) : view.rows;
    for (int y = 0; y < rows; ++y) {
        int shown = view.top + y < SCREEN_ROWS ? shown_columns(view.columns) : 0;
        if ((shown > 0 && !write_cells(back_end, console, y, 0, shown)) ||
            (shown < view.columns && !console.blank_at(shown, y, view.columns - shown))) {
            return false;
        }
    }
    view.unknown = false;
    return true;
}

// The scroll: newlines push the top rows into the history, and blank rows
// come up. None on a buffer the look right before finds resized.
//   lines = min(top - view.top, rows)
bool scroll(BufferBackEnd& back_end, const BufferConsole& console, int top) {
    BufferView& view = back_end.view;
    look(view, console);
    int lines = std::min(top - view.top, view.rows);
    if (view.unknown || !console.scroll_into_history(view.rows, lines)) {
        return false;
    }
    int kept = std::min(view.rows, SCREEN_ROWS) - lines;  // lines <= min(rows, 30)
    std::copy_n(view.cells.begin() + lines, kept, view.cells.begin());
    std::for_each(view.cells.begin() + kept, view.cells.end(), [](ScreenRow& r) { r.fill(BLANK); });
    view.cursor = {0, view.rows - 1};
    view.top = top;
    return true;
}

// One present, as a checklist. False at a refused call.
bool present_once(BufferBackEnd& back_end, const BufferConsole& console, bool look_first) {
    BufferView& view = back_end.view;
    if (look_first) {  // Has the size changed? A look tells.
        look(view, console);
    }
    // Has the window moved down on a buffer found resized? A repaint moves it.
    int top = window_top(back_end.screen, view.rows);
    if (top > view.top && view.resized) {
        forget(view);
    }
    // Is what the buffer shows unknown? A repaint.
    bool made = !view.unknown || repaint(back_end, console);
    // Has the window moved down? What scrolls away, as it shows, then the scroll.
    if (made && top > view.top) {
        made = write_differing_cells(back_end, console) && scroll(back_end, console, top);
    }
    // Then the cells that differ, row by row, and the cursor where it waits.
    Position cursor = resting_cursor(back_end.screen, view.top, view.columns, view.rows);
    if (!made || !write_differing_cells(back_end, console) ||
        (!(cursor == view.cursor) && !console.put_cursor(cursor.x, cursor.y))) {
        return false;
    }
    view.cursor = cursor;
    return true;
}

}  // namespace

// A buffer that holds the drawing keeps what it shows; a smaller one is unknown.
void start_buffer_back_end(BufferBackEnd& back_end, const BufferConsole& console) {
    reset_screen(back_end.screen);
    back_end.covered = {};
    back_end.interrupted = false;
    BufferView& view = back_end.view;
    view = {CLASSIC_COLUMNS, CLASSIC_ROWS, {0, 0}, 0, true, false, 0, {}};
    console.read_size_and_cursor(&view.columns, &view.rows, &view.cursor);
    forget(view);
    view.unknown = !holds_drawing(view);
}

// A refused call tells of a resize: the view is forgotten, a look made at
// once, and the present made once more. A second refusal leaves it to the next.
void buffer_present(BufferBackEnd& back_end, const BufferConsole& console, bool look_first) {
    for (int tries = 0; tries < 2 && !back_end.interrupted; ++tries) {
        if (present_once(back_end, console, look_first && tries == 0)) {
            return;
        }
        forget(back_end.view);
        look(back_end.view, console);
    }
}

void buffer_interrupt(BufferBackEnd& back_end, const BufferConsole& console) {
    back_end.interrupted = true;
    look(back_end.view, console);
    console.put_cursor(0, std::min(window_row_under_drawing(back_end.screen, back_end.view.top),
                                   std::max(back_end.view.rows - 1, 0)));
}

void buffer_pause(BufferPauses& pauses, long long length) {
    pauses.present(false);
    long long end = next_pause_end(pauses.schedule, pauses.now(), length);
    for (long long now = pauses.now(); true; now = pauses.now()) {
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
