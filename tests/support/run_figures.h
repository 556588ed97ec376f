// The figures of the built-in run that the tests assert. Each comes from the
// program's own constants, so the tests follow a change to the drawing or a
// pause. One figure no constant gives: the walk's 742 moves on the built-in
// layout. WalkMaze.BuiltinLayoutReachesTheExit holds the walk to it.
#pragma once

#include <chrono>

#include "app/run.h"
#include "maze/walk.h"

constexpr int BUILTIN_MOVES = 742;

// A pause after each move, then the final one.
constexpr int BUILTIN_PAUSES = BUILTIN_MOVES + 1;
constexpr std::chrono::milliseconds BUILTIN_WALK_TIME{BUILTIN_MOVES * MOVE_PAUSE_MS};
constexpr std::chrono::milliseconds BUILTIN_RUN_TIME =
    BUILTIN_WALK_TIME + std::chrono::milliseconds(FINAL_PAUSE_MS);

// The panel's lines, in the order they are drawn: the turns, the moves by
// direction, the total.
constexpr int TURNS_ROW = PANEL_ROW;
constexpr int MOVES_ROW = PANEL_ROW + 1;
constexpr int TOTAL_ROW = PANEL_ROW + 2;
static_assert(TOTAL_ROW == PANEL_ROW + PANEL_LINES - 1, "the panel has three lines");

// Where the cursor ends: the row under the verdict, 24. A terminal needs 25
// rows to show the whole picture with the cursor under it. On a shorter one,
// the verdict's newline scrolls the picture up by the difference.
constexpr int ROW_UNDER_DRAWING = DRAWING_ROWS;
constexpr int ROWS_FOR_DRAWING_AND_CURSOR = DRAWING_ROWS + 1;
