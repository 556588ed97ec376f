#include "console/buffer_back_end.h"

#include "console/window.h"

namespace {

// A refused call means the buffer no longer has that cell, or that size:
// it was resized. So the view is forgotten, and the size is looked at at
// once. The next present paints the buffer again. A scroll whose look found
// the buffer resized is taken so too.
void note_refusal(BufferBackEnd& back_end, const BufferConsole& console) {
    forget_buffer_view(back_end.view);
    look(back_end.view, console);
}

}  // namespace

void start_buffer_back_end(BufferBackEnd& back_end, const BufferConsole& console) {
    reset_screen(back_end.screen);
    back_end.interrupted = false;
    int columns = CLASSIC_COLUMNS;
    int rows = CLASSIC_ROWS;
    Position cursor = {0, 0};
    console.read_size_and_cursor(&columns, &rows, &cursor);
    start_buffer_view(back_end.view, columns, rows, cursor);
}

void buffer_set_cursor(BufferBackEnd& back_end, int x, int y) {
    if (!back_end.interrupted) {
        move_cursor(back_end.screen, x, y);
    }
}

void buffer_print(BufferBackEnd& back_end, const BufferConsole& console, const char* text,
                  std::size_t length) {
    if (back_end.interrupted) {
        return;
    }
    Screen& screen = back_end.screen;
    BufferView& view = back_end.view;
    if (!is_large_enough_for_drawing(view) || view.contents_unknown) {
        write_text(screen, text, length);
        return;
    }
    TextChanges changes;
    write_text(screen, text, length, &changes);
    if (!write_changes(screen, view, changes, console)) {
        note_refusal(back_end, console);
        return;
    }
    // A newline below the bottom row, as the verdict's on 80 x 24, scrolls.
    // The scroll looks first, and on a buffer resized since the last look
    // makes none: its history would get other rows.
    if (window_top(screen, view.rows) > view.top &&
        !scroll_buffer_and_write_new_rows(screen, view, console)) {
        note_refusal(back_end, console);
    }
}

void buffer_present(BufferBackEnd& back_end, const BufferConsole& console, bool look_first) {
    if (back_end.interrupted) {
        return;
    }
    if (look_first) {
        look(back_end.view, console);
    }
    // After a refusal, the buffer is painted again at once, at the size the
    // look found. A second refusal leaves it to the next present.
    if (!update_buffer(back_end.screen, back_end.view, console)) {
        note_refusal(back_end, console);
        if (!update_buffer(back_end.screen, back_end.view, console)) {
            note_refusal(back_end, console);
        }
    }
    restart_change_spans(back_end.screen);
}

void buffer_present_at_exit(BufferBackEnd& back_end, const BufferConsole& console) {
    buffer_present(back_end, console, true);
}

void buffer_interrupt(BufferBackEnd& back_end, const BufferConsole& console) {
    back_end.interrupted = true;
    look(back_end.view, console);
    console.put_cursor(0, buffer_row_under_drawing(back_end.screen, back_end.view));
}
