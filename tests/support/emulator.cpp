/*
 * Runs bytes through libvterm and reads the outcome back as text. Bytes reach the terminal through
 * write(), directly or by way of feed(). While it handles them, or a resize, libvterm calls back
 * to add lines to scrollback_ or take them from it. The rows and the cursor are kept nowhere here:
 * each getter asks libvterm for its current state.
 */
#include "support/emulator.h"

#include <vterm.h>

#include "console/screen.h"

namespace {

std::string utf8_of(std::uint32_t code_point) {
    char utf8[4];
    return std::string(utf8, encode_utf8(code_point, utf8));
}

// A cell as text: blank when empty, nothing for a wide character's right half.
std::string text_of(const VTermScreenCell& cell) {
    // Only the first code point counts, so combining marks are dropped. libvterm marks a right
    // half with all bits set.
    std::uint32_t c = cell.chars[0];
    return c == 0 ? std::string(" ") : c == 0xFFFFFFFF ? std::string() : utf8_of(c);
}

}  // namespace

// libvterm keeps a pointer to this table, not a copy, so it must live as long as the terminal.
struct Emulator::Callbacks {
    VTermScreenCallbacks table = {};
};

Emulator::Emulator(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      terminal_(vterm_new(rows, columns)),
      callbacks_(new Callbacks) {
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    callbacks_->table.sb_pushline = [](int width, const VTermScreenCell* cells, void* user) {
        std::string line;
        for (int x = 0; x < width; ++x) {
            line += text_of(cells[x]);
        }
        // On an all-blank line the search gives npos, and npos + 1 wraps to 0, so the whole line
        // goes.
        line.erase(line.find_last_not_of(' ') + 1);
        static_cast<Emulator*>(user)->scrollback_.push_back(line);
        return 1;
    };
    // A terminal that grows taller pulls lines back from its scrollback
    // into its top rows, as xterm and tmux do.
    callbacks_->table.sb_popline = [](int width, VTermScreenCell* cells, void* user) {
        Rows& scrollback = static_cast<Emulator*>(user)->scrollback_;
        if (scrollback.empty()) {
            return 0;
        }
        // A copy, since pop_back() destroys the original.
        const std::string line = scrollback.back();
        scrollback.pop_back();
        // Blanks every cell first, as the stored line lost its trailing blanks and may be shorter
        // than the row.
        for (int x = 0; x < width; ++x) {
            cells[x] = VTermScreenCell();
            cells[x].width = 1;
        }
        int x = 0;
        for (std::size_t i = 0; i < line.size() && x < width;) {
            char32_t code_point;
            i += decode_utf8(line.data() + i, line.size() - i, &code_point);
            cells[x].chars[0] = code_point;
            cells[x].width = static_cast<char>(display_width(code_point));
            x += display_width(code_point);
        }
        return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_->table, this);
    vterm_screen_reset(screen_, 1);
}

Emulator::~Emulator() {
    // Frees the screen too. callbacks_ is destroyed after this body, so the table outlasts the
    // terminal.
    vterm_free(terminal_);
}

void Emulator::write(const std::string& bytes) {
    vterm_input_write(terminal_, bytes.data(), bytes.size());
}

void Emulator::feed(const std::string& bytes) {
    std::string translated;
    for (char byte : bytes) {
        translated += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    }
    write(translated);
}

void Emulator::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    vterm_set_size(terminal_, rows, columns);
}

Emulator::Rows Emulator::rows() const {
    Rows shown;
    for (int y = 0; y < rows_; ++y) {
        std::string line;
        for (int x = 0; x < columns_; ++x) {
            VTermScreenCell cell;
            // VTermPos takes the row first.
            vterm_screen_get_cell(screen_, VTermPos{y, x}, &cell);
            line += text_of(cell);
        }
        shown.push_back(line);
    }
    return shown;
}

int Emulator::cursor_x() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.col;
}

int Emulator::cursor_y() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.row;
}
