#include "platform/posix/process.hpp"

#include <dirent.h>
#include <fcntl.h>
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

#include "platform/posix/write_all.hpp"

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

// A descriptor that only names a directory or file (O_PATH), closed with the object.
class PathDescriptor {
public:
    PathDescriptor() = default;
    explicit PathDescriptor(int fd) : fd_(fd) {}
    PathDescriptor(PathDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    PathDescriptor& operator=(PathDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~PathDescriptor() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// The entry `part` of the directory open on `directory`: the exact name first, then
// an entry equal to it without regard to case, of the kind wanted (a directory, or
// anything else). Of several such entries the first in byte order is taken, so the
// same one every time. Asked of the descriptor, so of that very directory whatever
// its name.
int findEntry(int directory, std::string_view part, bool wantDirectory, std::string& found) {
    std::string exact(part);
    struct stat info {};
    if (fstatat(directory, exact.c_str(), &info, 0) == 0) {
        if (S_ISDIR(info.st_mode) == wantDirectory) {
            found = exact;
            return 0;
        }
    } else if (errno != ENOENT && errno != ENOTDIR) {
        return errno;
    }
    int listed = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return errno;
    DIR* listing = fdopendir(listed);
    if (listing == nullptr) {
        int error = errno;
        close(listed);
        return error;
    }
    std::string best;
    while (dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        if (!sameIgnoringCase(name, part) || name == part) continue;
        if (fstatat(directory, entry->d_name, &info, 0) != 0 ||
            S_ISDIR(info.st_mode) != wantDirectory) {
            continue;
        }
        if (best.empty() || name < std::string_view(best)) best = name;
    }
    closedir(listing);
    if (best.empty()) return ENOENT;
    found = best;
    return 0;
}

// Where a program file's entry is: the directory holding it (open), the entry's
// name there, and a path that names it for the program's own use ($0).
struct FoundFile {
    int error = 0;
    PathDescriptor directory;
    std::string entry;
    std::string path;
};

// The file a full DOS name stands for, each directory looked up from the root.
FoundFile findFromRoot(std::string_view fullName) {
    FoundFile found;
    std::size_t last = fullName.rfind('\\');
    if (fullName.size() < 4 || fullName[0] != 'C' || fullName[1] != ':' || fullName[2] != '\\' ||
        last + 1 == fullName.size()) {
        found.error = ENOENT;
        return found;
    }
    std::string_view directories = last > 2 ? fullName.substr(3, last - 3) : std::string_view{};
    found.directory = PathDescriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (found.directory.get() < 0) {
        found.error = errno;
        return found;
    }
    found.path = "/";
    for (std::size_t start = 0; !directories.empty() && start <= directories.size();) {
        std::size_t end = directories.find('\\', start);
        if (end == std::string_view::npos) end = directories.size();
        std::string next;
        found.error =
            findEntry(found.directory.get(), directories.substr(start, end - start), true, next);
        if (found.error != 0) return found;
        int inner = openat(found.directory.get(), next.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (inner < 0) {
            found.error = errno;
            return found;
        }
        found.directory = PathDescriptor(inner);
        found.path = joined(found.path, next);
        start = end + 1;
    }
    found.error = findEntry(found.directory.get(), fullName.substr(last + 1), false, found.entry);
    found.path = joined(found.path, found.entry);
    return found;
}

// The file of that name in the current directory itself, by a descriptor of it:
// never found again from a path, which could name another directory (one whose name
// holds a backslash or "..", say) by the time it is looked up.
FoundFile findInCurrentDirectory(std::string_view fileName) {
    FoundFile found;
    found.directory = PathDescriptor(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (found.directory.get() < 0) {
        found.error = errno;
        return found;
    }
    found.error = findEntry(found.directory.get(), fileName, false, found.entry);
    int error = 0;
    std::string here = currentDirectoryPath(error);
    found.path = error == 0 ? joined(here, found.entry) : "./" + found.entry;
    return found;
}

FoundFile findProgramFile(const ProgramFile& file) {
    if (file.inCurrentDirectory) return findInCurrentDirectory(file.fileName());
    return findFromRoot(file.fullName);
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

// The signals as the program was given them at its start, handed on to the next
// program as a plain exec would: ignored ones stay ignored (SIGHUP under nohup, INT
// and QUIT under a shell's `&`), the rest at their default, the same ones blocked.
struct StartSignals {
    bool noted = false;
    sigset_t ignored{};
    sigset_t blocked{};
};
StartSignals gStartSignals;

void handOnStartSignals() {
    if (!gStartSignals.noted) return;
    for (int number = 1; number < NSIG; ++number) {
        if (number == SIGKILL || number == SIGSTOP) continue;
        struct sigaction action {};
        action.sa_handler = sigismember(&gStartSignals.ignored, number) == 1 ? SIG_IGN : SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
    sigprocmask(SIG_SETMASK, &gStartSignals.blocked, nullptr);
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

// Opens the program file `entry` of `directory` to run it from the descriptor; -1
// and `error` when it will not do. Its kind is looked at first, on a descriptor
// that only names it, so that nothing but a plain file is ever opened for reading:
// opening a FIFO would wake a writer waiting on it, and opening a device may act on
// it. Where this user may read it, its header is read; a file that may be run but
// not read (mode 711) runs all the same, as the system would run it.
int openProgramFile(int directory, const std::string& entry, FileError& error) {
    PathDescriptor named(openat(directory, entry.c_str(), O_PATH | O_CLOEXEC));
    if (named.get() < 0) {
        error = fileErrorOf(errno);
        return -1;
    }
    struct stat info {};
    if (fstat(named.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = FileError::NotFound;
        return -1;
    }
    error = FileError::None;
    // Opened for reading through the descriptor itself, so it is the same file.
    std::string self = "/proc/self/fd/" + std::to_string(named.get());
    int readable = open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (readable < 0 && errno == ENOENT) {
        // No /proc: by its name, and only if that is still the file looked at.
        readable = openat(directory, entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat again {};
        if (readable >= 0 && (fstat(readable, &again) != 0 || again.st_dev != info.st_dev ||
                              again.st_ino != info.st_ino)) {
            close(readable);
            readable = -1;
            errno = ENOENT;
        }
    }
    if (readable < 0 && errno != EACCES) {
        error = fileErrorOf(errno);
    } else if (readable >= 0) {
        // The header tells the system how to load the program; a file shorter than
        // any header is left for the start to refuse.
        char header[64];
        ssize_t n;
        do {
            n = read(readable, header, sizeof header);
        } while (n < 0 && errno == EINTR);
        if (n < 0) error = fileErrorOf(errno);
        close(readable);
    }
    // A file this user may read but not run is refused here, while the report can
    // still be read, and not after the terminal is given up.
    if (error == FileError::None && !mayRun(named.get())) error = FileError::AccessDenied;
    if (error != FileError::None) return -1;
    return named.release();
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
    FileError probeProgramFile(const ProgramFile& file) override {
        gProbed.release();
        FoundFile found = findProgramFile(file);
        if (found.error != 0) return fileErrorOf(found.error);
        FileError error = FileError::None;
        int fd = openProgramFile(found.directory.get(), found.entry, error);
        if (fd < 0) return error;
        gProbed = {std::string(file.fullName), std::move(found.path), fd};
        return FileError::None;
    }

    StartFailure startProgram(const ProgramFile& file) override {
        if (gProbed.fd < 0 || gProbed.fullName != file.fullName) {
            // Not probed first: found and opened now, and run as found.
            gProbed.release();
            FoundFile found = findProgramFile(file);
            if (found.error != 0) return startFailureOf(found.error);
            int fd = openat(found.directory.get(), found.entry.c_str(), O_PATH | O_CLOEXEC);
            if (fd < 0) return startFailureOf(errno);
            gProbed = {std::string(file.fullName), std::move(found.path), fd};
        }
        std::vector<char*> arguments;
        arguments.push_back(gProbed.path.data());
        for (std::string& argument : gCommandTail) arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        closeOnExecAboveStandardHandles();
        handOnStartSignals();
        runProgramFile(gProbed, arguments.data());
        return startFailureOf(errno);
    }

    void writeOutput(std::string_view text) override {
        int out = gClosedAtStart[STDOUT_FILENO] && gConsole >= 0 ? gConsole : STDOUT_FILENO;
        // On the terminal a report shows in the terminal's own colours, whatever the
        // screen last used (often black on black after the stand-by screen).
        bool terminal = isatty(out) == 1;
        constexpr std::string_view kPlain = "\033[0m";
        if (terminal) writeAll(out, kPlain.data(), kPlain.size());
        writeAll(out, text.data(), text.size());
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
    FoundFile found = findFromRoot(fullName);
    return {found.error, found.error == 0 ? found.path : std::string()};
}

void noteStartSignals() {
    sigemptyset(&gStartSignals.ignored);
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction action {};
        if (sigaction(number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            sigaddset(&gStartSignals.ignored, number);
        }
    }
    sigprocmask(SIG_BLOCK, nullptr, &gStartSignals.blocked);
    gStartSignals.noted = true;
}

}  // namespace platform::posix
