#include "console/buffer_view.h"

#include <algorithm>

#include "console/window.h"

namespace {

// Writes the given cells of a model row at buffer row y, widened to whole
// characters, as a buffer that wide shows them.
bool write_cells(const Screen& screen, int model_row, Columns range, int y, int columns,
                 const BufferConsole& console) {
    const ScreenRow& cells = screen.cells[model_row];
    Columns whole = whole_characters(cells, range, shown_columns(columns));
    if (whole.first >= whole.last) {
        return true;
    }
    char text[SCREEN_COLUMNS * 4];
    std::size_t length = 0;
    for (int x = whole.first; x < whole.last; ++x) {
        char32_t cell = shown_cell(cells, x, columns);
        if (cell != RIGHT_HALF) {
            length += encode_utf8(cell, text + length);
        }
    }
    return console.write_at(whole.first, y, text, length);
}

// Blanks what the buffer shows outside the model: right of its columns, and
// under its rows.
void blank_outside(const BufferView& view, const BufferConsole& console) {
    int rows = shown_rows(view.top, view.rows);
    for (int y = 0; y < view.rows; ++y) {
        int x = y < rows ? SCREEN_COLUMNS : 0;
        if (x < view.columns) {
            console.blank_at(x, y, view.columns - x);
        }
    }
}

// Writes the model's window from view.top: what changed since the version
// each row shows, or every cell when what the buffer shows is not known.
// False when the console refused a write.
bool write_window(const Screen& screen, BufferView& view, const BufferConsole& console) {
    bool taken = true;
    int rows = shown_rows(view.top, view.rows);
    for (int y = 0; y < rows; ++y) {
        int row = view.top + y;
        std::uint32_t shown = view.contents_unknown ? 0 : view.shown_versions[y];
        taken &= write_cells(screen, row, changed_columns(screen, row, shown, view.columns), y,
                             view.columns, console);
        view.shown_versions[y] = screen.row_versions[row];
    }
    if (view.contents_unknown) {
        blank_outside(view, console);
        view.contents_unknown = false;
    }
    return taken;
}

}  // namespace

bool write_model_cells(const Screen& screen, const BufferView& view, int model_row, Columns range,
                       const BufferConsole& console) {
    int y = model_row - view.top;
    if (model_row < 0 || model_row >= SCREEN_ROWS || y < 0 || y >= view.rows) {
        return true;
    }
    range.first = std::max(range.first, 0);
    range.last = std::min(range.last, shown_columns(view.columns));
    return range.first >= range.last ||
           write_cells(screen, model_row, range, y, view.columns, console);
}

bool put_cursor_within(const Screen& screen, const BufferView& view, const BufferConsole& console) {
    Position cursor = resting_cursor(screen, view.top, view.columns, view.rows);
    return console.put_cursor(cursor.x, cursor.y);
}

bool holds_drawing(const BufferView& view) {
    return view.columns >= HOLDING_COLUMNS && view.rows >= HOLDING_ROWS;
}

void look_at_buffer(BufferView& view, int columns, int rows) {
    bool first_look = view.columns == 0;
    if (!first_look && columns == view.columns && rows == view.rows) {
        return;
    }
    view.columns = columns;
    view.rows = rows;
    view.contents_unknown = !first_look || !holds_drawing(view);
}

bool present_buffer(const Screen& screen, BufferView& view, const BufferConsole& console) {
    bool taken = true;
    if (holds_drawing(view)) {
        // The text went out as it came; after a resize, the drawing is
        // painted again where the window rule puts it (the verdict's
        // newline scrolls a buffer of 24 rows), and only where the program
        // drew. The cursor goes where it waits.
        if (view.contents_unknown) {
            view.top = window_top(screen, view.rows);
            for (int row = view.top; row <= screen.lowest_drawn_row; ++row) {
                taken &= write_model_cells(screen, view, row, {0, SCREEN_COLUMNS}, console);
            }
            view.contents_unknown = false;
        }
        return put_cursor_within(screen, view, console) && taken;
    }
    int top = window_top(screen, view.rows);
    if (!view.contents_unknown && top > view.top) {
        // First what scrolls away, as the buffer would have shown it; then
        // newlines at the bottom row, as the program's own newline would
        // have done there.
        taken &= write_window(screen, view, console);
        console.scroll_into_history(std::min(top - view.top, view.rows));
        view.contents_unknown = true;
    }
    view.top = top;
    taken &= write_window(screen, view, console);
    taken &= put_cursor_within(screen, view, console);
    return taken;
}

int buffer_row_under_drawing(const Screen& screen, const BufferView& view) {
    return std::clamp(row_under_drawing(screen, view.top), 0, std::max(view.rows - 1, 0));
}
