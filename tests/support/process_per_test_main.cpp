// The main of every test program that walks the maze. The walk's counters
// live as long as the process and are never reset, so two walks in one
// process see each other's counts. So a run of the whole program runs itself
// again once per test, with --gtest_filter= naming that test alone. It
// reports the results together. The exit status is non-zero if any test
// failed, and a failed test's whole output is shown. A run that selects one
// test (as CTest's do) or lists the tests runs in-process, as GoogleTest's
// own main would.
//
// POSIX only, as are the tests: the children are forked and exec'd.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Child {
    std::string output;  // standard output and standard error, in one stream
    int status = -1;     // the exit status, or -1 if it did not exit by itself
};

Child run_child(const char* program, const std::vector<std::string>& arguments) {
    Child child;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        child.output = "cannot make a pipe\n";
        return child;
    }
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp(program, argv.data());
        std::perror(program);
        _exit(127);
    }
    close(pipe_ends[1]);
    if (pid < 0) {
        close(pipe_ends[0]);
        child.output = "cannot fork\n";
        return child;
    }
    char chunk[4096];
    ssize_t length;
    while ((length = read(pipe_ends[0], chunk, sizeof chunk)) != 0) {
        if (length > 0) {
            child.output.append(chunk, static_cast<std::size_t>(length));
        }
    }
    close(pipe_ends[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    if (WIFEXITED(wait_status)) {
        child.status = WEXITSTATUS(wait_status);
    }
    return child;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool starts_with(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The full names of the tests that the flags select, read from the
// program's own --gtest_list_tests. There a suite's line ends with ".", and
// each of its tests follows, indented. A parameter's comment follows "  #".
std::vector<std::string> selected_tests(const char* program, const std::vector<std::string>& flags,
                                        bool* listed) {
    std::vector<std::string> arguments = flags;
    arguments.push_back("--gtest_list_tests");
    Child child = run_child(program, arguments);
    *listed = child.status == 0;
    std::vector<std::string> tests;
    std::string suite;
    for (std::string line : lines_of(child.output)) {
        std::size_t comment = line.find("  #");
        if (comment != std::string::npos) {
            line.erase(comment);
        }
        if (starts_with(line, "  ")) {
            tests.push_back(suite + line.substr(2));
        } else {
            suite = line;
        }
    }
    return tests;
}

// The lines a test's own run prints, from "[ RUN      ]" to its result;
// empty if the child never got that far or never finished it.
std::string own_lines(const std::string& output) {
    std::string lines;
    bool running = false;
    for (const std::string& line : lines_of(output)) {
        running = running || starts_with(line, "[ RUN      ]");
        if (running) {
            lines += line + "\n";
            if (starts_with(line, "[       OK ]") || starts_with(line, "[  FAILED  ]") ||
                starts_with(line, "[  SKIPPED ]")) {
                return lines;
            }
        }
    }
    return "";
}

int run_each_test_alone(const char* program, const std::vector<std::string>& tests,
                        const std::vector<std::string>& flags) {
    std::printf(
        "[==========] Running %zu tests, each in a process of its own: the walk's "
        "counters are never reset.\n",
        tests.size());
    std::vector<std::string> failed;
    for (const std::string& test : tests) {
        std::vector<std::string> arguments = flags;
        arguments.push_back("--gtest_filter=" + test);
        Child child = run_child(program, arguments);
        std::string lines = own_lines(child.output);
        if (child.status != 0 || lines.empty()) {
            failed.push_back(test);
            std::printf(
                "%s[  FAILED  ] %s (the process's whole output is above; exit status "
                "%d)\n",
                child.output.c_str(), test.c_str(), child.status);
        } else {
            std::printf("%s", lines.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("[==========] %zu tests ran.\n", tests.size());
    std::printf("[  PASSED  ] %zu tests.\n", tests.size() - failed.size());
    if (failed.empty()) {
        return 0;
    }
    std::printf("[  FAILED  ] %zu tests, listed below:\n", failed.size());
    for (const std::string& test : failed) {
        std::printf("[  FAILED  ] %s\n", test.c_str());
    }
    std::printf("\n%2zu FAILED TESTS\n", failed.size());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A filter without a pattern names one test at most: CTest's runs, and
    // the children here.
    const std::string filter = GTEST_FLAG_GET(filter);
    if (GTEST_FLAG_GET(list_tests) || filter.find_first_of("*?:-") == std::string::npos) {
        return RUN_ALL_TESTS();
    }
    // What the children must share with this run; the rest is for one
    // process alone (an XML report, repeats, shuffling) and is not passed on.
    std::vector<std::string> flags;
    if (GTEST_FLAG_GET(also_run_disabled_tests)) {
        flags.push_back("--gtest_also_run_disabled_tests");
    }
    std::string color = GTEST_FLAG_GET(color);
    if (color == "auto") {
        color = isatty(STDOUT_FILENO) ? "yes" : "no";
    }
    flags.push_back("--gtest_color=" + color);
    if (GTEST_FLAG_GET(break_on_failure)) {
        flags.push_back("--gtest_break_on_failure");
    }

    std::vector<std::string> listing = flags;
    listing.push_back("--gtest_filter=" + filter);
    bool listed = false;
    std::vector<std::string> tests = selected_tests(argv[0], listing, &listed);
    if (!listed || tests.size() <= 1) {
        return RUN_ALL_TESTS();
    }
    return run_each_test_alone(argv[0], tests, flags);
}
