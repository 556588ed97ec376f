// A real terminal emulator (libvterm) of a given size. It is fed bytes as a
// terminal is, and read back as rows of text, a cursor and a scrollback.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

class Emulator {
public:
    using Rows = std::vector<std::string>;

    Emulator(int columns, int rows);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // The bytes as the terminal receives them.
    void write(const std::string& bytes);
    // The bytes as a program writes them to a tty whose line discipline
    // turns "\n" into CR LF (ONLCR).
    void feed(const std::string& bytes);
    // Gives the terminal a new size, as a window resize does.
    void resize(int columns, int rows);

    // Each row as text; a wide character's right half adds nothing.
    Rows rows() const;
    int cursor_x() const;
    int cursor_y() const;
    // The rows scrolled off the top, oldest first, trailing blanks dropped.
    const Rows& scrollback() const { return scrollback_; }

private:
    struct Callbacks;
    int columns_;
    int rows_;
    VTerm* terminal_;
    VTermScreen* screen_;
    std::unique_ptr<Callbacks> callbacks_;
    Rows scrollback_;
};
