#!/usr/bin/env python3
"""Makes docs/final-screen.svg from a real terminal: runs mazewalk in an
80 x 30 tmux pane, captures the pane during the final pause, and draws the
captured cells as SVG text, two cells for each Hangul syllable.

    python3 docs/make_screenshot.py build-release/app/mazewalk
"""
import html
import os
import pathlib
import sys
import unicodedata

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from harness import Terminal, shows_verdict  # noqa: E402

CELL_WIDTH, CELL_HEIGHT, FONT_SIZE = 9.6, 20, 16
PADDING = 12
COLUMNS, ROWS = 80, 26  # the screen the program uses, with the cursor row


def runs(row):
    """Yields (column, text, columns) for each run of non-blank characters of
    one width in a row."""
    column = 0
    run_start, run_text, run_width = 0, "", 0
    for character in row + " ":
        width = 2 if unicodedata.east_asian_width(character) in "WF" else 1
        if run_text and (character == " " or width != run_width):
            yield run_start, run_text, len(run_text) * run_width
            run_text = ""
        if character != " ":
            if not run_text:
                run_start, run_width = column, width
            run_text += character
        column += width


def svg(rows, cursor):
    width = PADDING * 2 + COLUMNS * CELL_WIDTH
    height = PADDING * 2 + ROWS * CELL_HEIGHT
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width:.0f}" height="{height}" '
           f'viewBox="0 0 {width:.0f} {height}">',
           f'<rect width="100%" height="100%" rx="6" fill="#1e1e1e"/>',
           f'<g font-family="DejaVu Sans Mono, Menlo, Consolas, monospace" '
           f'font-size="{FONT_SIZE}" fill="#d4d4d4">']
    for y, row in enumerate(rows[:ROWS]):
        baseline = PADDING + y * CELL_HEIGHT + FONT_SIZE
        for x, text, columns in runs(row):
            # textLength holds each run to its cells whatever the font's widths.
            out.append(f'<text x="{PADDING + x * CELL_WIDTH:.1f}" y="{baseline}" '
                       f'textLength="{columns * CELL_WIDTH:.1f}" lengthAdjust="spacingAndGlyphs">'
                       f'{html.escape(text)}</text>')
    x, y = cursor
    out.append(f'<rect x="{PADDING + x * CELL_WIDTH:.1f}" y="{PADDING + y * CELL_HEIGHT + 2}" '
               f'width="{CELL_WIDTH:.1f}" height="{CELL_HEIGHT - 2}" fill="#d4d4d4" opacity="0.7"/>')
    out.append("</g></svg>")
    return "\n".join(out) + "\n"


def main():
    program = os.path.abspath(sys.argv[1])
    with Terminal(80, 30, [program]) as terminal:
        rows = terminal.wait_for(shows_verdict, 90)
        cursor = terminal.cursor()
    target = pathlib.Path(__file__).resolve().parent / "final-screen.svg"
    target.write_text(svg(rows, cursor), encoding="utf-8")
    print(f"wrote {target}")


if __name__ == "__main__":
    main()
