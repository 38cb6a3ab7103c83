// What the tutorial costs while it waits: processor time at the menu and on a page
// over several seconds (it should be none: it sleeps in poll), and the bytes a
// resize redraw sends.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/pty_harness.hpp"

namespace {

// User plus system time of a process, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

double idlePercent(e2e::Session& s, std::chrono::seconds window) {
    long before = cpuTicks(s.pid());
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(window);
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long used = cpuTicks(s.pid()) - before;
    return 100.0 * static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed;
}

}  // namespace

int main() {
    using namespace std::chrono_literals;
    const auto window = 3s;
    e2e::Session s;
    if (!s.waitForCursor(20, 54)) {
        std::fprintf(stderr, "the menu did not come up\n");
        return 1;
    }
    double menu = idlePercent(s, window);
    std::printf("processor time while the menu waits:  %.2f %% over %lld s\n", menu,
                static_cast<long long>(window.count()));

    std::size_t before = s.output().size();
    s.resize(30, 100);
    s.waitForCursor(22, 64);
    s.drain(200ms);
    std::size_t grow = s.output().size() - before;
    before = s.output().size();
    s.resize(25, 80);
    s.waitForCursor(20, 54);
    s.drain(200ms);
    std::size_t shrink = s.output().size() - before;
    std::printf("bytes sent for a resize redraw:      %zu (80x25 to 100x30), %zu (back)\n", grow,
                shrink);

    s.send("1\r");
    if (!s.waitForText(23, 22, "Press SPACE BAR")) {
        std::fprintf(stderr, "chapter one did not come up\n");
        return 1;
    }
    s.drain(100ms);
    double page = idlePercent(s, window);
    std::printf("processor time while a page waits:    %.2f %% over %lld s\n", page,
                static_cast<long long>(window.count()));
    return menu < 1.0 && page < 1.0 ? 0 : 1;
}
