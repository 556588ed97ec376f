// A double of a Windows console screen buffer. It sits behind the
// BufferConsole that the Windows back end hands to its back end. It has cells
// (two for a wide character), a cursor, a history of the rows that left its
// top, and a size the test sets. Like a real buffer, it holds earlier text
// when the program starts, with earlier lines in its history.
//
// It refuses what a real console refuses. That is a write or a blank from
// a cell it lacks, and a cursor put where it cannot go, a scroll's too. A
// write or a blank that starts in the buffer but runs past its edge would
// wrap on a real console. The double records it as a fault.
//
// It tells which cells hold text the program wrote, wherever a scroll or a
// resize has taken them. It tells which rows a scroll pushed into its
// history.
//
// A resize leaves it as one of the two kinds of Windows console leaves its
// buffer. Each follows what the console's maintainers say in the issue
// threads of microsoft/terminal:
//   conpty    a Windows Terminal pane, or any other host of a pseudoconsole.
//             The buffer is the pane (#5667, #8312). A shrink pushes the top
//             rows into the history, as many as keep the cursor's row, and
//             cuts the rows under the bottom (#5667, #3490). A regrow adds
//             rows at the bottom and pulls nothing back (#4354).
//   conhost   the classic console window. Dragging its edge changes the
//             window, not the buffer's height (#8312, #15815). So the rows a
//             resize names are the window's, and the buffer keeps its own. Its
//             buffer is usually 9001 rows tall; a test gives it the height it
//             likes.
// Both rewrap their rows when the width changes (conhost's #383, and #1465
// for a pseudoconsole): rewrap() below. The cursor goes with its cell. While
// an edge is dragged, resizes come several at a time (#4354, #1765, #2140),
// so a test may make any number of them between two calls.
//
// The rows that a resize adds hold junk, and so do the cells that a rewrap
// leaves after a line's text. A real console fills them with blanks. Junk
// there shows a view that does not write them. A rewrap lays junk out as
// blanks.
#pragma once

#include <string>
#include <vector>

#include "console/buffer.h"
#include "console/window.h"

namespace buffer_double {

using Rows = std::vector<std::string>;

enum class Resize { conpty, conhost };

// A resize due just before a call, as one may come between any two calls
// of the back end. It comes before the (skip + 1)th call whose log entry
// starts with `call` ("" for any call). None is due while columns is 0.
// None comes between a look and a scroll right after it. The back end
// looks right before its newlines, and no program could tell of a resize
// in the microseconds between.
struct PendingResize {
    std::string call;
    int skip;
    int columns;
    int rows;
    Resize kind;
};

struct Buffer {
    int columns = 0;
    int rows = 0;
    std::vector<std::vector<std::string>> cells;  // UTF-8 of each cell; "" for a right half
    std::vector<std::vector<bool>> programs;      // whether the cell holds the program's text
    std::vector<bool> wrapped;  // row y's text goes on in row y + 1: a rewrap split it
    Rows history;               // trailing blanks dropped
    std::vector<std::vector<bool>> history_programs;
    // Every row that a scroll pushed into the history, in order. The rows a
    // resize pushed are not among them.
    Rows scrolled;
    std::size_t scrolled_before_resize = 0;  // of those, at the first resize
    bool resized = false;                    // since it started
    bool resized_since_look = false;
    Position cursor = {0, 0};
    int calls = 0;
    int looks = 0;                  // at its size
    int rows_at_look = 0;           // the rows the last look told
    int refused = 0;                // calls at a cell it does not have
    int refused_before_resize = 0;  // of those, before the last resize
    // Every call, with its arguments, one entry each. The checks read it.
    //   "write TEXT at (x, y)"
    //   "blank N at (x, y)"
    //   "cursor to (x, y)"
    //   "scroll N from row Y", then the "cursor to" it makes, unless refused
    //   "look"
    // A refused call's entry ends in " (refused)".
    Rows log;
    Rows faults;
    std::size_t faults_before_resize = 0;  // of those, at the last resize
    PendingResize pending = {};
};

// The one buffer, as a console has one.
extern Buffer buffer;
extern const BufferConsole CONSOLE;

// Lines of some earlier program in the history of a new buffer: enough
// for any resize that pulls rows back to have rows to pull.
constexpr int EARLIER_HISTORY_LINES = 40;

// A new buffer of that size, holding lines of some earlier program, and
// more of them in its history.
void start_with_earlier_text(int columns, int rows);

constexpr Resize RESIZE_KINDS[] = {Resize::conpty, Resize::conhost};
const char* name_of(Resize kind);

// The buffer given a new size, as that kind of console leaves it. Under
// conhost, `rows` is the window's, and the buffer keeps its height.
void resize(int columns, int rows, Resize kind);

// What it shows, a row of text each, trailing blanks kept.
Rows shown();

// A line of text split into cells: a character fills as many cells as it
// is wide, its first with its text and the rest with "".
std::vector<std::string> cells_of(const std::string& line);

// Where the buffer holds text that the program wrote (not blanks) other than
// what the window shows, one line each. window[y] is the window's row y, one
// string a cell. Empty when there is none.
Rows misplaced_program_text(const std::vector<std::vector<std::string>>& window);

// What it shows in columns [first, last) of a row.
std::string shown_at(int y, int first, int last);

}  // namespace buffer_double
