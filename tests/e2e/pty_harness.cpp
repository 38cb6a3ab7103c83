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
#include <stdexcept>

#include "tests/palette256.hpp"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Splits a UTF-8 text into its characters.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) {
            n = 4;
        } else if (lead >= 0xE0) {
            n = 3;
        } else if (lead >= 0xC0) {
            n = 2;
        }
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// libvterm 0.1 shows a UTF-8 sequence split between two writes as U+FFFD, so an
// incomplete sequence at the end of a read waits for the rest.
std::size_t completeUtf8Prefix(std::string_view bytes) {
    std::size_t end = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
        unsigned char c = static_cast<unsigned char>(bytes[end - back]);
        if ((c & 0xC0) == 0x80) continue;
        std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? end - back : end;
    }
    return end;
}

}  // namespace

int pcColour(int ansiIndex) {
    static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (ansiIndex < 0 || ansiIndex > 255) return -1;
    if (ansiIndex > 15)
        return testing_support::nearestPcColour(testing_support::paletteRgb(ansiIndex));
    return kAnsiToPc[ansiIndex & 7] + (ansiIndex >= 8 ? 8 : 0);
}

int pcColourOf(const Cell& cell, bool foreground) {
    if (foreground ? cell.fgRgb : cell.bgRgb) {
        return testing_support::nearestPcColour(foreground ? cell.fgColour : cell.bgColour);
    }
    return pcColour(foreground ? cell.fg : cell.bg);
}

int exitCodeOf(int waitStatus) {
    if (waitStatus < 0) return -1;
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

Session::Session(Options options)
    : rows_(options.rows), columns_(options.columns), answers_(options.answers) {
    vt_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Session::onOutput, this);
    VTermState* state = vterm_obtain_state(vt_);
    vterm_state_set_bold_highbright(state, 0);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks cb{};
        cb.bell = &Session::onBell;
        cb.settermprop = &Session::onTermProp;
        return cb;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);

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
    if (!hasEnv("LC_ALL") && !hasEnv("LANG")) envStrings.push_back("LC_ALL=C.UTF-8");
    for (auto& [k, v] : options.env) {
        std::string entry = k;
        entry.append("=").append(v);
        envStrings.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{options.program};
    for (auto& a : options.args) argStrings.push_back(a);
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    if (options.noControllingTerminal) {
        pid_ = fork();
        if (pid_ == 0) {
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
        outputEnded_ = true;
        return;
    }
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        // The ends by signal under test leave no core files behind.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (!options.inheritSignals) {
            for (int sig = 1; sig < 32; ++sig) {
                if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
        }
        if (!options.stdoutFile.empty()) {
            int out = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) _exit(126);
            dup2(out, 1);
            close(out);
        }
        if (!options.stdinFile.empty()) {
            int in = open(options.stdinFile.c_str(), O_RDONLY);
            if (in < 0) _exit(126);
            dup2(in, 0);
            close(in);
        }
        if (options.openFileLimit >= 0) {
            rlimit limit{static_cast<rlim_t>(options.openFileLimit),
                         static_cast<rlim_t>(options.openFileLimit)};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        if (options.runAsUid >= 0) {
            gid_t gid =
                static_cast<gid_t>(options.runAsGid >= 0 ? options.runAsGid : options.runAsUid);
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 ||
                setuid(static_cast<uid_t>(options.runAsUid)) != 0) {
                _exit(125);
            }
        }
        if (options.closeStandardHandles) {
            for (int fd = 0; fd <= 2; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // With no descriptor of the terminal's open in the program until it opens
    // /dev/tty, the master side would read as hung up meanwhile.
    if (options.closeStandardHandles)
        heldSlave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

Session::~Session() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (heldSlave_ >= 0) close(heldSlave_);
    vterm_free(vt_);
}

int Session::onBell(void* user) {
    ++static_cast<Session*>(user)->bells_;
    return 1;
}

int Session::onTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Session*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = value->number;
    return 1;
}

// Answers the terminal gives (to a status query, say) go back to the program.
void Session::onOutput(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<Session*>(user);
    self->answered_.append(bytes, length);
    if (self->answers_ == Answers::Never) return;
    if (self->answers_ == Answers::Held) {
        self->held_.append(bytes, length);
        return;
    }
    if (self->master_ >= 0) {
        ssize_t ignored = write(self->master_, bytes, length);
        (void)ignored;
    }
}

void Session::releaseAnswers() {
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
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

bool Session::readSome(Millis timeout) {
    if (outputEnded_ || master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) return false;
    char buffer[8192];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
        output_.append(buffer, static_cast<std::size_t>(n));
        std::size_t upTo = fed_ + completeUtf8Prefix(std::string_view(output_).substr(fed_));
        vterm_input_write(vt_, output_.data() + fed_, upTo - fed_);
        fed_ = upTo;
        return true;
    }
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
        readSome(std::min(left, Millis(50)));
    }
}

void Session::drain(Millis quiet) {
    while (readSome(quiet)) {
    }
}

std::string Session::row(int row) const {
    std::string out;
    for (int column = 1; column <= columns_; ++column) {
        std::string text = cell(row, column).text;
        out += text.empty() ? " " : text;
    }
    return out;
}

std::string Session::screenText() const {
    std::string out;
    for (int r = 1; r <= rows_; ++r) out += row(r) + "\n";
    return out;
}

Cell Session::cell(int row, int column) const {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
    Cell cell;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
        appendUtf8(cell.text, raw.chars[i]);
    }
    auto colour = [](const VTermColor& c, int& index, bool& rgb, std::uint32_t& value) {
        // The terminal's own colours, whatever libvterm keeps for them.
        if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return;
        if (VTERM_COLOR_IS_INDEXED(&c)) {
            index = c.indexed.idx;
        } else if (VTERM_COLOR_IS_RGB(&c)) {
            rgb = true;
            value =
                (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) | c.rgb.blue;
        }
    };
    colour(raw.fg, cell.fg, cell.fgRgb, cell.fgColour);
    colour(raw.bg, cell.bg, cell.bgRgb, cell.bgColour);
    cell.blink = raw.attrs.blink != 0;
    cell.bold = raw.attrs.bold != 0;
    return cell;
}

bool Session::textAt(int row, int column, std::string_view text) const {
    int at = column;
    for (const std::string& ch : characters(text)) {
        if (at > columns_) return false;
        std::string shown = cell(row, at).text;
        if (!(shown == ch || (shown.empty() && ch == " "))) return false;
        ++at;
    }
    return true;
}

bool Session::waitForText(int row, int column, std::string_view text, Millis deadline) {
    return waitUntil([&] { return textAt(row, column, text); }, deadline);
}

bool Session::waitForCursor(int row, int column, Millis deadline) {
    return waitUntil(
        [&] { return cursorVisible_ && cursorRow() == row && cursorColumn() == column; }, deadline);
}

int Session::cursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int Session::cursorColumn() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

bool Session::running() {
    if (reaped_) return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        reaped_ = true;
        waitStatus_ = status;
        return false;
    }
    return true;
}

int Session::waitExit(Millis deadline) {
    auto end = Clock::now() + deadline;
    while (running()) {
        if (Clock::now() >= end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            reaped_ = true;
            return -1;
        }
        if (!readSome(10ms)) {
            // Output ended or nothing came: give the process a moment to be reaped.
            pollfd none{-1, 0, 0};
            poll(&none, 0, 5);
        }
    }
    drain(20ms);
    return waitStatus_;
}

void Session::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
}

void Session::hangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
    outputEnded_ = true;
}

char Session::processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may hold blanks: the state follows its end.
    std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

bool Session::sleepsInPoll() const {
    std::ifstream wchan("/proc/" + std::to_string(pid_) + "/wchan");
    std::string where;
    std::getline(wchan, where);
    return processState(pid_) == 'S' && where.find("poll") != std::string::npos;
}

bool Session::penIsPlain() const {
    VTermState* state = vterm_obtain_state(vt_);
    VTermValue value{};
    for (VTermAttr attr :
         {VTERM_ATTR_BOLD, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE}) {
        vterm_state_get_penattr(state, attr, &value);
        if (value.boolean != 0) return false;
    }
    vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
    if (value.number != 0) return false;
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) return false;
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    return VTERM_COLOR_IS_DEFAULT_BG(&value.color);
}

bool Session::waitsForKey() const {
    if (processState(pid_) != 'S') return false;
    std::ifstream syscall("/proc/" + std::to_string(pid_) + "/syscall");
    std::string number, fds, count, timeout;
    syscall >> number >> fds >> count >> timeout;
    constexpr std::string_view kPoll = "7", kPpoll = "271";  // x86-64 system call numbers
    return (number == kPoll && timeout == "0xffffffff") || (number == kPpoll && timeout == "0x0");
}

long long Session::bytesRead() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") return value;
    }
    return -1;
}

termios Session::modes() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
}

}  // namespace e2e
