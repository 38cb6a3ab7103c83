#include "platform/posix/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace platform::posix {

namespace {

std::vector<std::string> gCommandTail;
bool gClosedAtStart[3] = {false, false, false};
int gConsole = -1;
std::function<void(std::string_view)> gTerminalOutputObserver;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char ch) {
            return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// "/home/ann" as DOS shows a directory: "\HOME\ANN" ("" for the root).
std::string dosFormOf(std::string_view path) {
    std::string out;
    for (char ch : path) {
        if (ch == '/') {
            if (out.empty() || out.back() != '\\') out += '\\';
        } else {
            out += ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
        }
    }
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

std::string joined(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

std::string currentDirectoryPath(int& error) {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(buffer.find('\0'));
            error = 0;
            return buffer;
        }
        if (errno != ERANGE) {
            error = errno;
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The entry `part` of `directory`: the exact name first, then an entry equal to it
// without regard to case, of the kind wanted (a directory, or anything else). Of
// several such entries the first in byte order is taken, so the same one every time.
int findEntry(const std::string& directory, std::string_view part, bool wantDirectory,
              std::string& found) {
    std::string exact = joined(directory, part);
    struct stat info {};
    if (stat(exact.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode) == wantDirectory) {
            found = exact;
            return 0;
        }
    } else if (errno != ENOENT && errno != ENOTDIR) {
        return errno;
    }
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return errno;
    std::string best;
    while (dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        if (!sameIgnoringCase(name, part) || name == part) continue;
        std::string candidate = joined(directory, name);
        if (stat(candidate.c_str(), &info) != 0 || S_ISDIR(info.st_mode) != wantDirectory) {
            continue;
        }
        if (best.empty() || name < std::string_view(best)) best = name;
    }
    closedir(listing);
    if (best.empty()) return ENOENT;
    found = joined(directory, best);
    return 0;
}

FileError fileErrorOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return FileError::AccessDenied;
        case EMFILE:
        case ENFILE:
            return FileError::NoFreeHandle;
        default:
            return FileError::NotFound;
    }
}

StartFailure startFailureOf(int error) {
    switch (error) {
        case ENOMEM:
            return StartFailure::OutOfMemory;
        case EFAULT:  // the system found our own memory unfit to read from
            return StartFailure::MemoryDamaged;
        case ENOEXEC:
        case ELIBBAD:
        case ENOENT:  // the file is there: what is missing is the interpreter it names
            return StartFailure::BadFormat;
        case E2BIG:
            return StartFailure::BadEnvironment;
        default:
            return StartFailure::Other;
    }
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, -1);
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

// Nothing of ours but the standard handles may reach the other program.
void closeOnExecAboveStandardHandles() {
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    rlimit limit{};
    rlim_t highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                         ? limit.rlim_cur
                         : 65536;
    for (rlim_t fd = 3; fd < highest; ++fd) {
        int flags = fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0) fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}

// The other program starts with every signal at its default and none blocked.
void defaultSignals() {
    for (int number = 1; number < NSIG; ++number) {
        if (number == SIGKILL || number == SIGSTOP) continue;
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The program file the last probe found, held open for the start.
struct ProbedProgram {
    std::string fullName;  // the DOS name it was probed by
    std::string path;
    int fd = -1;

    void release() {
        if (fd >= 0) close(fd);
        *this = {};
    }
};

ProbedProgram gProbed;

// Whether this user may run the file open on `fd`: asked of the descriptor, so of
// the very file that will run. Where the system cannot answer for a descriptor,
// its name under /proc stands for it.
bool mayRun(int fd) {
    if (faccessat(fd, "", X_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) return true;
    if (errno == EACCES || errno == EPERM || errno == EROFS) return false;
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return faccessat(AT_FDCWD, self.c_str(), X_OK, AT_EACCESS) == 0;
}

// Opens a program file to run it from the descriptor; -1 and `error` when it will
// not do. It is opened for reading where this user may read it, to read its
// header; a file that may be run but not read (mode 711) is opened only as a
// reference to the file, and runs all the same, as the system would run it.
int openProgramFile(const std::string& path, FileError& error) {
    // Not blocking: a FIFO under the program's name must not hang the hand-over.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    bool readable = fd >= 0;
    if (!readable && errno == EACCES) fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        error = fileErrorOf(errno);
        return -1;
    }
    error = FileError::None;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = FileError::NotFound;
    } else if (readable) {
        // The header tells the system how to load the program; a file shorter than
        // any header is left for the start to refuse.
        char header[64];
        ssize_t n;
        do {
            n = read(fd, header, sizeof header);
        } while (n < 0 && errno == EINTR);
        if (n < 0) error = fileErrorOf(errno);
    }
    // A file this user may read but not run is refused here, while the report can
    // still be read, and not after the terminal is given up.
    if (error == FileError::None && !mayRun(fd)) error = FileError::AccessDenied;
    if (error != FileError::None) {
        close(fd);
        return -1;
    }
    return fd;
}

// Runs the probed file from its descriptor; returns only when that failed.
//
// A script is read by its interpreter, which needs a name to open it by: the
// system refuses a script whose descriptor closes on exec (ENOENT). It is then
// run by its name while that still names the probed file, so that it sees its own
// name as $0 and no descriptor of ours stays open in it. If the name has been
// given to another file since the probe, the probed script runs all the same, as
// /dev/fd/N, its descriptor left open for the interpreter.
void runProgramFile(const ProbedProgram& program, char** arguments) {
    fexecve(program.fd, arguments, environ);
    if (errno != ENOENT) return;
    struct stat probed {};
    struct stat named {};
    if (fstat(program.fd, &probed) != 0) return;
    if (stat(program.path.c_str(), &named) == 0 && named.st_dev == probed.st_dev &&
        named.st_ino == probed.st_ino) {
        execve(program.path.c_str(), arguments, environ);
        return;
    }
    int flags = fcntl(program.fd, F_GETFD);
    if (flags < 0 || fcntl(program.fd, F_SETFD, flags & ~FD_CLOEXEC) != 0) return;
    fexecve(program.fd, arguments, environ);
}

class PosixProcess final : public Process {
public:
    [[noreturn]] void exit(int code) override { std::exit(code); }

    // A Linux machine has one drive: the whole file system.
    char currentDrive() override { return 'C'; }

    DirectoryStatus currentDirectory(char drive, DirectoryText& path) override {
        if (drive != 'C') return DirectoryStatus::Unreadable;
        int error = 0;
        std::string directory = currentDirectoryPath(error);
        if (error != 0) return DirectoryStatus::Unreadable;
        if (directory.size() > DirectoryText::capacity()) return DirectoryStatus::TooLong;
        path.clear();
        path.append(directory);
        return DirectoryStatus::Ok;
    }

    // The file is opened once, here, and the start runs that open file: a file put
    // under the name afterwards (another program, a directory) changes nothing.
    FileError probeProgramFile(std::string_view fullName) override {
        gProbed.release();
        LocatedFile file = locateDosName(fullName);
        if (file.error != 0) return fileErrorOf(file.error);
        FileError error = FileError::None;
        int fd = openProgramFile(file.path, error);
        if (fd < 0) return error;
        gProbed = {std::string(fullName), std::move(file.path), fd};
        return FileError::None;
    }

    StartFailure startProgram(std::string_view fullName) override {
        if (gProbed.fd < 0 || gProbed.fullName != fullName) {
            // Not probed first: found and opened now, and run as found.
            gProbed.release();
            LocatedFile file = locateDosName(fullName);
            if (file.error != 0) return startFailureOf(file.error);
            int fd = open(file.path.c_str(), O_PATH | O_CLOEXEC);
            if (fd < 0) return startFailureOf(errno);
            gProbed = {std::string(fullName), std::move(file.path), fd};
        }
        std::vector<char*> arguments;
        arguments.push_back(gProbed.path.data());
        for (std::string& argument : gCommandTail) arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        closeOnExecAboveStandardHandles();
        defaultSignals();
        runProgramFile(gProbed, arguments.data());
        return startFailureOf(errno);
    }

    void writeOutput(std::string_view text) override {
        int out = gClosedAtStart[STDOUT_FILENO] && gConsole >= 0 ? gConsole : STDOUT_FILENO;
        // On the terminal a report shows in the terminal's own colours, whatever the
        // screen last used (often black on black after the stand-by screen).
        bool terminal = isatty(out) == 1;
        if (terminal) writeAll(out, "\033[0m");
        writeAll(out, text);
        if (terminal && gTerminalOutputObserver) gTerminalOutputObserver(text);
    }

    Redirection redirection() override {
        auto redirected = [](int fd) {
            return !(gClosedAtStart[fd] && gConsole >= 0) && isatty(fd) != 1;
        };
        return {redirected(STDIN_FILENO), redirected(STDOUT_FILENO)};
    }

    // Every descriptor these services open is closed before the call returns, but
    // for the program file a probe found: the start runs it, and it is close-on-exec,
    // so it does not outlive the hand-over.
    void closeAllFiles() override {}
};

}  // namespace

Process& processServices() {
    static PosixProcess process;
    return process;
}

void setCommandLine(int argc, char** argv) {
    gCommandTail.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void openClosedStandardHandles() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number, which is this one: those below it are open by now.
        if (open("/dev/null", O_RDWR) == fd) gClosedAtStart[fd] = true;
    }
}

void setConsoleForClosedHandles(int tty) {
    gConsole = tty;
}

void setTerminalOutputObserver(std::function<void(std::string_view)> observer) {
    gTerminalOutputObserver = std::move(observer);
}

LocatedFile locateDosName(std::string_view fullName) {
    LocatedFile result;
    std::size_t last = fullName.rfind('\\');
    if (fullName.size() < 4 || fullName[0] != 'C' || fullName[1] != ':' || fullName[2] != '\\' ||
        last + 1 == fullName.size()) {
        result.error = ENOENT;
        return result;
    }
    std::string_view directories = fullName.substr(2, last - 2);
    std::string_view file = fullName.substr(last + 1);

    int error = 0;
    std::string directory = currentDirectoryPath(error);
    if (error != 0 || !sameIgnoringCase(dosFormOf(directory), directories)) {
        directory = "/";
        std::size_t start = 1;
        while (start <= directories.size()) {
            std::size_t end = directories.find('\\', start);
            if (end == std::string_view::npos) end = directories.size();
            std::string next;
            result.error = findEntry(directory, directories.substr(start, end - start), true, next);
            if (result.error != 0) return result;
            directory = next;
            start = end + 1;
        }
    }
    result.error = findEntry(directory, file, false, result.path);
    return result;
}

}  // namespace platform::posix
