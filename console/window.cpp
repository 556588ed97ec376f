/*
 * Pure arithmetic on the screen model and a window's size: which part of the model the window
 * shows, what to redraw after a scroll or a change, and where the cursor goes.
 */
#include "console/window.h"

#include <algorithm>

int window_top(const Screen& screen, int rows) {
    int lowest = std::min(screen.newline_row, SCREEN_ROWS);
    return std::max(lowest - rows + 1, 0);
}

// A window that moved up counts as 0. From top 1 to 7 on 24 rows gives 6.
int scrolled_lines(int shown_top, int top, int rows) {
    return std::clamp(top - shown_top, 0, rows);
}

int shown_columns(int columns) {
    return std::min(columns, SCREEN_COLUMNS);
}

int shown_rows(int top, int rows) {
    return std::clamp(SCREEN_ROWS - top, 0, rows);
}

Columns changed_columns(const Screen& screen, int model_row, std::uint32_t shown, int columns) {
    int end = shown_columns(columns);
    if (shown == screen.row_versions[model_row]) {
        return {0, 0};
    }
    const Screen::ChangeSpan& span = screen.change_spans[model_row];
    // The span covers only changes made since that one version, so a view showing another needs
    // the whole row.
    if (shown != span.since) {
        return {0, end};
    }
    int first = std::min(span.first, end);
    // The end is exclusive. A span 65 to 70 on 60 columns becomes the empty {60, 60}.
    return {first, std::clamp(span.last, first, end)};
}

Position resting_cursor(const Screen& screen, int top, int columns, int rows) {
    int last_column = std::max(columns - 2, 0);
    int last_row = columns == 1 ? std::max(rows - 2, 0) : rows - 1;
    // The cursor may stand anywhere: compared with top first, not taken from it.
    int y = screen.cursor_y < top ? 0 : std::min(screen.cursor_y - top, last_row);
    return {std::clamp(screen.cursor_x, 0, last_column), y};
}

int window_row_under_drawing(const Screen& screen, int top) {
    return std::max(screen.lowest_drawn_row + 1 - top, 0);
}
