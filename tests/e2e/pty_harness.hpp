// Runs the real program in a pseudo-terminal and reads its screen back through
// libvterm, as a user's terminal would show it.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

inline constexpr Millis kDeadline = 5000ms;

// How the emulated terminal answers the program's queries (a cursor position
// request, say): at once, never (a terminal that does not answer), or only when
// the test releases what it held.
enum class Answers : std::uint8_t { AtOnce, Never, Held };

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
    long openFileLimit = -1;             // >= 0: RLIMIT_NOFILE for the program
    bool noControllingTerminal = false;  // run with no tty at all (setsid, stdio to /dev/null)
    bool closeStandardHandles = false;   // start with descriptors 0 to 2 closed
    // Keep the signal dispositions and mask of the test process (ignored signals
    // survive exec); otherwise the program starts with all of them at default, as a
    // terminal's shell would start it.
    bool inheritSignals = false;
    Answers answers = Answers::AtOnce;
};

struct Cell {
    std::string text;  // UTF-8 of the character ("" for an empty cell)
    int fg = -1;       // ANSI palette index, -1 default
    int bg = -1;
    bool fgRgb = false, bgRgb = false;
    std::uint32_t fgColour = 0, bgColour = 0;  // 0xRRGGBB when the colour was sent as RGB
    bool blink = false;
    bool bold = false;
};

// The PC colour number (0 to 15) a palette index stands for: of the sixteen ANSI
// colours, or the VGA colour nearest an entry of the 256-colour palette; or -1.
int pcColour(int ansiIndex);
struct Cell;
// The PC colour a cell's foreground or background shows: by its palette index, or
// the VGA colour nearest its RGB; or -1 (the terminal's own).
int pcColourOf(const Cell& cell, bool foreground);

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
    // Reads output into the emulator until `pred` holds; false at the deadline or
    // when the program's output ends first.
    bool waitUntil(const std::function<bool()>& pred, Millis deadline = kDeadline);
    // The UTF-8 text `text` standing at row, column (1-based).
    bool textAt(int row, int column, std::string_view text) const;
    bool waitForText(int row, int column, std::string_view text, Millis deadline = kDeadline);
    // The program waits for a key with its cursor shown at row, column.
    bool waitForCursor(int row, int column, Millis deadline = kDeadline);
    // Reads whatever arrives within `quiet` of silence (for "nothing happens" checks).
    void drain(Millis quiet = 100ms);

    std::string row(int row) const;  // UTF-8, 1-based, empty cells as blanks
    std::string screenText() const;  // all rows, for failure messages
    Cell cell(int row, int column) const;
    int pcFg(int row, int column) const { return pcColourOf(cell(row, column), true); }
    int pcBg(int row, int column) const { return pcColourOf(cell(row, column), false); }
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    int cursorShape() const { return cursorShape_; }
    // What the terminal would write the next character in: its default colours and
    // no attribute (bold, blink, reverse, underline).
    bool penIsPlain() const;
    int bells() const { return bells_; }
    const std::string& output() const { return output_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Waits for the program to end; its wait status, or -1 (and it is killed) when
    // it has not ended by the deadline.
    int waitExit(Millis deadline = kDeadline);
    bool running();
    void resize(int rows, int columns);
    void hangUp();  // closes the terminal's master side
    pid_t pid() const { return pid_; }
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
    static int onBell(void* user);
    static int onTermProp(VTermProp prop, VTermValue* value, void* user);
    static void onOutput(const char* bytes, size_t length, void* user);

    int rows_, columns_;
    pid_t pid_ = -1;
    int master_ = -1;
    int heldSlave_ = -1;
    bool outputEnded_ = false;
    int waitStatus_ = -1;
    bool reaped_ = false;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string output_;
    std::size_t fed_ = 0;  // bytes of output_ given to the emulator
    int bells_ = 0;
    Answers answers_ = Answers::AtOnce;
    std::string held_;
    std::string answered_;
    bool cursorVisible_ = true;
    int cursorShape_ = 0;
};

// Exit code of a wait status, or 128 + signal for a signal, or -1.
int exitCodeOf(int waitStatus);

}  // namespace e2e
