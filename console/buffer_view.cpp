#include "console/buffer_view.h"

namespace {

int smaller(int a, int b) {
    return a < b ? a : b;
}

// Writes cells [first, last) of a model row at buffer row y, widened to
// whole wide characters, cut at the buffer's right edge: a wide character
// that the edge cuts shows as a blank.
void write_cells(const Screen& screen, int model_row, int first, int last, int y, int columns,
                 const BufferConsole& console) {
    const char32_t* cells = screen.cells[model_row];
    int end = smaller(columns, SCREEN_COLUMNS);
    if (first > 0 && cells[first] == RIGHT_HALF) {
        --first;
    }
    last = smaller(last < SCREEN_COLUMNS && cells[last] == RIGHT_HALF ? last + 1 : last, end);
    if (first >= last) {
        return;
    }
    char text[SCREEN_COLUMNS * 4];
    std::size_t length = 0;
    for (int x = first; x < last; ++x) {
        char32_t cell = cells[x];
        if (cell == RIGHT_HALF) {
            continue;
        }
        if (x + display_width(cell) > end) {
            cell = BLANK;
        }
        length += encode_utf8(cell, text + length);
    }
    console.write_at(first, y, text, length);
}

// Writes the model's window from view.top: every cell when the view is
// stale, else what changed since the version each row shows.
void write_window(const Screen& screen, BufferView& view, const BufferConsole& console) {
    int rows = smaller(view.rows, SCREEN_ROWS - view.top);
    for (int y = 0; y < rows; ++y) {
        int row = view.top + y;
        const Screen::ChangeSpan& span = screen.change_spans[row];
        if (!view.stale && view.shown_versions[y] == span.since) {
            write_cells(screen, row, span.first, span.last, y, view.columns, console);
        } else if (view.stale || view.shown_versions[y] != screen.row_versions[row]) {
            write_cells(screen, row, 0, SCREEN_COLUMNS, y, view.columns, console);
        }
        view.shown_versions[y] = screen.row_versions[row];
    }
}

}  // namespace

bool holds_drawing(const BufferView& view) {
    return view.columns >= BUFFER_COLUMNS && view.rows >= BUFFER_ROWS;
}

void look_at_buffer(BufferView& view, int columns, int rows) {
    bool first_look = view.columns == 0;
    if (!first_look && columns == view.columns && rows == view.rows) {
        return;
    }
    view.columns = columns;
    view.rows = rows;
    view.stale = !first_look || !holds_drawing(view);
}

void update_buffer(const Screen& screen, BufferView& view, const BufferConsole& console) {
    if (holds_drawing(view)) {
        // The text went out as it came; after a resize, the drawing is
        // painted again where it stands, and only where the program drew.
        if (view.stale) {
            for (int row = 0; row <= screen.lowest_drawn_row && row < SCREEN_ROWS; ++row) {
                write_cells(screen, row, 0, SCREEN_COLUMNS, row, view.columns, console);
            }
            console.set_cursor_position(screen.cursor_x, screen.cursor_y);
        }
    } else {
        int top = window_top(screen, view.rows);
        if (!view.stale && top > view.top) {
            // First what scrolls away, as the buffer would have shown it;
            // then newlines at the bottom row, as the program's own newline
            // would have done there.
            write_window(screen, view, console);
            console.scroll_up(smaller(top - view.top, view.rows));
            view.stale = true;
        }
        view.top = top;
        write_window(screen, view, console);
        int x = screen.cursor_x < 0 ? 0 : smaller(screen.cursor_x, view.columns - 1);
        int y = screen.cursor_y - top < 0 ? 0 : smaller(screen.cursor_y - top, view.rows - 1);
        console.set_cursor_position(x, y);
    }
    view.stale = false;
}

int row_under_drawing(const Screen& screen, const BufferView& view) {
    int top = holds_drawing(view) ? 0 : view.top;
    int row = screen.lowest_drawn_row + 1 - top;
    return row < 0 ? 0 : holds_drawing(view) ? row : smaller(row, view.rows - 1);
}
