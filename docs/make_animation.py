#!/usr/bin/env python3
"""Makes docs/walk.svg, an animation of a real run: runs mazewalk in an
80 x 30 tmux pane, captures the pane over and over while it walks (each
capture falls in a pause, when the picture stands still), and plays the
captures back at twice the speed as an SVG with a CSS animation, which
repository pages play in an <img>.

    python3 docs/make_animation.py build-release/app/mazewalk

The maze and the panel's labels are drawn once; each frame holds only what
changes: the walker, the panel's numbers, and at the end the verdict.
"""
import html
import os
import pathlib
import sys
import time
import unicodedata

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from harness import HEIGHT, Terminal, shows_verdict  # noqa: E402
from make_screenshot import CELL_HEIGHT, CELL_WIDTH, COLUMNS, FONT_SIZE, PADDING, ROWS, runs  # noqa: E402

CAPTURE_EVERY = 0.25  # seconds of the run between frames
SPEED = 2             # played this many times faster
HOLD = 4.0            # seconds the last frame stays up before the loop starts again


def capture_frames(program):
    frames = []
    with Terminal(80, 30, [program]) as terminal:
        while True:
            rows = terminal.capture()
            if not frames or rows != frames[-1]:
                frames.append(rows)
            if shows_verdict(rows):
                return frames
            time.sleep(CAPTURE_EVERY)


def text_rows(rows, first_row):
    out = []
    for y, row in enumerate(rows, first_row):
        baseline = PADDING + y * CELL_HEIGHT + FONT_SIZE
        for x, text, columns in runs(row):
            out.append(f'<text x="{PADDING + x * CELL_WIDTH:.1f}" y="{baseline}" '
                       f'textLength="{columns * CELL_WIDTH:.1f}" lengthAdjust="spacingAndGlyphs">'
                       f'{html.escape(text)}</text>')
    return out


def keep(row, digits):
    """The row with only its digits (or only the rest) left, in their columns."""
    kept = ""
    for character in row:
        if character.isdigit() == digits:
            kept += character
        else:
            kept += "  " if unicodedata.east_asian_width(character) in "WF" else " "
    return kept


def svg(frames):
    width = PADDING * 2 + COLUMNS * CELL_WIDTH
    height = PADDING * 2 + ROWS * CELL_HEIGHT
    slot = CAPTURE_EVERY / SPEED
    cycle = slot * (len(frames) - 1) + HOLD
    maze = [row.replace("X", ".") for row in frames[-1][:HEIGHT]]
    labels = [keep(row, digits=False) for row in frames[-1][HEIGHT:HEIGHT + 3]]
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width:.0f}" height="{height}" '
           f'viewBox="0 0 {width:.0f} {height}">',
           "<style>",
           f".f{{opacity:0;animation:frame {cycle:.3f}s steps(1,end) infinite}}",
           f".last{{animation-name:last}}",
           f"@keyframes frame{{0%{{opacity:1}}{100 * slot / cycle:.4f}%{{opacity:0}}}}",
           f"@keyframes last{{0%{{opacity:1}}{100 * HOLD / cycle:.4f}%{{opacity:0}}}}",
           "</style>",
           '<rect width="100%" height="100%" rx="6" fill="#1e1e1e"/>',
           f'<g font-family="DejaVu Sans Mono, Menlo, Consolas, monospace" '
           f'font-size="{FONT_SIZE}" fill="#d4d4d4">']
    out += text_rows(maze, 0) + text_rows(labels, HEIGHT)
    for i, rows in enumerate(frames):
        last = i == len(frames) - 1
        out.append(f'<g class="f{" last" if last else ""}" '
                   f'style="animation-delay:{i * slot:.3f}s">')
        for y, row in enumerate(rows[:HEIGHT]):
            x = row.find("X")
            if x >= 0:
                out.append(f'<rect x="{PADDING + x * CELL_WIDTH:.1f}" '
                           f'y="{PADDING + y * CELL_HEIGHT + 2}" width="{CELL_WIDTH:.1f}" '
                           f'height="{CELL_HEIGHT - 2}" fill="#1e1e1e"/>')
                out.append(f'<text x="{PADDING + x * CELL_WIDTH:.1f}" '
                           f'y="{PADDING + y * CELL_HEIGHT + FONT_SIZE}" fill="#ffcc00">X</text>')
        numbers = [keep(row, digits=True) for row in rows[HEIGHT:HEIGHT + 3]]
        out += text_rows(numbers + rows[HEIGHT + 3:HEIGHT + 4], HEIGHT)
        out.append("</g>")
    out.append("</g></svg>")
    return "\n".join(out) + "\n"


def main():
    frames = capture_frames(os.path.abspath(sys.argv[1]))
    target = pathlib.Path(__file__).resolve().parent / "walk.svg"
    target.write_text(svg(frames), encoding="utf-8")
    print(f"wrote {target}: {len(frames)} frames, {target.stat().st_size} bytes")


if __name__ == "__main__":
    main()
