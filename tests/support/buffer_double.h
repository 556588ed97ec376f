// A double of a Windows console screen buffer. It sits behind the
// BufferConsole that the Windows back end hands to buffer_view. It has cells
// (two for a wide character), a cursor, a history of the rows scrolled off
// its top, and a size the test sets. Like a real buffer, it holds earlier
// text when the program starts, with earlier lines in its history. After a
// resize it holds junk.
//
// It refuses what a real console refuses. That is a write or a blank from
// a cell it lacks, a cursor put where it cannot go, and a scroll that names
// another size. A write or a blank that starts in the buffer but runs past
// its edge would wrap on a real console. The double records it as a fault.
//
// It tells which cells hold text the program wrote, wherever a scroll or a
// resize has taken them. It tells which rows a scroll pushed into its
// history.
//
// A resize leaves it as one of four kinds of console leaves its buffer:
//   junk         it holds nothing but junk
//   keeps_top    its rows stay at the top: cut at the bottom when it
//                shrinks, with junk rows under them when it grows
//   pushes_top   when it shrinks, its top rows go into the history, as many
//                as keep the cursor's row in view; then as keeps_top
//   pulls_back   as pushes_top, and when it grows, rows come back from the
//                history over its top
// Cells that come in from outside hold junk.
#pragma once

#include <string>
#include <vector>

#include "console/buffer_view.h"
#include "console/window.h"

namespace buffer_double {

using Rows = std::vector<std::string>;

enum class Resize { junk, keeps_top, pushes_top, pulls_back };

// A resize due just before a call, as one may come between any two calls
// of the back end. It comes before the (skip + 1)th call whose log entry
// starts with `call` ("" for any call). None is due while columns is 0.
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
    Rows history;                                 // trailing blanks dropped
    std::vector<std::vector<bool>> history_programs;
    // Every row that a scroll pushed into the history, in order, even one
    // that a resize has pulled back since; the rows a resize pushed are not
    // among them.
    Rows scrolled;
    std::size_t scrolled_before_resize = 0;  // of those, at the last resize
    Position cursor = {0, 0};
    int calls = 0;
    int looks = 0;                  // at its size
    int refused = 0;                // calls at a cell it does not have, and scrolls of another size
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

// The buffer given a new size, as a resize leaves it: what it held is gone,
// and each cell holds junk.
void resize_with_junk(int columns, int rows);

constexpr Resize RESIZE_KINDS[] = {Resize::junk, Resize::keeps_top, Resize::pushes_top,
                                   Resize::pulls_back};
const char* name_of(Resize kind);

// The buffer given a new size, as that kind of console leaves it.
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
