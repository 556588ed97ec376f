#include "support/back_end_checks.h"

#include <algorithm>
#include <cstring>

#include "support/buffer_double.h"
#include "support/model_view.h"

using buffer_double::buffer;

namespace {

bool refused_since_present = false;  // by a call since the last present
// The model row on the buffer's top row, by the window rule at each present:
// it moves only as the model's newlines, at the size of the last look.
int shown_top = 0;

// Whether the buffer holds the drawing at the program's positions: it is
// at least as big as the classic terminal, 80 x 24.
bool holds_the_drawing() {
    return buffer.columns >= 80 && buffer.rows >= 24;
}

// The window's rows, a string a cell (buffer_double::cells_of).
std::vector<std::vector<std::string>> window_cells(const Screen& model, int top) {
    std::vector<std::vector<std::string>> window;
    for (const std::string& line : expected_rows(model, top, buffer.columns, buffer.rows)) {
        window.push_back(buffer_double::cells_of(line));
    }
    return window;
}

// Whether a call of the double's log changes what a cell shows.
bool writes_cells(const std::string& entry) {
    for (const char* call : {"write ", "blank ", "scroll "}) {
        if (entry.compare(0, std::strlen(call), call) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool buffer_known(const BufferView& view) {
    return !buffer.resized_since_look && view.columns == buffer.columns && view.rows == buffer.rows;
}

void start_checks() {
    refused_since_present = false;
    shown_top = 0;
}

BeforeCall before_call(const BufferBackEnd& back_end, bool present) {
    const BufferView& view = back_end.view;
    BeforeCall before;
    before.top = shown_top;
    before.size_known = buffer_known(view);
    before.picture_known = buffer_known(view) && !view.unknown;
    before.resized = buffer.resized;
    before.scrolled = buffer.scrolled.size();
    before.columns = buffer.columns;
    before.rows = buffer.rows;
    before.calls = buffer.log.size();
    before.present = present;
    return before;
}

std::string call_fault(const BeforeCall& before, const BufferBackEnd& back_end) {
    bool just_refused = false;
    for (std::size_t i = before.calls; i < buffer.log.size(); ++i) {
        const std::string& entry = buffer.log[i];
        if (just_refused && entry != "look") {
            return "a call after a refused one, before a look at the size: " + entry;
        }
        just_refused = entry.find("(refused)") != std::string::npos;
        if (!before.present) {
            if (writes_cells(entry) && refused_since_present) {
                return "a write after the console refused a call, before any present";
            }
            refused_since_present |= just_refused;
        }
    }
    if (before.present) {
        refused_since_present = false;
    }
    bool resized = buffer.columns != before.columns || buffer.rows != before.rows;
    if (!before.size_known) {
        buffer.faults.clear();
    } else if (resized) {
        // Those after the resize were made on a size nobody had seen yet.
        buffer.faults.resize(buffer.faults_before_resize);
    }
    if (!buffer.faults.empty()) {
        return "a call the console would get wrong: " + buffer.faults.front();
    }
    std::size_t gained = buffer.scrolled.size() - before.scrolled;
    // Once the console has resized the buffer, its history may hold rows
    // that the window showed, so no scroll may come. One before the first
    // resize, in the same call, was made at the old size.
    if (buffer.resized && buffer.scrolled.size() > buffer.scrolled_before_resize) {
        return "a scroll after the console resized the buffer";
    }
    // Only a present moves the window. Where its top went at the size
    // before the call: a scroll before a resize was made at the old size.
    bool present = before.present && !back_end.interrupted;
    int top = present ? top_by_newlines(back_end.screen, before.rows) : before.top;
    if (present) {
        shown_top = top_by_newlines(back_end.screen, buffer.rows_at_look);
    }
    // The rows that left the top, over a picture it knew on a buffer never
    // resized: no more than the buffer had.
    bool moved = before.picture_known && !before.resized && top > before.top;
    std::size_t left =
        moved ? static_cast<std::size_t>(std::min(top - before.top, before.rows)) : 0;
    // A resize before the scroll has it refused: then none.
    if (resized ? gained != 0 && gained != left : gained != left) {
        return "a scroll pushed " + std::to_string(gained) + " rows into the history";
    }
    for (std::size_t i = 0; i < gained; ++i) {
        int row = before.top + static_cast<int>(i);
        std::string line = expected_line(back_end.screen, before.columns, row);
        if (buffer.scrolled[before.scrolled + i].compare(0, line.size(), line) != 0) {
            return "a scroll pushed another row into the history than model row " +
                   std::to_string(row) + ": " + buffer.scrolled[before.scrolled + i];
        }
    }
    return "";
}

bool present_gave_up(std::size_t first_call) {
    int refused = 0;
    for (std::size_t i = first_call; i < buffer.log.size(); ++i) {
        refused += buffer.log[i].find("(refused)") != std::string::npos;
    }
    return refused >= 2 && buffer.log.back() == "look";
}

std::string present_fault(const BufferBackEnd& back_end, int refused_before_resize) {
    const Screen& model = back_end.screen;
    const BufferView& view = back_end.view;
    if (back_end.interrupted) {
        return "";
    }
    if (!buffer_known(view)) {
        return buffer.refused > refused_before_resize
                   ? "a refused call, and the back end did not look at the buffer"
                   : "";
    }
    int top = top_by_newlines(model, buffer.rows);
    if (view.top != top) {
        return "the window's top row is model row " + std::to_string(view.top);
    }
    buffer_double::Rows shown = buffer_double::shown();
    if (!holds_the_drawing()) {
        if (shown != expected_rows(model, top, buffer.columns, buffer.rows)) {
            return "the buffer does not show the model's window";
        }
    } else {
        // Earlier text stays where the program wrote nothing, as it does
        // under any program that writes where it likes.
        for (int row = top; row <= model.lowest_drawn_row && row - top < buffer.rows; ++row) {
            for (int x = 0; x < SCREEN_COLUMNS; ++x) {
                char32_t cell = model.cells[row][x];
                char utf8[4];
                if (cell != BLANK && cell != RIGHT_HALF &&
                    buffer.cells[row - top][x] != std::string(utf8, encode_utf8(cell, utf8))) {
                    return "the character at (" + std::to_string(x) + ", " + std::to_string(row) +
                           ") of the drawing is not the model's";
                }
            }
        }
        buffer_double::Rows misplaced =
            buffer_double::misplaced_program_text(window_cells(model, top));
        if (!misplaced.empty()) {
            return "the program's earlier text stays where the window shows otherwise: " +
                   misplaced.front();
        }
    }
    return cursor_fault(model, top, buffer.columns, buffer.rows, buffer.cursor);
}

Position cursor_after_ctrl_c(const BufferBackEnd& back_end) {
    // The buffer's row y shows model row shown_top + y. Go down from its top
    // row to the one that shows the row under the drawing. The bottom row
    // stands for any row below the buffer.
    int under_drawing = back_end.screen.lowest_drawn_row + 1;
    int y = 0;
    while (shown_top + y < under_drawing && y < buffer.rows - 1) {
        ++y;
    }
    return {0, y};
}
