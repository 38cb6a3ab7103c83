// The full DOS name of a program file, built from a name as a user types it, and
// the reports a hand-over can end with.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/text.hpp"
#include "platform/process.hpp"

namespace leaving {

inline constexpr std::size_t kMaxFullName = platform::kMaxFullName;
using FullName = console::FixedText<kMaxFullName>;

// The reports of a hand-over that fails before this program has given anything up.
enum class Report : std::uint8_t {
    FileNotFound,
    PathFileAccessError,
    TooManyFiles,
    DeviceUnavailable,
    BadFileName,
};

std::string_view reportText(Report report);

struct BuiltName {
    FullName name;
    bool ok = false;
    Report problem = Report::BadFileName;  // when not ok
    // The name is that of a file in the current directory of the current drive.
    bool inCurrentDirectory = false;

    platform::ProgramFile file() const { return {name.view(), inCurrentDirectory}; }
};

// "tolvare" in C:\TUTOR becomes "C:\TUTOR\TOLVARE.EXE": the drive and the current
// directory of that drive in front unless the name gives them, capitals, and ".EXE"
// when the last part has no extension. "." and ".." of the name are resolved; the
// current directory is taken as the system gives it. Every part the name gives
// must be a valid 8.3 name. Built in place, with no copy of the directory beside
// it: the stack holds one full name.
BuiltName buildFullName(std::string_view name, platform::Process& system);

// Whether `part` is a valid DOS file name: 1 to 8 characters, optionally a dot and
// up to 3 more, none of them a blank, a control character or one of "*+,/:;<=>?[\]|.
bool isValidNamePart(std::string_view part);

}  // namespace leaving
