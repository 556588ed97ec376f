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

void note_refusal(BufferBackEnd& back_end, const BufferConsole& console) {
    back_end.size_changed = true;
    look(back_end, console);
}

// Display columns of a line of text: its characters, not its controls.
int text_width(const char* text, std::size_t length) {
    int width = 0;
    for (std::size_t i = 0; i < length;) {
        char32_t code_point;
        i += decode_utf8(text + i, length - i, &code_point);
        if (code_point >= 0x20 && (code_point < 0x7F || code_point > 0x9F)) {
            width += display_width(code_point);
        }
    }
    return width;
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
    // The cells that each line of the text covers, and the other halves of
    // the wide characters it writes over, which the model blanks: found
    // before it is written, while those halves are still there.
    Columns covered[SCREEN_ROWS + 1];
    int first_row = screen.cursor_y;
    int lines = 0;
    int x = screen.cursor_x;
    for (std::size_t start = 0; start < length && lines <= SCREEN_ROWS; ++lines) {
        std::size_t end = start;
        while (end < length && text[end] != '\n') {
            ++end;
        }
        // Within the row: a cursor off the grid writes nothing there.
        int first = std::clamp(x, 0, SCREEN_COLUMNS);
        Columns line = {
            first, std::clamp(x + text_width(text + start, end - start), first, SCREEN_COLUMNS)};
        int row = first_row + lines;
        if (row >= 0 && row < SCREEN_ROWS) {
            line = whole_characters(screen.cells[row], line, SCREEN_COLUMNS);
        }
        covered[lines] = line;
        x = 0;
        start = end + 1;
    }
    write_text(screen, text, length);
    BufferView& view = back_end.view;
    for (int line = 0; line < lines; ++line) {
        if (!write_model_cells(screen, view, first_row + line, covered[line], console)) {
            note_refusal(back_end, console);
            return;
        }
    }
    int top = window_top(screen, view.rows);
    if (top > view.top) {
        // The verdict's newline. Only on a buffer of the size last seen:
        // one resized since would push other rows into its history.
        look(back_end, console);
        if (view.contents_unknown) {
            back_end.size_changed = true;
            return;
        }
        console.scroll_into_history(top - view.top);
        // The rows that come up from under the bottom, blank on the console.
        int old_bottom = view.top + view.rows;
        view.top = top;
        for (int row = old_bottom; row < top + view.rows; ++row) {
            write_model_cells(screen, view, row, {0, SCREEN_COLUMNS}, console);
        }
    }
}

void back_end_present(BufferBackEnd& back_end, const BufferConsole& console, bool looking) {
    if (back_end.interrupted) {
        return;
    }
    // A scroll too is made only on a buffer of the size last seen.
    const BufferView& view = back_end.view;
    bool scrolls = !holds_drawing(view) && !view.contents_unknown &&
                   window_top(back_end.screen, view.rows) > view.top;
    if (looking || scrolls) {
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
