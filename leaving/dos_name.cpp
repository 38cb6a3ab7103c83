#include "leaving/dos_name.hpp"

#include <array>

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

// The directories from the root, "." and ".." already applied.
class PathParts {
public:
    enum class Step : std::uint8_t { Ok, AboveRoot, TooMany };

    Step add(std::string_view part) {
        if (part == ".") return Step::Ok;
        if (part == "..") {
            if (count_ == 0) return Step::AboveRoot;
            --count_;
            return Step::Ok;
        }
        if (count_ == parts_.size()) return Step::TooMany;
        parts_[count_++] = part;
        return Step::Ok;
    }
    std::size_t size() const { return count_; }
    std::string_view operator[](std::size_t i) const { return parts_[i]; }

private:
    // Each part takes at least two characters of a full name ("\X").
    std::array<std::string_view, kMaxFullName / 2> parts_{};
    std::size_t count_ = 0;
};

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

BuiltName failed(Report problem) {
    BuiltName built;
    built.problem = problem;
    return built;
}

Report stepProblem(PathParts::Step step) {
    // Above the root there is no such directory; too many parts cannot fit the name.
    return step == PathParts::Step::AboveRoot ? Report::FileNotFound : Report::BadFileName;
}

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
    char drive = 0;
    if (name.size() >= 2 && name[1] == ':') {
        drive = capital(name[0]);
        if (drive < 'A' || drive > 'Z') return failed(Report::BadFileName);
        name.remove_prefix(2);
    }
    if (name.empty() || isSeparator(name.back())) return failed(Report::BadFileName);
    bool fromRoot = isSeparator(name.front());
    std::string_view given = fromRoot ? name.substr(1) : name;

    // The name is checked whole before anything is asked of the system.
    bool valid = forEachPart(given, [](std::string_view part) {
        return part == "." || part == ".." || isValidNamePart(part);
    });
    std::size_t lastSeparator = given.find_last_of("\\/");
    std::string_view file =
        lastSeparator == std::string_view::npos ? given : given.substr(lastSeparator + 1);
    if (!valid || file == "." || file == "..") return failed(Report::BadFileName);
    std::string_view directories =
        lastSeparator == std::string_view::npos ? "" : given.substr(0, lastSeparator);

    if (drive == 0) drive = capital(system.currentDrive());
    PathParts parts;
    PathParts::Step step = PathParts::Step::Ok;
    platform::DirectoryText current;
    if (!fromRoot) {
        switch (system.currentDirectory(drive, current)) {
            case platform::DirectoryStatus::Ok:
                break;
            case platform::DirectoryStatus::Unreadable:
                return failed(Report::DeviceUnavailable);
            case platform::DirectoryStatus::TooLong:
                return failed(Report::BadFileName);
        }
        forEachPart(current.view(), [&](std::string_view part) {
            if (!part.empty()) step = parts.add(part);
            return step == PathParts::Step::Ok;
        });
        if (step != PathParts::Step::Ok) return failed(stepProblem(step));
    }
    if (!directories.empty()) {
        forEachPart(directories, [&](std::string_view part) {
            step = parts.add(part);
            return step == PathParts::Step::Ok;
        });
        if (step != PathParts::Step::Ok) return failed(stepProblem(step));
    }

    // A name ending in a dot has no extension, and asks for none.
    bool explicitNoExtension = file.back() == '.';
    if (explicitNoExtension) file.remove_suffix(1);
    bool hasExtension = explicitNoExtension || file.find('.') != std::string_view::npos;

    std::size_t length = 2 + file.size() + 1 + (hasExtension ? 0 : 4);
    for (std::size_t i = 0; i < parts.size(); ++i) length += 1 + parts[i].size();
    if (length > kMaxFullName) return failed(Report::BadFileName);

    BuiltName built;
    built.ok = true;
    built.name.push(drive);
    built.name.push(':');
    auto append = [&](std::string_view part) {
        built.name.push('\\');
        for (char ch : part) built.name.push(capital(ch));
    };
    for (std::size_t i = 0; i < parts.size(); ++i) append(parts[i]);
    append(file);
    if (!hasExtension) built.name.append(".EXE");
    return built;
}

}  // namespace leaving
