/*
 * Starts a program in a pseudo-terminal, keeps the master side, and feeds what the program writes
 * to a terminal emulator whose screen tests can inspect. Nothing runs in the background: output is
 * read and delayed pieces move only inside send, waitUntil, drain and waitExit, which all go
 * through readSome. Bytes read collect in output_, showUpTo passes them to the emulator, and the
 * emulator's replies come back through answer, to be written, held or queued. running and waitExit
 * share reaped_, so the destructor kills only a child not yet waited for.
 */
#include "tests/e2e/pty_harness.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open compares equal to the end iterator at once, which gives the
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    // The bound is <= and end is capped at the size, so the last entry needs no colon after it.
    // With "/usr/bin:/bin" (13 characters) the entries end at 8 and 13, then at becomes 14 and the
    // loop stops.
    for (std::size_t at = 0; at <= dirs.size();) {
        std::size_t end = std::min(dirs.find(':', at), dirs.size());
        std::string candidate = dirs.substr(at, end - at) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return program;
}

Options interactiveShell() {
    Options options;
    options.program = "/bin/bash";
    // No startup files are read, so the user's own settings cannot replace the prompt that tests
    // look for.
    options.args = {"--norc", "--noprofile", "-i"};
    options.env = {{"PS1", std::string(kShellPrompt)},
                   {"INPUTRC", "/dev/null"},
                   {"HISTFILE", "/dev/null"},
                   {"PROMPT_COMMAND", ""}};
    return options;
}

// The -1 that waitExit gives at its deadline passes through as -1. A program ended by SIGKILL (9)
// gives 137.
int exitCodeOf(int waitStatus) {
    if (waitStatus < 0) return -1;
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

Session::Session(Options options)
    : emulator_(options.rows, options.columns), answers_(options.answers), link_(options.link) {
    // Set before terminalFirst is fed, so a reply it provokes is already recorded in answered_.
    // master_ is still -1 then, so such a reply is not written directly; it can only be held or
    // queued.
    emulator_.onAnswer([this](std::string_view bytes) { answer(bytes); });
    // These bytes bypass output_, so fed_ stays a true offset into what the program itself wrote.
    if (!options.terminalFirst.empty()) emulator_.feed(options.terminalFirst);

    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> envStrings;
    auto hasEnv = [&](const std::string& name) {
        for (auto& [k, v] : options.env) {
            if (k == name) return true;
        }
        return false;
    };
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // Names given in options.env are left out here because they are appended below; otherwise
        // the program would get them twice. The terminal and locale names go too, so that the
        // environment the tests run in does not decide how the program draws.
        bool drop = hasEnv(name) || name == "TERM" || name == "LANG" || name == "LC_ALL" ||
                    name == "LC_CTYPE" || name == "COLORTERM" || name == "TMUX";
        for (auto& u : options.unsetEnv) drop = drop || u == name;
        if (!drop) envStrings.push_back(entry);
    }
    auto unset = [&](const std::string& name) {
        return std::find(options.unsetEnv.begin(), options.unsetEnv.end(), name) !=
               options.unsetEnv.end();
    };
    if (!hasEnv("TERM") && !unset("TERM")) envStrings.push_back("TERM=xterm-256color");
    // LC_ALL overrides the other locale variables, so an LC_CTYPE given alone in options.env does
    // not take effect.
    if (!hasEnv("LC_ALL") && !hasEnv("LANG")) envStrings.push_back("LC_ALL=C.UTF-8");
    for (auto& [k, v] : options.env) {
        std::string entry = k;
        entry.append("=").append(v);
        envStrings.push_back(entry);
    }
    // These pointers lead into envStrings, as those of argv lead into argStrings. Neither vector
    // may change from here until execve.
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{options.program};
    for (auto& a : options.args) argStrings.push_back(a);
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    // This branch applies only the output files, the directory, the arguments and the environment;
    // the signal, limit, user and stdinFile options act in the terminal branch below.
    if (options.noControllingTerminal) {
        pid_ = fork();
        if (pid_ == 0) {
            // A new session has no controlling terminal, and /dev/null cannot become one, so
            // opening /dev/tty fails in the program.
            setsid();
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            if (!options.stdoutFile.empty()) {
                int out = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(out, 1);
            }
            if (!options.stderrFile.empty()) {
                int err = open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(err, 2);
            }
            if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        // master_ stays -1 and there is no output to read, so readSome returns false and waitExit
        // only watches the process.
        outputEnded_ = true;
        return;
    }
    // The child gets the slave side as its controlling terminal and as descriptors 0 to 2. The
    // size is set here so that the program sees it from its first query.
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        // The ends by signal under test leave no core files behind.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Ignored signals and the signal mask survive execve, so both are reset. This must come
        // before ignoredSignals and blockedSignals are applied, or it would undo them. SIGKILL and
        // SIGSTOP cannot be changed.
        if (!options.inheritSignals) {
            for (int sig = 1; sig < 32; ++sig) {
                if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
        }
        for (int sig : options.ignoredSignals) signal(sig, SIG_IGN);
        if (!options.blockedSignals.empty()) {
            sigset_t blocked;
            sigemptyset(&blocked);
            for (int sig : options.blockedSignals) sigaddset(&blocked, sig);
            sigprocmask(SIG_BLOCK, &blocked, nullptr);
        }
        for (auto [resource, value] : options.limits) {
            rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
            setrlimit(static_cast<__rlimit_resource_t>(resource), &limit);
        }
        // The files are opened before chdir and before the user changes, so relative paths start
        // from the test's directory and the test's own rights apply. Exit code 126 marks a failure
        // in preparing files or directory, 125 in changing user, 127 in execve.
        if (!options.stdoutFile.empty()) {
            int out = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) _exit(126);
            dup2(out, 1);
            close(out);
        }
        if (!options.stderrFile.empty()) {
            int err = open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0) _exit(126);
            dup2(err, 2);
            close(err);
        }
        if (!options.stdinFile.empty()) {
            int in = open(options.stdinFile.c_str(), O_RDONLY);
            if (in < 0) _exit(126);
            dup2(in, 0);
            close(in);
        }
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        if (options.runAsUid >= 0) {
            gid_t gid =
                static_cast<gid_t>(options.runAsGid >= 0 ? options.runAsGid : options.runAsUid);
            // Groups go first, because after setuid the process may no longer have the right to
            // change them. With runAsUid 1000 and no runAsGid, the group is 1000 as well.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 ||
                setuid(static_cast<uid_t>(options.runAsUid)) != 0) {
                _exit(125);
            }
        }
        if (options.closeStandardHandles) {
            // Marked rather than closed, so the terminal stays open in the child until execve
            // succeeds.
            for (int fd = 0; fd <= 2; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Without O_NONBLOCK a write to a full terminal would block in send, which relies on EAGAIN to
    // go and read the program's output instead.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // With no descriptor of the terminal's open in the program until it opens
    // /dev/tty, the master side would read as hung up meanwhile.
    if (options.closeStandardHandles)
        heldSlave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

Session::~Session() {
    // Once reaped, the pid may belong to another process, so it must not be signalled.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (heldSlave_ >= 0) close(heldSlave_);
}

// Answers the terminal gives (to a status query, say) go back to the program.
void Session::answer(std::string_view bytes) {
    // Recorded in every mode, including replies the program never gets.
    answered_.append(bytes);
    if (answers_ == Answers::Never) return;
    if (answers_ == Answers::Held) {
        held_.append(bytes);
        return;
    }
    if (link_.delay > 0ms || link_.pieceBytes > 0) {
        auto due = Clock::now() + link_.delay;
        std::size_t piece = link_.pieceBytes > 0 ? link_.pieceBytes : bytes.size();
        // With a delay of 50 ms, pieces of 4 bytes and a gap of 5 ms, a 10-byte answer is queued
        // as 4, 4 and 2 bytes, due after 50, 55 and 60 ms.
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            answersOnTheWay_.emplace_back(due, std::string(bytes.substr(at, piece)));
            due += link_.pieceGap;
        }
        return;
    }
    if (master_ >= 0) {
        ssize_t ignored = write(master_, bytes.data(), bytes.size());
        (void)ignored;
    }
}

void Session::releaseAnswers() {
    // The mode changes first because send may read output and so provoke new answers; appending
    // those to held_ would disturb the bytes being sent. The held answers go out directly, not
    // over the link.
    answers_ = Answers::AtOnce;
    send(held_);
    held_.clear();
}

void Session::send(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                // The program's input is full: what it writes meanwhile is read, as a
                // terminal would, so that neither side waits on the other for ever.
                pollfd p{master_, POLLOUT | POLLIN, 0};
                if (poll(&p, 1, 100) > 0 && (p.revents & POLLIN) != 0) readSome(0ms);
                continue;
            }
            // Any other error, such as a closed master side, ends the call with the rest unsent.
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// Needs end >= fed_. Ends are taken from the growing size of output_ and queued in that order, so
// this holds.
void Session::showUpTo(std::size_t end) {
    emulator_.feed(std::string_view(output_).substr(fed_, end - fed_));
    fed_ = end;
}

// Output goes first, since showing it may queue new answers. Only the front of each queue is
// tested, so a piece never overtakes an earlier one.
Millis Session::deliver(Millis longest) {
    auto now = Clock::now();
    while (!outputOnTheWay_.empty() && outputOnTheWay_.front().first <= now) {
        showUpTo(outputOnTheWay_.front().second);
        outputOnTheWay_.pop_front();
    }
    while (!answersOnTheWay_.empty() && answersOnTheWay_.front().first <= now) {
        if (master_ >= 0) {
            const std::string& piece = answersOnTheWay_.front().second;
            ssize_t ignored = write(master_, piece.data(), piece.size());
            (void)ignored;
        }
        answersOnTheWay_.pop_front();
    }
    Millis next = longest;
    for (auto due : {outputOnTheWay_.empty() ? now + longest : outputOnTheWay_.front().first,
                     answersOnTheWay_.empty() ? now + longest : answersOnTheWay_.front().first}) {
        // Rounded up so that the caller does not wake just before the piece is due: 12.3 ms left
        // gives 13.
        next = std::min(next, std::chrono::ceil<Millis>(due - now));
    }
    return std::max(next, 0ms);
}

// True means that bytes were read, not that they are shown yet: with a link delay they wait in the
// queue. False can come before the time-out, because deliver shortens the wait to the next piece
// due.
bool Session::readSome(Millis timeout) {
    timeout = deliver(timeout);
    if (outputEnded_ || master_ < 0) {
        // Nothing more to read, but the link may still bring what was on its way.
        if (!outputOnTheWay_.empty() || !answersOnTheWay_.empty()) {
            poll(nullptr, 0, static_cast<int>(timeout.count()));
            deliver(0ms);
        }
        return false;
    }
    pollfd p{master_, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) {
        deliver(0ms);
        return false;
    }
    char buffer[8192];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
        output_.append(buffer, static_cast<std::size_t>(n));
        if (link_.delay > 0ms) {
            // Only the end offset is queued; the bytes themselves are already in output_.
            outputOnTheWay_.emplace_back(Clock::now() + link_.delay, output_.size());
        } else {
            showUpTo(output_.size());
        }
        return true;
    }
    // On Linux, reading the master fails with EIO once the slave side is closed everywhere, so an
    // error other than EAGAIN or EINTR counts as the end.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) outputEnded_ = true;
    return false;
}

bool Session::waitUntil(const std::function<bool()>& pred, Millis deadline) {
    auto end = Clock::now() + deadline;
    for (;;) {
        // Take everything already there before judging the screen.
        while (readSome(0ms)) {
        }
        if (pred()) return true;
        auto left = std::chrono::duration_cast<Millis>(end - Clock::now());
        if (left <= 0ms || outputEnded_) return pred();
        // The wait is capped at 50 ms because pred may depend on more than output, such as the
        // process state waitsForKey reads from /proc.
        readSome(std::min(left, Millis(50)));
    }
}

void Session::drain(Millis quiet) {
    // The quiet time starts again after each read, so steady output keeps this going.
    while (readSome(quiet) || !outputOnTheWay_.empty() || !answersOnTheWay_.empty()) {
    }
}

bool Session::rowIs(int r, std::string_view text) const {
    std::string shown = row(r);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return shown == text;
}

int Session::rowShowing(std::string_view text) const {
    for (int r = 1; r <= rows(); ++r) {
        if (rowIs(r, text)) return r;
    }
    return 0;
}

bool Session::waitForText(int row, int column, std::string_view text, Millis deadline) {
    return waitUntil([&] { return textAt(row, column, text); }, deadline);
}

bool Session::waitForCursor(int row, int column, Millis deadline) {
    return waitUntil(
        [&] { return cursorVisible() && cursorRow() == row && cursorColumn() == column; },
        deadline);
}

bool Session::running() {
    if (reaped_) return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        // waitpid hands over the status only once, so it is stored for waitExit.
        reaped_ = true;
        waitStatus_ = status;
        return false;
    }
    return true;
}

int Session::waitExit(Millis deadline) {
    auto end = Clock::now() + deadline;
    // Output is read while waiting; a program blocked on a full terminal would otherwise never
    // end.
    while (running()) {
        if (Clock::now() >= end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            reaped_ = true;
            // waitStatus_ stays -1 here, so a later call returns -1 too.
            return -1;
        }
        if (!readSome(10ms)) {
            // Output ended or nothing came: give the process a moment to be reaped.
            pollfd none{-1, 0, 0};
            poll(&none, 0, 5);
        }
    }
    // Bytes written just before the end may still be in the terminal's buffer.
    drain(20ms);
    return waitStatus_;
}

void Session::resize(int rows, int columns) {
    // The emulator changes first, because the ioctl sends SIGWINCH and the program may redraw for
    // the new size straight away.
    emulator_.resize(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
}

void Session::hangUp() {
    if (master_ >= 0) close(master_);
    // Keeps the destructor from closing the descriptor a second time.
    master_ = -1;
    outputEnded_ = true;
}

char Session::processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may hold blanks: the state follows its end.
    std::size_t close = line.rfind(')');
    // In "42 (a b) S 1" the last parenthesis is at 7 and the state at 9. A process that is gone
    // gives an empty line and so '?'.
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

bool Session::sleepsInPoll() const {
    std::ifstream wchan("/proc/" + std::to_string(pid_) + "/wchan");
    std::string where;
    std::getline(wchan, where);
    return processState(pid_) == 'S' && where.find("poll") != std::string::npos;
}

bool Session::waitsForKey() const {
    if (processState(pid_) != 'S') return false;
    std::ifstream syscall("/proc/" + std::to_string(pid_) + "/syscall");
    std::string number, fds, count, timeout;
    // The line holds the call number and then its arguments in hexadecimal, so the fourth field is
    // the third argument. For poll that is the time-out, -1 showing as 0xffffffff; for ppoll it is
    // a pointer, null when there is no time-out.
    syscall >> number >> fds >> count >> timeout;
    constexpr std::string_view kPoll = "7", kPpoll = "271";  // x86-64 system call numbers
    return (number == kPoll && timeout == "0xffffffff") || (number == kPpoll && timeout == "0x0");
}

// rchar is a running total that includes what was read during startup, so callers compare two
// values.
long long Session::bytesRead() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") return value;
    }
    return -1;
}

pid_t Session::firstChild() const {
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                           "/children");
    pid_t child = -1;
    // With no children the extraction fails before parsing a number and leaves -1 in place.
    children >> child;
    return child;
}

termios Session::modes() const {
    termios t{};
    // On Linux the master side reports the settings of the slave, so this shows the modes the
    // program has set.
    tcgetattr(master_, &t);
    return t;
}

}  // namespace e2e
