#include "console/buffer_back_end.h"

#include <algorithm>

#include "console/window.h"

namespace {

void look(BufferBackEnd& back_end, const BufferConsole& console) {
    int columns;
    int rows;
    if (console.read_size(&columns, &rows)) {
        look_at_buffer(back_end.view, columns, rows);
    }
}

bool writes_as_it_comes(const BufferBackEnd& back_end) {
    return holds_drawing(back_end.view) && !back_end.size_changed && !back_end.interrupted;
}

// A refused call means the buffer no longer holds that position: its size
// has changed, so it is looked at once, and nothing more is written until
// the next present paints it again.
void note_refusal(BufferBackEnd& back_end, const BufferConsole& console) {
    back_end.size_changed = true;
    look(back_end, console);
}

}  // namespace

void start_buffer_back_end(BufferBackEnd& back_end, const BufferConsole& console) {
    reset_screen(back_end.screen);
    back_end.view = BufferView();
    back_end.size_changed = false;
    back_end.interrupted = false;
    int columns = HOLDING_COLUMNS;
    int rows = HOLDING_ROWS;
    console.read_size(&columns, &rows);
    look_at_buffer(back_end.view, columns, rows);
}

void back_end_set_cursor(BufferBackEnd& back_end, int x, int y) {
    if (!back_end.interrupted) {
        move_cursor(back_end.screen, x, y);
    }
}

void back_end_print(BufferBackEnd& back_end, const BufferConsole& console, const char* text,
                    std::size_t length) {
    if (back_end.interrupted) {
        return;
    }
    Screen& screen = back_end.screen;
    if (!writes_as_it_comes(back_end)) {
        write_text(screen, text, length);
        return;
    }
    TextChanges changes;
    write_text(screen, text, length, &changes);
    BufferView& view = back_end.view;
    for (int row = changes.first_row; row <= changes.last_row; ++row) {
        if (!write_model_cells(screen, view, row, changes.columns[row], console)) {
            note_refusal(back_end, console);
            return;
        }
    }
    if (window_top(screen, view.rows) > view.top) {
        // The verdict's newline. Only on a buffer of the size last seen:
        // one resized since would push other rows into its history.
        look(back_end, console);
        if (view.contents_unknown) {
            back_end.size_changed = true;
        } else if (!scroll_window(screen, view, console)) {
            note_refusal(back_end, console);
        }
    }
}

void back_end_present(BufferBackEnd& back_end, const BufferConsole& console, bool look_first) {
    if (back_end.interrupted) {
        return;
    }
    // A scroll too is made only on a buffer of the size last seen.
    if (look_first || present_scrolls(back_end.screen, back_end.view)) {
        look(back_end, console);
    }
    if (!present_buffer(back_end.screen, back_end.view, console)) {
        look(back_end, console);  // refused: the size has changed
        present_buffer(back_end.screen, back_end.view, console);
    }
    restart_change_spans(back_end.screen);
    back_end.size_changed = false;
}

void back_end_interrupt(BufferBackEnd& back_end, const BufferConsole& console) {
    back_end.interrupted = true;
    look(back_end, console);
    console.put_cursor(0, buffer_row_under_drawing(back_end.screen, back_end.view));
}
