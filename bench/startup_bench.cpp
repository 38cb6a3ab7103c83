// Start-up: the time from starting the program to the complete menu, waiting for
// the choice, and the peak resident memory (VmHWM) then. Runs the program (or each
// program named on the command line, taken in turn, so that they share the
// machine's state) in an 80x25 pseudo-terminal, alternately one that answers the
// start-up probe at once and one that never answers, and shows how much longer
// the start takes on the second.
//
//   build/bench/startup_bench [program ...] [--runs N]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_harness.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// VmHWM of a process, in KiB; -1 when /proc does not say.
long peakResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

struct Run {
    double millis;
    long peakKib;
};

bool menuComplete(const e2e::Session& s) {
    return s.cursorVisible() && s.cursorRow() == 20 && s.cursorColumn() == 54 &&
           s.textAt(20, 33, "MAKE YOUR SELECTION? ") && s.textAt(23, 2, "\u2588\u2588\u2588");
}

bool runOnce(const std::string& program, bool answers, Run& run) {
    e2e::Options options;
    options.program = program;
    if (!answers) options.answers = e2e::Answers::Never;
    auto start = Clock::now();
    e2e::Session s(options);
    if (!s.waitUntil([&] { return menuComplete(s); })) return false;
    run.millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.peakKib = peakResidentKib(s.pid());
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> programs;
    int runs = 41;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else {
            programs.push_back(arg);
        }
    }
    if (programs.empty()) programs.push_back(SECTIII_BINARY);
    // [program][0: answers, 1: never answers]
    std::vector<std::array<std::vector<double>, 2>> times(programs.size());
    std::vector<std::array<std::vector<double>, 2>> peaks(programs.size());
    for (int k = 0; k < runs; ++k) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            for (int silent = 0; silent < 2; ++silent) {
                Run run{};
                if (!runOnce(programs[p], silent == 0, run)) {
                    std::fprintf(stderr, "%s: the menu did not come up\n", programs[p].c_str());
                    return 1;
                }
                times[p][silent].push_back(run.millis);
                peaks[p][silent].push_back(static_cast<double>(run.peakKib));
            }
        }
    }
    std::printf("%-50s %-15s %10s %10s %13s\n", "program", "terminal", "median ms", "fastest ms",
                "peak RSS KiB");
    for (std::size_t p = 0; p < programs.size(); ++p) {
        for (int silent = 0; silent < 2; ++silent) {
            const std::vector<double>& t = times[p][silent];
            std::printf("%-50s %-15s %10.3f %10.3f %13.0f\n", programs[p].c_str(),
                        silent == 0 ? "answers" : "never answers", median(t),
                        *std::min_element(t.begin(), t.end()), median(peaks[p][silent]));
        }
        std::printf("%-50s %-15s %10.3f\n", "", "difference",
                    median(times[p][1]) - median(times[p][0]));
    }
    return 0;
}
