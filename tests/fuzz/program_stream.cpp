// The program's own stream on the console buffer. The program's real run
// is recorded once, through this file's own set_cursor, print_text and
// pause_ms; print_text formats through the program's format_text. The run
// is then replayed on the Windows back end over the buffer double. The
// input resizes the buffer at any moment, in the final pause too, in any of
// the ways consoles resize. It may also interrupt the run with Ctrl-C. From
// the first event on, every call is checked as the console-buffer steps
// check theirs (buffer_steps.cpp). The run ends as the program does, with
// its present at exit, which must leave the buffer known: no resize goes
// unseen. After Ctrl-C no call may come at all.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/run.h"
#include "console/buffer.h"
#include "console/console.h"
#include "console/screen.h"
#include "fuzz/fuzz_steps.h"
#include "support/back_end_checks.h"
#include "support/buffer_double.h"
#include "support/run_figures.h"
#include "support/stepped_clock.h"

namespace fuzz {

using buffer_double::buffer;

namespace {

// What the program asks of its console, recorded once from its real run.
struct ProgramCall {
    enum { CURSOR, TEXT, PAUSE } kind;
    int x, y;
    std::string text;
    int milliseconds;
};

std::vector<ProgramCall> program_calls;

}  // namespace
}  // namespace fuzz

using fuzz::program_calls;
using fuzz::ProgramCall;

void set_cursor(std::int32_t x, std::int32_t y) {
    program_calls.push_back({ProgramCall::CURSOR, x, y, "", 0});
}

void print_text(const char* format, ...) {
    char text[TEXT_CAPACITY];
    std::va_list arguments;
    va_start(arguments, format);
    std::size_t length = format_text(text, format, arguments);
    va_end(arguments);
    program_calls.push_back({ProgramCall::TEXT, 0, 0, std::string(text, length), 0});
}

void pause_ms(std::int32_t milliseconds) {
    program_calls.push_back({ProgramCall::PAUSE, 0, 0, "", milliseconds});
}

namespace fuzz {
namespace {

const std::vector<ProgramCall>& program_stream() {
    static bool recorded = [] {
        std::uint8_t maze[MAZE_HEIGHT][MAZE_WIDTH];
        load_layout(maze, BUILTIN_LAYOUT);
        run_maze(maze);
        return true;
    }();
    (void)recorded;
    return program_calls;
}

// Something that happens to the console at a moment of the run: a resize of
// a kind, or Ctrl-C.
struct StreamEvent {
    int at;  // milliseconds from the start
    bool interrupt;
    int columns;
    int rows;
    buffer_double::Resize kind;
};

struct StreamRun {
    BufferBackEnd back_end;  // large: a screen
    std::vector<StreamEvent> events;
    std::size_t next_event;
    long long start;  // nanoseconds, on stepped_clock
    BufferPauses pauses;
    bool checking;  // from the first event on: before it, the run is the plain one
    bool interrupted;
    std::size_t calls_at_interrupt;
    int refused_before_resize;
};

StreamRun stream;

template <typename Call>
void stream_call(const char* what, Call action, bool present = false) {
    if (!stream.checking) {
        action();
        return;
    }
    BeforeCall before = before_call(stream.back_end, present);
    action();
    check_fault(what, call_fault(before, stream.back_end));
    buffer.faults.clear();
    if (present) {
        check_fault("after a pause", present_fault(stream.back_end, stream.refused_before_resize));
    }
}

// Ctrl-C, on the handler's thread.
void stream_interrupt() {
    Rows before = buffer_double::shown();
    BufferBackEnd& back_end = stream.back_end;
    stream_call("at Ctrl-C", [&] { buffer_interrupt(back_end, buffer_double::CONSOLE); });
    check_after_ctrl_c(back_end, before);
    stream.interrupted = true;
    stream.calls_at_interrupt = buffer.log.size();
}

// The events due before then; with at_then, those due then too. An event
// due as a pause ends comes after its last look, before the program's next
// call.
void happen_until(long long until, bool at_then = false) {
    while (stream.next_event < stream.events.size()) {
        long long due = stream.start + stream.events[stream.next_event].at * 1000000LL;
        if (due > until || (due == until && !at_then)) {
            break;
        }
        const StreamEvent& event = stream.events[stream.next_event++];
        stream.checking = true;
        if (stream.interrupted) {
            continue;
        }
        if (event.interrupt) {
            stream_interrupt();
            continue;
        }
        // Nobody can tell a buffer given back the size that the back end
        // last saw from one never resized: the fuzzer gives it another.
        // A conhost window's buffer keeps its height.
        const BufferView& view = stream.back_end.view;
        int columns = event.columns;
        int rows = event.kind == buffer_double::Resize::conhost ? buffer.rows : event.rows;
        if (columns == view.columns && rows == view.rows) {
            columns = columns < 120 ? columns + 1 : columns - 1;
        }
        if (columns != buffer.columns || rows != buffer.rows) {
            buffer_double::resize(columns, rows, event.kind);
            stream.refused_before_resize = buffer.refused;
        }
    }
}

// A size near the one given (within 3) when the byte is below 160, else any.
// Either way from 1 to largest.
int size_near(Input& input, int size, int largest) {
    int choice = input.byte();
    int near = size + choice % 7 - 3;
    int any = 1 + choice % largest;
    return std::clamp(choice < 160 ? near : any, 1, largest);
}

}  // namespace

int fuzz_program_stream(Input& input, int columns, int rows) {
    const std::vector<ProgramCall>& calls = program_stream();
    const int run_length = static_cast<int>(BUILTIN_RUN_TIME.count());
    stream.events.clear();
    int event_columns = columns;
    int event_rows = rows;
    // Each event takes five bytes. Two give its moment, counted back from
    // the run's end. One says what it is: Ctrl-C when it is 7 modulo 8, else
    // a resize of kind RESIZE_KINDS[byte % 2]. Then one each for the columns
    // and the rows, near the last event's, or the start's (size_near).
    while (!input.empty()) {
        StreamEvent event = {};
        int high = input.byte();
        event.at = run_length - (high * 256 + input.byte()) % (run_length + 1);
        int what = input.byte();
        event.interrupt = what % 8 == 7;
        event.kind = buffer_double::RESIZE_KINDS[what % 2];
        event_columns = event.columns = size_near(input, event_columns, 120);
        event_rows = event.rows = size_near(input, event_rows, 40);
        stream.events.push_back(event);
    }
    std::stable_sort(stream.events.begin(), stream.events.end(),
                     [](const StreamEvent& a, const StreamEvent& b) { return a.at < b.at; });
    buffer_double::start_with_earlier_text(columns, rows);
    start_checks();
    start_buffer_back_end(stream.back_end, buffer_double::CONSOLE);
    stream.next_event = 0;
    stream.start = 1000000000000;
    stepped_clock::current = stream.start;
    stepped_clock::happen_until = [](long long until) { happen_until(until); };
    stream.pauses = {
        stepped_clock::now,
        stepped_clock::wait_until,
        [](bool look) {
            stream_call(
                "at a pause",
                [look] { buffer_present(stream.back_end, buffer_double::CONSOLE, look); }, true);
        },
        {},
        stream.start - LOOK_INTERVAL};
    stream.checking = false;
    stream.interrupted = false;
    stream.refused_before_resize = 0;
    BufferBackEnd& back_end = stream.back_end;
    for (const ProgramCall& call : calls) {
        happen_until(stepped_clock::current, true);
        switch (call.kind) {
            case ProgramCall::CURSOR:
                stream_call("after a move", [&] { move_cursor(back_end.screen, call.x, call.y); });
                break;
            case ProgramCall::TEXT:
                stream_call("after a text", [&] {
                    write_text(back_end.screen, call.text.data(), call.text.size(),
                               &back_end.covered);
                });
                break;
            case ProgramCall::PAUSE:
                buffer_pause(stream.pauses, call.milliseconds * 1000000LL);
                break;
        }
    }
    // The program ends as main returns: its present at exit comes after
    // whatever was due by then.
    happen_until(stepped_clock::current + 3600000000000LL);
    stream_call(
        "at exit", [&] { buffer_present(back_end, buffer_double::CONSOLE, true); }, true);
    if (!stream.interrupted && !buffer_known(back_end.view)) {
        fail("the run ended with the buffer resized since the last look", {}, {});
    }
    if (stream.interrupted && buffer.log.size() != stream.calls_at_interrupt) {
        fail("a call after Ctrl-C: " + buffer.log[stream.calls_at_interrupt], {}, {});
    }
    return 0;
}

}  // namespace fuzz
