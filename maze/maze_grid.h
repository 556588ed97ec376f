// The maze: one fixed grid of 20 rows by 70 columns, its built-in layout, and
// its drawing. Cell (x, y) is maze[y][x], and it is drawn at screen position
// (x, y): the grid and the screen share one coordinate system.
#pragma once

#include <cstdint>

constexpr std::int32_t MAZE_WIDTH = 70;
constexpr std::int32_t MAZE_HEIGHT = 20;

constexpr std::uint8_t CELL_OPEN = 0;
constexpr std::uint8_t CELL_WALL = 1;

constexpr char OPEN_GLYPH = '.';
constexpr char WALL_GLYPH = '#';

// The only open cells of the built-in layout's border.
constexpr std::int32_t ENTRANCE_X = 0;
constexpr std::int32_t ENTRANCE_Y = 2;
constexpr std::int32_t EXIT_X = MAZE_WIDTH - 1;
constexpr std::int32_t EXIT_Y = 17;

// The built-in layout, one string of glyphs per row: "#" a wall, "." open.
extern const char* const BUILTIN_LAYOUT[MAZE_HEIGHT];

// Fills the grid from a layout written in glyphs, as BUILTIN_LAYOUT is: each
// row holds MAZE_WIDTH glyphs, and any character other than "." is a wall.
void load_layout(std::uint8_t maze[][MAZE_WIDTH], const char* const layout[MAZE_HEIGHT]);

// Draws every cell at its own screen position, column by column from the left
// edge, each column from top to bottom. Clears nothing and does not pause.
void draw_maze(const std::uint8_t maze[][MAZE_WIDTH]);
