#include "console/buffer_view.h"

#include <algorithm>

#include "console/window.h"

namespace {

// The one place written_row_count changes. It counts the rows from the
// buffer's top that may hold the program's own text. Its rule:
//   count = min(max(count, written) * spread, rows)
// `written` counts the rows from the top that a call has just written. It
// is y + 1 after a write on row y, and all rows after painting the buffer
// whole.
// `spread` is how many rows a row may have become, when a look found the
// buffer narrower: a console rewraps a row that no longer fits onto rows
// under it, and so pushes the rows below down. Else 1.
// Count 20, a write on row 21: 22. Count 24, a spread of 2: 48, or 40 on
// 40 rows.
void note_written_rows(BufferView& view, int written, int spread) {
    view.written_row_count =
        std::min(std::max(view.written_row_count, written) * spread, view.rows);
}

// Writes the given cells of a model row at buffer row y, widened to whole
// characters, as a buffer that wide shows them. It notes them as written.
bool write_cells(const Screen& screen, int model_row, Columns range, int y, BufferView& view,
                 const BufferConsole& console) {
    const ScreenRow& cells = screen.cells[model_row];
    Columns whole = whole_characters(cells, range, shown_columns(view.columns));
    if (whole.first >= whole.last) {
        return true;
    }
    char text[SCREEN_COLUMNS * 4];
    std::size_t length = 0;
    for (int x = whole.first; x < whole.last; ++x) {
        char32_t cell = shown_cell(cells, x, view.columns);
        if (cell != RIGHT_HALF) {
            length += encode_utf8(cell, text + length);
        }
    }
    if (!console.write_at(whole.first, y, text, length)) {
        return false;
    }
    note_written_rows(view, y + 1, 1);
    for (int x = whole.first; x < whole.last; ++x) {
        view.written_cells[model_row].set(static_cast<std::size_t>(x));
    }
    return true;
}

// Painting the buffer whole starts what the back end knows of its cells anew.
void start_painting(BufferView& view) {
    for (auto& cells : view.written_cells) {
        cells.reset();
    }
}

// Writes every cell of buffer row y: the model row it shows, and blanks
// right of the model and below it.
bool write_whole_row(const Screen& screen, BufferView& view, int y, const BufferConsole& console) {
    int row = view.top + y;
    int shown = row < SCREEN_ROWS ? shown_columns(view.columns) : 0;
    if (shown > 0 && !write_cells(screen, row, {0, shown}, y, view, console)) {
        return false;
    }
    return shown == view.columns || console.blank_at(shown, y, view.columns - shown);
}

// Blanks what the buffer shows outside the model: right of its columns, and
// under its rows.
bool blank_outside(const BufferView& view, const BufferConsole& console) {
    int rows = shown_rows(view.top, view.rows);
    for (int y = 0; y < view.rows; ++y) {
        int x = y < rows ? SCREEN_COLUMNS : 0;
        if (x < view.columns && !console.blank_at(x, y, view.columns - x)) {
            return false;
        }
    }
    return true;
}

// Writes the model's window from view.top: what changed since the version
// each row shows, or every cell when what the buffer shows is not known.
// False when the console refused a call, after which it makes no other.
bool write_window(const Screen& screen, BufferView& view, const BufferConsole& console) {
    if (view.contents_unknown) {
        start_painting(view);
    }
    int rows = shown_rows(view.top, view.rows);
    for (int y = 0; y < rows; ++y) {
        int row = view.top + y;
        std::uint32_t shown = view.contents_unknown ? 0 : view.shown_versions[y];
        if (!write_cells(screen, row, changed_columns(screen, row, shown, view.columns), y, view,
                         console)) {
            return false;
        }
        view.shown_versions[y] = screen.row_versions[row];
    }
    if (view.contents_unknown) {
        if (!blank_outside(view, console)) {
            return false;
        }
        note_written_rows(view, view.rows, 1);
        view.contents_unknown = false;
    }
    return true;
}

// Paints a buffer large enough for the drawing again after a change of
// size, at the top the window rule gives it. It writes every cell of rows 0
// to n - 1:
//   n = min(max(written_row_count, row under the drawing + 1), rows)
// The rows down to the lowest row drawn show the drawing, and the row under
// it is where the cursor waits when the run ends. The written rows
// may still hold the program's earlier text: the console may have moved it
// anywhere among them, beside the drawing too, as a rewrap does. Whatever
// the rows below n hold is somebody else's.
bool repaint_drawing(const Screen& screen, BufferView& view, const BufferConsole& console) {
    view.top = window_top(screen, view.rows);
    start_painting(view);
    // The hardest case: 100 x 30 made 80 x 30 mid-walk. The panel went out
    // on rows 20 to 22, so written_row_count was 23. Each row held text past
    // column 80, so each may have become two, and the count became
    // min(23 * 2, 30) = 30. The row under the drawing is 23, so
    // n = max(30, 24) = 30: every row. With n = 24, maze row 14, which the
    // rewrap pushed down to row 28, would stay there.
    int rows =
        std::min(std::max(view.written_row_count, window_row_under_drawing(screen, view.top) + 1),
                 view.rows);
    for (int y = 0; y < rows; ++y) {
        if (!write_whole_row(screen, view, y, console)) {
            return false;
        }
    }
    view.contents_unknown = false;
    return true;
}

// Writes cells [range) of a model row where the buffer shows it, as
// write_cells does; nothing where it does not show the row.
bool write_model_cells(const Screen& screen, BufferView& view, int model_row, Columns range,
                       const BufferConsole& console) {
    if (model_row < view.top || model_row - view.top >= view.rows || model_row >= SCREEN_ROWS) {
        return true;
    }
    range.first = std::max(range.first, 0);
    range.last = std::min(range.last, shown_columns(view.columns));
    return range.first >= range.last ||
           write_cells(screen, model_row, range, model_row - view.top, view, console);
}

// Puts the cursor where it waits in the buffer (resting_cursor).
bool rest_cursor(const Screen& screen, BufferView& view, const BufferConsole& console) {
    Position cursor = resting_cursor(screen, view.top, view.columns, view.rows);
    if (!console.put_cursor(cursor.x, cursor.y)) {
        return false;
    }
    view.cursor = cursor;
    return true;
}

}  // namespace

bool write_changes(const Screen& screen, BufferView& view, const TextChanges& changes,
                   const BufferConsole& console) {
    for (int row = changes.first_row; row <= changes.last_row; ++row) {
        Columns range = changes.columns[row];
        const std::bitset<SCREEN_COLUMNS>& written = view.written_cells[row];
        // The covered cells, from the first to the last not written yet.
        Columns covered = changes.covered[row];
        while (covered.first < covered.last && written[static_cast<std::size_t>(covered.first)]) {
            ++covered.first;
        }
        while (covered.first < covered.last &&
               written[static_cast<std::size_t>(covered.last - 1)]) {
            --covered.last;
        }
        if (covered.first < covered.last) {
            range = {std::min(range.first, covered.first), std::max(range.last, covered.last)};
        }
        if (!write_model_cells(screen, view, row, range, console)) {
            return false;
        }
    }
    return true;
}

bool scroll_buffer_and_write_new_rows(const Screen& screen, BufferView& view,
                                      const BufferConsole& console) {
    int top = window_top(screen, view.rows);
    int lines = scrolled_lines(view.top, top, view.rows);
    if (lines == 0) {
        return true;
    }
    if (view.resized) {
        // No scroll: the next present paints the window at its new top.
        view.top = top;
        view.contents_unknown = true;
        return true;
    }
    // On a buffer resized since the last look, the newlines would push
    // other rows into the history.
    look(view, console);
    if (view.resized || !console.scroll_into_history(view.rows, lines)) {
        return false;
    }
    view.cursor = {0, view.rows - 1};
    view.top = top;
    // The rows that stayed show what they showed, `lines` rows higher.
    for (int y = 0; y + lines < view.rows; ++y) {
        view.shown_versions[y] = view.shown_versions[y + lines];
    }
    // The rows that came up. Those below the model came up blank from the
    // newlines.
    for (int y = view.rows - lines; y < view.rows; ++y) {
        int row = top + y;
        if (row < SCREEN_ROWS) {
            if (!write_cells(screen, row, {0, shown_columns(view.columns)}, y, view, console)) {
                return false;
            }
            view.shown_versions[y] = screen.row_versions[row];
        }
    }
    return true;
}

bool is_large_enough_for_drawing(const BufferView& view) {
    return view.columns >= CLASSIC_COLUMNS && view.rows >= CLASSIC_ROWS;
}

void start_buffer_view(BufferView& view, int columns, int rows, Position cursor) {
    view = BufferView();
    view.columns = columns;
    view.rows = rows;
    view.cursor = cursor;
    view.contents_unknown = !is_large_enough_for_drawing(view);
}

void look_at_buffer(BufferView& view, int columns, int rows, Position cursor) {
    if (columns == view.columns && rows == view.rows && cursor == view.cursor) {
        return;
    }
    // A row that no longer fits takes at most this many rows. One column
    // fewer allows for a wide character that goes on the next row:
    //   spread = ceil(old columns / (columns - 1))
    // From 120 to 100 columns: ceil(120 / 99) = 2.
    int narrower = std::max(columns - 1, 1);
    int spread = view.columns > columns ? (view.columns + narrower - 1) / narrower : 1;
    view.columns = columns;
    view.rows = rows;
    view.cursor = cursor;
    note_written_rows(view, 0, spread);
    view.contents_unknown = true;
    view.resized = true;
}

void look(BufferView& view, const BufferConsole& console) {
    int columns;
    int rows;
    Position cursor;
    if (console.read_size_and_cursor(&columns, &rows, &cursor)) {
        look_at_buffer(view, columns, rows, cursor);
    }
}

void forget_buffer_view(BufferView& view) {
    view.contents_unknown = true;
}

bool update_buffer(const Screen& screen, BufferView& view, const BufferConsole& console) {
    if (is_large_enough_for_drawing(view)) {
        // The text went out as it came; the cursor goes where it waits.
        bool painted = !view.contents_unknown || repaint_drawing(screen, view, console);
        return painted && rest_cursor(screen, view, console);
    }
    if (view.contents_unknown) {
        view.top = window_top(screen, view.rows);
    } else if (window_top(screen, view.rows) > view.top) {
        // First what scrolls away (window.h).
        if (!write_window(screen, view, console) ||
            !scroll_buffer_and_write_new_rows(screen, view, console)) {
            return false;
        }
    }
    return write_window(screen, view, console) && rest_cursor(screen, view, console);
}

int buffer_row_under_drawing(const Screen& screen, const BufferView& view) {
    return std::clamp(window_row_under_drawing(screen, view.top), 0, std::max(view.rows - 1, 0));
}
