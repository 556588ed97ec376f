// The cost of one walk of the built-in maze, without any output or pause.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "maze/maze_grid.h"
#include "maze/walk.h"

namespace {

void walk_builtin_maze(benchmark::State& state) {
    std::uint8_t maze[MAZE_HEIGHT][MAZE_WIDTH];
    load_layout(maze, BUILTIN_LAYOUT);
    for (auto _ : state) {
        benchmark::DoNotOptimize(walk_maze(maze));
    }
}
// The walk counters are never reset and are 32 bits wide: 742 moves a walk
// leave room for about 2.8 million walks, so the iterations are capped.
BENCHMARK(walk_builtin_maze)->Iterations(200000);

}  // namespace

BENCHMARK_MAIN();
