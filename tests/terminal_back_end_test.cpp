// The POSIX back end's choices around the first frame, on a real terminal
// emulator (libvterm). Whatever happens to the first frame's bytes, the
// terminal's earlier lines end up in its scrollback, never under the picture.
#include "console/terminal_back_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/emulator.h"

namespace {

using Rows = std::vector<std::string>;

std::string sent;
void collect(Bytes& output) {
    sent.append(output.data, output.length);
    output.length = 0;
}

// Everything a call of the back end writes, as one string.
template <typename Call>
std::string bytes_sent_by(Call call) {
    static char buffer[256];
    Bytes output = {buffer, sizeof buffer, 0, collect};
    sent.clear();
    call(output);
    collect(output);
    return sent;
}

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
        start_terminal_back_end(back_end, 80, c.rows, true);
        terminal_set_cursor(back_end, 0, 0);
        const std::string wall(70, '#');
        for (int row = 0; row < 3; ++row) {
            terminal_print(back_end, wall.data(), wall.size());
            terminal_print(back_end, "\n", 1);
        }
        terminal_set_cursor(back_end, 5, 1);
        terminal_print(back_end, "X", 1);

        // The first pause, as the OS layer makes it: the scroll-away alone,
        // which the terminal has read before the frame is written.
        std::string scroll_away =
            bytes_sent_by([](Bytes& out) { terminal_scroll_away(back_end, out); });
        if (c.first_frame == FirstFrame::withheld) {
            terminal_scroll_away_lost(back_end);
        } else {
            terminal.feed(scroll_away);
            std::string frame = bytes_sent_by([](Bytes& out) { terminal_present(back_end, out); });
            if (c.first_frame == FirstFrame::arrives) {
                terminal.feed(frame);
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
