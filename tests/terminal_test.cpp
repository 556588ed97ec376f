// The bytes the POSIX back end sends, fed to a real terminal emulator
// (libvterm). Whatever the terminal showed before, it must then show the
// model's window, cell for cell, with the cursor where the model has it.
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/run.h"
#include "console/characters.h"
#include "support/emulator.h"
#include "support/model_view.h"
#include "support/run_figures.h"
#include "support/test_support.h"
#include "support/virtual_console.h"

namespace {

using Rows = std::vector<std::string>;

Position cursor_of(const Emulator& emulator) {
    return {emulator.cursor_x(), emulator.cursor_y()};
}

std::string sent;
void collect(Bytes& output) {
    sent.append(output.data, output.length);
    output.length = 0;
}

// Everything a call writes, as one string.
template <typename Call>
std::string bytes_sent_by(Call call) {
    static char buffer[256];  // small, so that flushing mid-frame is exercised
    Bytes output = {buffer, sizeof buffer, 0, collect};
    sent.clear();
    call(output);
    collect(output);
    return sent;
}

// What the back end does at a pause, at an interrupt, or before the first frame.
using Action = void (*)(TerminalBackEnd&, Bytes&);

// Everything an action sends for that model, as one string.
std::string bytes_of(Action action, const Screen& screen, TerminalBackEnd& back_end) {
    back_end.screen = screen;
    return bytes_sent_by([&](Bytes& out) { action(back_end, out); });
}

// A terminal and the back end that draws on it, together.
struct Terminal {
    int columns;
    int rows;
    Emulator emulator;
    std::unique_ptr<TerminalBackEnd> back_end{new TerminalBackEnd};  // large
    std::size_t bytes = 0;

    Terminal(int columns, int rows) : columns(columns), rows(rows), emulator(columns, rows) {
        start_terminal_back_end(*back_end, columns, rows);
    }
    void send(Action action, const Screen& screen) { receive(bytes_of(action, screen, *back_end)); }
    // Counted as the terminal receives them, each "\n" as CR LF.
    void receive(const std::string& bytes_sent) {
        bytes += bytes_sent.size() + std::count(bytes_sent.begin(), bytes_sent.end(), '\n');
        emulator.feed(bytes_sent);
    }
    // The window the terminal must show: its top as the model's newlines
    // scrolled it.
    void expect_shows(const Screen& screen, const std::string& when) {
        int top = top_by_newlines(screen, rows);
        ASSERT_EQ(emulator.rows(), expected_rows(screen, top, columns, rows)) << when;
        ASSERT_EQ(cursor_fault(screen, top, columns, rows, cursor_of(emulator)), "") << when;
    }
};

// A random screen of ASCII, Hangul and blanks, written as the program writes:
// pieces of text at cursor positions, so wide characters overlap. The
// verdict's newline, wherever it falls, moves the window of a short terminal.
void scribble(Screen& screen, std::mt19937& random, int pieces, int rows) {
    static const char* const words[] = {"#",         ".",    "X",     "  ",
                                        "ab",        "123",  "동",    "서남북",
                                        "방향 전환", "a가b", "  총 ", "출구가 있다.\n"};
    std::uniform_int_distribution<int> word(0, sizeof words / sizeof *words - 1);
    std::uniform_int_distribution<int> column(0, SCREEN_COLUMNS - 12);
    std::uniform_int_distribution<int> row(0, rows - 1);
    for (int i = 0; i < pieces; ++i) {
        move_cursor(screen, column(random), row(random));
        for (int count = word(random) % 4 + 1; count > 0; --count) {
            const char* text = words[word(random)];
            write_text(screen, text, std::char_traits<char>::length(text));
        }
    }
    move_cursor(screen, column(random), row(random));
}

struct Size {
    int columns;
    int rows;
};

TEST(Present, RandomBeforeAndAfterPictures) {
    const Size sizes[] = {{80, 30}, {80, 24}, {100, 40}, {61, 20}, {30, 8}};
    std::mt19937 random(20261218);
    for (const Size& size : sizes) {
        for (int pair = 0; pair < 60; ++pair) {
            Screen before;
            reset_screen(before);
            scribble(before, random, pair % 7 * 10 + 1, SCREEN_ROWS);
            Screen after;
            std::string when = std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                               ", pair " + std::to_string(pair);

            Terminal terminal(size.columns, size.rows);
            terminal.send(terminal_present, before);
            terminal.expect_shows(before, "before, " + when);
            after = before;
            scribble(after, random, pair % 5 == 0 ? 40 : pair % 4 + 1, SCREEN_ROWS);
            terminal.send(terminal_present, after);
            terminal.expect_shows(after, "after, " + when);
            // Nothing changed, nothing to send but, at most, a cursor move.
            EXPECT_EQ(bytes_of(terminal_present, after, *terminal.back_end), "") << when;
        }
    }
}

// Whatever the terminal holds, after a forget every cell is sent again,
// blanks too, beyond the model's size included.
TEST(Present, RepaintsEverythingAfterForgetting) {
    const Size sizes[] = {{80, 30}, {120, 45}, {80, 24}};
    std::mt19937 random(7);
    for (const Size& size : sizes) {
        Screen model;
        reset_screen(model);
        scribble(model, random, 30, SCREEN_ROWS);
        Terminal terminal(size.columns, size.rows);
        terminal.send(terminal_present, model);
        // A shell writes lines of its own all over it.
        std::string shell;
        for (int line = 0; line < size.rows; ++line) {
            shell += "\x1b[" + std::to_string(line + 1) + ";" + std::to_string(line % 3 + 1) + "H" +
                     std::string(size.columns - 4, line % 2 ? 'z' : 'y') + "동";
        }
        terminal.emulator.feed(shell);
        forget_terminal_view(*terminal.back_end);
        terminal.send(terminal_present, model);
        terminal.expect_shows(model,
                              std::to_string(size.columns) + "x" + std::to_string(size.rows));
    }
}

// A line of a golden screen as a terminal that many columns wide shows it:
// the characters that fit whole, without trailing blanks.
std::string clipped(const std::string& line, int columns) {
    std::string shown;
    int width = 0;
    for (std::size_t i = 0; i < line.size();) {
        char32_t character;
        std::size_t length = decode_utf8(line.data() + i, line.size() - i, &character);
        width += display_width(character);
        if (width > columns) {
            break;
        }
        shown.append(line, i, length);
        i += length;
    }
    shown.erase(shown.find_last_not_of(' ') + 1);
    return shown;
}

// The built-in run, presented at every pause by the POSIX back end. On a
// terminal tall enough the picture stays put. On one of 24 rows, the
// verdict's newline scrolls it up by a row. On a shorter one the window
// shows the bottom of the picture all through the walk; on a narrower one,
// its left part.
class BuiltinRun : public ::testing::TestWithParam<Size> {};

TEST_P(BuiltinRun, EveryFrameShowsTheModelInFewBytes) {
    expect_first_walk_in_process();
    const Size size = GetParam();
    Terminal terminal(size.columns, size.rows);
    static TerminalBackEnd back_end;  // large: a screen and a view
    start_terminal_back_end(back_end, size.columns, size.rows);
    virtual_console::keep_screens(false);
    int frames = 0;
    virtual_console::on_pause([&](std::int32_t) {
        // The run's model, versions and spans of changes with it, is the
        // one the back end would have made of the same calls.
        const Screen& model = virtual_console::model();
        back_end.screen = model;
        terminal.receive(bytes_sent_by([&](Bytes& out) { terminal_present(back_end, out); }));
        ++frames;
        terminal.expect_shows(model, "frame " + std::to_string(frames));
    });
    Grid grid;
    fill_builtin_grid(grid);
    run_maze(grid.cells());

    EXPECT_EQ(frames, BUILTIN_PAUSES);
    const Rows golden = read_golden("final_screen.txt");
    Rows shown = terminal.emulator.rows();
    for (std::string& line : shown) {
        line.erase(line.find_last_not_of(' ') + 1);
    }
    // The window at the end: from the row the verdict's newline scrolled to
    // the top, golden rows cut at the right edge, then blank rows.
    int scrolled = std::max(ROWS_FOR_DRAWING_AND_CURSOR - size.rows, 0);
    Rows expected;
    for (int row = scrolled; row < scrolled + size.rows; ++row) {
        std::size_t index = static_cast<std::size_t>(row);
        expected.push_back(index < golden.size() ? clipped(golden[index], size.columns) : "");
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(cursor_of(terminal.emulator), (Position{0, ROW_UNDER_DRAWING - scrolled}));
    // The verdict's newline pushed the row above the window into the scrollback.
    if (scrolled > 0) {
        EXPECT_EQ(terminal.emulator.scrollback().back(),
                  clipped(golden[static_cast<std::size_t>(scrolled - 1)], size.columns));
    }
    // The whole run, the scroll at the start included, against the budget
    // of bench/README.md.
    EXPECT_LE(terminal.bytes, 23400u);
    RecordProperty("bytes", static_cast<int>(terminal.bytes));
}

INSTANTIATE_TEST_SUITE_P(Terminals, BuiltinRun,
                         ::testing::Values(Size{80, 30}, Size{80, 24}, Size{80, 25}, Size{80, 12},
                                           Size{60, 20}, Size{40, 12}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.columns) + "x" +
                                    std::to_string(info.param.rows);
                         });

// The bytes of one frame on its own, on an 80 x 30 terminal. From row 3
// down it shows the rows `shown`, with the cursor after their last cell.
// Only the cells that differ are written, through gaps of three unchanged
// cells or fewer. Past a row's last character, anything shown is erased
// with CSI K. A move is a CUP, or one along the row or a row up or down
// where that is shorter. The row where the cursor waits goes last.
TEST(Present, WritesWhatChangedAndErasesPastTheLastCharacter) {
    struct Case {
        const char* name;
        std::vector<std::string> shown;   // rows 3.. as the terminal shows them
        std::vector<std::string> wanted;  // rows 3.. of the model now
        Position cursor;                  // the model's
        const char* bytes;
    };
    const Case cases[] = {
        {"a changed word", {"hello world"}, {"hello there"}, {0, 10}, "\x1b[5Dthere\x1b[11H"},
        {"a gap of three unchanged cells is written through",
         {"a b c d"},
         {"a x c y"},
         {0, 10},
         "\x1b[5Dx c y\x1b[11H"},
        {"a longer gap is moved over",
         {"a b c d e"},
         {"a x c d y"},
         {0, 10},
         "\x1b[7Dx\x1b[5Cy\x1b[11H"},
        {"what lies past the last character is erased",
         {"hello w"},
         {"hello"},
         {0, 10},
         "\x1b[2D\x1b[K\x1b[11H"},
        {"four blanks or more are erased too",
         {"hello worl"},
         {"hello"},
         {0, 10},
         "\x1b[5D\x1b[K\x1b[11H"},
        {"a wide character goes out whole", {"가나"}, {"가다"}, {0, 10}, "\x1b[2D다\x1b[11H"},
        {"the row where the cursor waits goes last",
         {"abc", "def"},
         {"abX", "deY"},
         {3, 3},
         "\bY\x1bM\bX"},
        {"nothing changed, only the cursor moves", {"same"}, {"same"}, {5, 7}, "\x1b[8;6H"},
    };
    for (const Case& c : cases) {
        static Screen model;
        reset_screen(model);
        auto write_rows = [&](const std::vector<std::string>& rows) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                int row = 3 + static_cast<int>(i);
                move_cursor(model, 0, row);
                write_text(model, std::string(20, ' ').data(), 20);
                move_cursor(model, 0, row);
                write_text(model, rows[i].data(), rows[i].size());
            }
        };
        write_rows(c.shown);
        Terminal terminal(80, 30);
        terminal.send(terminal_present, model);
        write_rows(c.wanted);
        move_cursor(model, c.cursor.x, c.cursor.y);
        std::string bytes = bytes_of(terminal_present, model, *terminal.back_end);
        EXPECT_EQ(bytes, c.bytes) << c.name;
        terminal.receive(bytes);
        terminal.expect_shows(model, c.name);
    }
}

// After a signal, the back end presents the whole window again. The terminal
// may have lost the last frames, and echoed "^C" anywhere. Still the picture
// is whole, and the cursor stands at column 0 under the lowest row drawn,
// scrolled there if need be. The walker takes three steps to the right, a
// frame each; the terminal may lose the last ones.
TEST(AfterASignal, ThePictureIsWholeAndTheCursorUnderTheDrawing) {
    struct Case {
        const char* name;
        Size size;
        std::vector<std::string> from_panel_row;  // texts written from (0, PANEL_ROW) on
        Position walker;                          // where it starts, if x >= 0
        int lost;                                 // frames the terminal never got
        Position cursor;                          // expected, on the terminal
        int scrolled;                             // rows the program scrolls the terminal up
    };
    const std::vector<std::string> panel = {"panel\n", "panel\n", "panel\n"};
    const std::vector<std::string> verdict = {"p\n", "p\n", "p\n", "출구가 있다.\n"};
    const Case cases[] = {
        {"mid-walk", {80, 30}, panel, {10, 5}, 0, {0, 23}, 0},
        {"mid-walk, the last frame lost", {80, 30}, panel, {10, 5}, 1, {0, 23}, 0},
        {"mid-walk on 24 rows, three frames lost", {80, 24}, panel, {10, 5}, 3, {0, 23}, 0},
        {"after the verdict on 24 rows", {80, 24}, verdict, {-1, -1}, 0, {0, 23}, 0},
        {"drawn on the bottom row",
         {80, 24},
         {"p\n", "p\n", "p\n", "출구가 있다."},
         {-1, -1},
         0,
         {0, 23},
         1},
        {"echo over a wide character", {80, 30}, {"가나다라\n"}, {1, 20}, 0, {0, 21}, 0},
        {"echo over a wide character, two frames lost",
         {80, 30},
         {"가나다라\n"},
         {1, 20},
         2,
         {0, 21},
         0},
        {"drawing taller than the terminal", {40, 12}, panel, {10, 5}, 0, {0, 11}, 0},
        {"past the right edge, the last frame lost", {50, 24}, panel, {48, 13}, 1, {0, 23}, 0},
    };
    for (const Case& c : cases) {
        Screen model;
        reset_screen(model);
        for (int y = 0; y < MAZE_HEIGHT; ++y) {
            move_cursor(model, 0, y);
            std::string maze_row(MAZE_WIDTH, y % 2 ? '.' : '#');
            write_text(model, maze_row.data(), maze_row.size());
        }
        move_cursor(model, 0, PANEL_ROW);
        for (const std::string& text : c.from_panel_row) {
            write_text(model, text.data(), text.size());
        }
        Terminal terminal(c.size.columns, c.size.rows);
        Terminal every_frame(c.size.columns, c.size.rows);  // what the picture must be
        for (Terminal* each : {&terminal, &every_frame}) {
            each->send(terminal_present, model);
        }
        for (int step = 0; step < 3 && c.walker.x >= 0; ++step) {
            move_cursor(model, c.walker.x + step, c.walker.y);
            write_text(model, "X", 1);
            if (step > 0) {
                move_cursor(model, c.walker.x + step - 1, c.walker.y);
                write_text(model, ".", 1);
            }
            move_cursor(model, c.walker.x + step, c.walker.y);
            every_frame.send(terminal_present, model);
            if (step < 3 - c.lost) {
                terminal.send(terminal_present, model);
            } else {
                bytes_of(terminal_present, model, *terminal.back_end);  // never received
            }
        }
        Rows drawn = every_frame.emulator.rows();

        terminal.emulator.feed("^C");
        terminal.send(terminal_interrupt, model);
        Rows shown = terminal.emulator.rows();
        drawn.erase(drawn.begin(), drawn.begin() + c.scrolled);
        shown.resize(drawn.size());
        EXPECT_EQ(shown, drawn) << c.name;
        EXPECT_EQ(cursor_of(terminal.emulator), c.cursor) << c.name;
    }
}

// Whatever happens to the first frame's bytes, the terminal's earlier lines
// end up in its scrollback, never under the picture.
// What the first frame's bytes meet on their way to the terminal.
enum class FirstFrame {
    arrives,    // all of it
    discarded,  // Ctrl-C: the tty throws away what the terminal has not read
    withheld,   // a signal came first: the program wrote none of it
};

TEST(ScrollAway, EarlierLinesReachTheScrollbackWhateverBecomesOfTheFirstFrame) {
    struct Case {
        const char* name;
        int rows;
        int earlier_lines;  // written before the run, one a row from the top
        FirstFrame first_frame;
    };
    const Case cases[] = {
        {"two lines on 80 x 25, the first frame arrives", 25, 2, FirstFrame::arrives},
        {"two lines on 80 x 25, the first frame discarded", 25, 2, FirstFrame::discarded},
        {"two lines on 80 x 25, the first frame withheld", 25, 2, FirstFrame::withheld},
        {"a full 80 x 24, the first frame discarded", 24, 40, FirstFrame::discarded},
        {"a full 80 x 24, the first frame withheld", 24, 40, FirstFrame::withheld},
        // The move to the bottom row is CSI 100 H: a number of three digits.
        {"five lines on 80 x 100, the first frame arrives", 100, 5, FirstFrame::arrives},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emulator terminal(80, c.rows);
        Rows earlier;
        for (int line = 1; line <= c.earlier_lines; ++line) {
            earlier.push_back("earlier output " + std::to_string(line));
            terminal.feed(earlier.back() + "\n");
        }
        static TerminalBackEnd back_end;  // large: a screen and a view
        start_terminal_back_end(back_end, 80, c.rows);
        move_cursor(back_end.screen, 0, 0);
        const std::string wall(70, '#');
        for (int row = 0; row < 3; ++row) {
            write_text(back_end.screen, wall.data(), wall.size());
            write_text(back_end.screen, "\n", 1);
        }
        move_cursor(back_end.screen, 5, 1);
        write_text(back_end.screen, "X", 1);

        // The first pause, as the OS layer makes it: the scroll-away alone,
        // which the terminal has read before the frame is written.
        std::string scroll_away =
            bytes_sent_by([](Bytes& out) { terminal_scroll_away(back_end, out); });
        if (c.first_frame == FirstFrame::withheld) {
            back_end.scrolled_away = false;
        } else {
            terminal.feed(scroll_away);
            std::string frame = bytes_sent_by([](Bytes& out) { terminal_present(back_end, out); });
            if (c.first_frame == FirstFrame::arrives) {
                terminal.feed(frame);
                // The picture shows alone: no earlier line under it.
                for (const std::string& row : terminal.rows()) {
                    EXPECT_EQ(row.find("earlier"), std::string::npos) << "shown: " << row;
                }
            }
        }
        // Ctrl-C: the tty echoes it where the terminal's cursor is.
        terminal.feed("^C");
        terminal.feed(bytes_sent_by([](Bytes& out) { terminal_interrupt(back_end, out); }));

        Rows kept;
        for (const std::string& line : terminal.scrollback()) {
            if (line.rfind("earlier", 0) == 0) {
                kept.push_back(line);
            }
        }
        EXPECT_EQ(kept, earlier);
        Rows shown = terminal.rows();
        for (int row = 0; row < 3; ++row) {
            std::string expected = wall + std::string(10, ' ');
            if (row == 1) {
                expected[5] = 'X';
            }
            EXPECT_EQ(shown[static_cast<std::size_t>(row)], expected) << "row " << row;
        }
        for (std::size_t row = 3; row < shown.size(); ++row) {
            EXPECT_EQ(shown[row], std::string(80, ' ')) << "row " << row;
        }
    }
}

}  // namespace
