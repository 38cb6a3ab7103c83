#include "leaving/dos_name.hpp"

#include <cstdint>

namespace leaving {

namespace {

constexpr bool isSeparator(char ch) {
    return ch == '\\' || ch == '/';
}

constexpr char capital(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

constexpr bool allowedInName(char ch) {
    auto code = static_cast<unsigned char>(ch);
    if (code <= ' ' || code == 127) return false;
    if (code >= 128) return true;
    return std::string_view{"\"*+,./:;<=>?[\\]|"}.find(ch) == std::string_view::npos;
}

constexpr bool allAllowed(std::string_view text) {
    for (char ch : text) {
        if (!allowedInName(ch)) return false;
    }
    return true;
}

// Calls `each` with every part of `path` between separators, empty parts included.
template <typename Each>
constexpr bool forEachPart(std::string_view path, Each each) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (!each(path.substr(start, i - start))) return false;
            start = i + 1;
        }
    }
    return true;
}

// The directory part of a full name as it is built: "C:", then "\PART" for each
// directory from the root, in the name's own buffer.
class DirectoryPath {
public:
    explicit DirectoryPath(FullName& name) : name_(name) {}

    // The drive and the current directory, which the system has just written at
    // the buffer's start: its parts between separators, in capitals, each after a
    // backslash. Its "." and ".." are no steps: the system names the
    // directory itself, and a directory's own name may be anything but a separator.
    // Done in place: the text moves three places on, and the full name never
    // overtakes what is still to be read of it.
    bool startWith(char drive) {
        std::size_t length = name_.size();
        for (int i = 0; i < 3; ++i) {
            if (!name_.insert(0, ' ')) return false;
        }
        std::size_t out = 0;
        name_[out++] = drive;
        name_[out++] = ':';
        bool separated = true;
        for (std::size_t in = 3; in < length + 3; ++in) {
            char ch = name_[in];
            if (isSeparator(ch)) {
                separated = true;
                continue;
            }
            if (separated) name_[out++] = '\\';
            separated = false;
            name_[out++] = capital(ch);
        }
        name_.shorten(out);
        return true;
    }
    void startAtRoot(char drive) {
        name_.clear();
        name_.push(drive);
        name_.push(':');
    }

    enum class Step : std::uint8_t { Ok, AboveRoot, TooLong };
    // One part the user's name gives: "." stays, ".." goes up one, a name goes down.
    Step add(std::string_view part) {
        if (part == ".") return Step::Ok;
        if (part == "..") {
            if (name_.size() <= kDriveLength) return Step::AboveRoot;
            name_.shorten(name_.view().rfind('\\'));
            if (name_.size() < shortest_) shortest_ = name_.size();
            return Step::Ok;
        }
        return append(part) ? Step::Ok : Step::TooLong;
    }
    bool append(std::string_view part) {
        if (!name_.push('\\')) return false;
        for (char ch : part) {
            if (!name_.push(capital(ch))) return false;
        }
        return true;
    }
    std::size_t size() const { return name_.size(); }
    // The shortest the path has been since the current directory was put in.
    std::size_t shortest() const { return shortest_; }
    void markCurrent() { shortest_ = name_.size(); }

private:
    static constexpr std::size_t kDriveLength = 2;  // "C:"
    FullName& name_;
    std::size_t shortest_ = 0;
};

}  // namespace

std::string_view reportText(Report report) {
    switch (report) {
        case Report::FileNotFound:
            return "File not found";
        case Report::PathFileAccessError:
            return "Path/File access error";
        case Report::TooManyFiles:
            return "Too many files";
        case Report::DeviceUnavailable:
            return "Device unavailable";
        case Report::BadFileName:
            return "Bad file name";
    }
    return "File not found";
}

bool isValidNamePart(std::string_view part) {
    std::size_t dot = part.find('.');
    std::string_view base = part.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : part.substr(dot + 1);
    return !base.empty() && base.size() <= 8 && extension.size() <= 3 && allAllowed(base) &&
           allAllowed(extension);
}

BuiltName buildFullName(std::string_view name, platform::Process& system) {
    // One BuiltName, returned wherever the building stops, so that it is built
    // where the caller keeps it and never copied.
    BuiltName built;
    char drive = 0;
    if (name.size() >= 2 && name[1] == ':') {
        drive = capital(name[0]);
        if (drive < 'A' || drive > 'Z') return built;
        name.remove_prefix(2);
    }
    if (name.empty() || isSeparator(name.back())) return built;
    bool fromRoot = isSeparator(name.front());
    std::string_view given = fromRoot ? name.substr(1) : name;

    // The name is checked whole before anything is asked of the system.
    bool valid = forEachPart(given, [](std::string_view part) {
        return part == "." || part == ".." || isValidNamePart(part);
    });
    std::size_t lastSeparator = given.find_last_of("\\/");
    std::string_view file =
        lastSeparator == std::string_view::npos ? given : given.substr(lastSeparator + 1);
    if (!valid || file == "." || file == "..") return built;
    std::string_view directories =
        lastSeparator == std::string_view::npos ? "" : given.substr(0, lastSeparator);

    char currentDrive = capital(system.currentDrive());
    if (drive == 0) drive = currentDrive;
    DirectoryPath path(built.name);
    if (fromRoot) {
        path.startAtRoot(drive);
    } else {
        switch (system.currentDirectory(drive, built.name)) {
            case platform::DirectoryStatus::Ok:
                break;
            case platform::DirectoryStatus::Unreadable:
                built.problem = Report::DeviceUnavailable;
                return built;
            case platform::DirectoryStatus::TooLong:
                return built;
        }
        if (!path.startWith(drive)) return built;
    }
    std::size_t current = path.size();
    path.markCurrent();
    if (!directories.empty()) {
        DirectoryPath::Step step = DirectoryPath::Step::Ok;
        forEachPart(directories, [&](std::string_view part) {
            step = path.add(part);
            return step == DirectoryPath::Step::Ok;
        });
        // Above the root there is no such directory; a name too long is no name.
        if (step == DirectoryPath::Step::AboveRoot) built.problem = Report::FileNotFound;
        if (step != DirectoryPath::Step::Ok) return built;
    }
    built.inCurrentDirectory =
        !fromRoot && drive == currentDrive && path.shortest() >= current && path.size() == current;

    // A name ending in a dot has no extension, and asks for none.
    bool explicitNoExtension = file.back() == '.';
    if (explicitNoExtension) file.remove_suffix(1);
    bool hasExtension = explicitNoExtension || file.find('.') != std::string_view::npos;
    std::size_t length = path.size() + 1 + file.size() + (hasExtension ? 0 : 4);
    if (length > kMaxFullName || !path.append(file)) return built;
    if (!hasExtension) built.name.append(".EXE");
    built.ok = true;
    return built;
}

}  // namespace leaving
