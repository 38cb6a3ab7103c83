// Runs the real program in a pseudo-terminal and reads its screen back through
// libvterm (tests/emulator.hpp), as a user's terminal would show it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/emulator.hpp"

namespace e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

inline constexpr Millis kDeadline = 5000ms;

// How the emulated terminal answers the program's queries (a cursor position
// request, say): at once, never (a terminal that does not answer), or only when
// the test releases what it held.
enum class Answers : std::uint8_t { AtOnce, Never, Held };

// A slow link between the program and its terminal, as over a network: what the
// program writes reaches the terminal `delay` later, and what the terminal answers
// reaches the program `delay` after that, cut into pieces of `pieceBytes` (0: whole)
// that follow each other `pieceGap` apart. Keys the test types go in at once, as
// keys typed ahead of what the terminal shows.
struct Link {
    Millis delay{0};
    std::size_t pieceBytes = 0;
    Millis pieceGap{0};
};

struct Options {
    int rows = 25;
    int columns = 80;
    std::string program = SECTIII_BINARY;
    std::vector<std::string> args;  // after argv[0]
    // Added to (or replacing in) the environment; TERM=xterm-256color and a UTF-8
    // locale are set unless given here (or TERM named in unsetEnv).
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unsetEnv;
    std::string cwd;         // empty: the test's own directory
    std::string stdoutFile;  // non-empty: standard output goes to this file
    std::string stdinFile;   // non-empty: standard input comes from this file
    std::string stderrFile;  // non-empty: standard error goes to this file
    int runAsUid = -1;       // >= 0: drop to this user (and group runAsGid) first
    int runAsGid = -1;
    bool noControllingTerminal = false;  // run with no tty at all (setsid, stdio to /dev/null)
    bool closeStandardHandles = false;   // start with descriptors 0 to 2 closed
    // Keep the signal dispositions and mask of the test process (ignored signals
    // survive exec); otherwise the program starts with all of them at default, as a
    // terminal's shell would start it.
    bool inheritSignals = false;
    // Then, in the program: these signals ignored, and these blocked.
    std::vector<int> ignoredSignals;
    std::vector<int> blockedSignals;
    // Resource limits for the program (RLIMIT_STACK, say), soft and hard alike.
    std::vector<std::pair<int, long>> limits;
    Answers answers = Answers::AtOnce;
    Link link;
    // Shown by the terminal before anything of the program's: what a program before
    // it left on (modes, a character set).
    std::string terminalFirst;
};

// An interactive shell in the terminal, to start the program from and to take the
// terminal back after it, as a user's would; its prompt is kShellPrompt.
inline constexpr std::string_view kShellPrompt = "shell$ ";
Options interactiveShell();

using testing_support::Cell;
using testing_support::pcColour;
using testing_support::pcColourOf;

class Session {
public:
    explicit Session(Options options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void send(std::string_view bytes);
    // Sends the answers held so far (Answers::Held), and from now on at once.
    void releaseAnswers();
    // All the terminal has answered (or held, or kept back) so far.
    const std::string& answered() const { return answered_; }
    // Some of it is still on its way over the link.
    bool answerOnItsWay() const { return !answersOnTheWay_.empty(); }
    // Reads output into the emulator until `pred` holds; false at the deadline or
    // when the program's output ends first.
    bool waitUntil(const std::function<bool()>& pred, Millis deadline = kDeadline);
    // The UTF-8 text `text` standing at row, column (1-based).
    bool textAt(int row, int column, std::string_view text) const {
        return emulator_.textAt(row, column, text);
    }
    bool waitForText(int row, int column, std::string_view text, Millis deadline = kDeadline);
    // The program waits for a key with its cursor shown at row, column.
    bool waitForCursor(int row, int column, Millis deadline = kDeadline);
    // Reads whatever arrives within `quiet` of silence (for "nothing happens" checks),
    // and whatever is on its way over the link.
    void drain(Millis quiet = 100ms);

    std::string row(int row) const { return emulator_.row(row); }  // UTF-8, 1-based
    // Row `row` shows `text` and nothing else (trailing blanks aside).
    bool rowIs(int row, std::string_view text) const;
    // The first row that shows just `text`, or 0.
    int rowShowing(std::string_view text) const;
    std::string screenText() const { return emulator_.screenText(); }  // for failure messages
    Cell cell(int row, int column) const { return emulator_.shown(row, column); }
    int pcFg(int row, int column) const { return pcColourOf(cell(row, column), true); }
    int pcBg(int row, int column) const { return pcColourOf(cell(row, column), false); }
    int cursorRow() const { return emulator_.cursorRow(); }
    int cursorColumn() const { return emulator_.cursorColumn(); }
    bool cursorVisible() const { return emulator_.cursorVisible(); }
    int cursorShape() const { return emulator_.cursorShape(); }
    // The terminal would report mouse clicks to the program.
    bool mouseReporting() const { return emulator_.mouseReporting(); }
    // What the terminal would write the next character in: its default colours and
    // no attribute.
    bool penIsPlain() const { return emulator_.penIsPlain(); }
    int bells() const { return emulator_.bells(); }
    const std::string& output() const { return output_; }
    int rows() const { return emulator_.rows(); }
    int columns() const { return emulator_.columns(); }

    // Waits for the program to end; its wait status, or -1 (and it is killed) when
    // it has not ended by the deadline.
    int waitExit(Millis deadline = kDeadline);
    bool running();
    void resize(int rows, int columns);
    void hangUp();  // closes the terminal's master side
    pid_t pid() const { return pid_; }
    // The program's first child (the job an interactive shell runs), or -1.
    pid_t firstChild() const;
    int master() const { return master_; }
    termios modes() const;
    // The program is asleep in poll() (waiting without using the processor), as
    // /proc tells.
    bool sleepsInPoll() const;
    // Asleep in poll() with no time-out: waiting for a key with nothing else pending
    // (the wait after a lone Esc, say, has a time-out).
    bool waitsForKey() const;
    // Bytes the program has read so far, from its terminal and its own pipes.
    long long bytesRead() const;
    // The state letter /proc gives a process ('S' asleep, 'T' stopped, ...).
    static char processState(pid_t pid);

private:
    bool readSome(Millis timeout);
    void answer(std::string_view bytes);
    // Hands on over the link what has crossed it by now; the time until the next
    // piece arrives (or `longest`).
    Millis deliver(Millis longest);
    // The terminal shows what the program wrote, up to `end` of output_.
    void showUpTo(std::size_t end);

    testing_support::Emulator emulator_;
    pid_t pid_ = -1;
    int master_ = -1;
    int heldSlave_ = -1;
    bool outputEnded_ = false;
    int waitStatus_ = -1;
    bool reaped_ = false;
    std::string output_;
    std::size_t fed_ = 0;  // bytes of output_ the terminal has been given
    Answers answers_ = Answers::AtOnce;
    std::string held_;
    std::string answered_;
    Link link_;
    // On their way over the link: the end in output_ of what reaches the terminal
    // when, and the answers that reach the program when.
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::size_t>> outputOnTheWay_;
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> answersOnTheWay_;
};

// Exit code of a wait status, or 128 + signal for a signal, or -1.
int exitCodeOf(int waitStatus);

// A file's whole contents ("" when it cannot be read).
std::string readFile(const std::string& path);
// Where `program` is on PATH, or `program` itself.
std::string onPath(const char* program);

}  // namespace e2e
