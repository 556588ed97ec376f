/*
 * Joins the screen model to the terminal view: drawing calls touch the model, while present,
 * repaint and interrupt turn it into bytes in `out`. Their shared flag, scrolled_away, decides
 * whether the scroll-away goes out ahead of a frame. start_terminal_back_end has to run first, as
 * it sets the state the others read.
 */
#include "console/terminal_back_end.h"

void start_terminal_back_end(TerminalBackEnd& back_end, int columns, int rows,
                             bool line_feed_returns) {
    reset_screen(back_end.screen);
    start_view(back_end.view, columns, rows, line_feed_returns);
    back_end.scrolled_away = false;
}

void terminal_set_cursor(TerminalBackEnd& back_end, int x, int y) {
    move_cursor(back_end.screen, x, y);
}

void terminal_print(TerminalBackEnd& back_end, const char* text, std::size_t length) {
    write_text(back_end.screen, text, length);
}

// So that none of it shows through the drawing and none of it is lost.
void terminal_scroll_away(TerminalBackEnd& back_end, Bytes& out) {
    if (!back_end.scrolled_away) {
        scroll_away(back_end.screen, back_end.view, out);
        back_end.scrolled_away = true;
    }
}

void terminal_scroll_away_lost(TerminalBackEnd& back_end) {
    back_end.scrolled_away = false;
}

void terminal_present(TerminalBackEnd& back_end, Bytes& out) {
    // Has to come first: after the frame, its line feeds would push the new picture into the
    // scrollback.
    terminal_scroll_away(back_end, out);
    present(back_end.screen, back_end.view, out);
    // The terminal shows every change now: the next frame looks at less.
    restart_change_spans(back_end.screen);
}

void terminal_repaint(TerminalBackEnd& back_end, int columns, int rows, bool line_feed_returns,
                      bool continued, Bytes& out) {
    // After a continue this leaves the view blank, so the present below skips blank cells;
    // otherwise the cells start out unknown.
    restart_view(back_end.screen, back_end.view, columns, rows, line_feed_returns, continued, out);
    terminal_present(back_end, out);
}

void terminal_interrupt(TerminalBackEnd& back_end, Bytes& out) {
    terminal_scroll_away(back_end, out);
    present_after_interrupt(back_end.screen, back_end.view, out);
}
